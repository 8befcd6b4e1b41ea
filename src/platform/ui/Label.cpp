// Label geometry: rebuilt lazily from a snapshot of what it depends on.
#include "platform/ui/Label.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/LabelCompanion.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiKinds.h"

#include <cmath>

namespace quill {

// Lays out a label's text on demand and keeps the result. Mesh() compares a snapshot of the
// current inputs with the one the stored mesh was built from, and only on a difference runs the
// layout, tells the companions and then the subscribers. ScreenGlyphs() draws on that mesh and
// applies what the snapshot leaves out: world matrix, tint and fade.
bool Label::RegisterType()
{
    RegisterEnum<HorizontalAlign>({ { "Left", HorizontalAlign::Left }, { "Center", HorizontalAlign::Center },
        { "Right", HorizontalAlign::Right } });
    RegisterEnum<VerticalAlign>(
        { { "Top", VerticalAlign::Top }, { "Middle", VerticalAlign::Middle }, { "Bottom", VerticalAlign::Bottom } });
    return RegisterComponent<Label>("Label", [](auto& t) { DescribeLabel<Label>(t); });
}

static const bool registeredLabel = Label::RegisterType();

Label::Label() { UiKinds::Add(this, UiLabel); }

// Anything that affects layout must be both copied in CurrentInputs() and compared here, or a
// change to it would leave the old mesh in use.
bool Label::Inputs::operator==(const Inputs& o) const
{
    const TextSettings& a = settings;
    const TextSettings& b = o.settings;
    return text == o.text && rect == o.rect && a.fontSize == b.fontSize && a.horizontal == b.horizontal
        && a.vertical == b.vertical && a.wrap == b.wrap && a.lineSpacing == b.lineSpacing && a.color == b.color
        && a.bold == b.bold && a.italic == b.italic;
}

Label::Inputs Label::CurrentInputs() const
{
    Inputs in;
    in.text = _text;
    in.settings.fontSize = _fontSize;
    in.settings.horizontal = _horizontalAlign;
    in.settings.vertical = _verticalAlign;
    in.settings.wrap = _wrap;
    // Besides giving layout a usable number, this keeps the comparison working: a NaN never equals
    // itself, so it would force a rebuild on every call.
    in.settings.lineSpacing = std::isfinite(_lineSpacing) ? _lineSpacing : 1.0f;
    in.settings.color = GetColor();
    in.settings.bold = _bold;
    in.settings.italic = _italic;
    if (const RectTransform* rt = Transform()) in.rect = rt->LocalRect();
    return in;
}

// The reference points at the stored mesh, so a later rebuild replaces what it shows.
const TextMesh& Label::Mesh() const
{
    if (_rebuilding) return _mesh; // a companion reading the mesh while being told about it
    Inputs now = CurrentInputs();
    if (_hasMesh && now == _built) return _mesh;
    _mesh = TextLayout::Build(now.text, Options(), now.settings, now.rect);
    _built = std::move(now);
    _hasMesh = true;
    // Set only after the mesh and its snapshot are stored, so companions read the new geometry. A
    // change they make to the label is picked up by the next Mesh() call after the flag is
    // cleared.
    _rebuilding = true;
    // Collected as handles first, because a callback may add or destroy components; each handle is
    // checked again just before use.
    std::vector<Handle<Component>> companions;
    for (const auto& c : Object().Components())
        if (dynamic_cast<LabelCompanion*>(c.get())) companions.emplace_back(c.get());
    for (auto& h : companions)
        if (Component* c = h.Get(); c && !c->IsDestroying()) dynamic_cast<LabelCompanion*>(c)->OnLabelRebuilt(*this);
    // Cleared before subscribers are told, so that their own calls to Mesh() check the inputs
    // normally.
    _rebuilding = false;
    _rebuilt.OnNext();
    return _mesh;
}

std::vector<Label::ScreenGlyph> Label::ScreenGlyphs() const
{
    const TextMesh& mesh = Mesh();
    const Mat4 m = Object().WorldMatrix();
    const float groupAlpha = FadeGroup::AlphaAt(Object());
    const Color tint = Tint();
    std::vector<ScreenGlyph> out;
    out.reserve(mesh.quads.size());
    for (const GlyphQuad& q : mesh.quads) {
        if (!q.glyph) continue;
        ScreenGlyph g;
        for (int k = 0; k < 4; ++k)
            g.corners[k] = m.TransformPoint({ q.corners[k].x, q.corners[k].y, 0 }).XY();
        g.glyph = q.glyph;
        g.face = q.face;
        g.color = q.color * tint;
        g.color.a *= groupAlpha;
        out.push_back(g);
    }
    return out;
}

int Label::GlyphPixelSize() const
{
    const Vec3 scale = Object().WorldScale();
    // The absolute value keeps a mirrored label readable in size: font size 36 at a y scale of -2
    // gives 72. The result always lies in 1 to 1024.
    const float px = _fontSize * std::fabs(scale.y);
    if (!std::isfinite(px) || px < 1) return 1;
    return static_cast<int>(std::lround(std::min(px, 1024.0f)));
}

} // namespace quill
