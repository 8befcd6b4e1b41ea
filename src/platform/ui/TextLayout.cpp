// Greedy line breaking over measured glyphs, then line widths, alignment and quad generation,
// then the links' tap boxes.
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace quill {

namespace {

FontFace FaceOf(bool bold, bool italic)
{
    if (bold && italic) return FontFace::BoldItalic;
    if (bold) return FontFace::Bold;
    if (italic) return FontFace::Italic;
    return FontFace::Regular;
}

bool IsBreakingSpace(char32_t cp)
{
    return cp == U' ' || cp == U'\t' || cp == 0x2002 || cp == 0x2003 || cp == 0x2009 || cp == 0x3000;
}

bool IsZeroWidth(char32_t cp)
{
    return cp < 0x20 || cp == 0x7F || cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF;
}

// What the line breaking leaves for the later steps: each character's pen position on its
// line and its advance, and the first character of each line (with the text's size after the
// last line).
struct Lines {
    std::vector<float> x;
    std::vector<float> advance;
    std::vector<int> starts { 0 };
    int Count() const { return static_cast<int>(starts.size()) - 1; }
};

// Where the lines went on the rectangle: each line's baseline, each character's pen on it, and
// the font's extent above and below a baseline.
struct Placement {
    std::vector<float> baselines;
    std::vector<float> penX;
    float ascent = 0, descent = 0;
};

// Step 1: sets each quad's code point, face, colour and link; measures each character with its
// face, size and kerning; breaks lines at line feeds and, when wrapping, greedily at the last
// breaking space, or inside a word wider than the line.
class LineBreaker {
public:
    LineBreaker(const MarkupText& text, const TextSettings& settings, float size, bool wrap, float width)
        : _text(text)
        , _settings(settings)
        , _size(size)
        , _wrap(wrap)
        , _width(width)
    {
        const std::size_t n = text.chars.size();
        _lines.x.assign(n, 0.0f);
        _lines.advance.assign(n, 0.0f);
    }

    Lines Run(std::vector<GlyphQuad>& quads)
    {
        const std::size_t n = _text.chars.size();
        for (std::size_t i = 0; i < n; ++i)
            Place(i, quads[i]);
        _lines.starts.push_back(static_cast<int>(n));
        return std::move(_lines);
    }

private:
    void StartLine(int first)
    {
        _lines.starts.push_back(first);
        _lastBreak = -1;
        _prev = 0;
    }

    float Kerning(FontFace face, char32_t drawn) const
    {
        return (_prev && _prevFace == face) ? Font::Kerning(face, _prev, drawn) * _size : 0.0f;
    }

    void Place(std::size_t i, GlyphQuad& q)
    {
        const MarkupChar& c = _text.chars[i];
        q.codepoint = c.codepoint;
        q.face = Font::Resolve(FaceOf(c.bold || _settings.bold, c.italic || _settings.italic));
        q.link = c.link;
        if (c.hasColor)
            q.color = { c.color.r, c.color.g, c.color.b, c.color.a * _settings.color.a };
        else
            q.color = _settings.color;
        std::vector<float>& x = _lines.x;
        if (c.markup) {
            x[i] = _pen;
            return;
        }
        const char32_t cp = c.codepoint;
        if (cp == U'\n') {
            x[i] = _pen;
            _pen = 0;
            _lineHasInk = false;
            StartLine(static_cast<int>(i) + 1);
            return;
        }
        if (IsZeroWidth(cp)) {
            x[i] = _pen;
            return;
        }
        const bool space = IsBreakingSpace(cp) || cp == 0xA0;
        const char32_t drawn = space ? U' ' : Font::Drawable(q.face, cp);
        const GlyphMetrics& m = Font::Glyph(q.face, drawn);
        const float width = (cp == U'\t' ? 4.0f : 1.0f) * m.advance * _size;
        float kern = Kerning(q.face, drawn);
        if (_wrap && !space) kern = WrapBefore(i, std::max(m.maxX * _size, width), kern, q.face, drawn);

        x[i] = _pen + kern;
        _lines.advance[i] = width;
        _pen = x[i] + width;
        _prev = drawn;
        _prevFace = q.face;
        if (space) {
            if (cp != 0xA0) _lastBreak = static_cast<int>(i);
        } else {
            _lineHasInk = true;
            q.glyph = m.provided ? drawn : 0;
        }
    }

    // Starts a new line before character i while its right edge would pass the width (at most
    // twice: once for the word, once inside it); returns the kerning where it now stands.
    float WrapBefore(std::size_t i, float right, float kern, FontFace face, char32_t drawn)
    {
        std::vector<float>& x = _lines.x;
        for (int attempt = 0; attempt < 2 && _lineHasInk && _pen + kern + right > _width; ++attempt) {
            if (_lastBreak >= 0) {
                // Move the word begun after the last space down to a new line.
                const std::size_t from = static_cast<std::size_t>(_lastBreak) + 1;
                const float shift = from < i ? x[from] : _pen;
                _lineHasInk = false;
                for (std::size_t j = from; j < i; ++j) {
                    x[j] -= shift;
                    const MarkupChar& cj = _text.chars[j];
                    if (!cj.markup && !IsBreakingSpace(cj.codepoint) && !IsZeroWidth(cj.codepoint)) _lineHasInk = true;
                }
                _pen -= shift;
                const char32_t keepPrev = _prev;
                StartLine(static_cast<int>(from));
                _prev = from < i ? keepPrev : 0;
            } else {
                // A word wider than the line: break inside it.
                _pen = 0;
                _lineHasInk = false;
                StartLine(static_cast<int>(i));
            }
            kern = Kerning(face, drawn);
        }
        return kern;
    }

    const MarkupText& _text;
    const TextSettings& _settings;
    float _size = 0;
    bool _wrap = false;
    float _width = 0;
    Lines _lines;
    float _pen = 0;
    char32_t _prev = 0;
    FontFace _prevFace = FontFace::Regular;
    int _lastBreak = -1; // last breaking space on the current line
    bool _lineHasInk = false;
};

// Step 2: each line's width, trailing spaces left out.
std::vector<float> LineWidths(const MarkupText& text, const TextMesh& mesh, const Lines& lines)
{
    std::vector<float> lineWidth(static_cast<std::size_t>(lines.Count()), 0.0f);
    for (int l = 0; l < lines.Count(); ++l) {
        float w = 0;
        for (int i = lines.starts[l]; i < lines.starts[l + 1]; ++i) {
            const GlyphQuad& q = mesh.quads[i];
            if (!text.chars[i].markup && !IsBreakingSpace(q.codepoint) && q.codepoint != U'\n' && lines.advance[i] > 0)
                w = std::max(w, lines.x[i] + lines.advance[i]);
        }
        lineWidth[l] = w;
    }
    return lineWidth;
}

// Step 3: aligns the block in the rectangle and each line in its width, and sets each quad's
// line and corners (a glyph's box; the cell for a space or a missing glyph; a point for the
// rest) and the mesh's vertices and preferred size.
Placement PlaceQuads(const TextSettings& settings, float size, Rect rect, const Lines& lines,
    const std::vector<float>& lineWidth, TextMesh& mesh)
{
    const int lineCount = lines.Count();
    const std::size_t n = mesh.quads.size();
    Placement at;
    at.ascent = Font::Ascent(FontFace::Regular) * size;
    at.descent = Font::Descent(FontFace::Regular) * size;
    const float lineHeight = Font::LineHeight(FontFace::Regular) * size * settings.lineSpacing;
    const float totalHeight = at.ascent - at.descent + static_cast<float>(std::max(lineCount - 1, 0)) * lineHeight;
    float top = rect.YMax();
    if (settings.vertical == VerticalAlign::Middle)
        top = rect.y + rect.height * 0.5f + totalHeight * 0.5f;
    else if (settings.vertical == VerticalAlign::Bottom)
        top = rect.y + totalHeight;
    mesh.preferredSize = { *std::max_element(lineWidth.begin(), lineWidth.end()), totalHeight };

    mesh.vertices.resize(n * 4);
    at.baselines.assign(static_cast<std::size_t>(lineCount), 0.0f);
    at.penX.assign(n, 0.0f);
    for (int l = 0; l < lineCount; ++l) {
        float left = rect.x;
        if (settings.horizontal == HorizontalAlign::Center)
            left += (rect.width - lineWidth[l]) * 0.5f;
        else if (settings.horizontal == HorizontalAlign::Right)
            left += rect.width - lineWidth[l];
        const float baseline = top - at.ascent - static_cast<float>(l) * lineHeight;
        at.baselines[l] = baseline;
        for (int i = lines.starts[l]; i < lines.starts[l + 1]; ++i) {
            GlyphQuad& q = mesh.quads[i];
            q.line = l;
            const float px = left + lines.x[i];
            at.penX[i] = px;
            float x0 = px, x1 = px, y0 = baseline, y1 = baseline;
            if (q.glyph) {
                const GlyphMetrics& m = Font::Glyph(q.face, q.glyph);
                x0 = px + m.minX * size, x1 = px + m.maxX * size;
                y0 = baseline + m.minY * size, y1 = baseline + m.maxY * size;
            } else if (lines.advance[i] > 0) {
                // Spaces and missing glyphs fill their cell, so link boxes have no holes.
                x1 = px + lines.advance[i];
                y0 = baseline + at.descent, y1 = baseline + at.ascent;
            }
            q.corners[0] = { x0, y0 };
            q.corners[1] = { x0, y1 };
            q.corners[2] = { x1, y1 };
            q.corners[3] = { x1, y0 };
            for (int k = 0; k < 4; ++k)
                mesh.vertices[static_cast<std::size_t>(i) * 4 + k] = q.corners[k];
        }
    }
    return at;
}

// Step 4: link boxes. On each line, from the link's first to its last character cell, the full
// height of the line (ascent to descent), so a tap between two letters still hits.
void BoxLinks(const MarkupText& text, const Lines& lines, const Placement& at, TextMesh& mesh)
{
    const std::size_t n = mesh.quads.size();
    mesh.links.reserve(text.links.size());
    for (const MarkupLink& link : text.links) {
        TextLink out { link.id, link.first, link.last, {} };
        int boxLine = -1;
        float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        auto flush = [&] {
            if (boxLine >= 0) out.boxes.push_back({ bx0, by0, bx1 - bx0, by1 - by0 });
        };
        const int last = std::min(link.last, static_cast<int>(n) - 1);
        for (int i = std::max(link.first, 0); i <= last; ++i) {
            const GlyphQuad& q = mesh.quads[i];
            if (text.chars[i].markup || lines.advance[i] <= 0) continue;
            const float cx0 = std::min(at.penX[i], q.corners[0].x);
            const float cx1 = std::max(at.penX[i] + lines.advance[i], q.corners[2].x);
            if (q.line != boxLine) {
                flush();
                boxLine = q.line;
                bx0 = cx0, bx1 = cx1;
                by0 = at.baselines[q.line] + at.descent, by1 = at.baselines[q.line] + at.ascent;
            }
            bx0 = std::min(bx0, cx0), bx1 = std::max(bx1, cx1);
        }
        flush();
        mesh.links.push_back(std::move(out));
    }
}

} // namespace

TextMesh TextLayout::Build(std::string_view utf8, MarkupOptions options, const TextSettings& settings, Rect rect)
{
    return Build(Markup::Parse(utf8, options), settings, rect);
}

// Four steps: break the text into lines, measure the lines, place the quads, box the links.
TextMesh TextLayout::Build(const MarkupText& text, const TextSettings& settings, Rect rect)
{
    TextMesh mesh;
    const float size = std::isfinite(settings.fontSize) ? std::max(settings.fontSize, 0.0f) : 0.0f;
    const bool wrap = settings.wrap && rect.width > 0;
    mesh.quads.resize(text.chars.size());

    const Lines lines = LineBreaker(text, settings, size, wrap, rect.width).Run(mesh.quads);
    mesh.lineCount = lines.Count();
    const std::vector<float> lineWidth = LineWidths(text, mesh, lines);
    const Placement at = PlaceQuads(settings, size, rect, lines, lineWidth, mesh);
    BoxLinks(text, lines, at, mesh);
    return mesh;
}

int TextLayout::LinkAt(const TextMesh& mesh, Vec2 p)
{
    for (std::size_t i = 0; i < mesh.links.size(); ++i)
        for (const Rect& box : mesh.links[i].boxes)
            if (box.Contains(p)) return static_cast<int>(i);
    return -1;
}

} // namespace quill
