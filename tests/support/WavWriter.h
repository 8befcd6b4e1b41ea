// WAV files written in code for the tests that load or feed sound: any fmt chunk (including the
// extensible form and chunks of other kinds before the data), or 16-bit mono of given samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quilltest {

inline void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutTag(std::vector<std::uint8_t>& b, const char* tag)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(std::uint8_t(tag[k]));
}

// A WAV file: the fmt chunk as given (tag, channels, rate, bits; block size computed), then
// data bytes. extraChunk, when set, is placed between them.
struct WavSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> extraChunk;
    bool extensible = false;
};

inline WavSpec Spec(
    std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::vector<std::uint8_t> data)
{
    WavSpec w;
    w.tag = tag;
    w.channels = channels;
    w.rate = rate;
    w.bits = bits;
    w.data = std::move(data);
    return w;
}

inline std::vector<std::uint8_t> WavBytes(const WavSpec& w)
{
    std::vector<std::uint8_t> fmt;
    Put16(fmt, w.extensible ? 0xFFFE : w.tag);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    Put32(fmt, w.rate * w.channels * (w.bits / 8));
    Put16(fmt, std::uint16_t(w.channels * (w.bits / 8)));
    Put16(fmt, w.bits);
    if (w.extensible) {
        Put16(fmt, 22);
        Put16(fmt, w.bits);
        Put32(fmt, w.channels == 2 ? 3 : 4);
        Put16(fmt, w.tag); // sub-format GUID: the tag, then the fixed tail
        const std::uint8_t tail[14]
            = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        fmt.insert(fmt.end(), tail, tail + 14);
    }
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, std::uint32_t(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), w.extraChunk.begin(), w.extraChunk.end());
    PutTag(b, "data");
    Put32(b, std::uint32_t(w.data.size()));
    b.insert(b.end(), w.data.begin(), w.data.end());
    std::uint32_t riff = std::uint32_t(b.size() - 8);
    for (int k = 0; k < 4; ++k)
        b[4 + std::size_t(k)] = std::uint8_t(riff >> (8 * k));
    return b;
}

// 16-bit mono WAV of the samples (clamped to -1..1).
inline std::vector<std::uint8_t> Wav16(const std::vector<float>& samples, std::uint32_t rate)
{
    WavSpec w;
    w.rate = rate;
    for (float s : samples)
        Put16(w.data, std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return WavBytes(w);
}

inline void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace quilltest
