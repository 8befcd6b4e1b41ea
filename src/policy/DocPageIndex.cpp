// The policy page's index: one pass over the body, sixteen bytes at a time.
#include "policy/DocPageIndex.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using TagView = DocLoader::TagView;

// Where '<' and '>' stand among 16 bytes: bit k of each mask for byte k.
struct Brackets {
    std::uint32_t open = 0, close = 0;
};

#if defined(__SSE2__)
Brackets BracketsIn(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return { static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')))),
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')))) };
}
#else
// The same with plain integers, eight bytes at a time, for the targets without SSE2.
static_assert(std::endian::native == std::endian::little); // the first byte is the lowest
std::uint32_t BytesEqual(const char* p, char c)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, low7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint32_t mask = 0;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * half, 8);
        w ^= ones * static_cast<unsigned char>(c);
        const std::uint64_t zero = ~(((w & low7) + low7) | w | low7); // 0x80 where a byte is 0, exactly
        // Gathers the eight top bits into one byte, byte k's into bit k.
        mask |= static_cast<std::uint32_t>(((zero >> 7) * 0x0102040810204080ull) >> 56) << (8 * half);
    }
    return mask;
}
Brackets BracketsIn(const char* p) { return { BytesEqual(p, '<'), BytesEqual(p, '>') }; }
#endif

} // namespace

std::size_t DocPageIndex::Build(std::string_view page, std::size_t from)
{
    const char* base = page.data();
    const std::size_t size = page.size();
    _opens.reserve((size - from) / 24);
    _closes.reserve((size - from) / 24);
    // The element of the end tag at `at` ("</" there), when it is one looked for; `Other` for
    // one that is not; npos for the body's "</div>".
    auto endTag = [&](std::size_t at) -> int {
        const char* name = base + at + 2;
        const std::size_t room = size - at - 2; // bytes from the name on
        auto is = [&](std::string_view n) {
            return room > n.size() && name[n.size()] == DocLoader::Tag::TAG_CLOSE
                && std::memcmp(name, n.data(), n.size()) == 0;
        };
        switch (name[0]) {
        case 'd':
            return is(DocLoader::Tag::DIV) ? -1 : TagView::Other;
        case 'p':
            return is(DocLoader::Tag::PARAGRAPH) ? TagView::Paragraph : TagView::Other;
        case 'a':
            return is(DocLoader::Tag::HYPERLINK) ? TagView::Hyperlink : TagView::Other;
        case 's':
            return is(DocLoader::Tag::SPAN) ? TagView::Span
                : is(DocLoader::Tag::STYLE) ? TagView::Style
                                            : TagView::Other;
        case 'u':
            return is(DocLoader::Tag::LIST) ? TagView::List : TagView::Other;
        case 'l':
            return is(DocLoader::Tag::LIST_ITEM) ? TagView::ListItem : TagView::Other;
        default:
            return TagView::Other;
        }
    };
    char tail[16];
    for (std::size_t block = from; block < size; block += 16) {
        const char* bytes = base + block;
        if (size - block < 16) { // the last bytes, with zeros after them
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, bytes, size - block);
            bytes = tail;
        }
        const Brackets found = BracketsIn(bytes);
        for (std::uint32_t m = found.close; m; m &= m - 1)
            _closes.push_back(static_cast<Place>(block + static_cast<std::size_t>(std::countr_zero(m))));
        for (std::uint32_t m = found.open; m; m &= m - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(m));
            if (at + 2 < size && base[at + 1] == DocLoader::Tag::TAG_SLASH) {
                const int element = endTag(at);
                if (element < 0) return at;
                if (element != TagView::Other) _ends[element].push_back(static_cast<Place>(at));
            }
            _opens.push_back(static_cast<Place>(at));
        }
    }
    return std::string_view::npos;
}
