// The policy document converter. Sections:
//   1. text helpers (finding, counting characters)
//   2. what class names select, and what one conversion keeps
//   3. DocLoader: Init, the conversion levels, link colours and link areas
// The tag reader (DocTagReader), the style reader (DocStyleReader.cpp) and the page index
// (DocPageIndex) are files of their own.
//
// The converter reads the page in place. One pass over the body finds every "<" and ">" and every
// end tag of the elements it descends into (DocPageIndex); the levels then walk the tags in
// document order through that index, each tag read as views into the page (TagView), so finding
// an element's end costs a step of a cursor, not a search, and nothing is copied but the text
// that goes out, into one buffer. The depth is small by construction: an element's content ends at
// the first end tag of its name, so no name occurs twice on a chain (at most ul > li > span > a),
// and the recursion cannot run deep whatever the page.
//
// Inputs outside the accepted subset, and what they give (one error line names the source and
// the line and column; the loader writes no other lines):
//   - no body div, no end tag for it or for the style element, a malformed first tag in the
//     body, or a page of more than 4 GiB (what the index addresses): Result false;
//   - a "<" without ">", an attribute without "=" or without both double quotes, a start tag not
//     found in its normal form, an element without its end tag: the conversion ends there and
//     keeps the text converted before (Result true);
//   - a style declaration without ":": skipped, with one line for all of them naming the first
//     (a blank one, as after a final ";", silently);
//   - a selector with ">" but no ":": its substitute is the whole element part, pseudo-class "";
//   - a converted text without a line feed: all of it is LoadedHeader, LoadedText is "";
//   - redirect notices that lead to a div already converted in this chain, or more than
//     MAX_REDIRECTS of them: Result false;
//   - more link colour tags in the text than link addresses (a page that spells the tag out in
//     character references), or an opening tag without a closing one: no area for those.
#include "policy/DocLoader.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "policy/DocPageIndex.h"
#include "policy/DocTagReader.h"
#include "policy/HtmlEntities.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

using DocText::IsBlank;
using DocText::TrimChar;
using DocText::TrimSpace;

namespace {

const bool registered
    = quill::RegisterComponent<DocLoader>("DocLoader", [](auto& t) { t.Field("DIV_ID", &DocLoader::DIV_ID); });

// ---- 1. text helpers ----

// Position of the first `needle` (not empty) in text at or after `from`, or npos; like
// string_view::find, but it looks at the second byte before calling a compare.
std::size_t FindFrom(std::string_view text, std::size_t from, std::string_view needle)
{
    const char* base = text.data();
    const char* p = base + std::min(from, text.size());
    const char* end = base + text.size();
    while (static_cast<std::size_t>(end - p) >= needle.size()) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(end - p) - needle.size() + 1));
        if (!p) return std::string_view::npos;
        if ((needle.size() < 2 || p[1] == needle[1]) && std::memcmp(p, needle.data(), needle.size()) == 0) {
            return static_cast<std::size_t>(p - base);
        }
        ++p;
    }
    return std::string_view::npos;
}

// Number of characters in the UTF-8 text as the label counts them: one per well-formed sequence
// and one per byte that does not begin one (a stray continuation byte, a cut, overlong or
// surrogate sequence), so that link areas stay on their vertices in a page with bad bytes.
std::size_t CharactersIn(std::string_view s)
{
    std::size_t n = 0;
    std::size_t i = 0;
    for (;;) {
        // Runs of plain ASCII, eight bytes at a time.
        for (std::uint64_t w; i + 8 <= s.size(); i += 8, n += 8) {
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
        }
        if (i >= s.size()) return n;
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t length = b0 < 0x80 ? 1
            : (b0 & 0xE0) == 0xC0      ? 2
            : (b0 & 0xF0) == 0xE0      ? 3
            : (b0 & 0xF8) == 0xF0      ? 4
                                       : 0;
        bool ok = length > 0 && i + length <= s.size();
        char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        static constexpr char32_t minimum[5] = { 0, 0, 0x80, 0x800, 0x10000 };
        ok = ok && cp >= minimum[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        i += ok ? length : 1;
        ++n;
    }
}

// ---- 2. what class names select, and what one conversion keeps ----

// What the class names of one tag select: the first declaration of each decoration, and the
// last unit with a bullet substitute for a list ("ul") and for a list item ("li").
struct ClassInfo {
    bool hasClass = false; // a class attribute (whose names may all be "")
    // Per decoration: -1 no declaration of its property, 0 the first one sets another value, 1 on.
    std::int8_t decoration[2] = { -1, -1 };
    const DocLoader::CssData::Unit* substitute[2] = { nullptr, nullptr };
};

// What the class names given by `forEachName` select in `css`.
template <class Names> ClassInfo Select(const DocLoader::CssData& css, Names&& forEachName)
{
    ClassInfo info;
    info.hasClass = true;
    forEachName([&](std::string_view name) {
        const DocLoader::CssData::Unit* unit = css.Find(name);
        if (!unit) return;
        for (int d = 0; d < 2; ++d) {
            if (info.decoration[d] < 0 && unit->firstDecoration[d] >= 0) {
                const std::string& value = unit->parameters[static_cast<std::size_t>(unit->firstDecoration[d])].value;
                info.decoration[d] = value == DocLoader::CssData::decorationValues[d] ? 1 : 0;
            }
        }
        if (unit->substitute) {
            if (unit->substitute->name == DocLoader::Tag::LIST) info.substitute[0] = unit;
            if (unit->substitute->name == DocLoader::Tag::LIST_ITEM) info.substitute[1] = unit;
        }
    });
    return info;
}

} // namespace

// What one conversion keeps while it walks the body: the index of its tags, and what each class
// value met selects (a page repeats a few class values on all its elements).
struct DocLoader::Walk {
    DocPageIndex index;
    struct Memo {
        std::string_view value;
        ClassInfo info;
    };
    std::array<Memo, 64> classes;
    std::array<bool, 64> known {};
    ClassInfo noClass; // what a chain without any class reads: the one class name ""
};

// ---- 3. DocLoader ----

// One enclosing tag with what its class names select, worked out once when it is entered, so
// that a leaf's decorations cost the depth of the chain, not the number of class names in it.
struct DocLoader::Level {
    const TagView* tag = nullptr; // read by the level that entered it, which outlives this one
    ClassInfo classes;
};

namespace {

// Replaces the two bullet escapes in place: each of seven bytes becomes a character of three, so
// the text only shrinks. The escapes cannot overlap, and neither replacement makes a new one.
void ReplaceBulletEscapes(std::string& text)
{
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t read = text.find('\\');
    std::size_t write = read;
    while (read < size) {
        std::string_view rest(data + read, size - read);
        const bool round = rest.starts_with("\\0025cf");
        if (round || rest.starts_with("\\00208b")) {
            std::memcpy(data + write, round ? "\xE2\x97\x8F" : "\xE2\x82\x8B", 3); // U+25CF, U+208B
            write += 3;
            read += 7;
            continue;
        }
        std::size_t next = text.find('\\', read + 1);
        if (next == std::string::npos) next = size;
        std::memmove(data + write, data + read, next - read);
        write += next - read;
        read = next;
    }
    if (write < size) text.resize(write);
}

} // namespace

void DocLoader::Init(std::string url, quill::Color color, HypertextContainer* container)
{
    textUrl = std::move(url);
    hyperlinkColor = color;
    hrefContainer = container;
    if (!_following) _redirectedFrom.clear();
    if (m_Result == true) return;
    m_Result.reset();
    StartRoutine(MainRoutine());
}

quill::Routine DocLoader::MainRoutine()
{
    PolicyTextCache* cache = PolicyTextCache::Instance();
    if (cache && cache->HasData()) Parse(cache->textData, cache->Origin());
    co_await quill::NextFrame {};
}

void DocLoader::FollowRedirect(const std::string& divConverted)
{
    // The cached page stands for every address, so following a notice converts the same page
    // again at the div it names; a div met twice in one chain would repeat for ever.
    _redirectedFrom.push_back(divConverted);
    bool again = std::find(_redirectedFrom.begin(), _redirectedFrom.end(), DIV_ID) != _redirectedFrom.end();
    if (again || _redirectedFrom.size() > static_cast<std::size_t>(MAX_REDIRECTS)) {
        _failure = again ? _sourceName + ": the redirect notice leads back to <div id=\"" + DIV_ID + "\">"
                         : _sourceName + ": more than " + std::to_string(MAX_REDIRECTS)
                + " redirect notices in a row, the last to <div id=\"" + DIV_ID + "\">";
        quill::Log::Error("DocLoader: " + _failure + "; nothing converted");
        m_Result = false;
        return;
    }
    StopAllRoutines();
    _following = true;
    Init(redirectUrl, hyperlinkColor, hrefContainer.Get());
    _following = false;
}

void DocLoader::Parse(std::string_view htmlText, std::string_view sourceName)
{
    const std::string divConverted = DIV_ID;
    _document = htmlText;
    _sourceName = std::string(sourceName);
    _fault.reset();
    isRedirect = false;
    _failure.clear();
    auto report = [&](const char* outcome) {
        if (_fault) quill::Log::Error("DocLoader: " + *_fault + "; " + outcome);
    };
    auto fail = [&] {
        report("nothing converted");
        _failure = _fault ? *_fault : _sourceName + ": not converted";
        m_Result = false;
    };

    if (htmlText.size() > DocPageIndex::kMaxPage) {
        _fault = _sourceName + " is larger than " + std::to_string(DocPageIndex::kMaxPage)
            + " bytes, more than the converter reads";
        fail();
        return;
    }
    // The body: from the div's start tag, written exactly so, to the first </div> after it.
    const std::string div = Tag::Create(0, Tag::DIV, { Parameter::Create(Parameter::ID, DIV_ID) }).ToString();
    std::size_t start = FindFrom(htmlText, 0, div);
    if (start == std::string_view::npos) {
        _fault = _sourceName + " has no " + div; // no place to name
        fail();
        return;
    }
    auto walk = std::make_unique<Walk>();
    struct Restore {
        Walk*& walk;
        Walk* outer;
        ~Restore() { walk = outer; } // a redirect notice converts again inside this call
    } restore { _walk, std::exchange(_walk, walk.get()) };
    std::size_t close = walk->index.Build(htmlText, start + div.size());
    if (close == std::string_view::npos) {
        Fail(htmlText.substr(start), "the element " + div + " has no </div>");
        fail();
        return;
    }
    std::string_view body = htmlText.substr(start + div.size(), close - start - div.size());

    TagView first;
    NextTag(body, first);
    const Tag style = Tag::Create(0, Tag::STYLE, { Parameter::CssStyleParameter() });
    bool isStyle = first.Exists() && first.element == TagView::Style;
    if (isStyle) {
        int count = 0;
        first.ForEachAttribute([&](std::string_view name, std::string_view value) {
            isStyle = isStyle && count++ == 0 && name == style.parameters[0].name && value == style.parameters[0].value;
        });
        isStyle = isStyle && count == 1;
    }
    if (!isStyle) {
        if (_fault) {
            fail();
            return;
        }
        // A page of the accepted shape that is no policy page: no fault to log, but the reason is
        // kept for the tools, as the page's writer needs it.
        if (first.Exists()) {
            std::string seen = first.Text();
            if (seen.size() > 80) seen = seen.substr(0, 77) + "...";
            _failure = "the body begins with " + seen + ", not " + style.ToString() + " at "
                + PlaceOf(body.substr(first.at));
        } else {
            _failure = "the body at " + PlaceOf(body) + " holds no tag; it must begin with " + style.ToString();
        }
        m_Result = false;
        return;
    }
    std::optional<std::string_view> css = InsideTag(body, first);
    if (!css) {
        fail();
        return;
    }
    std::vector<std::string_view> skipped;
    cssData = CssData::Parse(*css, &skipped);
    walk->noClass = Select(cssData, [](auto&& f) { f(std::string_view()); });
    if (!skipped.empty()) {
        std::string more = skipped.size() > 1 ? " (and " + std::to_string(skipped.size() - 1) + " more)" : "";
        quill::Log::Error("DocLoader: the style declaration '" + std::string(TrimSpace(skipped.front())) + "' at "
            + PlaceOf(skipped.front()) + " has no ':'; skipped" + more);
    }
    hrefValues.clear();

    std::string converted = ParseLevelMain(body);
    report(isRedirect ? "the redirect notice is followed" : "the text before it is kept");
    if (isRedirect) {
        FollowRedirect(divConverted);
        return;
    }

    std::string text = HtmlEntities::Decode(converted);
    ReplaceBulletEscapes(text);
    std::size_t i = text.find(NEWLINE);
    std::string_view all = text;
    // Links whose colour tags begin on the header line are not in the body: their addresses
    // leave the queue first, so that each body link is matched with its own address.
    std::string_view header = all.substr(0, i);
    const std::string& open = OpenHrefColorTag();
    for (std::size_t at = FindFrom(header, 0, open); at != std::string_view::npos && !hrefValues.empty();
         at = FindFrom(header, at + open.size(), open))
        hrefValues.pop_front();
    m_LoadedHeader.assign(header);
    if (i == std::string::npos) {
        m_LoadedText.clear();
    } else {
        text.erase(0, i + 1);
        m_LoadedText = std::move(text);
    }
    FeedHyperText(m_LoadedText);
    m_Result = true;
}

void DocLoader::Fail(std::string_view at, std::string message)
{
    if (!_fault) _fault = message + " at " + PlaceOf(at);
}

std::string DocLoader::PlaceOf(std::string_view at) const
{
    std::size_t offset = 0;
    if (at.data() >= _document.data() && at.data() <= _document.data() + _document.size()) {
        offset = static_cast<std::size_t>(at.data() - _document.data());
    }
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset; ++k) {
        if (_document[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    }
    return _sourceName + ":" + std::to_string(line) + ":"
        + std::to_string(CharactersIn(_document.substr(lineStart, offset - lineStart)) + 1);
}

void DocLoader::NextTag(std::string_view content, TagView& tag)
{
    const auto from = static_cast<std::size_t>(content.data() - _document.data());
    const std::size_t limit = from + content.size();
    const std::size_t lt = _walk->index.NextOpen(from, limit);
    if (lt == std::string_view::npos) {
        tag.at = lt;
        return;
    }
    const std::size_t gt = _walk->index.NextClose(lt + 1, limit);
    DocText::ReadTagAt(content, lt - from, gt == std::string_view::npos ? gt : gt - from, tag);
    if (tag.fault) Fail(content.substr(tag.at), std::string(tag.fault));
}

std::optional<std::string_view> DocLoader::InsideTag(std::string_view& content, const TagView& tag)
{
    // The tag just read normally stands in its normal form where it was read; otherwise its
    // element begins where that form is written next.
    std::size_t start = tag.at;
    if (!tag.normal) {
        const std::string text = tag.Text();
        start = FindFrom(content, tag.at, text);
        if (start == std::string_view::npos) {
            Fail(content.substr(tag.at), "the start tag " + text + " is not written so");
            return std::nullopt;
        }
    }
    start += tag.length;
    const auto base = static_cast<std::size_t>(content.data() - _document.data());
    const std::size_t endLength = tag.name.size() + 3;
    std::size_t close = _walk->index.NextEnd(tag.element, base + start, base + content.size(), endLength);
    if (close == std::string_view::npos) {
        Fail(content.substr(start - tag.length),
            "the element " + tag.Text() + " has no </" + std::string(tag.name) + ">");
        return std::nullopt;
    }
    close -= base;
    std::string_view inside = content.substr(start, close - start);
    content.remove_prefix(close + endLength);
    return inside;
}

std::string DocLoader::ParseLevelMain(std::string_view content)
{
    std::string result;
    result.reserve(content.size() / 2);
    isFirstLine = true;
    isRedirect = false;
    Chain parents;
    parents.reserve(8); // deeper chains cannot occur (see the top of the file)
    TagView tag;
    NextTag(content, tag);
    while (tag.Exists()) {
        parents.clear();
        parents.push_back(Enter(tag));
        if (tag.element == TagView::Paragraph) {
            std::optional<std::string_view> inner = InsideTag(content, tag);
            if (!inner) break;
            ParseParagraph(*inner, parents, result);
            result += NEWLINE;
        } else if (tag.element == TagView::List) {
            std::optional<std::string_view> inner = InsideTag(content, tag);
            if (!inner) break;
            ParseList(*inner, parents, result);
        } else {
            break; // an element outside the subset ends the document
        }
        if (_fault) break;
        isFirstLine = false;
        NextTag(content, tag);
        if (isRedirect) {
            // The paragraph after a redirect notice may name the div to read instead.
            if (tag.Exists() && tag.element == TagView::Paragraph) {
                std::optional<std::string_view> inner = InsideTag(content, tag);
                TagView span;
                if (inner) NextTag(*inner, span);
                if (span.Exists() && span.element == TagView::Span) {
                    std::optional<std::string_view> id = InsideTag(*inner, span);
                    if (id && !IsBlank(*id)) DIV_ID = std::string(*id);
                }
            }
            break;
        }
    }
    while (!result.empty() && result.back() == NEWLINE)
        result.pop_back();
    return result;
}

// Each level appends its text to `out`, the one text of the whole conversion.
void DocLoader::ParseParagraph(std::string_view content, Chain& parents, std::string& out)
{
    TagView tag;
    NextTag(content, tag);
    if (!tag.Exists()) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (tag.Exists()) {
        bool link = tag.element == TagView::Hyperlink;
        if (tag.element != TagView::Span && !link) return; // the rest of this element is dropped
        std::optional<std::string_view> inner = InsideTag(content, tag);
        if (!inner) return;
        // A link without an address is plain text.
        const std::optional<std::string_view> href = link && tag.hasHref ? std::optional(tag.href) : std::nullopt;
        const std::size_t mark = out.size();
        if (href && !isFirstLine) out += OpenHrefColorTag();
        parents.push_back(Enter(tag));
        ParseParagraph(*inner, parents, out);
        parents.pop_back();
        if (href) {
            if (isFirstLine) {
                // A link in the first element makes it a redirect notice: the link's text goes,
                // and so does the rest of this level.
                isRedirect = true;
                redirectUrl = HtmlEntities::DecodeAttribute(*href);
                out.resize(mark);
                return;
            }
            // The address the page means: its references decoded, as a browser reads the attribute.
            hrefValues.push_back(HtmlEntities::DecodeAttribute(*href));
            out += CloseHrefColorTag();
        }
        if (_fault) return;
        NextTag(content, tag);
    }
}

void DocLoader::ParseList(std::string_view content, Chain& parents, std::string& out)
{
    std::string_view bullet = TrimChar(CheckForSubstitution(parents), QUOTE);
    if (!bullet.empty()) {
        out += TAB;
        out += bullet;
    }
    TagView tag;
    NextTag(content, tag);
    if (!tag.Exists()) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (tag.Exists()) {
        bool item = tag.element == TagView::ListItem;
        if (!item && tag.element != TagView::Span) return;
        std::optional<std::string_view> inner = InsideTag(content, tag);
        if (!inner) return;
        parents.push_back(Enter(tag));
        if (item) {
            ParseList(*inner, parents, out);
            out += NEWLINE;
        } else {
            ParseParagraph(*inner, parents, out);
        }
        parents.pop_back();
        if (_fault) return;
        NextTag(content, tag);
    }
}

DocLoader::Level DocLoader::Enter(const TagView& tag) const
{
    Level level;
    level.tag = &tag;
    if (tag.classCount == 0) return level;
    auto select = [&] { return Select(cssData, [&](auto&& f) { tag.ForEachClassName(f); }); };
    if (tag.classCount > 1) {
        level.classes = select();
        return level;
    }
    // One class value: remembered by its text, in a table of a few slots.
    const std::string_view value = tag.firstClass;
    std::size_t slot = value.size();
    if (!value.empty())
        slot = slot * 31 + static_cast<unsigned char>(value.front()) * 7 + static_cast<unsigned char>(value.back());
    slot %= _walk->classes.size();
    Walk::Memo& memo = _walk->classes[slot];
    if (!_walk->known[slot] || memo.value != value) {
        memo.value = value;
        memo.info = select();
        _walk->known[slot] = true;
    }
    level.classes = memo.info;
    return level;
}

void DocLoader::DecorateByCss(std::string_view content, const Chain& parents, std::string& out) const
{
    // The decorations of the chain's class names, the first declaration of each property deciding.
    std::int8_t decoration[2] = { -1, -1 };
    bool anyClass = false;
    for (const Level& level : parents) {
        if (!level.classes.hasClass) continue;
        anyClass = true;
        for (int d = 0; d < 2; ++d)
            decoration[d] = decoration[d] < 0 ? level.classes.decoration[d] : decoration[d];
    }
    if (!anyClass) std::copy_n(_walk->noClass.decoration, 2, decoration);
    std::string_view opening[2], closing[2];
    int count = 0;
    for (int d = 0; d < 2; ++d) {
        if (decoration[d] != 1) continue;
        opening[count] = CssData::decorationTags[d].first;
        closing[count] = CssData::decorationTags[d].second;
        ++count;
    }
    // Each pair wraps what the pairs before it made: bold innermost.
    for (int i = count - 1; i >= 0; --i)
        out += opening[i];
    out += content;
    for (int i = 0; i < count; ++i)
        out += closing[i];
}

std::string_view DocLoader::CheckForSubstitution(const Chain& parents) const
{
    // Only lists ("ul") and list items ("li") ask.
    const TagView& inner = *parents.back().tag;
    const int slot = inner.element == TagView::List ? 0 : 1;
    const CssData::Unit* unit = nullptr;
    bool anyClass = false;
    // The last unit over the chain's class names: the innermost level that has one decides.
    for (auto it = parents.rbegin(); it != parents.rend() && !unit; ++it) {
        if (!it->classes.hasClass) continue;
        anyClass = true;
        unit = it->classes.substitute[slot];
    }
    if (!anyClass) unit = _walk->noClass.substitute[slot];
    if (!unit || unit->firstContent < 0) return {};
    return unit->parameters[static_cast<std::size_t>(unit->firstContent)].value;
}

const std::string& DocLoader::OpenHrefColorTag()
{
    if (!m_openHrefColorTag) {
        auto byte = [](float channel) {
            float c = std::isnan(channel) ? 0.0f : std::fmin(std::fmax(channel, 0.0f), 1.0f);
            return static_cast<unsigned>(std::nearbyint(c * 255.0f)); // ties to even
        };
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X%02X", byte(hyperlinkColor.r), byte(hyperlinkColor.g),
            byte(hyperlinkColor.b), byte(hyperlinkColor.a));
        m_openHrefColorTag = std::string("<color=") + hex + ">";
    }
    return *m_openHrefColorTag;
}

const std::string& DocLoader::CloseHrefColorTag()
{
    if (!m_closeHrefColorTag) m_closeHrefColorTag = "</color>";
    return *m_closeHrefColorTag;
}

void DocLoader::FeedHyperText(std::string_view finalText)
{
    HypertextContainer* container = hrefContainer.Get();
    if (!container) return; // no container given, or its label is gone
    container->ResetHrefs();
    const std::string& open = OpenHrefColorTag();
    const std::string& close = CloseHrefColorTag();
    std::size_t counted = 0, characters = 0; // characters in finalText before byte `counted`
    auto characterAt = [&](std::size_t byte) {
        characters += CharactersIn(finalText.substr(counted, byte - counted));
        counted = byte;
        return static_cast<int>(characters);
    };
    std::size_t s = FindFrom(finalText, 0, open);
    while (s != std::string_view::npos && !hrefValues.empty()) {
        std::size_t c = FindFrom(finalText, s, close);
        if (c == std::string_view::npos) break;
        std::size_t e = c + close.size() - 1;
        int startIndex = characterAt(s);
        int endIndex = characterAt(e);
        container->AddHref(startIndex, endIndex, std::move(hrefValues.front()));
        hrefValues.pop_front();
        s = FindFrom(finalText, e, open);
    }
}

std::string DocLoader::ReplaceSpecialChars(std::string_view input)
{
    std::string out(input);
    ReplaceBulletEscapes(out);
    return out;
}
