// Helpers of the audio tests: clips made from formulas, renders (WAV bytes written in code are in
// support/WavWriter.h).
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "support/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace quill::test {

inline AudioClipPtr MakeClip(std::string name, int frames, int frequency, const std::function<float(int)>& sample)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[std::size_t(i)] = sample(i);
    return AudioClip::Create(std::move(name), 1, frequency, std::move(s));
}

inline AudioClipPtr ConstantClip(std::string name, int frames, float value, int frequency = 48000)
{
    return MakeClip(std::move(name), frames, frequency, [value](int) { return value; });
}

// Interleaved stereo output of frames rendered by the mixer.
inline std::vector<float> RenderFrames(AudioMixer& mixer, int frames)
{
    std::vector<float> out(std::size_t(frames) * AudioMixer::Channels);
    mixer.Render(out.data(), frames);
    return out;
}

inline void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

inline float MeanAbs(const std::vector<float>& v)
{
    double sum = 0;
    for (float s : v)
        sum += std::fabs(s);
    return float(sum / double(v.size()));
}

} // namespace quill::test
