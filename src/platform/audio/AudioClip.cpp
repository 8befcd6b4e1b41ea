// Clip construction and loading by resource path.
#include "platform/audio/AudioClip.h"

#include "platform/audio/ClipDecoder.h"
#include "platform/audio/VorbisLoader.h"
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
    // Both checks come before the division below, so a channel count of 0 never reaches it.
    if (channels < 1 || channels > 2) throw std::invalid_argument("AudioClip: channels must be 1 or 2");
    if (frequency <= 0) throw std::invalid_argument("AudioClip: frequency must be above 0");
    // The integer division drops an incomplete last frame: 7 samples on 2 channels give 3 frames,
    // and the resize then cuts the samples to 6.
    _frames = int(_samples.size() / std::size_t(channels));
    _samples.resize(std::size_t(_frames) * std::size_t(channels));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int channels, int frequency, std::vector<float> samples)
{
    return std::make_shared<AudioClip>(std::move(name), channels, frequency, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::CreateDeferred(
    std::string name, int channels, int frequency, int frames, std::function<void(float*)> decode)
{
    auto clip = Create(std::move(name), channels, frequency, {});
    clip->_frames = frames;
    clip->_decode = std::move(decode);
    clip->_ready = false;
    return clip;
}

void AudioClip::Ready() const
{
    if (_ready.load(std::memory_order_acquire)) return;
    // A mutex, not std::call_once: a decoding that gives up (a stop, no memory) throws, and the
    // next caller must be able to decode the clip again (libstdc++'s call_once hangs the other
    // callers of a once that threw).
    std::lock_guard lock(_decodeMutex);
    if (_ready.load(std::memory_order_relaxed)) return;
    if (_decode) {
        _samples.assign(std::size_t(_frames) * std::size_t(_channels), 0.0f);
        _decode(_samples.data());
        _decode = nullptr;
    }
    _ready.store(true, std::memory_order_release);
}

std::shared_ptr<AudioClip> AudioClip::CreateSilent(std::string name, int lengthFrames, int channels, int frequency)
{
    if (lengthFrames <= 0) throw std::invalid_argument("AudioClip: length must be above 0");
    // A channel count below 1 is sized as 1 here, since a negative one would turn into a huge
    // unsigned size; Create then rejects the real value.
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

namespace {
AudioClip::VariantChooser& TheVariantChooser()
{
    static AudioClip::VariantChooser chooser;
    return chooser;
}
} // namespace

void AudioClip::SetVariantChooser(VariantChooser chooser) { TheVariantChooser() = std::move(chooser); }

std::shared_ptr<AudioClip> AudioClip::LoadQuiet(std::string_view resourcePath, std::string& error)
{
    auto clip = LoadFromFile(resourcePath, error);
    // Its samples are decoded now, off this thread, so that its first play finds them ready.
    ClipDecoder::Queue(clip);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWhenUsed(std::string_view resourcePath, std::string& error)
{
    return LoadFromFile(resourcePath, error);
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(std::string_view resourcePath, std::string& error)
{
    // The chooser's variant at load time is the recording; loaded clips are kept by the file
    // they came from, so the path and its variant are two clips.
    std::string filePath(resourcePath);
    if (const VariantChooser& chooser = TheVariantChooser(); chooser && !resourcePath.empty()) {
        std::string variant = chooser(resourcePath);
        if (!variant.empty() && Resources::Find(variant, { ".ogg", ".wav" })) filePath = std::move(variant);
    }
    auto& loaded = Loaded();
    if (auto it = loaded.find(filePath); it != loaded.end()) {
        if (auto clip = it->second.lock()) return clip;
    }
    auto file = Resources::Find(filePath, { ".ogg", ".wav" });
    if (!file) {
        error = "no sound resource at '" + std::string(resourcePath) + "' (looked for "
            + (Resources::Root() / (std::string(resourcePath) + ".ogg")).string() + " and .wav)";
        return nullptr;
    }
    ClipLoadResult result = file->extension() == ".ogg" ? VorbisLoader::LoadFile(*file) : WavLoader::LoadFile(*file);
    if (!result) {
        error = "cannot load '" + std::string(resourcePath) + "' (" + file->string() + "): " + result.description;
        return nullptr;
    }
    result.clip->_resourcePath = std::string(resourcePath);
    loaded[filePath] = result.clip;
    return result.clip;
}

bool AudioClip::GetData(std::span<float> out, int offsetFrames) const
{
    if (_captureTarget || _frames == 0) return false;
    // This must precede reading the size: a deferred clip has no samples until it is decoded.
    Ready();
    std::size_t total = _samples.size();
    // Adding the frame count makes negative offsets wrap from the end: with 4 stereo frames,
    // offset -1 gives (-1 + 4) % 4 = 3, so sample index 6.
    std::size_t at = (std::size_t(offsetFrames % _frames + _frames) % std::size_t(_frames)) * std::size_t(_channels);
    for (float& s : out) {
        s = _samples[at];
        if (++at == total) at = 0;
    }
    return true;
}

} // namespace quill
