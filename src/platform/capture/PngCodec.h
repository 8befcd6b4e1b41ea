// PNG encoding and decoding of RGBA images (libpng). Safe to call from any thread: it
// touches no renderer and no shared state.
#pragma once

#include "platform/capture/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill {

struct PngResult {
    bool ok = false;
    std::string error; // empty when ok
    std::vector<std::uint8_t> bytes; // the encoded file
    std::filesystem::path file; // where it was written, when a file was asked for
};

struct PngDecodeResult {
    bool ok = false;
    std::string error;
    RgbaImage image;
};

class PngCodec {
public:
    static PngResult Encode(const RgbaImage& image);
    // Encodes and writes the file (its folder is created): written whole under a partial name
    // beside it, flushed, then renamed over the target, so the target is never half a picture.
    // The bytes are kept in the result.
    static PngResult EncodeToFile(const RgbaImage& image, const std::filesystem::path& file);
    static PngDecodeResult Decode(const std::vector<std::uint8_t>& bytes, const std::string& name = "PNG data");
    static PngDecodeResult DecodeFile(const std::filesystem::path& file);
    // Whether a PNG file of this many bytes can hold the rows its header claims: deflate packs
    // at most 1032 bytes into one, so a smaller file is refused before its pixels are made.
    // Checks only a well-formed header (false otherwise, with the reason).
    static bool HoldsItsRows(const std::uint8_t* bytes, std::size_t size, std::string& reason);
    static constexpr unsigned MaxSide = 8192; // larger pictures are refused before their pixels are made
};

} // namespace quill
