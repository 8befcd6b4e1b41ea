// Reads RIFF WAVE data into a clip: PCM of 8, 16, 24 or 32 bits, IEEE float of 32 or 64 bits
// (plain or extensible format tags), mono or stereo, any sample rate. Samples become floats in
// -1..1 once: at load from memory; from a file, the file is read and checked whole at load and
// its samples are read again and converted later, on the clip decoder's worker or at their
// first read (a file changed in between gives one error line and a silent clip). Not
// supported: compressed formats (ADPCM, mu-law...), more than two channels, RF64. Bad data gives
// a result with no clip and a description naming the byte offset.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quill {

using WavLoadResult = ClipLoadResult;

class WavLoader {
public:
    static WavLoadResult LoadFile(const std::filesystem::path& file); // the clip is named after the file's stem
    static WavLoadResult LoadMemory(std::span<const std::uint8_t> bytes, std::string clipName);

    static constexpr std::size_t MaxFileBytes = 256u << 20; // larger files are refused

private:
    // file: where the bytes came from, when the samples are read again at their first read.
    static WavLoadResult Load(
        std::span<const std::uint8_t> bytes, std::string clipName, const std::filesystem::path* file);
    static void ReadSamplesAgain(const std::filesystem::path& file, std::size_t fileBytes, std::size_t offset,
        std::size_t count, int bits, bool isFloat, float* out);
};

} // namespace quill
