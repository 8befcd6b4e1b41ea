// A component's hooks run in their order, its routines, and its extras (life bag, type).
#include "platform/scene/Component.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Redraw.h"

#include <exception>
#include <typeinfo>

namespace quill {

namespace {
// A hook that throws is reported and the engine goes on, as a hook failure must not stop a frame.
template <class F> void Guard(Component& c, const char* hook, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(c.TypeName()) + "." + hook + " failed: " + e.what());
    }
}
} // namespace

Component::Component()
    : _token(std::make_shared<LifeToken>())
{
    _token->target = this;
}

Component::~Component()
{
    // Handles share the token and can outlive the component, so the pointer in it is cleared here.
    _token->target = nullptr;
    if (_extras) {
        for (auto& r : _extras->routines)
            r->Cancel();
    }
}

Component::Extras& Component::GetExtras()
{
    if (!_extras) _extras = std::make_unique<Extras>();
    return *_extras;
}

// typeid gives the most derived type, so an unregistered subclass finds nothing even when its base
// is registered.
const ComponentType* Component::Type() const { return ComponentRegistry::Find(typeid(*this)); }

std::string_view Component::TypeName() const
{
    if (const ComponentType* t = Type()) return t->Name();
    return "Component";
}

void Component::SetEnabled(bool on)
{
    if (_enabled == on) return;
    _enabled = on;
    // Without an active object, or during destruction, only the flag changes and no hook runs.
    if (!_object || !_object->ActiveInHierarchy() || _destroying) return;
    if (on) {
        // A component switched on for the first time may not have been created yet, and OnCreate
        // has to come before OnEnable.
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
    // The engine is told only while the component is enabled; otherwise the flag alone records the
    // wish.
    if (_isEnabledNow) _object->Owner().ComponentFrameUpdatesChanged(*this);
}

void Component::RunCreate()
{
    if (_created) return;
    // Set before the hook, so that OnCreate is not run a second time if it throws or leads back
    // here.
    _created = true;
    Guard(*this, "OnCreate", [&] { OnCreate(); });
}

void Component::RunEnable()
{
    if (_isEnabledNow || _destroying) return;
    // Set before the hook, so that a SetEnabled(false) inside OnEnable finds the component enabled
    // and runs OnDisable.
    _isEnabledNow = true;
    Redraw::Mark(); // an enabled widget shows, a disabled one hides
    _object->Owner().ComponentEnabled(*this);
    Guard(*this, "OnEnable", [&] { OnEnable(); });
}

void Component::RunDisable()
{
    if (!_isEnabledNow) return;
    _isEnabledNow = false;
    Redraw::Mark();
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
        // A refused routine still yields a handle to its cancelled state, while an empty routine
        // yields an empty handle.
        state->Cancel();
        return RoutineHandle(state);
    }
    state->owner = this;
    Extras& extras = GetExtras();
    state->ownerAlive = extras.alive;
    // Finished routines are dropped at the next start, which keeps the list from growing with each
    // one ever started.
    std::erase_if(extras.routines, [](const auto& r) { return r->finished; });
    extras.routines.push_back(state);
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
    if (!_extras) return;
    // Moved out first, so that the list being walked stays unchanged should a Cancel lead back to
    // this component.
    auto routines = std::move(_extras->routines);
    _extras->routines.clear();
    for (auto& r : routines)
        r->Cancel();
}

} // namespace quill
