// Pixel loops of the software rasteriser. Colours are 8-bit, not premultiplied, like SDL's own
// blending: out.rgb = src.rgb * a + dst.rgb * (1 - a), out.a = a + dst.a * (1 - a). Every draw
// goes row by row: a source row is brought into ARGB order, scaled and tinted into a line
// buffer, then blended into the target. The row kernels use SSE2 (always there on x86-64), the
// blend AVX2 where the processor has it, and have plain versions for other machines.
#include "host/render/SoftRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quill {

namespace {
using u32 = std::uint32_t;
constexpr u32 LaneMask = 0x00FF00FF;

inline u32 Div255(u32 x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline u32 Pack(SDL_Color c) { return (u32(c.a) << 24) | (u32(c.r) << 16) | (u32(c.g) << 8) | c.b; }

// Linear mix of two pixels, w from 0 (p) to 256 (q), all four channels at once.
inline u32 Mix(u32 p, u32 q, u32 w)
{
    const u32 iw = 256 - w;
    const u32 rb = (((p & LaneMask) * iw + (q & LaneMask) * w) >> 8) & LaneMask;
    const u32 ag = (((p >> 8) & LaneMask) * iw + ((q >> 8) & LaneMask) * w) & ~LaneMask;
    return rb | ag;
}

inline u32 BlendPixel(u32 d, u32 s)
{
    const u32 a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const u32 ia = 255 - a;
    u32 rb = (s & LaneMask) * a + (d & LaneMask) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & LaneMask)) >> 8) & LaneMask;
    const u32 g = Div255(((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * ia);
    return ((a + Div255((d >> 24) * ia)) << 24) | rb | (g << 8);
}

#if defined(__SSE2__)
// (x + 128) / 255 rounded, on 16-bit lanes holding at most 255 * 255.
inline __m128i Div255x8(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
#endif

// RGBA bytes (ABGR8888 read as a word) to ARGB8888, in place.
void SwapRow(u32* p, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i ag = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i r = _mm_or_si128(_mm_and_si128(v, ag),
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_slli_epi32(_mm_and_si128(v, low), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), r);
    }
#endif
    for (; i < n; ++i)
        p[i] = (p[i] & 0xFF00FF00u) | ((p[i] >> 16) & 0xFFu) | ((p[i] & 0xFFu) << 16);
}

// Every channel times the tint's, over 255.
void TintRow(u32* p, int n, SDL_Color t)
{
    int i = 0;
#if defined(__SSE2__)
    // ARGB8888 words lie in memory as B, G, R, A.
    const __m128i tint = _mm_setr_epi16(t.b, t.g, t.r, t.a, t.b, t.g, t.r, t.a);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), tint));
        const __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), tint));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const u32 v = p[i];
        p[i] = (Div255((v >> 24) * t.a) << 24) | (Div255(((v >> 16) & 0xFF) * t.r) << 16)
            | (Div255(((v >> 8) & 0xFF) * t.g) << 8) | Div255((v & 0xFF) * t.b);
    }
}

// out = a + (b - a) * w / 256 per channel.
void MixRows(u32* out, const u32* a, const u32* b, int n, u32 w)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w)), wa = _mm_set1_epi16(static_cast<short>(256 - w));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb)),
            8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                                              _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb)),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        out[i] = Mix(a[i], b[i], w);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_BLEND_AVX2 1
// BlendRow's loop eight pixels a step where the processor has AVX2 (the same arithmetic, so the
// same pixels); returns how many it did, a multiple of eight.
// Sixteen-bit lanes of four source and four target pixels: each pixel's alpha across its lanes,
// its alpha lane taking 255, and (x + 128) / 255 rounded, as BlendRow does.
__attribute__((target("avx2"))) inline __m256i BlendLanesAvx2(__m256i s16, __m256i d16)
{
    const __m256i rgbLanes = _mm256_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0);
    const __m256i alpha255 = _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255);
    const __m256i a16 = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m256i m = _mm256_or_si256(_mm256_and_si256(a16, rgbLanes), alpha255);
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a16);
    const __m256i x = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s16, m), _mm256_mullo_epi16(d16, ia)), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

__attribute__((target("avx2"))) int BlendRowAvx2(u32* d, const u32* s, int n)
{
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i a = _mm256_and_si256(vs, alpha);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), vs);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
        const __m256i vd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // Unpacking and packing stay within each 128-bit lane, so the pixels keep their order.
        const __m256i lo = BlendLanesAvx2(_mm256_unpacklo_epi8(vs, zero), _mm256_unpacklo_epi8(vd, zero));
        const __m256i hi = BlendLanesAvx2(_mm256_unpackhi_epi8(vs, zero), _mm256_unpackhi_epi8(vd, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

// Source-over blending of a row of pixels onto the target's.
void BlendRow(u32* d, const u32* s, int n)
{
    int i = 0;
#if defined(QUILL_BLEND_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && n >= 8) i = BlendRowAvx2(d, s, n);
#endif
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgbLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alpha255 = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i a = _mm_and_si128(vs, alpha);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), vs);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        auto half = [&](__m128i s16, __m128i d16) {
            // Each pixel's alpha across its lanes; its alpha lane takes 255 so that
            // out.a = (a * 255 + dst.a * (255 - a)) / 255.
            const __m128i a16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            const __m128i m = _mm_or_si128(_mm_and_si128(a16, rgbLanes), alpha255);
            const __m128i ia = _mm_sub_epi16(full, a16);
            return Div255x8(_mm_add_epi16(_mm_mullo_epi16(s16, m), _mm_mullo_epi16(d16, ia)));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(vs, zero), _mm_unpacklo_epi8(vd, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(vs, zero), _mm_unpackhi_epi8(vd, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPixel(d[i], s[i]);
}

// Source-over of one colour onto a row of pixels: what BlendRow gives for a row of that colour,
// with the colour's products made once instead of for every pixel.
void BlendColourRow(u32* d, u32 s, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const u32 a = s >> 24;
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgbLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alpha255 = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
    const __m128i colour = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero),
        _mm_or_si128(_mm_and_si128(a16, rgbLanes), alpha255));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    for (; i + 4 <= n; i += 4) {
        const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = Div255x8(_mm_add_epi16(colour, _mm_mullo_epi16(_mm_unpacklo_epi8(vd, zero), ia)));
        const __m128i hi = Div255x8(_mm_add_epi16(colour, _mm_mullo_epi16(_mm_unpackhi_epi8(vd, zero), ia)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendPixel(d[i], s);
}

inline bool Intersect(const SDL_Rect& a, const SDL_Rect& b, SDL_Rect& out)
{
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    out = { x0, y0, x1 - x0, y1 - y0 };
    return out.w > 0 && out.h > 0;
}

inline const u32* SourceRow(const SDL_Surface* s, int y)
{
    return reinterpret_cast<const u32*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
}

inline bool Tinted(SDL_Color c) { return c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255; }

// A sample point in 24.8 fixed point: the target pixel centre i mapped into a source span,
// clamped to its outer texel centres so nothing outside the span is read.
inline void SamplePoint(int i, int targetSize, int sourceSize, int& first, u32& weight)
{
    const double u = (i + 0.5) * sourceSize / targetSize - 0.5;
    const long fixed = std::lround(std::clamp(u, 0.0, static_cast<double>(sourceSize - 1)) * 256.0);
    first = static_cast<int>(fixed >> 8);
    weight = static_cast<u32>(fixed & 255);
    if (first >= sourceSize - 1) {
        first = sourceSize - 1;
        weight = 0;
    }
}
} // namespace

bool SoftRaster::Bind(SDL_Surface* target)
{
    _target = target && target->format->format == SDL_PIXELFORMAT_ARGB8888 && target->pixels ? target : nullptr;
    _clip = _target ? SDL_Rect { 0, 0, _target->w, _target->h } : SDL_Rect {};
    return _target != nullptr;
}

void SoftRaster::SetClip(const SDL_Rect& clip)
{
    if (!_target || !Intersect(clip, { 0, 0, _target->w, _target->h }, _clip)) _clip = {};
}

bool SoftRaster::CanSample(const SDL_Surface* s)
{
    return s && s->pixels
        && (s->format->format == SDL_PIXELFORMAT_ARGB8888 || s->format->format == SDL_PIXELFORMAT_ABGR8888);
}

void SoftRaster::Fill(const SDL_Rect& rect, SDL_Color color, bool blend)
{
    SDL_Rect r;
    if (!_target || !Intersect(rect, _clip, r)) return;
    if (blend && color.a == 0) return;
    if (!blend || color.a == 255) {
        SDL_FillRect(_target, &r, Pack(color));
        return;
    }
    for (int y = r.y; y < r.y + r.h; ++y)
        BlendColourRow(Row(y) + r.x, Pack(color), r.w);
}

const std::uint32_t* SoftRaster::ScaledRow(
    const SDL_Surface* source, const SDL_Rect& from, int row, bool swap, SDL_Color tint, int width)
{
    for (int k = 0; k < 2; ++k)
        if (_scaledRow[k] == row) return _scaled[k].data();
    // Rows are asked for top down, so the older of the two is the lower index.
    const int k = _scaledRow[0] < _scaledRow[1] ? 0 : 1;
    std::vector<u32>& out = _scaled[k];
    out.resize(static_cast<size_t>(width));
    const u32* src = SourceRow(source, from.y + row) + from.x;
    const int last = from.w - 1;
    int x = 0; // the samples before x are in ARGB order already
    if (_sameWidth) {
        std::memcpy(out.data(), src + _firstColumn, static_cast<size_t>(width) * 4);
    } else {
#if defined(__SSE2__)
        // Four samples a step: each one's two texels in one 8-byte load, the pairs regrouped into
        // left and right texels, weighted by the column's precomputed lanes and summed; RGBA
        // sources have red and blue swapped in the same registers.
        const __m128i zero = _mm_setzero_si128();
        const std::uint16_t* weights = _columnWeights.data();
        for (; x + 4 <= width && _pairColumns; x += 4) {
            auto two = [&](int i) {
                const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + _pairStart[size_t(x + i)]));
                const __m128i b
                    = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + _pairStart[size_t(x + i + 1)]));
                const __m128i ab = _mm_unpacklo_epi32(a, b); // a.left b.left a.right b.right
                const __m128i left = _mm_unpacklo_epi8(ab, zero), right = _mm_unpackhi_epi8(ab, zero);
                const std::uint16_t* lanes = weights + static_cast<size_t>(x + i) * 8;
                const __m128i sum
                    = _mm_add_epi16(_mm_mullo_epi16(left, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes))),
                        _mm_mullo_epi16(right, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 8))));
                const __m128i mixed = _mm_srli_epi16(sum, 8);
                return swap ? _mm_shufflehi_epi16(_mm_shufflelo_epi16(mixed, 0xC6), 0xC6) : mixed;
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + x), _mm_packus_epi16(two(0), two(2)));
        }
#endif
        const int vectored = x;
        for (; x < width; ++x) {
            const u32 column = _columns[static_cast<size_t>(x)];
            const int sx = static_cast<int>(column >> 9);
            out[static_cast<size_t>(x)] = Mix(src[sx], src[std::min(sx + 1, last)], column & 511);
        }
        x = vectored;
    }
    // Order and tint commute with the linear mix, so they are paid per source row only.
    if (swap) SwapRow(out.data() + x, width - x);
    if (Tinted(tint)) TintRow(out.data(), width, tint);
    _scaledRow[k] = row;
    return out.data();
}

void SoftRaster::Copy(const SDL_Surface* source, const SDL_Rect& from, const SDL_Rect& to, SDL_Color color, bool blend)
{
    if (!_target || !CanSample(source) || from.w <= 0 || from.h <= 0 || to.w <= 0 || to.h <= 0) return;
    if (from.x < 0 || from.y < 0 || from.x + from.w > source->w || from.y + from.h > source->h) return;
    if (blend && color.a == 0) return;
    SDL_Rect clip;
    if (!Intersect(to, _clip, clip)) return;
    const bool swap = source->format->format == SDL_PIXELFORMAT_ABGR8888;
    const bool tint = Tinted(color);
    const int w = clip.w;
    _line.resize(static_cast<size_t>(w));
    auto put = [&](int y, const u32* line) {
        if (blend) {
            BlendRow(Row(y) + clip.x, line, w);
        } else {
            std::memcpy(Row(y) + clip.x, line, static_cast<size_t>(w) * 4);
        }
    };
    if (from.w == to.w && from.h == to.h) {
        for (int y = clip.y; y < clip.y + clip.h; ++y) {
            const u32* src = SourceRow(source, from.y + (y - to.y)) + from.x + (clip.x - to.x);
            if (swap || tint) {
                std::memcpy(_line.data(), src, static_cast<size_t>(w) * 4);
                if (swap) SwapRow(_line.data(), w);
                if (tint) TintRow(_line.data(), w, color);
                src = _line.data();
            }
            put(y, src);
        }
        return;
    }
    // Stretched only up and down: rows are copied across as they are.
    _sameWidth = from.w == to.w;
    _firstColumn = clip.x - to.x;
    _columns.resize(static_cast<size_t>(w));
    for (int x = 0; x < w && !_sameWidth; ++x) {
        int first = 0;
        u32 weight = 0;
        SamplePoint(clip.x - to.x + x, to.w, from.w, first, weight);
        _columns[static_cast<size_t>(x)] = (static_cast<u32>(first) << 9) | weight;
    }
    // The vector loop's tables: each sample's left texel (so that both texels lie inside the
    // span: the last column reads its left neighbour at weight 256), and per two samples the
    // sixteen-bit weights of their left and right texels, lane by lane.
    _pairColumns = !_sameWidth && from.w >= 2;
    if (_pairColumns) {
        const size_t pairs = (static_cast<size_t>(w) + 1) / 2;
        _pairStart.resize(static_cast<size_t>(w));
        _columnWeights.assign(pairs * 16, 0);
        for (int x = 0; x < w; ++x) {
            const u32 column = _columns[static_cast<size_t>(x)];
            int sx = static_cast<int>(column >> 9);
            std::uint16_t right = static_cast<std::uint16_t>(column & 511);
            if (sx >= from.w - 1) {
                sx = from.w - 2;
                right = 256;
            }
            _pairStart[static_cast<size_t>(x)] = sx;
            std::uint16_t* lanes = _columnWeights.data() + static_cast<size_t>(x / 2) * 16 + (x % 2) * 4;
            for (int c = 0; c < 4; ++c) {
                lanes[c] = static_cast<std::uint16_t>(256 - right);
                lanes[8 + c] = right;
            }
        }
    }
    _scaledRow[0] = _scaledRow[1] = -1;
    for (int y = clip.y; y < clip.y + clip.h; ++y) {
        int sy = 0;
        u32 wy = 0;
        SamplePoint(y - to.y, to.h, from.h, sy, wy);
        const u32* top = ScaledRow(source, from, sy, swap, color, w);
        if (wy == 0) {
            put(y, top);
            continue;
        }
        const u32* bottom = ScaledRow(source, from, sy + 1, swap, color, w);
        // Unblended, the mix is the row's final value: it goes straight into the target.
        u32* mixed = blend ? _line.data() : Row(y) + clip.x;
        MixRows(mixed, top, bottom, w, wy);
        if (blend) put(y, mixed);
    }
}

template <bool Textured>
void SoftRaster::Triangle(
    const SDL_Surface* texture, const SDL_Vertex& a, const SDL_Vertex& b0, const SDL_Vertex& c0, bool swap)
{
    auto edge = [](const SDL_FPoint& p, const SDL_FPoint& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const SDL_Vertex* b = &b0;
    const SDL_Vertex* c = &c0;
    float area = edge(a.position, b->position, c->position.x, c->position.y);
    if (!(std::fabs(area) > 1e-12f) || !std::isfinite(area)) return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const SDL_FPoint pa = a.position, pb = b->position, pc = c->position;
    for (const SDL_FPoint& p : { pa, pb, pc })
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // Edges shared by two triangles belong to one of them: left and top edges are inside.
    auto topLeft = [](const SDL_FPoint& p, const SDL_FPoint& q) { return q.y < p.y || (q.y == p.y && q.x > p.x); };
    const bool keepA = topLeft(pb, pc), keepB = topLeft(pc, pa), keepC = topLeft(pa, pb); // a's weight: edge b-c
    auto inside = [](float w, bool keepZero) { return w > 0 || (w == 0 && keepZero); };
    const float minX = std::min({ pa.x, pb.x, pc.x }), maxX = std::max({ pa.x, pb.x, pc.x });
    const float minY = std::min({ pa.y, pb.y, pc.y }), maxY = std::max({ pa.y, pb.y, pc.y });
    // The box held to the clip before it becomes whole pixels, so far-off corners cannot overflow.
    auto inX = [&](float v) {
        return std::clamp(v, static_cast<float>(_clip.x - 1), static_cast<float>(_clip.x + _clip.w + 1));
    };
    auto inY = [&](float v) {
        return std::clamp(v, static_cast<float>(_clip.y - 1), static_cast<float>(_clip.y + _clip.h + 1));
    };
    const int x0 = std::max(_clip.x, static_cast<int>(std::floor(inX(minX))));
    const int x1 = std::min(_clip.x + _clip.w - 1, static_cast<int>(std::ceil(inX(maxX))));
    const int y0 = std::max(_clip.y, static_cast<int>(std::floor(inY(minY))));
    const int y1 = std::min(_clip.y + _clip.h - 1, static_cast<int>(std::ceil(inY(maxY))));
    if (x0 > x1 || y0 > y1) return;
    const float inv = 1.0f / area;
    // Steps of the three edge functions along x.
    const float stepA = -(pc.y - pb.y), stepB = -(pa.y - pc.y), stepC = -(pb.y - pa.y);
    const bool oneColour = std::memcmp(&a.color, &b->color, sizeof(SDL_Color)) == 0
        && std::memcmp(&a.color, &c->color, sizeof(SDL_Color)) == 0;
    const int tw = Textured ? texture->w : 1, th = Textured ? texture->h : 1;
    _line.resize(static_cast<size_t>(x1 - x0 + 1));
    for (int y = y0; y <= y1; ++y) {
        const float py = y + 0.5f;
        auto weights = [&](int x, float& wa, float& wb, float& wc) {
            const float px = x + 0.5f;
            wa = edge(pb, pc, px, py), wb = edge(pc, pa, px, py), wc = edge(pa, pb, px, py);
        };
        // The row's covered pixels are one run (the triangle is convex). Each edge bounds it on
        // one side: start from those bounds, a pixel wide, and settle the ends by the exact test.
        int left = x0, right = x1;
        float wa = 0, wb = 0, wc = 0;
        weights(x0, wa, wb, wc);
        bool empty = false;
        auto bound = [&](float w, float step) {
            // Offsets held to the row's width before they become whole pixels.
            const float span = static_cast<float>(x1 - x0 + 2);
            if (std::isnan(w)) {
                empty = true;
            } else if (step > 0) {
                left = std::max(left, x0 + static_cast<int>(std::floor(std::clamp(-w / step, -span, span))) - 1);
            } else if (step < 0) {
                right = std::min(right, x0 + static_cast<int>(std::ceil(std::clamp(w / -step, -span, span))) + 1);
            } else if (w < 0) {
                empty = true;
            }
        };
        bound(wa, stepA);
        bound(wb, stepB);
        bound(wc, stepC);
        if (empty || left > right) continue;
        weights(left, wa, wb, wc);
        while (left <= right && !(inside(wa, keepA) && inside(wb, keepB) && inside(wc, keepC))) {
            ++left;
            wa += stepA, wb += stepB, wc += stepC;
        }
        if (left > right) continue;
        float ra = 0, rb = 0, rc = 0;
        weights(right, ra, rb, rc);
        while (right > left && !(inside(ra, keepA) && inside(rb, keepB) && inside(rc, keepC))) {
            --right;
            ra -= stepA, rb -= stepB, rc -= stepC;
        }
        const int n = right - left + 1;
        u32* line = _line.data();
        if (oneColour) {
            if constexpr (Textured) {
                // Texture coordinates are affine along the row: step them.
                const float la = wa * inv, lb = wb * inv;
                float u
                    = c->tex_coord.x + la * (a.tex_coord.x - c->tex_coord.x) + lb * (b->tex_coord.x - c->tex_coord.x);
                float v
                    = c->tex_coord.y + la * (a.tex_coord.y - c->tex_coord.y) + lb * (b->tex_coord.y - c->tex_coord.y);
                const float du
                    = inv * (stepA * (a.tex_coord.x - c->tex_coord.x) + stepB * (b->tex_coord.x - c->tex_coord.x));
                const float dv
                    = inv * (stepA * (a.tex_coord.y - c->tex_coord.y) + stepB * (b->tex_coord.y - c->tex_coord.y));
                for (int i = 0; i < n; ++i, u += du, v += dv) {
                    const int tx = std::clamp(static_cast<int>(u * tw), 0, tw - 1);
                    const int ty = std::clamp(static_cast<int>(v * th), 0, th - 1);
                    line[i] = SourceRow(texture, ty)[tx];
                }
            } else {
                std::fill_n(line, n, Pack(a.color));
            }
        }
        for (int i = 0; i < n && !oneColour; ++i, wa += stepA, wb += stepB, wc += stepC) {
            const float la = wa * inv, lb = wb * inv, lc = 1.0f - la - lb;
            auto channel = [&](Uint8 SDL_Color::*m) {
                const float v = la * (a.color.*m) + lb * (b->color.*m) + lc * (c->color.*m);
                return static_cast<u32>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            };
            const u32 colour = (channel(&SDL_Color::a) << 24) | (channel(&SDL_Color::r) << 16)
                | (channel(&SDL_Color::g) << 8) | channel(&SDL_Color::b);
            if constexpr (Textured) {
                const float u = la * a.tex_coord.x + lb * b->tex_coord.x + lc * c->tex_coord.x;
                const float v = la * a.tex_coord.y + lb * b->tex_coord.y + lc * c->tex_coord.y;
                const int tx = std::clamp(static_cast<int>(u * tw), 0, tw - 1);
                const int ty = std::clamp(static_cast<int>(v * th), 0, th - 1);
                u32 texel = SourceRow(texture, ty)[tx];
                if (swap) SwapRow(&texel, 1);
                if (colour != 0xFFFFFFFFu) {
                    const SDL_Color t { static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                        static_cast<Uint8>(colour), static_cast<Uint8>(colour >> 24) };
                    TintRow(&texel, 1, t);
                }
                line[i] = texel;
            } else {
                line[i] = colour;
            }
        }
        // A single colour over the whole triangle is applied to the run at once.
        if (Textured && oneColour) {
            if (swap) SwapRow(line, n);
            if (Tinted(a.color)) TintRow(line, n, a.color);
        }
        BlendRow(Row(y) + left, line, n);
    }
}

void SoftRaster::Triangles(const SDL_Surface* texture, std::span<const SDL_Vertex> vertices)
{
    if (!_target) return;
    if (texture && !CanSample(texture)) return;
    const bool swap = texture && texture->format->format == SDL_PIXELFORMAT_ABGR8888;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        if (texture) {
            Triangle<true>(texture, vertices[i], vertices[i + 1], vertices[i + 2], swap);
        } else {
            Triangle<false>(nullptr, vertices[i], vertices[i + 1], vertices[i + 2], false);
        }
    }
}

} // namespace quill
