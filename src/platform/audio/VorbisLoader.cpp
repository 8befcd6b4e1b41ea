// The Ogg Vorbis reader: libogg checks the pages, libvorbisfile reads the headers and decodes
// from the bytes in memory.
#include "platform/audio/VorbisLoader.h"

#include "platform/audio/ClipDecoder.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

namespace quill {

namespace {

// The bytes libvorbisfile reads through its callbacks.
struct MemoryStream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Stays within 0..size: reads are cut to what is left and seeks outside are refused, so size -
    // at cannot wrap.
    std::size_t at = 0;
};

// Follows fread: only whole items are copied and their number is returned. With 10 bytes left and
// items of 4, it copies 8 bytes and returns 2; at the end it returns 0.
std::size_t ReadMemory(void* into, std::size_t size, std::size_t count, void* source)
{
    auto& s = *static_cast<MemoryStream*>(source);
    if (size == 0) return 0;
    const std::size_t items = std::min(count, (s.size - s.at) / size);
    std::memcpy(into, s.data + s.at, items * size);
    s.at += items * size;
    return items;
}

// Follows fseek: 0 when moved, -1 with the position unchanged when the target lies outside the
// bytes. The position just past the last byte is allowed, since the library seeks there to learn
// the length.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto& s = *static_cast<MemoryStream*>(source);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long long)s.at : (long long)s.size;
    long long to = base + offset;
    if (to < 0 || to > (long long)s.size) return -1;
    s.at = std::size_t(to);
    return 0;
}

long TellMemory(void* source) { return long(static_cast<MemoryStream*>(source)->at); }

// In the order read, seek, close, tell. There is no close callback because the stream does not own
// its bytes.
const ov_callbacks MemoryCallbacks = { ReadMemory, SeekMemory, nullptr, TellMemory };

std::string OpenError(int code)
{
    switch (code) {
    case OV_EREAD:
        return "the stream cannot be read";
    case OV_ENOTVORBIS:
        return "not an Ogg Vorbis stream";
    case OV_EVERSION:
        return "a Vorbis version this reader does not know";
    case OV_EBADHEADER:
        return "a broken Vorbis header";
    case OV_EFAULT:
        return "a fault inside the decoder";
    default:
        return "error " + std::to_string(code) + " while reading the headers";
    }
}

// An open stream over bytes that outlive it.
class VorbisStream {
public:
    explicit VorbisStream(std::span<const std::uint8_t> bytes)
        : _memory { bytes.data(), bytes.size(), 0 }
    {
        _code = ov_open_callbacks(&_memory, &_file, nullptr, 0, MemoryCallbacks);
    }
    ~VorbisStream()
    {
        // After a failed open libvorbisfile has already cleared the file itself, so only an opened
        // one is cleared here.
        if (_code == 0) ov_clear(&_file);
    }
    // _file keeps the address of _memory, so a copy would read through the original's position and
    // both would clear the same decoder state.
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    int OpenCode() const { return _code; }
    OggVorbis_File* File() { return &_file; }
    long long Byte() { return (long long)ov_raw_tell(&_file); } // where the decoder is in the bytes

private:
    MemoryStream _memory;
    OggVorbis_File _file {};
    int _code = -1;
};

struct StreamInfo {
    int channels = 0;
    int rate = 0;
    long long frames = 0;
};

// Each byte is widened before its shift, so the top one cannot run into an int's sign bit. The
// bytes 44 AC 00 00 (hex) give 0xAC44 = 44100.
std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The first page's identification header: channels and rate. The setup header with the
// codebooks is left to the decoder (parsing it is most of what opening a stream costs).
bool ReadIdentification(const ogg_page& page, std::size_t at, StreamInfo& info, std::string& reason)
{
    const unsigned char* p = page.body;
    // The length is tested before the body is read; every offset used below lies within those 30
    // bytes.
    if (!ogg_page_bos(&page) || page.body_len < 30 || p[0] != 1 || std::memcmp(p + 1, "vorbis", 6) != 0
        || Le32(p + 7) != 0) {
        reason = "not an Ogg Vorbis stream (no Vorbis identification header) at byte " + std::to_string(at);
        return false;
    }
    info.channels = p[11];
    const std::uint32_t rate = Le32(p + 12);
    if (info.channels < 1 || info.channels > 2) {
        reason = "unsupported channel count " + std::to_string(info.channels) + " (only mono and stereo) at byte "
            + std::to_string(at);
        return false;
    }
    // Checked while still unsigned: a huge value would turn negative as an int.
    if (rate == 0 || rate > 1'000'000) {
        reason = "sample rate " + std::to_string(rate) + " out of range at byte " + std::to_string(at);
        return false;
    }
    info.rate = int(rate);
    return true;
}

// Walks the pages: every page whole with its checksum right, nothing between or after them, one
// logical stream that opens with a Vorbis identification header; its length is the position of
// its last page that has one (a stream starts at frame 0).
bool ScanPages(std::span<const std::uint8_t> bytes, StreamInfo& info, std::string& reason)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // fed counts the bytes handed to libogg, at the bytes of whole pages taken back out. So at is
    // the offset of the next page, which the error messages name.
    std::size_t fed = 0, at = 0;
    int pages = 0, serial = 0;
    long long last = -1;
    bool good = true;
    for (;;) {
        ogg_page page;
        // Positive is the size of a whole page with a good checksum, negative means bytes had to
        // be skipped to look for a page, and 0 asks for more data.
        const long step = ogg_sync_pageseek(&sync, &page);
        if (step > 0) {
            if (pages++ == 0) {
                serial = ogg_page_serialno(&page);
                if (!ReadIdentification(page, at, info, reason)) {
                    good = false;
                    break;
                }
            } else if (ogg_page_serialno(&page) != serial) {
                reason = "a second stream (serial " + std::to_string(ogg_page_serialno(&page)) + ") at byte "
                    + std::to_string(at) + ": only one stream is read";
                good = false;
                break;
            }
            // A page on which no packet ends has the position -1; the last known one is then kept.
            if (ogg_page_granulepos(&page) >= 0) last = (long long)ogg_page_granulepos(&page);
            at += std::size_t(step);
            continue;
        }
        if (step < 0) {
            reason = "a damaged Ogg page (wrong checksum or no page header) at byte " + std::to_string(at);
            good = false;
            break;
        }
        // More data is wanted but none is left. Bytes beyond the last whole page are a cut-off
        // page; at has then not reached the end. No page at all with at at the end happens only
        // for empty input.
        if (fed == bytes.size()) {
            if (at < bytes.size()) {
                reason = "an Ogg page cut off at byte " + std::to_string(at);
                good = false;
            } else if (pages == 0) {
                reason = "not an Ogg Vorbis stream (no Ogg page) at byte 0";
                good = false;
            }
            break;
        }
        // Fed in pieces of at most 64 KiB: 150,000 bytes go in as 65536, 65536 and 18928.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - fed, 64u << 10);
        char* buffer = ogg_sync_buffer(&sync, long(chunk));
        if (!buffer) {
            reason = "no memory to read the Ogg pages";
            good = false;
            break;
        }
        std::memcpy(buffer, bytes.data() + fed, chunk);
        ogg_sync_wrote(&sync, long(chunk));
        fed += chunk;
    }
    // Every way out of the loop is a break, so libogg's buffer is released on failure as well.
    ogg_sync_clear(&sync);
    if (!good) return false;
    if (last <= 0) {
        reason = "the stream holds no samples";
        return false;
    }
    // Dividing the limit avoids multiplying an untested position, which could overflow. Stereo may
    // have 16,777,216 frames and mono 33,554,432, so a passing length also fits an int.
    if (last > VorbisLoader::MaxSamples / info.channels) {
        reason = "the stream declares " + std::to_string(last) + " frames, more than "
            + std::to_string(VorbisLoader::MaxSamples / info.channels) + " (its last page's position)";
        return false;
    }
    info.frames = last;
    return true;
}

// The decoder opened over the stream: what the pages said must be what it reads.
bool CheckOpen(VorbisStream& stream, const StreamInfo& info, std::string& reason)
{
    // Has to come first: without a successful open there is no format to ask for.
    if (stream.OpenCode() != 0) {
        reason = OpenError(stream.OpenCode()) + " in the headers (the first pages)";
        return false;
    }
    const vorbis_info* vi = ov_info(stream.File(), 0);
    // The output is sized and interleaved by info, so a decoder with another channel count would
    // put samples in the wrong place or be read past its channels.
    if (!vi || vi->channels != info.channels || vi->rate != info.rate) {
        reason = "the decoder reads another format than the identification header's";
        return false;
    }
    return true;
}

// A decoded sample may pass full scale by a little (the codec's overshoot): kept in -1..1, as a
// WAV sample is.
float DecodedSample(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// Decodes the whole stream into out (info.frames frames, interleaved); what is not decoded stays
// as it was (silence).
bool DecodeAll(VorbisStream& stream, const StreamInfo& info, float* out, std::string& reason)
{
    long long done = 0;
    int section = 0;
    while (done < info.frames) {
        // Asked before each block, so a cancelled decode stops within 4096 frames. The exception
        // unwinds through the owner of the stream, whose destructor clears the decoder.
        if (ClipDecoder::Cancelling()) throw ClipDecoder::Cancelled {};
        float** pcm = nullptr;
        const int want = int(std::min<long long>(info.frames - done, 4096));
        // May return fewer frames than wanted, hence the loop. pcm then points at the decoder's
        // own buffers, one per channel, good only until the next call.
        const long got = ov_read_float(stream.File(), &pcm, want, &section);
        if (got == 0) break;
        if (got < 0) {
            reason = "damaged audio data at byte " + std::to_string(stream.Byte()) + " (frame " + std::to_string(done)
                + ")";
            return false;
        }
        const long n = long(std::min<long long>(got, info.frames - done));
        // Interleaved: in stereo, frame 10 starts at out + 20, and left and right alternate from
        // there.
        float* to = out + done * info.channels;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < info.channels; ++c)
                *to++ = DecodedSample(pcm[c][i]);
        done += n;
    }
    // Reached short when the decoder ran out early. The frames decoded so far stay in out, and the
    // caller decides whether they are of use.
    if (done < info.frames) {
        reason = "the audio data ends at frame " + std::to_string(done) + " of the " + std::to_string(info.frames)
            + " its last page declares";
        return false;
    }
    return true;
}

} // namespace

ClipLoadResult VorbisLoader::LoadMemory(std::span<const std::uint8_t> bytes, std::string clipName)
{
    std::string reason;
    StreamInfo info;
    // Scanned before the samples are allocated, so a length claimed by the data is held to
    // MaxSamples first. Three seconds of stereo at 44100 Hz then take 264,600 floats.
    if (!ScanPages(bytes, info, reason)) return { nullptr, reason };
    VorbisStream stream(bytes);
    if (!CheckOpen(stream, info, reason)) return { nullptr, reason };
    std::vector<float> samples(std::size_t(info.frames) * std::size_t(info.channels), 0.0f);
    if (!DecodeAll(stream, info, samples.data(), reason)) return { nullptr, reason };
    return { AudioClip::Create(std::move(clipName), info.channels, info.rate, std::move(samples)), {} };
}

ClipLoadResult VorbisLoader::LoadFile(const std::filesystem::path& file)
{
    std::string why;
    auto read = Resources::ReadFile(file, MaxFileBytes, &why);
    if (!read) return { nullptr, "cannot read the file: " + why };
    // Shared, so that copies of the decoding function hold the same bytes instead of duplicating
    // the file.
    auto bytes = std::make_shared<const std::string>(std::move(*read));
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    std::string reason;
    StreamInfo info;
    // The decoder is not opened here: a stream with good pages but a broken setup header still
    // gets a clip, and its error comes from the decoding function.
    if (!ScanPages(span, info, reason)) return { nullptr, reason };
    // The bytes are kept until the samples are decoded, then let go with the decoding function.
    auto decode = [bytes, info, file](float* out) {
        VorbisStream stream({ reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size() });
        std::string failure;
        // The clip has already been handed out, so a failure can only be logged. && and || stop at
        // the first step that fails, and failure holds that step's reason.
        if (!CheckOpen(stream, info, failure) || !DecodeAll(stream, info, out, failure))
            Log::Error("Audio: " + file.string() + ": " + failure + "; the rest of the clip is silent");
    };
    // The cast cannot cut the length, as ScanPages has held it to MaxSamples.
    return { AudioClip::CreateDeferred(file.stem().string(), info.channels, info.rate, int(info.frames), decode), {} };
}

} // namespace quill
