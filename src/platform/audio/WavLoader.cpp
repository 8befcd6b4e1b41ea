// The WAV reader: walks the RIFF chunks, checks the format chunk, converts the data chunk.
#include "platform/audio/WavLoader.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quill {

namespace {

// Checks a WAV file held in memory and turns its samples into floats, either at once or later.
// Load walks the chunks, takes the layout from the format chunk and returns as soon as it meets
// the data chunk, so what follows that is not looked at. For bytes from memory the samples are
// converted on the spot. For a file the clip gets a function that reads the file again and
// converts then, using the offset and layout found in the first pass. Both readings share one
// buffer per thread.
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr std::uint32_t MaxRate = 1'000'000;

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Little-endian whatever the host's own order: bytes 44 AC 00 00 give 0xAC44, which is 44100. Each
// byte is widened first, so the top one is not shifted into an int's sign bit.
std::uint32_t U32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

WavLoadResult Fail(std::string what, std::size_t offset)
{
    return { nullptr, what + " at byte " + std::to_string(offset) };
}

// Float data may hold anything: NaN and infinities become silence, the rest is kept in -1..1.
float Finite(double v) { return std::isfinite(v) ? float(std::clamp(v, -1.0, 1.0)) : 0.0f; }

// count is in samples over all channels, not in frames. Load has already limited bits and isFloat
// to the pairs handled here; any other pair would end up in the last branch and be read as 32-bit
// integers.
void Convert(const std::uint8_t* p, std::size_t count, int bits, bool isFloat, float* out)
{
    if (isFloat && bits == 32) {
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            std::uint32_t u = U32(p);
            float f;
            // Copying the bits keeps the value as the file has it; a conversion from u would turn
            // the bit pattern into a number.
            std::memcpy(&f, &u, 4);
            out[i] = Finite(f);
        }
    } else if (isFloat && bits == 64) {
        for (std::size_t i = 0; i < count; ++i, p += 8) {
            std::uint64_t u = std::uint64_t(U32(p)) | (std::uint64_t(U32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            out[i] = Finite(d);
        }
    } else if (bits == 8) {
        // 8-bit samples are unsigned with their middle at 128: 0 gives -1, 128 gives 0 and 255
        // gives 0.9921875.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = (float(p[i]) - 128.0f) * (1.0f / 128.0f);
    } else if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i, p += 2)
            out[i] = float(std::int16_t(U16(p))) * (1.0f / 32768.0f);
    } else if (bits == 24) {
        for (std::size_t i = 0; i < count; ++i, p += 3) {
            // The three bytes fill the top of a 32-bit value, and the shift back down carries the
            // sign with it: 00 00 80 becomes 0x80000000, then -8388608, and so -1.0.
            std::int32_t v
                = std::int32_t((std::uint32_t(p[0]) << 8) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 24))
                >> 8;
            out[i] = float(v) * (1.0f / 8388608.0f);
        }
    } else { // 32-bit integer
        // Scaled in double, which holds all 32 bits, and rounded once on the way to float.
        for (std::size_t i = 0; i < count; ++i, p += 4)
            out[i] = float(double(std::int32_t(U32(p))) * (1.0 / 2147483648.0));
    }
}

// A file is read into this thread's buffer, which keeps its memory for the next file: fresh
// memory for every file would cost a page fault every few kilobytes. One that grew past a few
// sound files' size is let go.
constexpr std::size_t KeptBufferBytes = 4u << 20;

// The reference is to the calling thread's own string, so its contents last only until that thread
// reads another file or trims the buffer.
std::string& FileBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

void TrimFileBuffer()
{
    // A new string is assigned because clear() would typically keep the memory.
    if (FileBuffer().capacity() > KeptBufferBytes) FileBuffer() = std::string();
}

} // namespace

WavLoadResult WavLoader::LoadFile(const std::filesystem::path& file)
{
    std::string why;
    std::string& buffer = FileBuffer();
    if (!Resources::ReadFileInto(file, buffer, MaxFileBytes, &why)) {
        // A failed read may have grown the buffer too.
        TrimFileBuffer();
        return { nullptr, "cannot read the file: " + why };
    }
    // Checked whole now; its samples are read again and converted when first used (a sound
    // board holds many clips and plays few of them), so a loaded clip holds no copy of its file.
    const auto* begin = reinterpret_cast<const std::uint8_t*>(buffer.data());
    // The clip is named after the file without its extension, kick for kick.wav. Passing the path
    // is what makes Load put off the conversion.
    WavLoadResult result = Load(std::span<const std::uint8_t>(begin, buffer.size()), file.stem().string(), &file);
    TrimFileBuffer();
    return result;
}

WavLoadResult WavLoader::LoadMemory(std::span<const std::uint8_t> bytes, std::string clipName)
{
    // With no file to go back to, the samples are converted before this returns, and the caller
    // may then let go of the bytes.
    return Load(bytes, std::move(clipName), nullptr);
}

// The work behind a deferred clip: the arguments are those Load found when it checked the file.
// When the read fails or the size differs, out is left as the caller passed it.
void WavLoader::ReadSamplesAgain(const std::filesystem::path& file, std::size_t fileBytes, std::size_t offset,
    std::size_t count, int bits, bool isFloat, float* out)
{
    // The file as it was checked at load, or silence and one line: a file changed in between
    // is not trusted to hold what was checked.
    std::string why;
    std::string& buffer = FileBuffer();
    if (!Resources::ReadFileInto(file, buffer, MaxFileBytes, &why)) {
        Log::Error("Audio: cannot read the samples of " + file.string() + " again (" + why + "): the clip is silent");
    } else if (buffer.size() != fileBytes) {
        Log::Error("Audio: " + file.string() + " changed since it was loaded (" + std::to_string(fileBytes)
            + " bytes then, " + std::to_string(buffer.size()) + " now): the clip is silent");
    } else {
        Convert(reinterpret_cast<const std::uint8_t*>(buffer.data()) + offset, count, bits, isFloat, out);
    }
    TrimFileBuffer();
}

WavLoadResult WavLoader::Load(
    std::span<const std::uint8_t> bytes, std::string clipName, const std::filesystem::path* file)
{
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    // The header is a 4-byte tag, a 4-byte size and a 4-byte form type. The size is not used; the
    // walk is bounded by the bytes at hand.
    if (n < 12) return Fail("file too short for a RIFF header (" + std::to_string(n) + " bytes)", 0);
    if (std::memcmp(d, "RIFF", 4) != 0) return Fail("not a RIFF file", 0);
    if (std::memcmp(d + 8, "WAVE", 4) != 0) return Fail("RIFF file is not WAVE", 8);

    bool haveFormat = false;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool isFloat = false;

    std::size_t at = 12;
    // Fewer than 8 bytes left can't hold a chunk's tag and size, so such a tail ends the walk.
    while (at + 8 <= n) {
        const std::uint8_t* chunk = d + at;
        std::uint32_t chunkSize = U32(chunk + 4);
        std::size_t body = at + 8;
        std::size_t available = n - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat) return Fail("a second format chunk", at);
            if (chunkSize < 16 || chunkSize > available)
                return Fail("format chunk of " + std::to_string(chunkSize) + " bytes is broken", at);
            std::uint16_t tag = U16(d + body);
            channels = U16(d + body + 2);
            rate = U32(d + body + 4);
            std::uint16_t blockAlign = U16(d + body + 12);
            bits = U16(d + body + 14);
            if (tag == FormatExtensible) {
                if (chunkSize < 40) return Fail("extensible format chunk shorter than 40 bytes", at);
                tag = U16(d + body + 24); // the first two bytes of the sub-format GUID
            }
            if (tag == FormatPcm) {
                if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                    return Fail("unsupported PCM sample size of " + std::to_string(bits) + " bits", body + 14);
            } else if (tag == FormatFloat) {
                if (bits != 32 && bits != 64)
                    return Fail("unsupported float sample size of " + std::to_string(bits) + " bits", body + 14);
                isFloat = true;
            } else {
                return Fail("unsupported sample format " + std::to_string(tag) + " (only PCM and float)", body);
            }
            if (channels < 1 || channels > 2)
                return Fail(
                    "unsupported channel count " + std::to_string(channels) + " (only mono and stereo)", body + 2);
            if (rate == 0 || rate > MaxRate)
                return Fail("sample rate " + std::to_string(rate) + " out of range", body + 4);
            // 16-bit stereo has to declare 2 * 2 = 4. Convert steps from sample to sample without
            // gaps, so blocks with padding would be misread.
            if (blockAlign != channels * (bits / 8))
                return Fail("block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels)
                        + " channels of " + std::to_string(bits) + " bits",
                    body + 12);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size below comes from the format chunk; without it the division would be
            // by zero.
            if (!haveFormat) return Fail("data chunk before the format chunk", at);
            std::size_t dataSize = chunkSize;
            if (chunkSize == 0xFFFFFFFFu)
                dataSize = available; // written as a stream, length unknown
            else if (dataSize > available)
                return Fail("data chunk declares " + std::to_string(chunkSize) + " bytes but only "
                        + std::to_string(available) + " follow",
                    at);
            std::size_t frameBytes = std::size_t(channels) * (bits / 8);
            // A partial last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
            std::size_t frames = dataSize / frameBytes;
            if (frames == 0) return Fail("data chunk holds no samples", at);
            // Half of the int range, so that frames times two channels still fits an int.
            if (frames > std::size_t(INT32_MAX / 2)) return Fail("data chunk too long", at);
            if (file) {
                // Captures copies of the path and the numbers but not the bytes: they sit in the
                // thread's buffer, which the next file overwrites.
                auto decode = [file = *file, n, body, count = frames * channels, bits, isFloat](
                                  float* out) { ReadSamplesAgain(file, n, body, count, bits, isFloat, out); };
                return { AudioClip::CreateDeferred(std::move(clipName), channels, int(rate), int(frames), decode), {} };
            }
            std::vector<float> samples(frames * channels);
            Convert(d + body, samples.size(), bits, isFloat, samples.data());
            return { AudioClip::Create(std::move(clipName), channels, int(rate), std::move(samples)), {} };
        }
        // Format and data chunks have their own length checks above; this one is for the chunks
        // that are skipped.
        if (chunkSize > available) return Fail("chunk runs past the end of the file", at);
        // A 3-byte chunk at 12 has its body at 20, so the next one starts at 20 + 3 + 1 = 24.
        at = body + chunkSize + (chunkSize & 1u); // chunks are padded to even sizes
    }
    if (!haveFormat) return Fail("no format chunk", at);
    return Fail("no data chunk", at);
}

} // namespace quill
