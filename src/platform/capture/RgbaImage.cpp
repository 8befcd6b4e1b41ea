// Pixel access of in-memory RGBA images.
#include "platform/capture/RgbaImage.h"

#include <algorithm>

namespace quill {

// Keeps pixels in one tightly packed block of four bytes each, with bounds checked on single-pixel
// access; a zero or negative side makes the whole image 0 x 0.
RgbaImage::RgbaImage(int width, int height)
    : _width(std::max(width, 0))
    , _height(std::max(height, 0))
{
    if (_width == 0 || _height == 0) _width = _height = 0;
    _pixels.assign(static_cast<size_t>(_width) * _height * 4, 0);
}

Rgba8 RgbaImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {};
    // In an image 10 wide, pixel (3, 2) starts at byte 2 * 40 + 12 = 92.
    const std::uint8_t* p = Row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

void RgbaImage::SetPixel(int x, int y, Rgba8 value)
{
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    std::uint8_t* p = Row(y) + x * 4;
    p[0] = value.r;
    p[1] = value.g;
    p[2] = value.b;
    p[3] = value.a;
}

} // namespace quill
