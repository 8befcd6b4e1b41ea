// The label fonts: DejaVu Sans in four faces, from the assets' fonts folder. Glyph metrics are FreeType's,
// unhinted at one reference size and rounded as SDL_ttf rounds them, and scale linearly, so a
// layout does not depend on the screen; glyphs are rasterised through FreeType at whatever pixel
// size the renderer asks for.
#pragma once

#include "platform/math/Vec.h"

#include <SDL.h>
#include <string>

namespace quill {

enum class FontFace { Regular, Bold, Italic, BoldItalic };
constexpr int FontFaceCount = 4;

// Metrics of one glyph for a font size of 1 (multiply by the size in canvas units).
struct GlyphMetrics {
    float advance = 0; // pen movement
    float minX = 0, maxX = 0; // ink box from the pen position
    float minY = 0, maxY = 0; // ink box from the baseline, y up
    bool provided = false; // the face has this glyph
};

class Font {
public:
    // Opens the faces on first use. A face file that is missing logs one error line naming it and
    // falls back to the regular face; without the regular face every glyph is empty.
    static bool Available();
    static FontFace Resolve(FontFace face); // the face actually used
    static const std::string& FacePath(FontFace face);
    static void SetFacePath(FontFace face, std::string path); // before first use (tests)

    static const GlyphMetrics& Glyph(FontFace face, char32_t codepoint);
    static char32_t Drawable(FontFace face, char32_t codepoint); // itself, or the replacement glyph
    static float Kerning(FontFace face, char32_t left, char32_t right); // per font size 1
    static float Ascent(FontFace face); // per font size 1, positive
    static float Descent(FontFace face); // per font size 1, negative
    static float LineHeight(FontFace face); // per font size 1

    // A white glyph with its coverage in alpha (ARGB8888), cropped to its ink box, which the
    // renderer maps onto the glyph's quad. The caller frees it; null for an empty glyph.
    static SDL_Surface* RenderGlyph(FontFace face, char32_t codepoint, int pixelSize);

    static void Shutdown(); // closes every face and the rasteriser; the next use opens them again

    static constexpr int ReferenceSize = 128;
};

} // namespace quill
