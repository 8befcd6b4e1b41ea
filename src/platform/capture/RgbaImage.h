// An image of 8-bit RGBA pixels in memory, rows from the top down: what a screen capture reads
// and what the PNG encoder writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quill {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba8 x, Rgba8 y) = default;
};

class RgbaImage {
public:
    RgbaImage() = default;
    RgbaImage(int width, int height); // every pixel transparent black

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Empty() const { return _width == 0 || _height == 0; }
    int Pitch() const { return _width * 4; }

    // x from the left, y from the top; out-of-range reads give transparent black.
    Rgba8 Pixel(int x, int y) const;
    void SetPixel(int x, int y, Rgba8 value); // out of range: ignored

    std::uint8_t* Data() { return _pixels.data(); }
    const std::uint8_t* Data() const { return _pixels.data(); }
    std::uint8_t* Row(int y) { return _pixels.data() + static_cast<std::size_t>(y) * Pitch(); }
    const std::uint8_t* Row(int y) const { return _pixels.data() + static_cast<std::size_t>(y) * Pitch(); }

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

} // namespace quill
