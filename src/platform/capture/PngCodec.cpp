// PNG through SDL2_image: encoding writes into a growing memory buffer through a custom SDL_RWops,
// decoding converts whatever the file holds into RGBA rows.
#include "platform/capture/PngCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <fstream>
#include <system_error>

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

PngResult PngCodec::EncodeToFile(const RgbaImage& image, const std::filesystem::path& file)
{
    PngResult result = Encode(image);
    result.file = file;
    if (!result.ok) return result;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()), static_cast<std::streamsize>(result.bytes.size()));
    out.close();
    if (!out) {
        result.ok = false;
        result.error = "cannot write '" + file.string() + "'";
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        PngDecodeResult result;
        result.error = "'" + file.string() + "': cannot open";
        return result;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Decode(bytes, "'" + file.string() + "'");
}

} // namespace quill
