// Greedy line breaking over measured glyphs, then alignment and quad generation.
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

} // namespace

TextMesh TextLayout::Build(std::string_view utf8, MarkupOptions options, const TextSettings& settings, Rect rect)
{
    return Build(Markup::Parse(utf8, options), settings, rect);
}

TextMesh TextLayout::Build(const MarkupText& text, const TextSettings& settings, Rect rect)
{
    TextMesh mesh;
    const std::size_t n = text.chars.size();
    const float size = std::isfinite(settings.fontSize) ? std::max(settings.fontSize, 0.0f) : 0.0f;
    const bool wrap = settings.wrap && rect.width > 0;
    mesh.quads.resize(n);

    std::vector<float> x(n, 0.0f); // pen position of each character on its line
    std::vector<float> advance(n, 0.0f);
    std::vector<int> lineStarts { 0 };
    float pen = 0;
    char32_t prev = 0;
    FontFace prevFace = FontFace::Regular;
    int lastBreak = -1; // last breaking space on the current line
    bool lineHasInk = false;

    auto startLine = [&](int first) {
        lineStarts.push_back(first);
        lastBreak = -1;
        prev = 0;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const MarkupChar& c = text.chars[i];
        GlyphQuad& q = mesh.quads[i];
        q.codepoint = c.codepoint;
        q.face = Font::Resolve(FaceOf(c.bold || settings.bold, c.italic || settings.italic));
        q.link = c.link;
        if (c.hasColor)
            q.color = { c.color.r, c.color.g, c.color.b, c.color.a * settings.color.a };
        else
            q.color = settings.color;
        if (c.markup) {
            x[i] = pen;
            continue;
        }
        const char32_t cp = c.codepoint;
        if (cp == U'\n') {
            x[i] = pen;
            pen = 0;
            lineHasInk = false;
            startLine(static_cast<int>(i) + 1);
            continue;
        }
        if (IsZeroWidth(cp)) {
            x[i] = pen;
            continue;
        }
        const bool space = IsBreakingSpace(cp) || cp == 0xA0;
        const char32_t drawn = space ? U' ' : Font::Drawable(q.face, cp);
        const GlyphMetrics& m = Font::Glyph(q.face, drawn);
        float width = (cp == U'\t' ? 4.0f : 1.0f) * m.advance * size;
        float kern = (prev && prevFace == q.face) ? Font::Kerning(q.face, prev, drawn) * size : 0.0f;

        if (wrap && !space) {
            const float right = std::max(m.maxX * size, width);
            for (int attempt = 0; attempt < 2 && lineHasInk && pen + kern + right > rect.width; ++attempt) {
                if (lastBreak >= 0) {
                    // Move the word begun after the last space down to a new line.
                    const std::size_t from = static_cast<std::size_t>(lastBreak) + 1;
                    const float shift = from < i ? x[from] : pen;
                    lineHasInk = false;
                    for (std::size_t j = from; j < i; ++j) {
                        x[j] -= shift;
                        const MarkupChar& cj = text.chars[j];
                        if (!cj.markup && !IsBreakingSpace(cj.codepoint) && !IsZeroWidth(cj.codepoint))
                            lineHasInk = true;
                    }
                    pen -= shift;
                    const char32_t keepPrev = prev;
                    startLine(static_cast<int>(from));
                    prev = from < i ? keepPrev : 0;
                } else {
                    // A word wider than the line: break inside it.
                    pen = 0;
                    lineHasInk = false;
                    startLine(static_cast<int>(i));
                }
                kern = (prev && prevFace == q.face) ? Font::Kerning(q.face, prev, drawn) * size : 0.0f;
            }
        }

        x[i] = pen + kern;
        advance[i] = width;
        pen = x[i] + width;
        prev = drawn;
        prevFace = q.face;
        if (space) {
            if (cp != 0xA0) lastBreak = static_cast<int>(i);
        } else {
            lineHasInk = true;
            q.glyph = m.provided ? drawn : 0;
        }
    }
    lineStarts.push_back(static_cast<int>(n));
    const int lineCount = static_cast<int>(lineStarts.size()) - 1;
    mesh.lineCount = lineCount;

    // Line widths without trailing spaces.
    std::vector<float> lineWidth(lineCount, 0.0f);
    for (int l = 0; l < lineCount; ++l) {
        float w = 0;
        for (int i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
            const GlyphQuad& q = mesh.quads[i];
            if (!text.chars[i].markup && !IsBreakingSpace(q.codepoint) && q.codepoint != U'\n' && advance[i] > 0)
                w = std::max(w, x[i] + advance[i]);
        }
        lineWidth[l] = w;
    }

    const float ascent = Font::Ascent(FontFace::Regular) * size;
    const float descent = Font::Descent(FontFace::Regular) * size;
    const float lineHeight = Font::LineHeight(FontFace::Regular) * size * settings.lineSpacing;
    const float totalHeight = ascent - descent + static_cast<float>(std::max(lineCount - 1, 0)) * lineHeight;
    float top = rect.YMax();
    if (settings.vertical == VerticalAlign::Middle)
        top = rect.y + rect.height * 0.5f + totalHeight * 0.5f;
    else if (settings.vertical == VerticalAlign::Bottom)
        top = rect.y + totalHeight;
    mesh.preferredSize = { *std::max_element(lineWidth.begin(), lineWidth.end()), totalHeight };

    mesh.vertices.resize(n * 4);
    std::vector<float> baselines(lineCount, 0.0f);
    std::vector<float> penX(n, 0.0f);
    for (int l = 0; l < lineCount; ++l) {
        float left = rect.x;
        if (settings.horizontal == HorizontalAlign::Center)
            left += (rect.width - lineWidth[l]) * 0.5f;
        else if (settings.horizontal == HorizontalAlign::Right)
            left += rect.width - lineWidth[l];
        const float baseline = top - ascent - static_cast<float>(l) * lineHeight;
        baselines[l] = baseline;
        for (int i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
            GlyphQuad& q = mesh.quads[i];
            q.line = l;
            const float px = left + x[i];
            penX[i] = px;
            float x0 = px, x1 = px, y0 = baseline, y1 = baseline;
            if (q.glyph) {
                const GlyphMetrics& m = Font::Glyph(q.face, q.glyph);
                x0 = px + m.minX * size, x1 = px + m.maxX * size;
                y0 = baseline + m.minY * size, y1 = baseline + m.maxY * size;
            } else if (advance[i] > 0) {
                // Spaces and missing glyphs fill their cell, so link boxes have no holes.
                x1 = px + advance[i];
                y0 = baseline + descent, y1 = baseline + ascent;
            }
            q.corners[0] = { x0, y0 };
            q.corners[1] = { x0, y1 };
            q.corners[2] = { x1, y1 };
            q.corners[3] = { x1, y0 };
            for (int k = 0; k < 4; ++k)
                mesh.vertices[static_cast<std::size_t>(i) * 4 + k] = q.corners[k];
        }
    }

    // Link boxes: on each line, from the link's first to its last character cell, the full
    // height of the line (ascent to descent), so a tap between two letters still hits.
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
            if (text.chars[i].markup || advance[i] <= 0) continue;
            const float cx0 = std::min(penX[i], q.corners[0].x);
            const float cx1 = std::max(penX[i] + advance[i], q.corners[2].x);
            if (q.line != boxLine) {
                flush();
                boxLine = q.line;
                bx0 = cx0, bx1 = cx1;
                by0 = baselines[q.line] + descent, by1 = baselines[q.line] + ascent;
            }
            bx0 = std::min(bx0, cx0), bx1 = std::max(bx1, cx1);
        }
        flush();
        mesh.links.push_back(std::move(out));
    }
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
