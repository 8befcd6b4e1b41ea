// A small pool of decoding threads, started at the first job and kept for the run, over one
// queue. Jobs are queued weakly: a job nobody waits for any more is skipped.
#include "platform/ui/TextureDecoder.h"

#include "platform/capture/PngCodec.h"
#include "platform/device/Device.h"
#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Trace.h"
#include "platform/resources/Resources.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <png.h>
#include <thread>
#include <vector>
#include <zlib.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quill {

class TextureDecoder::Job {
public:
    ~Job()
    {
        if (surface) SDL_FreeSurface(surface);
    }

    std::string bytes;
    SDL_Surface* surface = nullptr;
    std::string reason;
    bool checkOnly = false; // the pixels are checked a row at a time, and none kept
    bool checked = false; // a check's result: every row decoded
    bool queued = false; // in the workers' queue: asking again adds nothing
    bool taken = false; // a worker or the waiting thread decodes it
    bool done = false;
};

namespace {

class Pool {
public:
    static Pool& Shared()
    {
        static Pool pool;
        return pool;
    }

    ~Pool()
    {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        for (std::thread& t : _threads)
            t.join();
    }

    int Workers() const { return _workers; }

    void Queue(const std::shared_ptr<TextureDecoder::Job>& job)
    {
        {
            std::lock_guard lock(_mutex);
            if (job->taken || job->queued || _workers == 0) return; // without workers Done decodes it
            if (_threads.empty()) {
                // SDL shares one pixel format record among all surfaces of a format, made by the
                // first surface and guarded by SDL's own lock. Made here, before any worker runs,
                // the RGBA record every decoded picture uses is written by this thread alone.
                static SDL_PixelFormat* const rgba = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
                (void)rgba;
                for (int i = 0; i < _workers; ++i)
                    _threads.emplace_back([this] { Run(); });
            }
            job->queued = true;
            _queue.push_back(job);
        }
        _wake.notify_one();
    }

    void DropQueued()
    {
        std::lock_guard lock(_mutex);
        for (const std::weak_ptr<TextureDecoder::Job>& queued : _queue)
            if (auto job = queued.lock()) job->queued = false; // may be asked for again
        _queue.clear();
    }

    void WaitIdle()
    {
        std::unique_lock lock(_mutex);
        _done.wait(lock, [this] {
            return _busy == 0 && std::none_of(_queue.begin(), _queue.end(), [](const auto& q) {
                auto job = q.lock();
                return job && !job->taken;
            });
        });
    }

    bool Done(TextureDecoder::Job& job)
    {
        if (_workers == 0) return DecodeOnTheMainLoop(job);
        std::lock_guard lock(_mutex);
        return job.done;
    }

    SDL_Surface* Finish(TextureDecoder::Job& job, std::string& reason)
    {
        std::unique_lock lock(_mutex);
        if (!job.taken) {
            job.taken = true;
            lock.unlock();
            Decode(job);
            lock.lock();
            job.done = true;
        } else {
            _done.wait(lock, [&] { return job.done; });
        }
        SDL_Surface* surface = job.surface;
        job.surface = nullptr;
        reason = std::move(job.reason);
        return surface;
    }

private:
    // A worker a core: while the pictures a frame needs decode, the main thread mostly waits
    // for them. More than three buy little for the few pictures of a scene. Without threads
    // every picture decodes when it is first needed.
    Pool()
        : _workers(WorkerThreads::Available ? std::clamp(Device::UsableCores(), 1, 3) : 0)
    {
    }

    // Without workers the pictures queued for the background decode here, when asked whether
    // they are done, a few a frame, so the frames after the first stay smooth.
    bool DecodeOnTheMainLoop(TextureDecoder::Job& job)
    {
        if (job.done) return true;
        if (job.taken) return false;
        const long long frame = Time::FrameCount();
        if (frame != _inlineFrame) {
            _inlineFrame = frame;
            _inlineDecoded = 0;
        }
        if (_inlineDecoded >= InlinePerFrame) return false;
        ++_inlineDecoded;
        job.taken = true;
        Decode(job);
        job.done = true;
        return true;
    }

    static void Decode(TextureDecoder::Job& job)
    {
        if (job.checkOnly) {
            Trace::Scope span("check picture", "job", Trace::Frame());
            job.checked = TextureDecoder::CheckPixels(job.bytes, job.reason);
            job.bytes = std::string();
            return;
        }
        Trace::Scope span("decode picture", "job", Trace::Frame());
        job.surface = TextureDecoder::Decode(job.bytes, job.reason);
        job.bytes = std::string(); // the file is not needed any more
    }

    void Run()
    {
        // SDL keeps its error text in thread-local storage and frees it only for threads it made.
        struct TlsCleanup {
            ~TlsCleanup() { SDL_TLSCleanup(); }
        } cleanup;
        Trace::NameThread("picture decoder");
#ifdef __linux__
        // A little below the main thread: while it reads a scene or runs a frame, a decode
        // waits for a free core more often than it takes the main thread's. Only a little, as
        // a frame may wait for a picture a worker holds. Raising one's own niceness needs no rights.
        constexpr int WorkerNiceness = 5; // added to the niceness the process runs at
        const auto self = static_cast<id_t>(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, self) + WorkerNiceness);
#endif
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_stop) return;
            std::shared_ptr<TextureDecoder::Job> job = _queue.front().lock();
            _queue.pop_front();
            if (!job || job->taken) {
                _done.notify_all(); // one waiting for an idle pool may see it now
                continue;
            }
            job->taken = true;
            ++_busy;
            lock.unlock();
            Decode(*job);
            lock.lock();
            --_busy;
            job->done = true;
            _done.notify_all();
        }
    }

    const int _workers = 1;
    static constexpr int InlinePerFrame = 2;
    long long _inlineFrame = -1; // without workers: the frame the count below is of
    int _inlineDecoded = 0;
    std::mutex _mutex; // guards the queue and every job's taken / done
    std::condition_variable _wake;
    std::condition_variable _done;
    std::deque<std::weak_ptr<TextureDecoder::Job>> _queue;
    std::vector<std::thread> _threads;
    int _busy = 0; // jobs the workers are decoding now
    bool _stop = false;
};

const unsigned char PngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// libpng's simplified reader expands every colour type and depth to 8-bit RGBA, and keeps its
// failures as text in the image instead of printing them.
SDL_Surface* DecodePng(std::string_view bytes, std::string& reason)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        reason = std::string("not a readable PNG: ") + image.message;
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    if (!TextureDecoder::WithinLimits(image.width, image.height, reason)
        || !PngCodec::HoldsItsRows(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), reason)) {
        png_image_free(&image);
        return nullptr;
    }
    SDL_Surface* surface = image.width <= 0x7FFFFFFF / 4 && image.height <= 0x7FFFFFFF
        ? SDL_CreateRGBSurfaceWithFormat(
            0, static_cast<int>(image.width), static_cast<int>(image.height), 32, SDL_PIXELFORMAT_RGBA32)
        : nullptr;
    if (!surface) {
        reason = "a picture of " + std::to_string(image.width) + "x" + std::to_string(image.height)
            + " pixels is too large";
        png_image_free(&image);
        return nullptr;
    }
    // The stride counts components, one byte each here. The reader frees its state either way.
    if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
        reason = std::string("damaged PNG data: ") + image.message;
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

// The check's reader: the file from memory, and libpng's failures as text.
struct PngMemory {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    std::string* reason;
};

void ReadPngMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
    if (count > m->size - m->at) png_error(png, "read beyond end of data");
    std::memcpy(out, m->data + m->at, count);
    m->at += count;
}

void OnPngError(png_structp png, png_const_charp message)
{
    auto* m = static_cast<PngMemory*>(png_get_error_ptr(png));
    m->reason->assign(message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) { }

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace

bool TextureDecoder::ReadPngSize(std::string_view bytes, int& width, int& height)
{
    // Signature, then the header chunk: length 13, "IHDR", width, height (big-endian, 1 to 2^31-1).
    if (bytes.size() < 8 + 8 + 13 + 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(p, PngSignature, 8) != 0 || BigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return false;
    const std::uint32_t w = BigEndian32(p + 16), h = BigEndian32(p + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::shared_ptr<TextureDecoder::Job> TextureDecoder::Start(std::string bytes)
{
    auto job = Hold(std::move(bytes));
    Queue(job);
    return job;
}

std::shared_ptr<TextureDecoder::Job> TextureDecoder::Hold(std::string bytes)
{
    auto job = std::make_shared<Job>();
    job->bytes = std::move(bytes);
    return job;
}

void TextureDecoder::Queue(const std::shared_ptr<Job>& job) { Pool::Shared().Queue(job); }

bool TextureDecoder::Done(Job& job) { return Pool::Shared().Done(job); }

void TextureDecoder::DropQueued() { Pool::Shared().DropQueued(); }

SDL_Surface* TextureDecoder::Finish(Job& job, std::string& reason) { return Pool::Shared().Finish(job, reason); }

SDL_Surface* TextureDecoder::Decode(std::string_view bytes, std::string& reason)
{
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PngSignature, 8) == 0) return DecodePng(bytes, reason);
    reason = "not a PNG file";
    return nullptr;
}

SDL_Surface* TextureDecoder::DecodeFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& reason)
{
    std::string why;
    const std::optional<std::string> bytes = Resources::ReadFile(file, maxBytes, &why);
    if (!bytes) {
        reason = "cannot read the file: " + why;
        return nullptr;
    }
    return Decode(*bytes, reason);
}

bool TextureDecoder::WithinLimits(long long width, long long height, std::string& reason)
{
    if (width <= MaxSide && height <= MaxSide) return true;
    reason = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is larger than "
        + std::to_string(MaxSide) + " on a side";
    return false;
}

bool TextureDecoder::CheckPngChunks(std::string_view bytes, std::string& reason)
{
    int width = 0, height = 0;
    if (!ReadPngSize(bytes, width, height)) {
        reason = "not a PNG file with a sound header";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // The header's fields: a bit depth its colour type allows, the one compression and filter
    // method, and no interlacing or Adam7's.
    const unsigned depth = p[24], colour = p[25];
    const bool depthFits = colour == 0 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
        : colour == 3                  ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
        : colour == 2 || colour == 4 || colour == 6 ? (depth == 8 || depth == 16)
                                                    : false;
    if (!depthFits || p[26] != 0 || p[27] != 0 || p[28] > 1) {
        reason = "the header gives a colour type, bit depth or method no PNG file has";
        return false;
    }
    bool imageData = false;
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12) {
            reason = "the file ends inside a chunk";
            return false;
        }
        const std::uint32_t length = BigEndian32(p + at);
        const unsigned char* type = p + at + 4;
        if (length > 0x7FFFFFFFu || length > size - at - 12) {
            reason = "the file ends inside a chunk";
            return false;
        }
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, length + 4);
        if (crc != BigEndian32(p + at + 8 + length)) {
            reason = "the checksum of chunk \"" + std::string(reinterpret_cast<const char*>(type), 4)
                + "\" does not match its data";
            return false;
        }
        if (std::memcmp(type, "IDAT", 4) == 0) imageData = true;
        at += 12 + length;
        if (std::memcmp(type, "IEND", 4) == 0) {
            if (imageData) return true;
            reason = "the file holds no image data";
            return false;
        }
    }
    reason = "the file ends before its end chunk";
    return false;
}

std::shared_ptr<TextureDecoder::Job> TextureDecoder::StartCheck(std::string bytes)
{
    auto job = Hold(std::move(bytes));
    job->checkOnly = true;
    Queue(job);
    return job;
}

bool TextureDecoder::FinishCheck(Job& job, std::string& reason)
{
    if (SDL_Surface* surface = Finish(job, reason)) SDL_FreeSurface(surface); // none: it kept no pixels
    return job.checked;
}

bool TextureDecoder::CheckPixels(std::string_view bytes, std::string& reason)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), PngSignature, 8) != 0) {
        reason = "not a PNG file";
        return false;
    }
    std::string message;
    PngMemory memory { reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, &message };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &memory, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        reason = "not a readable PNG: out of memory";
        return false;
    }
    // Set before the jump point and read after it: volatile, as setjmp asks.
    png_bytep volatile row = nullptr;
    volatile bool header = false;
    if (setjmp(png_jmpbuf(png))) {
        if (row) png_free(png, row);
        png_destroy_read_struct(&png, &info, nullptr);
        reason = (header ? "damaged PNG data: " : "not a readable PNG: ") + message;
        return false;
    }
    png_set_read_fn(png, &memory, ReadPngMemory);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!WithinLimits(width, height, reason)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    header = true;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, row, nullptr);
    png_read_end(png, nullptr);
    png_free(png, row);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

int TextureDecoder::WorkerCount() { return Pool::Shared().Workers(); }

void TextureDecoder::WaitIdle() { Pool::Shared().WaitIdle(); }

} // namespace quill
