// A sound clip: float samples, interleaved by channel, at the clip's own rate. Clips are loaded
// from Ogg Vorbis or WAV resources, made in code from samples, or made empty as the target of a
// capture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class AudioClip {
public:
    // Loads "sound/click" from the assets folder (sound/click.ogg, else sound/click.wav). A
    // missing, broken or unsupported file gives none and one error line naming the file and
    // what is wrong. Its samples are decoded on the clip decoder's worker (ClipDecoder), ready
    // before a play. While a loaded clip is in use, loading its path again gives that same clip.
    // A variant that the chooser names for the path (below) is taken first where it exists.
    static std::shared_ptr<AudioClip> Load(std::string_view resourcePath);
    // The same without the error line: what is wrong goes to error.
    static std::shared_ptr<AudioClip> LoadQuiet(std::string_view resourcePath, std::string& error);
    // The same, but the samples wait for their first read or for ClipDecoder::Queue (a scene's
    // clips go to the worker once the scene has drawn its first frame).
    static std::shared_ptr<AudioClip> LoadWhenUsed(std::string_view resourcePath, std::string& error);

    // Which recording a resource path loads is the app's choice: the chooser is given the path
    // asked for and names another one to load in its place ("sound/ru/click" for "sound/click"),
    // or gives "" for the path itself. A named file that does not exist falls back to the path.
    // The clip keeps the name and resource path asked for; one loaded earlier stays what it was
    // for whoever holds it. None set (the default): every path loads itself. Main thread only.
    using VariantChooser = std::function<std::string(std::string_view resourcePath)>;
    static void SetVariantChooser(VariantChooser chooser);

    // A clip of the given interleaved samples; the sample count is cut to whole frames.
    // Channels 1 or 2, frequency above 0 (std::invalid_argument otherwise).
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency, std::vector<float> samples);
    // A silent clip of lengthFrames frames, as a capture writes into.
    static std::shared_ptr<AudioClip> CreateSilent(std::string name, int lengthFrames, int channels, int frequency);

    const std::string& Name() const { return _name; }
    const std::string& ResourcePath() const { return _resourcePath; } // empty unless loaded by path
    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    int Samples() const { return _frames; } // length in frames (samples per channel)
    float Length() const { return float(_frames) / float(_frequency); } // seconds

    // Copies interleaved samples from frame offsetFrames on, wrapping round the end; false when
    // the clip is being written by a capture (its samples belong to the mixer then).
    bool GetData(std::span<float> out, int offsetFrames) const;
    bool IsCaptureTarget() const { return _captureTarget; }

    // The samples themselves; the mixer reads them from its own thread.
    const float* Data() const
    {
        Ready();
        return _samples.data();
    }
    // A clip read from a file decodes its samples once: on the clip decoder's worker, or when
    // they are first asked for, whichever comes first (the other waits for it); the main thread
    // asks before it hands the clip to the mixer.
    static std::shared_ptr<AudioClip> CreateDeferred(
        std::string name, int channels, int frequency, int frames, std::function<void(float*)> decode);
    void Ready() const;
    bool SamplesReady() const { return _ready.load(std::memory_order_acquire); } // Ready would not wait

    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

private:
    static std::shared_ptr<AudioClip> LoadFromFile(std::string_view resourcePath, std::string& error);

    friend class AudioMixer;
    friend class Microphone;
    float* MutableData()
    {
        Ready();
        return _samples.data();
    }

    std::string _name;
    std::string _resourcePath;
    int _channels = 1;
    int _frequency = 44100;
    int _frames = 0;
    bool _captureTarget = false;
    mutable std::vector<float> _samples;
    mutable std::function<void(float*)> _decode; // until the samples are first read
    mutable std::mutex _decodeMutex; // held while the samples decode
    mutable std::atomic<bool> _ready = true; // false from CreateDeferred until Ready is done
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

// What a file reader gives: a clip, or none and what is wrong with the data and where.
struct ClipLoadResult {
    std::shared_ptr<AudioClip> clip; // none on failure
    std::string description; // what is wrong and where; empty on success
    explicit operator bool() const { return clip != nullptr; }
};

} // namespace quill
