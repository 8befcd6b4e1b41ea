// Lays out marked-up text in a rectangle: faces from the bold and italic tags, kerning, word
// wrapping, line breaks, alignment and line spacing. The result is one quad per source character
// (tags included, as degenerate quads at the pen) in the label's local coordinates.
#pragma once

#include "platform/math/Vec.h"
#include "platform/ui/Font.h"
#include "platform/ui/Markup.h"

#include <string>
#include <vector>

namespace quill {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextSettings {
    float fontSize = 36.0f; // canvas units per em
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wrap = true; // break lines at spaces to fit the width (mid-word if a word is too long)
    float lineSpacing = 1.0f; // multiplier of the font's line height
    Color color; // of text outside colour tags; its alpha also scales tagged text
    bool bold = false; // the whole text, as if inside <b>
    bool italic = false;
};

// One source character's quad. Corners in order lower-left, upper-left, upper-right, lower-right.
struct GlyphQuad {
    Vec2 corners[4];
    char32_t codepoint = 0; // the source character
    char32_t glyph = 0; // what to draw, 0 for nothing (tags, spaces, line breaks)
    FontFace face = FontFace::Regular;
    Color color;
    int line = 0;
    int link = -1; // index into TextMesh::links
};

struct TextLink {
    std::string id;
    int firstChar = 0, lastChar = -1;
    std::vector<Rect> boxes; // one per line the link covers, in local coordinates
};

struct TextMesh {
    std::vector<GlyphQuad> quads; // one per code point of the source text
    std::vector<Vec2> vertices; // the quads' corners, four per character, in text order
    std::vector<TextLink> links;
    int lineCount = 0;
    Vec2 preferredSize; // widest line and total height, unwrapped lines as laid out
};

class TextLayout {
public:
    // `rect` is the label's rectangle in its local coordinates (origin at its pivot).
    static TextMesh Build(const MarkupText& text, const TextSettings& settings, Rect rect);
    static TextMesh Build(std::string_view utf8, MarkupOptions options, const TextSettings& settings, Rect rect);

    // The link whose box holds the local point, or -1.
    static int LinkAt(const TextMesh& mesh, Vec2 localPoint);
};

} // namespace quill
