// Frame wiring of the widgets and the drawing order walk.
#include "platform/ui/UiSystem.h"

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Redraw.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiKindsInline.h"

#include <algorithm>
#include <memory>

namespace quill {

namespace {

struct Installation {
    const Engine* engine = nullptr;
    std::weak_ptr<int> alive; // expires with the engine's callbacks
};

Installation& Installed()
{
    static Installation installation;
    return installation;
}

constexpr std::size_t None = static_cast<std::size_t>(-1); // no canvas above
constexpr std::size_t Hidden = static_cast<std::size_t>(-2); // below a switched-off canvas

// `canvasItem` is the index of the enclosing canvas's item (indices survive the list growing).
void Walk(SceneObject& object, std::size_t canvasItem, std::vector<DrawItem>& items)
{
    if (!object.ActiveInHierarchy() || object.IsDestroying()) return;
    std::size_t target = canvasItem;
    // One kind lookup per component: the canvas first (it opens a new item), then the rest.
    std::uint8_t kinds[16];
    const auto& components = object.Components();
    const std::size_t n = components.size();
    for (std::size_t i = 0; i < n && i < 16; ++i)
        kinds[i] = UiKinds::Of(components[i].get());
    auto kindOf = [&](std::size_t i) { return i < 16 ? kinds[i] : UiKinds::Of(components[i].get()); };
    // A switched-off canvas draws no graphic below it, nested canvases included; a root canvas,
    // or a nested one that overrides sorting, opens an item of its own.
    for (std::size_t i = 0; i < n && canvasItem != Hidden; ++i) {
        if (!(kindOf(i) & UiCanvas) || components[i]->IsDestroying()) continue;
        auto* canvas = static_cast<Canvas*>(components[i].get());
        if (!canvas->IsActiveAndEnabled()) {
            target = Hidden;
        } else if (canvas->OverrideSorting() || canvas->IsRootCanvas()) {
            DrawItem item;
            item.kind = DrawItem::Kind::Canvas;
            item.canvas = canvas;
            item.sortingLayer = canvas->SortingLayer();
            item.sortingOrder = canvas->SortingOrder();
            items.push_back(std::move(item));
            target = items.size() - 1;
        }
        break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t kind = kindOf(i);
        Component* c = components[i].get();
        if (!(kind & (UiLine | UiGraphic)) || !c->IsActiveAndEnabled() || c->IsDestroying()) continue;
        if (kind & UiLine) {
            auto* line = static_cast<LineRenderer*>(c);
            DrawItem item;
            item.kind = DrawItem::Kind::Polyline;
            item.line = line;
            item.sortingLayer = line->SortingLayer();
            item.sortingOrder = line->SortingOrder();
            items.push_back(std::move(item));
        } else if (target != None && target != Hidden) {
            items[target].graphics.push_back(static_cast<Graphic*>(c));
        }
    }
    for (int i = 0; i < object.ChildCount(); ++i)
        Walk(*object.Child(i), target, items);
}

} // namespace

void UiSystem::Install(Engine& engine)
{
    if (IsInstalled(engine)) return;
    auto token = std::make_shared<int>(0);
    Installed() = { &engine, token };
    PointerDispatcher::Reset();
    Engine* e = &engine;
    // The layout before pointer input is skipped when nothing was changed since the last frame's
    // late layout began (that pass included): every change a rectangle depends on raises the
    // screen's change flag, but the screen's size, which the root canvases follow, is the
    // device's and is compared here. The late layout always runs (it also tints the buttons).
    struct LaidOut {
        std::uint64_t version = 0; // Redraw's version before the last late layout; 0: none yet
        int width = 0, height = 0;
    };
    auto laidOut = std::make_shared<LaidOut>();
    engine.AddPhaseCallback(FramePhase::Input, [e, token, laidOut] {
        if (laidOut->version != Redraw::Version() || laidOut->width != Device::ScreenWidth()
            || laidOut->height != Device::ScreenHeight())
            UpdateLayout(*e);
        PointerDispatcher::ProcessFrame(*e);
    });
    engine.AddPhaseCallback(FramePhase::Late, [e, token, laidOut] {
        *laidOut = { Redraw::Version(), Device::ScreenWidth(), Device::ScreenHeight() };
        UpdateLayout(*e);
    });
}

void UiSystem::EnsureInstalled()
{
    if (Engine* engine = Engine::TryCurrent()) Install(*engine);
}

bool UiSystem::IsInstalled(const Engine& engine)
{
    const Installation& i = Installed();
    return i.engine == &engine && !i.alive.expired();
}

void UiSystem::UpdateLayout(Engine& engine)
{
    for (SceneObject* root : engine.Roots())
        RectTransform::ApplyTree(*root);
    for (SceneObject* o : engine.AllObjects(false)) {
        for (const auto& c : o->Components()) {
            const std::uint8_t kind = UiKinds::Of(c.get());
            if (!(kind & (UiButton | UiLabel)) || !c->IsActiveAndEnabled() || c->IsDestroying()) continue;
            if (kind & UiButton)
                static_cast<Button*>(c.get())->UpdateTint();
            else
                static_cast<Label*>(c.get())->Mesh();
        }
    }
}

std::vector<DrawItem> UiSystem::DrawList(const Engine& engine)
{
    std::vector<DrawItem> items;
    for (SceneObject* root : engine.Roots())
        Walk(*root, None, items);
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
        return a.sortingOrder < b.sortingOrder;
    });
    return items;
}

} // namespace quill
