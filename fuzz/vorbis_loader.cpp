// Fuzz target of the Ogg Vorbis reader: any bytes give a clip or a description, never a crash;
// a clip always holds whole frames of finite samples in -1..1.
#include "platform/audio/VorbisLoader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quill::ClipLoadResult r = quill::VorbisLoader::LoadMemory({ data, size }, "fuzz");
    if (r) {
        const quill::AudioClip& clip = *r.clip;
        if (clip.Samples() <= 0 || clip.Channels() < 1 || clip.Channels() > 2 || clip.Frequency() <= 0) std::abort();
        const float* s = clip.Data();
        for (int i = 0; i < clip.Samples() * clip.Channels(); ++i) {
            if (!std::isfinite(s[i]) || std::fabs(s[i]) > 1.0f) std::abort();
        }
    } else if (r.description.empty()) {
        std::abort();
    }
    return 0;
}
