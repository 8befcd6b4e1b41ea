// A text label: marked-up text (<b>, <i>, <color=...>) laid out in its rectangle with the
// system fonts. Its geometry is one quad per source character, tags included, rebuilt whenever
// the text, the settings or the rectangle change; companions on the object are told each time.
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

#include <string>
#include <vector>

namespace quill {

class Label : public Graphic {
public:
    Label();

    std::string text;
    float fontSize = 36.0f;
    HorizontalAlign horizontalAlign = HorizontalAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool bold = false;
    bool italic = false;

    const std::string& Text() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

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

    mutable TextMesh _mesh;
    mutable Inputs _built;
    mutable bool _hasMesh = false;
    mutable bool _rebuilding = false;
    mutable EventStream<Unit> _rebuilt;
};

template <class T, class Fields> void Label::DescribeLabel(Fields& t)
{
    Graphic::DescribeBase<T>(t);
    t.Field("text", static_cast<std::string T::*>(&Label::text));
    t.Field("fontSize", static_cast<float T::*>(&Label::fontSize));
    t.Field("horizontalAlign", static_cast<HorizontalAlign T::*>(&Label::horizontalAlign));
    t.Field("verticalAlign", static_cast<VerticalAlign T::*>(&Label::verticalAlign));
    t.Field("wrap", static_cast<bool T::*>(&Label::wrap));
    t.Field("lineSpacing", static_cast<float T::*>(&Label::lineSpacing));
    t.Field("bold", static_cast<bool T::*>(&Label::bold));
    t.Field("italic", static_cast<bool T::*>(&Label::italic));
}

} // namespace quill
