// A text label: marked-up text (<b>, <i>, <color=...>) laid out in its rectangle with the
// system fonts. Its geometry is one quad per source character, tags included, rebuilt whenever
// the text, the settings or the rectangle change; companions on the object are told each time.
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/scene/Redraw.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

#include <string>
#include <vector>

namespace quill {

class Label : public Graphic {
public:
    Label();

    const std::string& Text() const { return _text; }
    void SetText(std::string value) { Redraw::Change(_text, std::move(value)); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { Redraw::Change(_fontSize, size); }
    HorizontalAlign GetHorizontalAlign() const { return _horizontalAlign; }
    void SetHorizontalAlign(HorizontalAlign align) { Redraw::Change(_horizontalAlign, align); }
    VerticalAlign GetVerticalAlign() const { return _verticalAlign; }
    void SetVerticalAlign(VerticalAlign align) { Redraw::Change(_verticalAlign, align); }
    bool Wrap() const { return _wrap; }
    void SetWrap(bool on) { Redraw::Change(_wrap, on); }
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing) { Redraw::Change(_lineSpacing, spacing); }
    bool Bold() const { return _bold; }
    void SetBold(bool on) { Redraw::Change(_bold, on); }
    bool Italic() const { return _italic; }
    void SetItalic(bool on) { Redraw::Change(_italic, on); }

    const TextMesh& Mesh() const; // rebuilt first when anything changed
    const std::vector<Vec2>& Vertices() const { return Mesh().vertices; } // local, four per source character
    int VertexCount() const { return static_cast<int>(Mesh().vertices.size()); }
    int CharacterCount() const { return static_cast<int>(Mesh().quads.size()); }
    Vec2 PreferredSize() const { return Mesh().preferredSize; }
    EventStream<Unit>& Rebuilt() { return _rebuilt; } // after each rebuild, after the companions

    // For the renderer: glyph quads in screen pixels (y up) with their draw colours, and the
    // pixel size to rasterise glyphs at for this label on screen.
    struct ScreenGlyph {
        Vec2 corners[4]; // lower-left, upper-left, upper-right, lower-right
        char32_t glyph = 0;
        FontFace face = FontFace::Regular;
        Color color;
    };
    std::vector<ScreenGlyph> ScreenGlyphs() const; // only the quads that draw a glyph
    int GlyphPixelSize() const;

    template <class T, class Fields> static void DescribeLabel(Fields& t);
    static bool RegisterType();

protected:
    virtual MarkupOptions Options() const { return {}; }

private:
    struct Inputs {
        std::string text;
        TextSettings settings;
        Rect rect;
        bool operator==(const Inputs& o) const;
    };
    Inputs CurrentInputs() const;

    std::string _text;
    float _fontSize = 36.0f;
    HorizontalAlign _horizontalAlign = HorizontalAlign::Left;
    VerticalAlign _verticalAlign = VerticalAlign::Top;
    bool _wrap = true;
    float _lineSpacing = 1.0f;
    bool _bold = false;
    bool _italic = false;

    mutable TextMesh _mesh;
    mutable Inputs _built;
    mutable bool _hasMesh = false;
    mutable bool _rebuilding = false;
    mutable EventStream<Unit> _rebuilt;
};

template <class T, class Fields> void Label::DescribeLabel(Fields& t)
{
    Graphic::DescribeBase<T>(t);
    t.Field("text", static_cast<std::string T::*>(&Label::_text));
    t.Field("fontSize", static_cast<float T::*>(&Label::_fontSize));
    t.Field("horizontalAlign", static_cast<HorizontalAlign T::*>(&Label::_horizontalAlign));
    t.Field("verticalAlign", static_cast<VerticalAlign T::*>(&Label::_verticalAlign));
    t.Field("wrap", static_cast<bool T::*>(&Label::_wrap));
    t.Field("lineSpacing", static_cast<float T::*>(&Label::_lineSpacing));
    t.Field("bold", static_cast<bool T::*>(&Label::_bold));
    t.Field("italic", static_cast<bool T::*>(&Label::_italic));
}

} // namespace quill
