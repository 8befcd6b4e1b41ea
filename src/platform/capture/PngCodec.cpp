// PNG through SDL2_image: encoding writes into a growing memory buffer through a custom SDL_RWops,
// decoding converts whatever the file holds into RGBA rows.
#include "platform/capture/PngCodec.h"

#include "platform/resources/Resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace quill {

namespace {
size_t BufferWrite(SDL_RWops* rw, const void* data, size_t size, size_t count)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size * count);
    return count;
}
Sint64 BufferSize(SDL_RWops* rw)
{
    return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1)->size());
}
Sint64 BufferSeek(SDL_RWops* rw, Sint64, int) { return BufferSize(rw); }
size_t BufferRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int BufferClose(SDL_RWops* rw)
{
    SDL_FreeRW(rw);
    return 0;
}
} // namespace

PngResult PngCodec::Encode(const RgbaImage& image)
{
    PngResult result;
    if (image.Empty()) {
        result.error = "cannot encode an empty image";
        return result;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Data()), image.Width(),
        image.Height(), 32, image.Pitch(), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        result.error = std::string("cannot wrap the image: ") + SDL_GetError();
        return result;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        result.error = "out of memory";
        return result;
    }
    result.bytes.reserve(static_cast<size_t>(image.Pitch()) * image.Height() / 4);
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &result.bytes;
    rw->size = BufferSize;
    rw->seek = BufferSeek;
    rw->read = BufferRead;
    rw->write = BufferWrite;
    rw->close = BufferClose;
    const int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) {
        result.error = std::string("PNG encoding failed: ") + IMG_GetError();
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

namespace {
// The partial files of a target are "<file>.<pid>.<n>.partial": never taken for the picture.
std::string PartialPrefix(const std::filesystem::path& file) { return file.filename().string() + "."; }

// A writer killed mid-write leaves its partial file behind; the next write of the same target
// by another process clears them away.
void RemoveStalePartials(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = PartialPrefix(file);
    const std::string mine = prefix + std::to_string(::getpid()) + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() + 8 && name.compare(0, prefix.size(), prefix) == 0 && name.ends_with(".partial")
            && name.compare(0, mine.size(), mine) != 0) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
}

bool WriteAll(int fd, const std::uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

PngResult PngCodec::EncodeToFile(const RgbaImage& image, const std::filesystem::path& file)
{
    PngResult result = Encode(image);
    result.file = file;
    if (!result.ok) return result;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    RemoveStalePartials(file);

    // Written whole under a partial name, flushed, then renamed over the target: a reader (or a
    // crash) sees the old file or the new one, never half of one.
    static std::atomic<unsigned> counter { 0 };
    std::filesystem::path partial = file;
    partial += "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".partial";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && WriteAll(fd, result.bytes.data(), result.bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && ::rename(partial.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        std::filesystem::remove(partial, ec);
        result.ok = false;
        result.error = "cannot write '" + file.string() + "': " + reason;
        return result;
    }
    if (file.has_parent_path()) { // the rename itself survives a power cut
        const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return result;
}

PngDecodeResult PngCodec::Decode(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    PngDecodeResult result;
    if (bytes.empty()) {
        result.error = name + ": empty file";
        return result;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_LoadPNG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!loaded) {
        result.error = name + ": not a readable PNG (" + IMG_GetError() + ")";
        return result;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        result.error = name + ": cannot convert to RGBA (" + SDL_GetError() + ")";
        return result;
    }
    result.image = RgbaImage(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(result.image.Row(y), static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
            result.image.Pitch());
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    result.ok = true;
    return result;
}

PngDecodeResult PngCodec::DecodeFile(const std::filesystem::path& file)
{
    std::string why;
    std::optional<std::string> text = Resources::ReadFile(file, Resources::MaxFileBytes, &why);
    if (!text) {
        PngDecodeResult result;
        result.error = "'" + file.string() + "': cannot read: " + why;
        return result;
    }
    std::vector<std::uint8_t> bytes(text->begin(), text->end());
    return Decode(bytes, "'" + file.string() + "'");
}

} // namespace quill
