// What every sound reader's fuzz target holds a result to: a clip of whole frames of finite
// samples in -1..1, or a description of what is wrong; anything else aborts.
#pragma once

#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdlib>

inline void CheckClipResult(const quill::ClipLoadResult& r)
{
    if (!r) {
        if (r.description.empty()) std::abort();
        return;
    }
    const quill::AudioClip& clip = *r.clip;
    if (clip.Samples() <= 0 || clip.Channels() < 1 || clip.Channels() > 2 || clip.Frequency() <= 0) std::abort();
    const float* s = clip.Data();
    for (int i = 0; i < clip.Samples() * clip.Channels(); ++i) {
        if (!std::isfinite(s[i]) || std::fabs(s[i]) > 1.0f) std::abort();
    }
}
