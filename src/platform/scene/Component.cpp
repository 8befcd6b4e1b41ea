#include "platform/scene/Component.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

#include <exception>
#include <typeinfo>

namespace quill {

namespace {
// A hook that throws is reported and the engine goes on, as a hook failure must not stop a frame.
template <class F>
void Guard(Component& c, const char* hook, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(c.TypeName()) + "." + hook + " failed: " + e.what());
    }
}
}

Component::Component()
    : _token(std::make_shared<LifeToken>())
{
    _token->target = this;
}

Component::~Component()
{
    _token->target = nullptr;
    for (auto& r : _routines) r->Cancel();
}

const ComponentType* Component::Type() const
{
    if (!_type) const_cast<Component*>(this)->_type = ComponentRegistry::Find(typeid(*this));
    return _type;
}

std::string_view Component::TypeName() const
{
    if (const ComponentType* t = Type()) return t->Name();
    return "Component";
}

void Component::SetEnabled(bool on)
{
    if (_enabled == on) return;
    _enabled = on;
    if (!_object || !_object->ActiveInHierarchy() || _destroying) return;
    if (on) {
        if (!_created) RunCreate();
        RunEnable();
    } else {
        RunDisable();
    }
}

void Component::SetFrameUpdates(bool on)
{
    if (_wantsFrames == on) return;
    _wantsFrames = on;
    if (_isEnabledNow) _object->Owner().ComponentFrameUpdatesChanged(*this);
}

void Component::RunCreate()
{
    if (_created) return;
    _created = true;
    Guard(*this, "OnCreate", [&] { OnCreate(); });
}

void Component::RunEnable()
{
    if (_isEnabledNow || _destroying) return;
    _isEnabledNow = true;
    _object->Owner().ComponentEnabled(*this);
    Guard(*this, "OnEnable", [&] { OnEnable(); });
}

void Component::RunDisable()
{
    if (!_isEnabledNow) return;
    _isEnabledNow = false;
    _object->Owner().ComponentDisabled(*this);
    Guard(*this, "OnDisable", [&] { OnDisable(); });
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    std::shared_ptr<RoutineState> state = routine.Release();
    if (!state) return {};
    if (!_object || !_object->ActiveInHierarchy() || IsDestroying()) {
        Log::Error(std::string(TypeName()) + ": cannot start a routine while its object '"
            + (_object ? _object->Name() : std::string("?")) + "' is switched off");
        state->Cancel();
        return RoutineHandle(state);
    }
    state->owner = this;
    state->ownerAlive = _alive;
    std::erase_if(_routines, [](const auto& r) { return r->finished; });
    _routines.push_back(state);
    _object->Owner().AdoptRoutine(state);
    // Run at once up to the first wait.
    state->running = true;
    state->handle.resume();
    state->running = false;
    if (state->finished) state->Cancel();
    return RoutineHandle(state);
}

void Component::StopAllRoutines()
{
    auto routines = std::move(_routines);
    _routines.clear();
    for (auto& r : routines) r->Cancel();
}

} // namespace quill
