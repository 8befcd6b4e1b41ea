// Reads Ogg Vorbis data into a clip through libvorbisfile: one logical stream starting at frame
// 0, mono or stereo, any rate Vorbis allows. A file is checked at load without decoding (every
// Ogg page whole with its checksum right, one stream, the identification header, the length
// from the last page) and its samples are decoded later, once, on the clip decoder's worker
// (ClipDecoder) or at their first read, from the bytes kept meanwhile (a tenth of the samples'
// size). Not supported: chained or multiplexed streams, more than two channels. Bad data gives
// a result with no clip and a description naming the byte offset.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace quill {

class VorbisLoader {
public:
    // The clip is named after the file's stem; a stream that fails only while its samples are
    // decoded gives one error line naming the file and the byte, and silence from there on.
    static ClipLoadResult LoadFile(const std::filesystem::path& file);
    // Decodes at once: a stream that fails anywhere gives no clip.
    static ClipLoadResult LoadMemory(std::span<const std::uint8_t> bytes, std::string clipName);

    static constexpr std::size_t MaxFileBytes = 16u << 20; // larger files are refused
    static constexpr long long MaxSamples = 1ll << 25; // decoded samples, all channels (128 MB)
};

} // namespace quill
