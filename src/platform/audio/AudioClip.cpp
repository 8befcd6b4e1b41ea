// Clip construction and loading by resource path.
#include "platform/audio/AudioClip.h"

#include "platform/audio/WavLoader.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <map>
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

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency, std::vector<float> samples)
{
    return std::make_shared<AudioClip>(std::move(name), channels, frequency, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, int lengthFrames, int channels, int frequency)
{
    if (lengthFrames <= 0) throw std::invalid_argument("AudioClip: length must be above 0");
    std::vector<float> samples(std::size_t(lengthFrames) * std::size_t(channels > 0 ? channels : 1), 0.0f);
    return Create(std::move(name), channels, frequency, std::move(samples));
}

namespace {
// Loaded clips by resource path, as long as someone holds them. Main thread only.
std::map<std::string, std::weak_ptr<AudioClip>, std::less<>>& Loaded()
{
    static std::map<std::string, std::weak_ptr<AudioClip>, std::less<>> loaded;
    return loaded;
}
} // namespace

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view resourcePath)
{
    std::string error;
    auto clip = LoadQuiet(resourcePath, error);
    if (!clip) Log::Error("Audio: " + error);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadQuiet(std::string_view resourcePath, std::string& error)
{
    auto& loaded = Loaded();
    if (auto it = loaded.find(resourcePath); it != loaded.end()) {
        if (auto clip = it->second.lock()) return clip;
    }
    auto file = Resources::Find(resourcePath, { ".wav" });
    if (!file) {
        error = "no sound resource at '" + std::string(resourcePath) + "' (looked for "
            + (Resources::Root() / (std::string(resourcePath) + ".wav")).string() + ")";
        return nullptr;
    }
    WavLoadResult result = WavLoader::LoadFile(*file);
    if (!result) {
        error = "cannot load '" + std::string(resourcePath) + "' (" + file->string() + "): " + result.description;
        return nullptr;
    }
    result.clip->_resourcePath = std::string(resourcePath);
    loaded[std::string(resourcePath)] = result.clip;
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
