// The mixer: the main thread's voice table, the command queue, and the render loop.
#include "platform/audio/AudioMixer.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILL_MIX_AVX2 1
#endif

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

// Lanes of the compiler's portable vectors: SSE2 on x86-64, NEON on ARM, plain code where there
// are none.
typedef float F2 __attribute__((vector_size(8)));
typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef std::uint32_t U4 __attribute__((vector_size(16)));

// How far ahead of the frames being read the clip is asked into the cache, in clip frames: a
// voice reads about 40 cache lines a block, too few for the hardware to catch the stream.
constexpr std::uintptr_t PrefetchAhead = 512;

// A hint only: the address may lie past the clip's end, so it is formed as a number (no pointer
// arithmetic outside the clip) and never read.
void Prefetch(const float* p, std::uintptr_t aheadSamples)
{
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + aheadSamples * sizeof(float)));
}

F2 Load2(const float* p)
{
    F2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

F4 Load4(const float* p)
{
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// std::clamp to -1..1 lane by lane, with the same comparisons (a NaN stays a NaN).
F4 ClampUnit(F4 v)
{
    const F4 lo = F4 {} - 1.0f, hi = F4 {} + 1.0f;
    v = v < lo ? lo : v;
    return hi < v ? hi : v;
}

// The interpolation fraction of a 32.32 position: its top 24 fractional bits, exact in a float.
// The scalar and the vector loops convert it the same way, so they make the same samples.
float Fraction(std::uint64_t pos) { return float(std::int32_t(std::uint32_t(pos) >> 8)) * 0x1p-24f; }
F4 Fractions(U4 frac) { return __builtin_convertvector((I4)(frac >> 8), F4) * 0x1p-24f; }

// A mono voice stores its samples into its history ring and adds them into the bus in the
// same step. Were the ring's place only a few bytes past the bus's, counted within 4 KB, the
// processor would take each bus load for one reading the ring store just before (their
// addresses agree in their low 12 bits) and hold it back: 32 mono voices cost 18 ns an output
// frame in the mixer's benchmark with the places as the allocator gave them, 15 ns with these.
// The rings start on 4 KB boundaries and the buses 512 bytes short of one, so a block that
// starts on a multiple of 256 frames in the ring (the device's and the mixer's block sizes)
// keeps them 512 bytes or more apart.
constexpr std::size_t Page = 4096;
constexpr std::uintptr_t BusPageOffset = Page - 512;

float* PlaceBlock(std::vector<float>& storage, std::size_t n)
{
    storage.assign(n + Page / sizeof(float), 0.0f);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + ((BusPageOffset - base) & (Page - 1)) / sizeof(float);
}

// A block of zeros, the history of a voice that does not sound.
constexpr float Silence[AudioMixer::MaxBlockFrames] = {};

// Replaces one sample of a history ring, the half of its slot (the render thread is the only
// writer). The ring packs two samples to a slot, the earlier first in memory, so a block takes
// half as many atomic stores.
void SetHalf(std::atomic<std::uint64_t>* ring, std::size_t index, float value)
{
    std::atomic<std::uint64_t>& slot = ring[index / 2];
    std::uint64_t bits = slot.load(std::memory_order_relaxed);
    float pair[2];
    std::memcpy(pair, &bits, sizeof pair);
    pair[index & 1] = value;
    std::memcpy(&bits, pair, sizeof bits);
    slot.store(bits, std::memory_order_relaxed);
}

// Stores n samples into a history ring from index at on, without passing its end; a lone sample
// at either edge replaces its half of a slot.
void StoreHistory(std::atomic<std::uint64_t>* ring, std::size_t at, const float* s, std::size_t n)
{
    std::size_t k = 0;
    if (n > 0 && (at & 1)) {
        SetHalf(ring, at, s[0]);
        k = 1;
    }
    std::atomic<std::uint64_t>* slot = ring + (at + k) / 2;
    for (; k + 2 <= n; k += 2, ++slot) {
        std::uint64_t bits;
        std::memcpy(&bits, s + k, sizeof bits);
        slot->store(bits, std::memory_order_relaxed);
    }
    if (k < n) SetHalf(ring, at + k, s[k]);
}

// Where a voice's samples go as they are made. A scratch block, copied into the history once
// the block is done:
struct ScratchOut {
    float* p;
    void Put4(int k, F4 y) const { Store4(p + k, y); }
    void Put1(int k, float y) const { p[k] = y; }
    ScratchOut At(int i) const { return { p + i }; }
    bool WholeSlots() const { return true; }
};

// Or the history ring itself, from sample index at on, when the block ends before the ring
// wraps: the samples are stored once, from the registers that made them, with no copy after
// (the copy was about a quarter of the mix of 32 mono voices).
struct RingOut {
    std::atomic<std::uint64_t>* ring;
    std::size_t at;
    void Put4(int k, F4 y) const
    {
        const std::size_t i = at + std::size_t(k);
        float f[4];
        std::memcpy(f, &y, sizeof f);
        std::uint64_t bits[2];
        if ((i & 1) == 0) {
            std::memcpy(bits, f, sizeof bits);
            ring[i / 2].store(bits[0], std::memory_order_relaxed);
            ring[i / 2 + 1].store(bits[1], std::memory_order_relaxed);
        } else {
            SetHalf(ring, i, f[0]);
            std::memcpy(bits, f + 1, sizeof bits[0]);
            ring[(i + 1) / 2].store(bits[0], std::memory_order_relaxed);
            SetHalf(ring, i + 3, f[3]);
        }
    }
    void Put1(int k, float y) const { SetHalf(ring, at + std::size_t(k), y); }
    RingOut At(int i) const { return { ring, at + std::size_t(i) }; }
    bool WholeSlots() const { return (at & 1) == 0; } // four samples from an even k fill two slots
};

#if defined(QUILL_MIX_AVX2)
bool HasAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

// Lane by lane, the float at index at of the sixteen in w0 and w1.
__attribute__((target("avx2"))) inline __m256 Pick(__m256 w0, __m256 w1, __m256i at)
{
    const __m256 inSecond = _mm256_castsi256_ps(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
    return _mm256_blendv_ps(_mm256_permutevar8x32_ps(w0, at), _mm256_permutevar8x32_ps(w1, at), inSecond);
}

// Eight frames of a mono clip a step, where the processor has AVX2 and the clip advances less
// than two frames an output frame: the sixteen clip frames that eight output frames read lie in
// two vectors loaded whole, and each frame's pair is picked out of them by lane permutes instead
// of eight loads of their own (the loads and their addresses were most of the loop). Goes while
// the sixteen frames lie inside the clip (clipFrames long) and returns the frames made, pos
// moved past them (out must start on a whole slot). The arithmetic is the other loops' (no fused multiply-add), so the
// samples are the same to the bit.
template <class Out>
__attribute__((target("avx2"))) int InterpolateMonoAvx2(const float* __restrict d, std::uint64_t& at,
    std::uint64_t step, float gain, Out out, float* __restrict bus, int n, std::uint32_t clipFrames)
{
    // Frame j of eight lies j x step past the first: whole frames A_j and a fraction r_j (32.32).
    // From a first position of fraction f0 its fraction is f0 + r_j, wrapping, and its offset
    // A_j, one more where that wrapped (the sum came out below r_j).
    alignas(32) std::int32_t whole[8], part[8];
    for (int j = 0; j < 8; ++j) {
        const std::uint64_t along = std::uint64_t(j) * step;
        whole[j] = std::int32_t(along >> 32);
        part[j] = std::int32_t(std::uint32_t(along));
    }
    const __m256i wholes = _mm256_load_si256(reinterpret_cast<const __m256i*>(whole));
    const __m256i parts = _mm256_load_si256(reinterpret_cast<const __m256i*>(part));
    const __m256i bias = _mm256_set1_epi32(std::int32_t(0x80000000u)); // unsigned order from signed compares
    const __m256i partsBiased = _mm256_xor_si256(parts, bias);
    const __m256i advance = _mm256_set1_epi32(std::int32_t(std::uint32_t(8 * step)));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 gains = _mm256_set1_ps(gain), scale = _mm256_set1_ps(0x1p-24f);
    const std::uint64_t step8 = 8 * step;
    std::uint64_t pos = at;
    __m256i frac = _mm256_add_epi32(_mm256_set1_epi32(std::int32_t(std::uint32_t(pos))), parts);
    int k = 0;
    for (; k + 8 <= n && (pos >> 32) + 16 <= clipFrames; k += 8, pos += step8, frac = _mm256_add_epi32(frac, advance)) {
        const float* w = d + (pos >> 32);
        Prefetch(w, PrefetchAhead);
        const __m256i wrapped = _mm256_cmpgt_epi32(partsBiased, _mm256_xor_si256(frac, bias));
        const __m256i off = _mm256_sub_epi32(wholes, wrapped); // the mask is -1 where it wrapped
        const __m256 w0 = _mm256_loadu_ps(w), w1 = _mm256_loadu_ps(w + 8);
        const __m256 a = Pick(w0, w1, off), b = Pick(w0, w1, _mm256_add_epi32(off, one));
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(frac, 8)), scale);
        const __m256 y = _mm256_mul_ps(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)), gains);
        if constexpr (std::is_same_v<Out, RingOut>) { // four whole slots: the caller saw to an even start
            std::atomic<std::uint64_t>* slot = out.ring + (out.at + std::size_t(k)) / 2;
            const __m128i y01 = _mm_castps_si128(_mm256_castps256_ps128(y));
            const __m128i y23 = _mm_castps_si128(_mm256_extractf128_ps(y, 1));
            slot[0].store(std::uint64_t(_mm_cvtsi128_si64(y01)), std::memory_order_relaxed);
            slot[1].store(std::uint64_t(_mm_extract_epi64(y01, 1)), std::memory_order_relaxed);
            slot[2].store(std::uint64_t(_mm_cvtsi128_si64(y23)), std::memory_order_relaxed);
            slot[3].store(std::uint64_t(_mm_extract_epi64(y23, 1)), std::memory_order_relaxed);
        } else {
            _mm256_storeu_ps(out.p + k, y);
        }
        _mm256_storeu_ps(bus + k, _mm256_add_ps(_mm256_loadu_ps(bus + k), y));
    }
    at = pos;
    return k;
}
#endif

// n frames of a mono clip from pos, each with its next frame inside the clip, into out (after
// the gain) and added to bus; returns the position after them. Positions step evenly, so the
// fractions of four frames advance together by four steps.
template <class Out>
std::uint64_t InterpolateMono(const float* __restrict d, std::uint64_t pos, std::uint64_t step, float gain, Out out,
    float* __restrict bus, int n, std::uint32_t clipFrames)
{
    int k = 0;
#if defined(QUILL_MIX_AVX2)
    if (n >= 8 && step < (std::uint64_t(2) << 32) && out.WholeSlots() && HasAvx2())
        k = InterpolateMonoAvx2(d, pos, step, gain, out, bus, n, clipFrames);
#else
    (void)clipFrames;
#endif
    if (n - k >= 4) {
        U4 frac = { std::uint32_t(pos), std::uint32_t(pos + step), std::uint32_t(pos + 2 * step),
            std::uint32_t(pos + 3 * step) };
        const std::uint64_t step2 = 2 * step, step3 = 3 * step, step4 = 4 * step;
        for (; k + 4 <= n; k += 4) {
            const std::uint64_t p1 = pos + step, p2 = pos + step2, p3 = pos + step3;
            const float* a3 = d + (p3 >> 32);
            Prefetch(a3, PrefetchAhead);
            // Each frame with its next one, two floats in one load; then split into the frames
            // and the next ones.
            const F4 q01 = __builtin_shufflevector(Load2(d + (pos >> 32)), Load2(d + (p1 >> 32)), 0, 1, 2, 3);
            const F4 q23 = __builtin_shufflevector(Load2(d + (p2 >> 32)), Load2(a3), 0, 1, 2, 3);
            const F4 a = __builtin_shufflevector(q01, q23, 0, 2, 4, 6);
            const F4 b = __builtin_shufflevector(q01, q23, 1, 3, 5, 7);
            const F4 y = (a + (b - a) * Fractions(frac)) * gain;
            out.Put4(k, y);
            Store4(bus + k, Load4(bus + k) + y);
            frac += std::uint32_t(step4);
            pos += step4;
        }
    }
    for (; k < n; ++k) {
        const float* a = d + (pos >> 32);
        const float y = (a[0] + (a[1] - a[0]) * Fraction(pos)) * gain;
        out.Put1(k, y);
        bus[k] += y;
        pos += step;
    }
    return pos;
}

// The same for an interleaved stereo clip, into the two channels' blocks.
std::uint64_t InterpolateStereo(const float* __restrict d, std::uint64_t pos, std::uint64_t step, float gain,
    float* __restrict left, float* __restrict right, int n)
{
    int k = 0;
    if (n >= 4) {
        U4 frac = { std::uint32_t(pos), std::uint32_t(pos + step), std::uint32_t(pos + 2 * step),
            std::uint32_t(pos + 3 * step) };
        const std::uint64_t step2 = 2 * step, step3 = 3 * step, step4 = 4 * step;
        for (; k + 4 <= n; k += 4) {
            const std::uint64_t p1 = pos + step, p2 = pos + step2, p3 = pos + step3;
            const F4 q0 = Load4(d + 2 * (pos >> 32)); // left, right, next left, next right
            const F4 q1 = Load4(d + 2 * (p1 >> 32));
            const F4 q2 = Load4(d + 2 * (p2 >> 32));
            const F4 q3 = Load4(d + 2 * (p3 >> 32));
            Prefetch(d + 2 * (p3 >> 32), 2 * PrefetchAhead);
            const F4 f = Fractions(frac);
            const F4 lo01 = __builtin_shufflevector(q0, q1, 0, 1, 4, 5),
                     lo23 = __builtin_shufflevector(q2, q3, 0, 1, 4, 5);
            const F4 hi01 = __builtin_shufflevector(q0, q1, 2, 3, 6, 7),
                     hi23 = __builtin_shufflevector(q2, q3, 2, 3, 6, 7);
            const F4 aL = __builtin_shufflevector(lo01, lo23, 0, 2, 4, 6),
                     aR = __builtin_shufflevector(lo01, lo23, 1, 3, 5, 7);
            const F4 bL = __builtin_shufflevector(hi01, hi23, 0, 2, 4, 6),
                     bR = __builtin_shufflevector(hi01, hi23, 1, 3, 5, 7);
            Store4(left + k, (aL + (bL - aL) * f) * gain);
            Store4(right + k, (aR + (bR - aR) * f) * gain);
            frac += std::uint32_t(step4);
            pos += step4;
        }
    }
    for (; k < n; ++k) {
        const float* p = d + 2 * (pos >> 32);
        const float f = Fraction(pos);
        left[k] = (p[0] + (p[2] - p[0]) * f) * gain;
        right[k] = (p[1] + (p[3] - p[1]) * f) * gain;
        pos += step;
    }
    return pos;
}
} // namespace

AudioMixer::AudioMixer(int sampleRate, int maxVoices)
    : _sampleRate(sampleRate)
    , _id(NextMixerId())
    , _main(std::size_t(maxVoices))
    , _render(std::size_t(maxVoices))
    , _shared(new SharedVoice[std::size_t(maxVoices)])
    , _monoBus(PlaceBlock(_monoBusStorage, MaxBlockFrames))
    , _unheard(PlaceBlock(_unheardStorage, std::size_t(MaxBlockFrames) * Channels))
    , _voiceBlock(std::size_t(Channels) * MaxBlockFrames, 0.0f)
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

void AudioMixer::SharedVoice::AlignedFree::operator()(std::atomic<std::uint64_t>* p) const
{
    ::operator delete[](p, std::align_val_t(Page)); // the atomics need no destruction
}

void AudioMixer::KeepCaptureCopies()
{
    if (_keepCopies.load(std::memory_order_acquire)) return;
    _captureCopies = std::make_unique<SpscRing<CaptureChunk>>(CaptureRingChunks);
    _keepCopies.store(true, std::memory_order_release);
}

bool AudioMixer::TakeCaptureCopy(CaptureChunk& out)
{
    if (!_keepCopies.load(std::memory_order_acquire)) return false;
    const CaptureChunk* c = _captureCopies->Peek();
    if (!c) return false;
    out = *c;
    _captureCopies->Pop();
    return true;
}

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
        if (!_shared[i].history) {
            static_assert(HistorySlots * sizeof(std::uint64_t) % Page == 0, "each channel's ring starts on a page");
            _shared[i].history.reset(
                new (std::align_val_t(Page)) std::atomic<std::uint64_t>[std::size_t(Channels) * HistorySlots]);
        }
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
    if (raw) raw->Ready(); // its samples are converted here, not on the device's thread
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

void AudioMixer::SetOutput(VoiceId voice, AudioOutput output)
{
    if (MainVoice* m = Main(voice)) {
        m->silent = output == AudioOutput::Silent;
        Push({ Op::Output, voice.index, m->silent ? 1.0f : 0.0f });
    }
}

AudioOutput AudioMixer::Output(VoiceId voice) const
{
    const MainVoice* m = Main(voice);
    return m && m->silent ? AudioOutput::Silent : AudioOutput::Device;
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
    const std::atomic<std::uint64_t>* history = &shared.history[std::size_t(keptChannel) * HistorySlots];
    for (std::size_t k = 0; k < kept; ++k) {
        const std::uint64_t at = (end - kept + k) & (HistoryLength - 1);
        float pair[2];
        const std::uint64_t slot = history[at / 2].load(std::memory_order_relaxed);
        std::memcpy(pair, &slot, sizeof pair);
        out[count - kept + k] = pair[at & 1];
    }
}

void AudioMixer::SetListenerVolume(float volume)
{
    _listenerVolume = Clamp01(volume);
    Push({ Op::Listener, 0, _listenerVolume });
}

void AudioMixer::SetCaptureTarget(AudioClipPtr clip, std::uint32_t generation, bool loop)
{
    if (clip) clip->Ready();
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
        for (int k = 0; k < Channels * HistorySlots; ++k)
            shared.history[k].store(0, std::memory_order_relaxed);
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
    case Op::Output:
        v.silent = c.value != 0;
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
                if (count > 0 && _keepCopies.load(std::memory_order_acquire)) {
                    if (CaptureChunk* copy = _captureCopies->Reserve()) {
                        *copy = *c;
                        copy->frames = count;
                        _captureCopies->Publish();
                    }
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
    float* __restrict bus = _monoBus;
    std::fill(bus, bus + frames, 0.0f);
    std::fill(out, out + std::size_t(frames) * Channels, 0.0f);
    for (std::size_t i = 0; i < _render.size(); ++i) {
        RenderVoice& v = _render[i];
        SharedVoice& shared = _shared[i];
        if (v.playing) {
            shared.mono.store(v.channels == 1, std::memory_order_relaxed);
            float* unheard = v.silent ? _unheard : nullptr; // its history is written all the same
            if (unheard) std::fill(unheard, unheard + std::size_t(frames) * Channels, 0.0f);
            if (v.channels == 1)
                MixVoice<1>(v, shared, unheard ? unheard : bus, frames);
            else
                MixVoice<2>(v, shared, unheard ? unheard : out, frames);
            v.silentHistory = 0;
        } else if (v.silentHistory < HistoryLength) { // the history catches up with the silence
            WriteSilence(shared, frames);
            v.silentHistory += frames;
        }
    }
    const float master = _renderListener;
    int k = 0;
    for (; k + 2 <= frames; k += 2) { // two frames a step: the bus's two samples on both sides
        const F2 b = Load2(bus + k);
        Store4(out + 2 * k, ClampUnit((Load4(out + 2 * k) + __builtin_shufflevector(b, b, 0, 0, 1, 1)) * master));
    }
    for (; k < frames; ++k) {
        out[2 * k] = std::clamp((out[2 * k] + bus[k]) * master, -1.0f, 1.0f);
        out[2 * k + 1] = std::clamp((out[2 * k + 1] + bus[k]) * master, -1.0f, 1.0f);
    }
}

// Adds frames of the voice, resampled by linear interpolation, into the mix (the mono bus for
// Ch 1, the stereo output for Ch 2), silence after its end, and keeps them in its history. A
// mono block that ends before the history ring wraps is stored into the ring as it is made;
// otherwise the samples are made into the voice's scratch block first and copied into the
// history once the block is done. Either way the interpolation runs in vector lanes across
// frames without an atomic store per frame.
template <int Ch> void AudioMixer::MixVoice(RenderVoice& v, SharedVoice& shared, float* __restrict mix, int frames)
{
    float* __restrict s0 = _voiceBlock.data();
    float* __restrict s1 = s0 + MaxBlockFrames;
    if constexpr (Ch == 1) {
        const std::uint64_t end = shared.historyEnd.load(std::memory_order_relaxed);
        const std::size_t at = std::size_t(end & (HistoryLength - 1));
        if (at + std::size_t(frames) <= std::size_t(HistoryLength)) {
            MixFrames<1>(v, shared, RingOut { shared.history.get(), at }, nullptr, mix, frames);
            shared.historyEnd.store(end + std::uint64_t(frames), std::memory_order_release);
            return;
        }
    }
    const int made = MixFrames<Ch>(v, shared, ScratchOut { s0 }, s1, mix, frames);
    if constexpr (Ch == 2) {
        for (int k = 0; k < made; ++k) {
            mix[2 * k] += s0[k];
            mix[2 * k + 1] += s1[k];
        }
    }
    WriteHistory(shared, s0, Ch == 2 ? s1 : nullptr, frames);
}

// The frames of MixVoice: channel 0's samples into out0, channel 1's into s1 (Ch 2), a mono
// voice's added into the bus as they are made; zeros from where the voice ended to the block's
// end. Returns the frames the voice sounded.
template <int Ch, class Out>
int AudioMixer::MixFrames(
    RenderVoice& v, SharedVoice& shared, Out out0, float* __restrict s1, float* __restrict mix, int frames)
{
    const float* __restrict d = v.data;
    const float gain = v.gain;
    const std::uint64_t step = v.step;
    const std::uint64_t lastSafe = std::uint64_t(v.frames - 1) << 32; // below it, frame idx + 1 exists
    const std::uint64_t length = std::uint64_t(v.frames) << 32;
    std::uint64_t pos = v.pos;
    int i = 0;
    while (i < frames) {
        if (pos < lastSafe) {
            int run = frames - i;
            if (step > 0) run = int(std::min<std::uint64_t>(std::uint64_t(run), (lastSafe - pos - 1) / step + 1));
            if constexpr (Ch == 1)
                pos = InterpolateMono(d, pos, step, gain, out0.At(i), mix + i, run, v.frames);
            else
                pos = InterpolateStereo(d, pos, step, gain, out0.p + i, s1 + i, run);
            i += run;
        } else {
            // The last frame: it leads into the first when looping, into silence otherwise.
            const std::uint32_t idx = std::uint32_t(pos >> 32);
            const float f = Fraction(pos);
            for (int c = 0; c < Ch; ++c) {
                const float a = d[std::size_t(idx) * Ch + std::size_t(c)];
                const float b = v.loop ? d[c] : 0.0f;
                const float y = (a + (b - a) * f) * gain;
                if (c == 0)
                    out0.Put1(i, y);
                else
                    s1[i] = y;
                if constexpr (Ch == 1) mix[i] += y;
            }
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
    for (int k = i; k < frames; ++k)
        out0.Put1(k, 0.0f);
    if constexpr (Ch == 2) std::fill(s1 + i, s1 + frames, 0.0f);
    return i;
}

void AudioMixer::WriteHistory(SharedVoice& shared, const float* s0, const float* s1, int frames)
{
    const std::uint64_t end = shared.historyEnd.load(std::memory_order_relaxed);
    const std::size_t at = std::size_t(end & (HistoryLength - 1));
    const std::size_t first = std::min(std::size_t(frames), std::size_t(HistoryLength) - at); // up to the wrap
    for (int c = 0; c < Channels; ++c) {
        const float* s = c == 0 ? s0 : s1;
        if (!s) continue;
        std::atomic<std::uint64_t>* ring = &shared.history[std::size_t(c) * HistorySlots];
        StoreHistory(ring, at, s, first);
        StoreHistory(ring, 0, s + first, std::size_t(frames) - first);
    }
    shared.historyEnd.store(end + std::uint64_t(frames), std::memory_order_release);
}

void AudioMixer::WriteSilence(SharedVoice& shared, int frames) { WriteHistory(shared, Silence, Silence, frames); }

} // namespace quill
