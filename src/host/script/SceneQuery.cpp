// Scene questions answered from the widgets: rectangles, faders, labels and the root canvas.
#include "host/script/SceneQuery.h"

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quill {

// Answers each question straight from the live widgets and keeps no state, so every call reflects
// the scene as it stands. The two audits share a pattern: walk the widgets found by the engine,
// skip those that show nothing, build a box, then add one sentence for the first fault met. The
// fit audit measures in the label's local plane, while the placement audit converts everything to
// screen pixels first. For labels both use the ink, the corners of quads whose glyph is not 0,
// rather than the layout rectangle.
Vec2 SceneQuery::ScreenCentre(const SceneObject& object)
{
    // The rectangle's centre is used, not the object's position. Without a RectTransform the world
    // x and y are returned with no conversion.
    if (const RectTransform* rt = RectTransform::Of(object)) return rt->LocalToScreen(rt->LocalRect().Center());
    return object.WorldPosition().XY();
}

float SceneQuery::EffectiveAlpha(const SceneObject& object) { return FadeGroup::AlphaAt(object); }

std::optional<std::string> SceneQuery::TextOf(const SceneObject& object)
{
    if (const Label* label = object.GetComponent<Label>()) return label->Text();
    return std::nullopt;
}

// The first root canvas found decides the mapping: scale first, then add the corner of its pixel
// rectangle. With a scale factor of 2 and that corner at (0, 10), the point (5, 5) becomes (10,
// 20).
Vec2 SceneQuery::CanvasToScreen(Engine& engine, Vec2 canvas)
{
    for (Canvas* c : engine.FindObjectsOfType<Canvas>(false)) {
        if (!c->IsRootCanvas()) continue;
        const Rect pixels = c->PixelRect();
        return Vec2 { pixels.x, pixels.y } + canvas * c->ScaleFactor();
    }
    // No canvas: canvas units are those of the reference layout matched to the screen's width.
    return canvas * (Device::ScreenWidth() / 1080.0f);
}

namespace {
// Glyph boxes may reach a hair past a tight line box (accents, descenders): that is no fault.
constexpr float Slack = 2.0f;

// Rounds to a whole number for messages, so 12.6 reads "13" and -0.3 reads "0".
std::string Units(float v)
{
    if (std::fabs(v) < 0.5f) v = 0; // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
}

// Compares neighbouring quads: a change of line with no gap character on either side means the
// wrap fell inside a word. Breaks after a hyphen or dash pass, and so does a pair in which either
// glyph is 0. With fewer than two quads the loop never runs.
bool BreaksInsideAWord(const TextMesh& mesh)
{
    auto isGap = [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == U'-' || c == 0x2014; };
    for (size_t i = 1; i < mesh.quads.size(); ++i) {
        const GlyphQuad& a = mesh.quads[i - 1];
        const GlyphQuad& b = mesh.quads[i];
        if (a.line != b.line && !isGap(a.codepoint) && !isGap(b.codepoint) && a.glyph != 0 && b.glyph != 0) return true;
    }
    return false;
}

// The nearest button above the label's object (its own object included).
const RectTransform* ButtonRectAbove(const SceneObject& object)
{
    // The first button met on the way up ends the search, even if it has no RectTransform; the
    // result is then null, just as when there is no button.
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o->GetComponent<Button>()) return RectTransform::Of(*o);
    return nullptr;
}
} // namespace

std::vector<std::string> SceneQuery::LabelFitProblems(Engine& engine, float margin)
{
    std::vector<std::string> problems;
    for (Label* label : engine.FindObjectsOfType<Label>(false)) {
        const SceneObject& o = label->Object();
        // Labels that draw nothing cannot misfit, so they are dropped here, before the mesh is
        // asked for.
        if (!label->IsActiveAndEnabled() || label->Text().empty() || label->GetColor().a <= 0) continue;
        if (EffectiveAlpha(o) <= 0 || Canvas::DisabledAt(o)) continue;
        const RectTransform* rt = RectTransform::Of(o);
        if (!rt) continue;
        const TextMesh& mesh = label->Mesh();
        bool any = false;
        Rect ink {};
        float left = 0, bottom = 0, right = 0, top = 0;
        for (const GlyphQuad& q : mesh.quads) {
            if (q.glyph == 0) continue;
            for (const Vec2& c : q.corners) {
                // The first corner seeds the box. Starting from the zeros instead would stretch
                // the ink to the local origin.
                if (!any) {
                    left = right = c.x;
                    bottom = top = c.y;
                    any = true;
                }
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                bottom = std::min(bottom, c.y);
                top = std::max(top, c.y);
            }
        }
        if (!any) continue;
        ink = { left, bottom, right - left, top - bottom };
        const Rect box = rt->LocalRect();
        std::string what;
        // Edges are compared, not sizes, in the label's own plane. For a box from 0 to 100, ink
        // ending at 101.5 passes and ink ending at 103 is reported. The chain keeps one fault per
        // label: width before height before a broken word.
        if (ink.x < box.x - Slack || ink.x + ink.width > box.x + box.width + Slack)
            what = "text " + Units(ink.width) + " wide in a rectangle " + Units(box.width) + " wide";
        else if (ink.y < box.y - Slack || ink.y + ink.height > box.y + box.height + Slack)
            what = "text " + Units(ink.height) + " high in a rectangle " + Units(box.height) + " high";
        else if (BreaksInsideAWord(mesh))
            what = "a word broken across two lines";
        const RectTransform* button = ButtonRectAbove(o);
        // Asked only when nothing else is wrong, and only when the button has a rectangle other
        // than the label's own.
        if (what.empty() && button && button != rt) {
            // The button's rectangle in the label's own plane. Only text drawn on the button counts:
            // a caption under a round button may be wider than it.
            const Rect b = button->LocalRect();
            // The two planes may differ in scale or position, so the button's corners travel
            // through screen space into the label's plane. If either cannot be converted, the
            // margin check is skipped.
            const auto lo = rt->ScreenToLocal(button->LocalToScreen({ b.x, b.y }));
            const auto hi = rt->ScreenToLocal(button->LocalToScreen({ b.x + b.width, b.y + b.height }));
            if (lo && hi) {
                // A flip between the planes can swap the corners, so they are put in order again
                // before use.
                const float bl = std::min(lo->x, hi->x), br = std::max(lo->x, hi->x);
                const float bb = std::min(lo->y, hi->y), bt = std::max(lo->y, hi->y);
                const bool onIt = ink.y < bt && ink.y + ink.height > bb;
                // The smaller of the left and right gaps, negative once the ink passes an edge. A
                // button from 0 to 200 with ink from 10 to 195 leaves min(10, 5) = 5, which is
                // reported for a margin of 8. A gap equal to the margin passes.
                const float room = std::min(ink.x - bl, br - (ink.x + ink.width));
                if (onIt && room < margin)
                    what = "text " + Units(room) + " from the edge of its button '" + button->Object().Name() + "'";
            }
        }
        if (!what.empty()) problems.push_back(o.Path() + " \"" + label->Text() + "\": " + what);
    }
    return problems;
}

namespace {
// Half a pixel of rounding at an edge is no fault.
constexpr float EdgeSlack = 0.5f;

// Covers what hides the object as a whole; callers still test the widget's own enabled state and,
// for labels, the text and colour.
bool SeenByAPerson(const SceneObject& o)
{
    return o.ActiveInHierarchy() && SceneQuery::EffectiveAlpha(o) > 0 && !Canvas::DisabledAt(o);
}

// The screen box of a rectangle, or of points in its local plane.
Rect ScreenBox(const RectTransform& rt, const std::vector<Vec2>& local)
{
    float left = 0, right = 0, bottom = 0, top = 0;
    // The first point seeds all four edges. An empty list would give a zero box at the origin, so
    // callers pass at least one point.
    for (size_t i = 0; i < local.size(); ++i) {
        const Vec2 p = rt.LocalToScreen(local[i]);
        left = i ? std::min(left, p.x) : p.x;
        right = i ? std::max(right, p.x) : p.x;
        bottom = i ? std::min(bottom, p.y) : p.y;
        top = i ? std::max(top, p.y) : p.y;
    }
    return { left, bottom, right - left, top - bottom };
}

std::string Span(const Rect& r)
{
    return "x " + Units(r.x) + ".." + Units(r.XMax()) + ", y " + Units(r.y) + ".." + Units(r.YMax());
}

// An object under no root canvas counts as order 0.
int SortingOf(const SceneObject& o)
{
    const Canvas* c = Canvas::RootOf(o);
    return c ? c->SortingOrder() : 0;
}
} // namespace

std::vector<std::string> SceneQuery::PlacementProblems(Engine& engine, Rect area, const SceneObject* cover)
{
    // Stays empty when there is no cover, when it is not seen or when it has no rectangle; the
    // banner test below is then skipped.
    std::optional<Rect> banner;
    int bannerSorting = 0;
    if (cover && SeenByAPerson(*cover)) {
        if (const RectTransform* rt = RectTransform::Of(*cover)) {
            const Rect r = rt->LocalRect();
            banner = ScreenBox(*rt, { { r.x, r.y }, { r.XMax(), r.YMax() } });
            bannerSorting = SortingOf(*cover);
        }
    }
    std::vector<std::string> problems;
    const Rect screen { 0, 0, static_cast<float>(Device::ScreenWidth()), static_cast<float>(Device::ScreenHeight()) };
    // Shared by buttons and labels so that both follow the same rules and wording.
    auto check = [&](const SceneObject& o, const char* kind, const Rect& box) {
        // A shade over the whole screen that takes every touch (a dialog's dim) is no control to reach.
        if (box.x <= screen.x && box.y <= screen.y && box.XMax() >= screen.XMax() && box.YMax() >= screen.YMax())
            return;
        std::string what;
        // With an area ending at x 1080, a right edge at 1080.4 passes and one at 1080.6 is
        // reported. Being outside is tested first, so an item that is also under the banner gets
        // only this message. The banner counts only with a strictly higher sorting order and an
        // overlap of more than half a pixel on both axes.
        if (box.x < area.x - EdgeSlack || box.XMax() > area.XMax() + EdgeSlack || box.y < area.y - EdgeSlack
            || box.YMax() > area.YMax() + EdgeSlack)
            what = "outside the screen's " + Span(area);
        else if (banner && SortingOf(o) < bannerSorting && box.x < banner->XMax() - EdgeSlack
            && box.XMax() > banner->x + EdgeSlack && box.y < banner->YMax() - EdgeSlack
            && box.YMax() > banner->y + EdgeSlack)
            what = "under the banner at " + Span(*banner);
        if (!what.empty()) problems.push_back(o.Path() + ": " + kind + " at " + Span(box) + " is " + what);
    };
    for (Button* button : engine.FindObjectsOfType<Button>(false)) {
        const SceneObject& o = button->Object();
        const RectTransform* rt = RectTransform::Of(o);
        if (!button->IsActiveAndEnabled() || !rt || !SeenByAPerson(o)) continue;
        const Rect r = rt->LocalRect();
        check(o, "button", ScreenBox(*rt, { { r.x, r.y }, { r.XMax(), r.YMax() } }));
    }
    for (Label* label : engine.FindObjectsOfType<Label>(false)) {
        const SceneObject& o = label->Object();
        const RectTransform* rt = RectTransform::Of(o);
        if (!label->IsActiveAndEnabled() || !rt || label->Text().empty() || label->GetColor().a <= 0
            || !SeenByAPerson(o))
            continue;
        // Every inked corner is converted, so the box also holds for turned text. The label's
        // rectangle is not used, as it may reach past the area while its text does not.
        std::vector<Vec2> ink;
        for (const GlyphQuad& q : label->Mesh().quads)
            if (q.glyph != 0) ink.insert(ink.end(), std::begin(q.corners), std::end(q.corners));
        if (!ink.empty()) check(o, "label", ScreenBox(*rt, ink));
    }
    return problems;
}

} // namespace quill
