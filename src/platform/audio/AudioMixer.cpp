// The mixer: the main thread's voice table, the command queue, and the render loop.
#include "platform/audio/AudioMixer.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace quill {

namespace {
constexpr std::uint64_t One = std::uint64_t(1) << 32;
constexpr int CaptureRingChunks = 256; // about 3 s at 44.1 kHz per port

std::uint64_t NextMixerId()
{
    static std::atomic<std::uint64_t> next { 1 };
    return next.fetch_add(1);
}

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
} // namespace

AudioMixer::AudioMixer(int sampleRate, int maxVoices)
    : _sampleRate(sampleRate)
    , _id(NextMixerId())
    , _main(std::size_t(maxVoices))
    , _render(std::size_t(maxVoices))
    , _shared(new SharedVoice[std::size_t(maxVoices)])
    , _monoBus(MaxBlockFrames, 0.0f)
{
    if (sampleRate <= 0 || maxVoices <= 0)
        throw std::invalid_argument("AudioMixer: rate and voice count must be above 0");
    // A voice's output history is made when the voice is first created, not here: most of the
    // slots are never used, and 16 KB of history for each would be most of a start-up's memory.
    for (int i = 0; i < maxVoices; ++i)
        _render[std::size_t(i)].silentHistory = HistoryLength;
    for (int p = 0; p < CapturePorts; ++p)
        _capture.push_back(std::make_unique<SpscRing<CaptureChunk>>(CaptureRingChunks));
}

AudioMixer::~AudioMixer() = default;

// ---- main thread -------------------------------------------------------------------------

AudioMixer::MainVoice* AudioMixer::Main(VoiceId voice)
{
    if (!voice || voice.index >= _main.size()) return nullptr;
    MainVoice& m = _main[voice.index];
    return m.alive && m.generation == voice.generation ? &m : nullptr;
}

const AudioMixer::MainVoice* AudioMixer::Main(VoiceId voice) const
{
    return const_cast<AudioMixer*>(this)->Main(voice);
}

void AudioMixer::Push(const Command& command)
{
    while (!_commands.TryPush(command)) {
        if (DeviceDriven())
            std::this_thread::yield(); // the device thread drains within one buffer
        else
            ApplyCommands(); // no other renderer: apply them here
    }
    ++_pushed;
    CollectGraveyard();
}

void AudioMixer::Bury(std::shared_ptr<void> keepAlive)
{
    if (keepAlive) _graveyard.emplace_back(_pushed, std::move(keepAlive));
}

void AudioMixer::CollectGraveyard()
{
    if (_graveyard.empty()) return;
    std::uint64_t applied = _applied.load(std::memory_order_acquire);
    std::erase_if(_graveyard, [applied](const auto& entry) { return entry.first <= applied; });
}

VoiceId AudioMixer::CreateVoice()
{
    for (std::uint32_t i = 0; i < _main.size(); ++i) {
        MainVoice& m = _main[i];
        if (m.alive) continue;
        std::uint32_t generation = m.generation + 1;
        if (generation == 0) generation = 1;
        // Play serials go on from the slot's last owner: the render thread's "finished" mark of
        // an old play must never match the new owner's first one.
        const std::uint32_t serial = m.serial;
        m = MainVoice {};
        m.generation = generation;
        m.serial = serial;
        m.alive = true;
        // The render thread first touches the history on this reset, which the queue orders
        // after the allocation.
        if (!_shared[i].history)
            _shared[i].history.reset(new std::atomic<float>[std::size_t(Channels) * HistoryLength]);
        Push({ Op::Reset, i });
        m.resetSeq = _pushed;
        return { i, generation };
    }
    Log::Error("Audio: all " + std::to_string(_main.size()) + " mixer voices are in use; the new source stays silent");
    return {};
}

void AudioMixer::DestroyVoice(VoiceId voice)
{
    MainVoice* m = Main(voice);
    if (!m) return;
    Push({ Op::Reset, voice.index });
    Bury(std::move(m->clip));
    m->clip.reset();
    m->alive = false;
}

bool AudioMixer::IsValid(VoiceId voice) const { return Main(voice) != nullptr; }

void AudioMixer::SetClip(VoiceId voice, AudioClipPtr clip)
{
    MainVoice* m = Main(voice);
    if (!m) return;
    AudioClip* raw = clip.get();
    Push({ Op::Clip, voice.index, 0, 0, raw });
    Bury(std::move(m->clip));
    m->clip = std::move(clip);
    m->playing = false;
}

AudioClipPtr AudioMixer::Clip(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m ? m->clip : nullptr;
}

void AudioMixer::SetVolume(VoiceId voice, float volume)
{
    if (MainVoice* m = Main(voice)) {
        m->volume = Clamp01(volume);
        Push({ Op::Volume, voice.index, m->volume });
    }
}

float AudioMixer::Volume(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m ? m->volume : 0.0f;
}

void AudioMixer::SetPitch(VoiceId voice, float pitch)
{
    if (MainVoice* m = Main(voice)) {
        m->pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, MaxPitch) : 1.0f;
        Push({ Op::Pitch, voice.index, m->pitch });
    }
}

float AudioMixer::Pitch(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m ? m->pitch : 1.0f;
}

void AudioMixer::SetLoop(VoiceId voice, bool loop)
{
    if (MainVoice* m = Main(voice)) {
        m->loop = loop;
        Push({ Op::Loop, voice.index, loop ? 1.0f : 0.0f });
    }
}

bool AudioMixer::Loop(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m && m->loop;
}

void AudioMixer::SetMute(VoiceId voice, bool mute)
{
    if (MainVoice* m = Main(voice)) {
        m->mute = mute;
        Push({ Op::Mute, voice.index, mute ? 1.0f : 0.0f });
    }
}

bool AudioMixer::Mute(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m && m->mute;
}

void AudioMixer::Play(VoiceId voice)
{
    MainVoice* m = Main(voice);
    if (!m || !m->clip) return;
    m->serial = m->serial + 1 == 0 ? 1 : m->serial + 1;
    m->playing = true;
    Push({ Op::Play, voice.index, 0, m->serial });
    if (_logPlays) {
        _playLog.push_back(
            { double(RenderedFrames()) / _sampleRate, m->clip->Name(), m->volume, m->pitch, m->loop, m->mute });
    }
}

void AudioMixer::Stop(VoiceId voice)
{
    if (MainVoice* m = Main(voice)) {
        m->playing = false;
        Push({ Op::Stop, voice.index });
    }
}

bool AudioMixer::IsPlaying(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    if (!m || !m->playing) return false;
    return _shared[voice.index].finished.load(std::memory_order_acquire) != m->serial;
}

void AudioMixer::GetOutputData(VoiceId voice, std::span<float> out, int channel) const
{
    if (channel < 0 || channel >= Channels)
        throw std::invalid_argument("AudioMixer: output channel " + std::to_string(channel) + " out of range");
    std::fill(out.begin(), out.end(), 0.0f);
    const MainVoice* m = Main(voice);
    if (!m || _applied.load(std::memory_order_acquire) < m->resetSeq) return; // not rendered since it was made
    const SharedVoice& shared = _shared[voice.index];
    std::uint64_t end = shared.historyEnd.load(std::memory_order_acquire);
    std::size_t count = out.size();
    std::size_t kept = std::min<std::size_t>({ count, std::size_t(HistoryLength), std::size_t(end) });
    int keptChannel = shared.mono.load(std::memory_order_relaxed) ? 0 : channel; // a mono voice sounds the same on both
    const std::atomic<float>* history = &shared.history[std::size_t(keptChannel) * HistoryLength];
    for (std::size_t k = 0; k < kept; ++k) {
        std::uint64_t at = end - kept + k;
        out[count - kept + k] = history[at & (HistoryLength - 1)].load(std::memory_order_relaxed);
    }
}

void AudioMixer::SetListenerVolume(float volume)
{
    _listenerVolume = Clamp01(volume);
    Push({ Op::Listener, 0, _listenerVolume });
}

void AudioMixer::SetCaptureTarget(AudioClipPtr clip, std::uint32_t generation, bool loop)
{
    Push({ Op::CaptureTarget, 0, loop ? 1.0f : 0.0f, clip ? generation : 0, clip.get() });
    Bury(std::move(_captureClip));
    _captureClip = std::move(clip);
}

// ---- render thread -----------------------------------------------------------------------

void AudioMixer::UpdateStep(RenderVoice& v) const
{
    double step = double(v.pitch) * double(v.frequency) / double(_sampleRate);
    v.step = std::uint64_t(std::llround(step * double(One)));
}

void AudioMixer::ApplyCommands()
{
    std::uint64_t applied = 0;
    while (const Command* c = _commands.Peek()) {
        Apply(*c);
        _commands.Pop();
        ++applied;
    }
    if (applied) _applied.fetch_add(applied, std::memory_order_release);
}

void AudioMixer::Apply(const Command& c)
{
    if (c.op == Op::Listener) {
        _renderListener = c.value;
        return;
    }
    if (c.op == Op::CaptureTarget) {
        _captureData = c.clip ? c.clip->MutableData() : nullptr;
        _captureFrames = c.clip ? std::uint32_t(c.clip->Samples()) : 0;
        _captureGeneration = c.serial;
        _captureLoop = c.value != 0;
        return;
    }
    RenderVoice& v = _render[c.voice];
    switch (c.op) {
    case Op::Reset: {
        v = RenderVoice {};
        v.silentHistory = HistoryLength;
        UpdateStep(v);
        SharedVoice& shared = _shared[c.voice]; // nothing of the previous owner's output stays
        for (int k = 0; k < Channels * HistoryLength; ++k)
            shared.history[k].store(0.0f, std::memory_order_relaxed);
        break;
    }
    case Op::Clip:
        v.data = c.clip ? c.clip->Data() : nullptr;
        v.frames = c.clip ? std::uint32_t(c.clip->Samples()) : 0;
        v.channels = c.clip ? c.clip->Channels() : 1;
        v.frequency = c.clip ? c.clip->Frequency() : _sampleRate;
        v.playing = false;
        v.pos = 0;
        UpdateStep(v);
        break;
    case Op::Volume:
        v.volume = c.value;
        break;
    case Op::Pitch:
        v.pitch = c.value;
        UpdateStep(v);
        break;
    case Op::Loop:
        v.loop = c.value != 0;
        break;
    case Op::Mute:
        v.mute = c.value != 0;
        break;
    case Op::Play:
        if (v.data && v.frames > 0) {
            v.playing = true;
            v.pos = 0;
            v.serial = c.serial;
        }
        break;
    case Op::Stop:
        v.playing = false;
        break;
    default:
        break;
    }
    v.gain = v.mute ? 0.0f : v.volume;
}

void AudioMixer::DrainCapture()
{
    for (auto& port : _capture) {
        while (const CaptureChunk* c = port->Peek()) {
            if (_captureGeneration == 0 || c->generation > _captureGeneration) break; // its target is not set yet
            if (c->generation == _captureGeneration && _captureData && _captureFrames > 0) {
                std::uint32_t count = std::min(c->frames, std::uint32_t(CaptureChunk::MaxFrames));
                if (!_captureLoop) { // a one-shot capture keeps its first clip length
                    count = c->start >= _captureFrames
                        ? 0
                        : std::uint32_t(std::min<std::uint64_t>(count, _captureFrames - c->start));
                }
                std::uint64_t at = c->start % _captureFrames;
                for (std::uint32_t k = 0; k < count; ++k) {
                    _captureData[at] = c->samples[k];
                    if (++at == _captureFrames) at = 0;
                }
            }
            port->Pop();
        }
    }
}

void AudioMixer::Render(float* out, int frames)
{
    ApplyCommands();
    DrainCapture();
    int left = frames;
    while (left > 0) {
        int n = std::min(left, MaxBlockFrames);
        RenderBlock(out, n);
        out += std::size_t(n) * Channels;
        left -= n;
    }
    _rendered.fetch_add(std::uint64_t(frames), std::memory_order_release);
}

void AudioMixer::RenderBlock(float* out, int frames)
{
    // Mono voices sound the same on both sides, so they sum into one bus that is spread over
    // the two channels once per block; stereo voices add into the output directly.
    float* __restrict bus = _monoBus.data();
    std::fill(bus, bus + frames, 0.0f);
    std::fill(out, out + std::size_t(frames) * Channels, 0.0f);
    for (std::size_t i = 0; i < _render.size(); ++i) {
        RenderVoice& v = _render[i];
        SharedVoice& shared = _shared[i];
        if (v.playing) {
            shared.mono.store(v.channels == 1, std::memory_order_relaxed);
            if (v.channels == 1)
                MixVoice<1>(v, shared, bus, frames);
            else
                MixVoice<2>(v, shared, out, frames);
            v.silentHistory = 0;
        } else if (v.silentHistory < HistoryLength) { // the history catches up with the silence
            WriteSilence(shared, frames);
            v.silentHistory += frames;
        }
    }
    const float master = _renderListener;
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = std::clamp((out[2 * k] + bus[k]) * master, -1.0f, 1.0f);
        out[2 * k + 1] = std::clamp((out[2 * k + 1] + bus[k]) * master, -1.0f, 1.0f);
    }
}

// Adds frames of the voice, resampled by linear interpolation, into the mix (the mono bus for
// Ch 1, the stereo output for Ch 2) and writes the same samples into its history; silence after
// its end. One pass, so each sample is made, heard and kept at once.
template <int Ch> void AudioMixer::MixVoice(RenderVoice& v, SharedVoice& shared, float* __restrict mix, int frames)
{
    const float* __restrict d = v.data;
    const float gain = v.gain;
    const std::uint64_t step = v.step;
    const std::uint64_t lastSafe = std::uint64_t(v.frames - 1) << 32; // below it, frame idx + 1 exists
    const std::uint64_t length = std::uint64_t(v.frames) << 32;
    constexpr float FracScale = 1.0f / 4294967296.0f;
    constexpr std::uint64_t Mask = HistoryLength - 1;
    std::atomic<float>* h0 = &shared.history[0];
    std::atomic<float>* h1 = &shared.history[HistoryLength];
    std::uint64_t end = shared.historyEnd.load(std::memory_order_relaxed);
    std::uint64_t pos = v.pos;
    int i = 0;
    auto emit = [&](int k, float l, float r) {
        std::uint64_t at = (end + std::uint64_t(k)) & Mask;
        h0[at].store(l, std::memory_order_relaxed);
        if constexpr (Ch == 1) {
            mix[k] += l;
        } else {
            mix[2 * k] += l;
            mix[2 * k + 1] += r;
            h1[at].store(r, std::memory_order_relaxed);
        }
    };
    while (i < frames) {
        if (pos < lastSafe) {
            int run = frames - i;
            if (step > 0) run = int(std::min<std::uint64_t>(std::uint64_t(run), (lastSafe - pos - 1) / step + 1));
            // Runs stop at the history's wrap too, so its slots are written through one pointer.
            const std::uint64_t at = (end + std::uint64_t(i)) & Mask;
            run = std::min(run, int(HistoryLength - at));
            std::atomic<float>* __restrict k0 = h0 + at;
            std::atomic<float>* __restrict k1 = h1 + at;
            float* __restrict m = Ch == 1 ? mix + i : mix + 2 * i;
            for (int k = 0; k < run; ++k) {
                std::uint32_t idx = std::uint32_t(pos >> 32);
                float f = float(std::uint32_t(pos)) * FracScale;
                if constexpr (Ch == 1) {
                    float a = d[idx];
                    float v0 = (a + (d[idx + 1] - a) * f) * gain;
                    k0[k].store(v0, std::memory_order_relaxed);
                    m[k] += v0;
                } else {
                    const float* p = d + 2 * std::size_t(idx);
                    float v0 = (p[0] + (p[2] - p[0]) * f) * gain;
                    float v1 = (p[1] + (p[3] - p[1]) * f) * gain;
                    k0[k].store(v0, std::memory_order_relaxed);
                    k1[k].store(v1, std::memory_order_relaxed);
                    m[2 * k] += v0;
                    m[2 * k + 1] += v1;
                }
                pos += step;
            }
            i += run;
        } else {
            // The last frame: it leads into the first when looping, into silence otherwise.
            std::uint32_t idx = std::uint32_t(pos >> 32);
            float f = float(std::uint32_t(pos)) * FracScale;
            float s[2] = { 0, 0 };
            for (int c = 0; c < Ch; ++c) {
                float a = d[std::size_t(idx) * Ch + std::size_t(c)];
                float b = v.loop ? d[c] : 0.0f;
                s[c] = (a + (b - a) * f) * gain;
            }
            emit(i, s[0], Ch == 1 ? s[0] : s[1]);
            pos += step;
            ++i;
        }
        if (pos >= length) {
            if (v.loop) {
                pos %= length;
            } else {
                v.playing = false;
                shared.finished.store(v.serial, std::memory_order_release);
                break;
            }
        }
    }
    v.pos = pos;
    for (int k = i; k < frames; ++k) {
        std::uint64_t at = (end + std::uint64_t(k)) & Mask;
        h0[at].store(0.0f, std::memory_order_relaxed);
        if constexpr (Ch == 2) h1[at].store(0.0f, std::memory_order_relaxed);
    }
    shared.historyEnd.store(end + std::uint64_t(frames), std::memory_order_release);
}

void AudioMixer::WriteSilence(SharedVoice& shared, int frames)
{
    std::uint64_t end = shared.historyEnd.load(std::memory_order_relaxed);
    constexpr std::uint64_t Mask = HistoryLength - 1;
    int first = std::max(0, frames - HistoryLength);
    for (int c = 0; c < Channels; ++c) {
        std::atomic<float>* history = &shared.history[std::size_t(c) * HistoryLength];
        for (int k = first; k < frames; ++k)
            history[(end + std::uint64_t(k)) & Mask].store(0.0f, std::memory_order_relaxed);
    }
    shared.historyEnd.store(end + std::uint64_t(frames), std::memory_order_release);
}

} // namespace quill
