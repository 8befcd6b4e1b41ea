// The software mixer. Voices play clips with volume, pitch (linear interpolation), loop and mute;
// they are summed into interleaved stereo float at one output rate and scaled by the listener
// volume. The main thread changes voices through a lock-free command queue; Render runs on the
// audio device's thread, or on the main thread when the engine clock steps the mixer. Render
// never locks, waits, allocates or frees.
//
// Supports: mono and stereo clips at any rate (the rate is folded into the resampling step),
// pitch 0..8, per-voice output history for level meters, a silent output (a voice that is
// rendered and measured but never reaches the device), capture samples written into a looping
// clip. Does not support: panning, effects, negative pitch (read as 0), more than 2 outputs.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/audio/SpscRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quill {

// A handle to one voice of a mixer; generation 0 is none.
struct VoiceId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

// Samples handed from a capture thread to the mixer; start counts frames since the capture began.
struct CaptureChunk {
    static constexpr int MaxFrames = 512;
    std::uint32_t generation = 0;
    std::uint32_t frames = 0;
    std::uint64_t start = 0;
    float samples[MaxFrames];
};

// Where a voice's samples go: into the mix the device plays, or only into its own output
// history (a level meter's source, which must be measured and never heard).
enum class AudioOutput : std::uint8_t { Device, Silent };

// One call of Play, as the play log records it.
struct PlayRecord {
    double time = 0; // seconds of rendered audio when Play was called
    std::string clip; // the clip's name
    float volume = 1, pitch = 1;
    bool loop = false, mute = false;
};

class AudioMixer {
public:
    static constexpr int Channels = 2;
    static constexpr int MaxBlockFrames = 512;
    static constexpr int HistoryLength = 2048; // output samples kept per voice and channel
    static constexpr int CapturePorts = 2; // one ring per capture source kind
    static constexpr float MaxPitch = 8.0f;

    explicit AudioMixer(int sampleRate = 48000, int maxVoices = 256);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int SampleRate() const { return _sampleRate; }
    std::uint64_t Id() const { return _id; } // unique per mixer made in this run, so old handles can tell

    // Main thread: voices.
    VoiceId CreateVoice(); // none, with an error line, when every voice is taken
    void DestroyVoice(VoiceId voice);
    bool IsValid(VoiceId voice) const;
    void SetClip(VoiceId voice, AudioClipPtr clip); // also stops the voice
    AudioClipPtr Clip(VoiceId voice) const;
    void SetVolume(VoiceId voice, float volume); // clamped to 0..1
    float Volume(VoiceId voice) const;
    void SetPitch(VoiceId voice, float pitch); // clamped to 0..MaxPitch; takes effect without a jump
    float Pitch(VoiceId voice) const;
    void SetLoop(VoiceId voice, bool loop);
    bool Loop(VoiceId voice) const;
    void SetMute(VoiceId voice, bool mute);
    bool Mute(VoiceId voice) const;
    void SetOutput(VoiceId voice, AudioOutput output); // a new voice plays to the device
    AudioOutput Output(VoiceId voice) const;
    void Play(VoiceId voice); // from the beginning, also when already playing; nothing without a clip
    void Stop(VoiceId voice);
    bool IsPlaying(VoiceId voice) const;
    // The last out.size() samples this voice put out on channel 0 or 1, oldest first: after its
    // own volume and mute, before the listener volume; silence while it is stopped. Samples
    // older than HistoryLength read as 0. Another channel: std::invalid_argument.
    void GetOutputData(VoiceId voice, std::span<float> out, int channel) const;

    // Main thread: the whole mix.
    void SetListenerVolume(float volume); // clamped to 0..1; scales everything heard
    float ListenerVolume() const { return _listenerVolume; }
    std::uint64_t RenderedFrames() const { return _rendered.load(std::memory_order_acquire); }
    void SetPlayLogging(bool on) { _logPlays = on; }
    const std::vector<PlayRecord>& PlayLog() const { return _playLog; }
    void ClearPlayLog() { _playLog.clear(); }

    // Main thread: capture. Chunks of this generation from any capture port are written into
    // the clip (mono), at their start position modulo its length when looping, up to its end
    // otherwise. None stops writing.
    void SetCaptureTarget(AudioClipPtr clip, std::uint32_t generation, bool loop = true);
    SpscRing<CaptureChunk>& CapturePort(int port) { return *_capture.at(std::size_t(port)); }
    // Main thread: from now on a copy of every chunk written into the capture target comes back
    // through TakeCaptureCopy (a recorder of the play keeps what was heard). Copies that find
    // no room are dropped; the capture itself never waits.
    void KeepCaptureCopies();
    bool TakeCaptureCopy(CaptureChunk& out); // main thread; false when none is waiting

    // While a device thread renders, a full command queue makes the main thread wait for room;
    // otherwise the main thread is the renderer and applies the queue itself.
    void SetDeviceDriven(bool on) { _deviceDriven.store(on, std::memory_order_release); }
    bool DeviceDriven() const { return _deviceDriven.load(std::memory_order_acquire); }

    // Render thread: frames of interleaved stereo into out (written, not added to).
    void Render(float* out, int frames);

private:
    enum class Op : std::uint8_t {
        Reset,
        Clip,
        Volume,
        Pitch,
        Loop,
        Mute,
        Output,
        Play,
        Stop,
        Listener,
        CaptureTarget
    };
    struct Command {
        Op op = Op::Reset;
        std::uint32_t voice = 0;
        float value = 0;
        std::uint32_t serial = 0;
        AudioClip* clip = nullptr;
    };
    struct MainVoice { // main thread's view
        std::uint32_t generation = 0;
        bool alive = false;
        AudioClipPtr clip;
        float volume = 1, pitch = 1;
        bool loop = false, mute = false, playing = false, silent = false;
        std::uint32_t serial = 0;
        std::uint64_t resetSeq = 0; // the command that cleared the voice for this owner
    };
    struct RenderVoice { // render thread's state
        const float* data = nullptr;
        std::uint32_t frames = 0;
        int channels = 1;
        int frequency = 48000;
        std::uint64_t pos = 0; // 32.32 fixed point, in clip frames
        std::uint64_t step = 0; // 32.32 fixed point per output frame
        float volume = 1, pitch = 1, gain = 1;
        bool loop = false, mute = false, playing = false, silent = false;
        std::uint32_t serial = 0;
        int silentHistory = 0; // zeros written since the voice last sounded
    };
    static constexpr int HistorySlots = HistoryLength / 2; // two samples to a slot
    static_assert((HistoryLength & (HistoryLength - 1)) == 0, "the history ring wraps by masking");
    struct SharedVoice { // written by the render thread, read by the main thread
        std::atomic<std::uint32_t> finished { 0 }; // serial of the last play that ran to its end
        std::atomic<std::uint64_t> historyEnd { 0 };
        std::atomic<bool> mono { true }; // a mono voice keeps channel 0 only
        // Channels x HistorySlots, two samples to a slot, the earlier first in memory; each
        // channel starts on a 4 KB boundary (see RenderBlock)
        struct AlignedFree {
            void operator()(std::atomic<std::uint64_t>* p) const;
        };
        std::unique_ptr<std::atomic<std::uint64_t>[], AlignedFree> history;
    };

    MainVoice* Main(VoiceId voice);
    const MainVoice* Main(VoiceId voice) const;
    void Push(const Command& command);
    void Bury(std::shared_ptr<void> keepAlive);
    void CollectGraveyard();
    void ApplyCommands();
    void Apply(const Command& command);
    void DrainCapture();
    void RenderBlock(float* out, int frames);
    template <int Ch> void MixVoice(RenderVoice& v, SharedVoice& shared, float* __restrict mix, int frames);
    template <int Ch, class Out>
    int MixFrames(
        RenderVoice& v, SharedVoice& shared, Out out0, float* __restrict s1, float* __restrict mix, int frames);
    void WriteHistory(SharedVoice& shared, const float* s0, const float* s1, int frames);
    void WriteSilence(SharedVoice& shared, int frames);
    void UpdateStep(RenderVoice& v) const;

    int _sampleRate = 48000;
    std::uint64_t _id = 0;
    std::vector<MainVoice> _main;
    std::vector<RenderVoice> _render;
    std::unique_ptr<SharedVoice[]> _shared;
    SpscRing<Command> _commands { 8192 };
    std::uint64_t _pushed = 0;
    std::atomic<std::uint64_t> _applied { 0 };
    std::vector<std::pair<std::uint64_t, std::shared_ptr<void>>> _graveyard;
    std::atomic<bool> _deviceDriven { false };
    std::atomic<std::uint64_t> _rendered { 0 };
    float _listenerVolume = 1;
    bool _logPlays = false;
    std::vector<PlayRecord> _playLog;
    AudioClipPtr _captureClip; // main thread's hold on the capture target

    // Render thread only.
    float _renderListener = 1;
    float* _captureData = nullptr;
    std::uint32_t _captureFrames = 0;
    std::uint32_t _captureGeneration = 0;
    bool _captureLoop = true;
    std::vector<std::unique_ptr<SpscRing<CaptureChunk>>> _capture;
    std::unique_ptr<SpscRing<CaptureChunk>> _captureCopies; // made before _keepCopies is set
    std::atomic<bool> _keepCopies { false };
    std::vector<float> _monoBusStorage, _unheardStorage;
    float* _monoBus = nullptr; // MaxBlockFrames, placed in _monoBusStorage (see RenderBlock)
    float* _unheard = nullptr; // MaxBlockFrames x Channels: where silent voices mix; never read
    std::vector<float> _voiceBlock; // one voice's samples of a block, channel by channel
};

} // namespace quill
