// Fuzz target for pictures decoded on the decoding threads: any bytes whose header gives a size
// must decode there exactly as on the spot (the same surface, or the same failure), at that size.
// A crash, a hang or a difference is a finding.
#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Same(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const int rowBytes = a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                static_cast<const char*>(b->pixels) + y * b->pitch, static_cast<size_t>(rowBytes))
            != 0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    int width = 0, height = 0;
    // Only files with a size in their header go to the decoding threads; for the rest the header
    // check is all there is to try. Pictures too big to be worth decoding stop there as well.
    if (!quill::TextureDecoder::ReadPngSize(bytes, width, height)) return 0;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > 1024u * 1024u) return 0;

    std::string hereReason, laterReason;
    SDL_Surface* here = quill::TextureDecoder::Decode(bytes, hereReason);
    auto job = quill::TextureDecoder::Start(bytes);
    SDL_Surface* later = quill::TextureDecoder::Finish(*job, laterReason);
    if (!here != !later) std::abort();
    if (here && !Same(here, later)) std::abort();
    if (!here && hereReason != laterReason) std::abort();
    if (here && (here->w != width || here->h != height)) std::abort();
    SDL_FreeSurface(here);
    SDL_FreeSurface(later);
    return 0;
}
