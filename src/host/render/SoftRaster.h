// A small software rasteriser that draws straight into an ARGB8888 surface: filled rectangles,
// picture copies (scaled with bilinear filtering, tinted, blended) and coloured or textured
// triangles. The headless screen uses it in place of SDL's software blitter, whose tinted and
// scaled copies cost several times a plain blend. Coordinates are target pixels, y down.
// Sources are 32-bit surfaces in ARGB8888 or RGBA byte order (ABGR8888 on little-endian).
#pragma once

#include <SDL.h>
#include <cstdint>
#include <span>
#include <vector>

namespace quill {

class SoftRaster {
public:
    SoftRaster() = default;
    explicit SoftRaster(SDL_Surface* target) { Bind(target); }

    // The surface to draw into; false (and nothing bound) unless it is ARGB8888.
    bool Bind(SDL_Surface* target);
    SDL_Surface* Target() const { return _target; }
    // Draws only inside this part of the target (the whole of it after Bind). Pixels are the
    // same as an unclipped draw's there, so bands of one frame can be drawn apart.
    void SetClip(const SDL_Rect& clip);
    static bool CanSample(const SDL_Surface* source); // a format Copy and Triangles read

    // blend false writes the colour as it is, alpha included.
    void Fill(const SDL_Rect& rect, SDL_Color color, bool blend);
    // The source rectangle onto the target rectangle: copied as it is at equal sizes, bilinear
    // filtered inside the source rectangle otherwise. Texels are tinted by color (alpha too).
    void Copy(const SDL_Surface* source, const SDL_Rect& from, const SDL_Rect& to, SDL_Color color, bool blend);
    // A triangle list with per-vertex colours, blended; texture null for plain colour, else
    // sampled at the nearest texel and tinted by the colour. Pixel centres inside a triangle are
    // drawn, edges shared by two triangles once.
    void Triangles(const SDL_Surface* texture, std::span<const SDL_Vertex> vertices);

private:
    const std::uint32_t* ScaledRow(
        const SDL_Surface* source, const SDL_Rect& from, int row, bool swap, SDL_Color tint, int width);
    template <bool Textured>
    void Triangle(const SDL_Surface* texture, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, bool swap);
    std::uint32_t* Row(int y) const
    {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(_target->pixels) + y * _target->pitch);
    }

    SDL_Surface* _target = nullptr;
    SDL_Rect _clip {};
    std::vector<std::uint32_t> _columns; // per target column of a scaled copy: source x and weight
    bool _pairColumns = false; // the vector tables below are set for this copy
    std::vector<int> _pairStart; // per target column: the left texel of its pair
    std::vector<std::uint16_t> _columnWeights; // per two columns: left, right lanes
    bool _sameWidth = false; // a scaled copy of unchanged width
    int _firstColumn = 0; // then: the first source column drawn
    std::vector<std::uint32_t> _line; // one row on its way to the target
    // The last two source rows of a scaled copy, scaled across, with their source row index.
    std::vector<std::uint32_t> _scaled[2];
    int _scaledRow[2] { -1, -1 };
};

} // namespace quill
