// Clip construction and loading by resource path.
#include "platform/audio/AudioClip.h"

#include "platform/audio/WavLoader.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <stdexcept>

namespace quill {

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : _name(std::move(name))
    , _channels(channels)
    , _frequency(frequency)
    , _samples(std::move(samples))
{
    if (channels < 1 || channels > 2) throw std::invalid_argument("AudioClip: channels must be 1 or 2");
    if (frequency <= 0) throw std::invalid_argument("AudioClip: frequency must be above 0");
    _frames = int(_samples.size() / std::size_t(channels));
    _samples.resize(std::size_t(_frames) * std::size_t(channels));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency,
    std::vector<float> samples)
{
    return std::make_shared<AudioClip>(std::move(name), channels, frequency, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, int lengthFrames, int channels,
    int frequency)
{
    if (lengthFrames <= 0) throw std::invalid_argument("AudioClip: length must be above 0");
    std::vector<float> samples(std::size_t(lengthFrames) * std::size_t(channels > 0 ? channels : 1), 0.0f);
    return Create(std::move(name), channels, frequency, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view resourcePath)
{
    auto file = Resources::Find(resourcePath, { ".wav" });
    if (!file) {
        Log::Error("Audio: no sound resource at '" + std::string(resourcePath) + "' (looked for "
            + (Resources::Root() / (std::string(resourcePath) + ".wav")).string() + ")");
        return nullptr;
    }
    WavLoadResult result = WavLoader::LoadFile(*file);
    if (!result) {
        Log::Error("Audio: cannot load '" + std::string(resourcePath) + "' (" + file->string()
            + "): " + result.description);
        return nullptr;
    }
    return result.clip;
}

bool AudioClip::GetData(std::span<float> out, int offsetFrames) const
{
    if (_captureTarget || _frames == 0) return false;
    std::size_t total = _samples.size();
    std::size_t at = (std::size_t(offsetFrames % _frames + _frames) % std::size_t(_frames)) * std::size_t(_channels);
    for (float& s : out) {
        s = _samples[at];
        if (++at == total) at = 0;
    }
    return true;
}

} // namespace quill
