// Pointer dispatch: hit test in reverse drawing order, press ownership, drag, release, click.
#include "platform/ui/PointerDispatcher.h"

#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/UiSystem.h"

namespace quill {

namespace {

// One press is tracked at a time, and it lives across frames. `active` is separate from `pressed`
// because a press on empty space still holds the pointer until its release, with an empty handle.
// The handle lets a pressed object be destroyed mid-press without leaving a dangling pointer.
struct PressState {
    Handle<SceneObject> pressed;
    Vec2 pressPosition;
    Vec2 last;
    bool active = false;
};

PressState& ThePresses()
{
    static PressState state;
    return state;
}

// An empty function, or one that returns null, leaves input unrestricted.
std::function<SceneObject*()>& TheOwner()
{
    static std::function<SceneObject*()> owner;
    return owner;
}

// The root counts as inside itself; a null object is inside nothing.
bool Inside(const SceneObject* object, const SceneObject* root)
{
    for (; object; object = object->Parent())
        if (object == root) return true;
    return false;
}

// Returns a snapshot of handles rather than walking the live list, so a handler may add or remove
// components while events are being sent.
std::vector<Handle<Component>> HandlersOf(SceneObject& object)
{
    std::vector<Handle<Component>> out;
    for (const auto& c : object.Components())
        if (dynamic_cast<PointerHandler*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroying())
            out.emplace_back(c.get());
    return out;
}

// Each handler is checked again just before its call, since an earlier one in the same round may
// have disabled or destroyed it.
template <class Fn> void Send(SceneObject* object, Fn fn)
{
    if (!object || !object->ActiveInHierarchy() || object->IsDestroying()) return;
    for (auto& h : HandlersOf(*object))
        if (Component* c = h.Get(); c && c->IsActiveAndEnabled() && !c->IsDestroying())
            fn(*dynamic_cast<PointerHandler*>(c));
}

} // namespace

// Canvases and their graphics are both walked backwards, so the first match is the one drawn last,
// on top. `canvasOut` may be null; on a miss it is set to null.
Graphic* PointerDispatcher::HitTest(const Engine& engine, Vec2 screenPoint, const Canvas** canvasOut)
{
    const std::vector<DrawItem> items = UiSystem::DrawList(engine);
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->kind != DrawItem::Kind::Canvas) continue;
        for (auto g = item->graphics.rbegin(); g != item->graphics.rend(); ++g) {
            Graphic* graphic = *g;
            if (!graphic->acceptsInput) continue;
            if (graphic->HitTest(screenPoint, item->canvas) && FadeGroup::BlocksInputAt(graphic->Object())) {
                if (canvasOut) *canvasOut = item->canvas;
                return graphic;
            }
        }
    }
    if (canvasOut) *canvasOut = nullptr;
    return nullptr;
}

// Climbs from the graphic to the nearest object with an enabled handler, so a press on a label
// inside a button reaches the button. Objects whose handlers are all disabled are passed over.
SceneObject* PointerDispatcher::ReceiverOf(Graphic* graphic)
{
    if (!graphic) return nullptr;
    for (SceneObject* o = &graphic->Object(); o; o = o->Parent())
        if (!HandlersOf(*o).empty()) return o;
    return nullptr;
}

void PointerDispatcher::ProcessFrame(Engine& engine)
{
    PressState& s = ThePresses();
    SceneObject* owner = TheOwner() ? TheOwner()() : nullptr;
    for (const PointerEvent& e : Input::FrameEvents()) {
        if (e.kind != PointerEventKind::Down && !s.active) continue; // moves without a press go to nobody
        const Vec2 p = FromInput(e.position);
        PointerEventData data;
        data.position = p;
        const Canvas* canvas = nullptr;
        Graphic* hit = HitTest(engine, p, &canvas);
        // A topmost graphic outside the owner counts as empty space; the search does not go on to
        // graphics beneath it.
        if (owner && hit && !Inside(&hit->Object(), owner)) {
            hit = nullptr;
            canvas = nullptr;
        }
        data.hit = Handle<Graphic>(hit);
        data.canvas = canvas;
        SceneObject* under = ReceiverOf(hit);

        switch (e.kind) {
        case PointerEventKind::Down: {
            if (s.active) break; // a second press without a release: the first one keeps the pointer
            s.active = true;
            s.pressPosition = p;
            s.last = p;
            s.pressed = under ? Handle<SceneObject>(under) : Handle<SceneObject>();
            data.pressPosition = p;
            data.pressed = s.pressed;
            data.overPressed = under != nullptr;
            Send(under, [&](PointerHandler& h) { h.OnPointerDown(data); });
            break;
        }
        case PointerEventKind::Move: {
            if (!s.active) break;
            // Handlers get no drag with a zero delta.
            if (p == s.last) break;
            data.pressPosition = s.pressPosition;
            // Taken before `last` moves on: from (100, 200) to (103, 198) gives (3, -2).
            data.delta = p - s.last;
            s.last = p;
            SceneObject* pressed = s.pressed.Get();
            data.pressed = s.pressed;
            data.overPressed = pressed && under == pressed;
            Send(pressed, [&](PointerHandler& h) { h.OnDrag(data); });
            break;
        }
        case PointerEventKind::Up: {
            if (!s.active) break;
            // Cleared before the handlers run, so `Pressed()` is already null inside them; they
            // read `data.pressed` instead.
            s.active = false;
            data.pressPosition = s.pressPosition;
            data.delta = p - s.last;
            SceneObject* pressed = s.pressed.Get();
            data.pressed = s.pressed;
            data.overPressed = pressed && under == pressed;
            Send(pressed, [&](PointerHandler& h) { h.OnPointerUp(data); });
            // A click needs the release over the same receiver as the press. The handle is read
            // again because `OnPointerUp` may have destroyed the object or called `Reset()`.
            if (pressed && under == pressed && s.pressed.Get() == pressed)
                Send(pressed, [&](PointerHandler& h) { h.OnPointerClick(data); });
            s.pressed.Reset();
            break;
        }
        }
    }
}

void PointerDispatcher::SetInputOwner(std::function<SceneObject*()> owner) { TheOwner() = std::move(owner); }

Vec2 PointerDispatcher::PointerPosition() { return FromInput(Input::PointerPosition()); }

bool PointerDispatcher::PointerHeld() { return Input::PointerHeld(); }

bool PointerDispatcher::PointerWentDown() { return Input::PointerWentDown(); }

bool PointerDispatcher::PointerCameUp() { return Input::PointerCameUp(); }

// Also null while a press that landed on nothing is held.
SceneObject* PointerDispatcher::Pressed() { return ThePresses().active ? ThePresses().pressed.Get() : nullptr; }

// Flips y between down from the top and up from the bottom: at a screen height of 1080, y 100
// becomes 980. The flip is its own inverse, so `ToInput` uses the same formula.
Vec2 PointerDispatcher::FromInput(Vec2 p) { return { p.x, static_cast<float>(Device::ScreenHeight()) - p.y }; }

Vec2 PointerDispatcher::ToInput(Vec2 p) { return { p.x, static_cast<float>(Device::ScreenHeight()) - p.y }; }

// Later moves and the release of a dropped press are ignored until a new press begins.
void PointerDispatcher::Reset() { ThePresses() = PressState {}; } // the owner stays: its host sets and clears it

} // namespace quill
