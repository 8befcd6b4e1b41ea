// The policy document converter. Sections:
//   1. text helpers (white space, places)
//   2. Parameter and Tag: the tag scanner
//   3. CssData: the style-sheet reader, decorations and bullet substitutes
//   4. DocLoader: Init, the conversion levels, link colours and link areas
//
// The converter slices the page with views: each level reads its element's content in place,
// so the work grows with the size of the page times the nesting depth, never with copies of
// the rest of the document. The depth is small by construction: an element's content ends at
// the first end tag of its name, so no name occurs twice on a chain (at most ul > li > span > a),
// and the recursion cannot run deep whatever the page.
//
// Inputs outside the accepted subset, and what they give (one error line names the source and
// the line and column; the loader writes no other lines):
//   - no body div, no end tag for it or for the style element, or a malformed first tag in the
//     body: Result false;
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
#include "policy/HtmlEntities.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const bool registered
    = quill::RegisterComponent<DocLoader>("DocLoader", [](auto& t) { t.Field("DIV_ID", &DocLoader::DIV_ID); });

// ---- 1. text helpers ----

// Length of the white-space character at the start of `s` (ASCII and the Unicode spaces), or 0.
std::size_t SpaceAt(std::string_view s)
{
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c < 0x80) return 0;
    auto is = [&](std::string_view seq) { return s.starts_with(seq) ? seq.size() : 0; };
    if (std::size_t n = is("\xC2\x85") + is("\xC2\xA0") + is("\xE1\x9A\x80") + is("\xE2\x80\xA8") + is("\xE2\x80\xA9")
            + is("\xE2\x80\xAF") + is("\xE2\x81\x9F") + is("\xE3\x80\x80")) {
        return n;
    }
    // U+2000..U+200A
    if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
        unsigned char t = static_cast<unsigned char>(s[2]);
        if (t >= 0x80 && t <= 0x8A) return 3;
    }
    return 0;
}

// Length of the white-space character that ends `s`, or 0.
std::size_t SpaceBefore(std::string_view s)
{
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        std::size_t len = SpaceAt(s.substr(s.size() - n));
        if (len == n) return n;
    }
    return 0;
}

std::string_view TrimSpace(std::string_view s)
{
    while (std::size_t n = SpaceAt(s))
        s.remove_prefix(n);
    while (std::size_t n = SpaceBefore(s))
        s.remove_suffix(n);
    return s;
}

bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

std::string_view TrimChar(std::string_view s, char c)
{
    while (!s.empty() && s.front() == c)
        s.remove_prefix(1);
    while (!s.empty() && s.back() == c)
        s.remove_suffix(1);
    return s;
}

std::size_t HashOf(std::string_view s) { return std::hash<std::string_view> {}(s); }

} // namespace

// ---- 2. Parameter and Tag ----

DocLoader::Parameter DocLoader::Parameter::Create(std::string_view name, std::string_view value)
{
    return Parameter { std::string(name), std::string(value) };
}

const DocLoader::Parameter& DocLoader::Parameter::CssStyleParameter()
{
    static const Parameter css = Create(TYPE, "text/css");
    return css;
}

std::size_t DocLoader::Parameter::Hash() const { return HashOf(name) * 31 + HashOf(value); }

DocLoader::Tag DocLoader::Tag::Create(int startEnd01, std::string_view name, std::vector<Parameter> parameters)
{
    return Tag { startEnd01 == 1, std::string(name), std::move(parameters) };
}

std::string DocLoader::Tag::ToString() const
{
    std::string out;
    out.reserve(Length());
    out += TAG_OPEN;
    if (isEnd) out += TAG_SLASH;
    out += name;
    for (const Parameter& p : parameters) {
        out += SPACE;
        out += p.name;
        out += EQ;
        out += QUOTE;
        out += p.value;
        out += QUOTE;
    }
    out += TAG_CLOSE;
    return out;
}

std::size_t DocLoader::Tag::Length() const
{
    std::size_t n = 2 + (isEnd ? 1 : 0) + name.size();
    for (const Parameter& p : parameters)
        n += 4 + p.name.size() + p.value.size();
    return n;
}

std::size_t DocLoader::Tag::Hash() const
{
    std::size_t h = HashOf(name);
    return isEnd ? ~h : h;
}

bool DocLoader::Tag::IsWrittenAt(std::string_view text) const
{
    if (text.size() < Length()) return false;
    std::size_t i = 0;
    auto take = [&](std::string_view piece) {
        if (text.compare(i, piece.size(), piece) != 0) return false;
        i += piece.size();
        return true;
    };
    if (!take("<") || (isEnd && !take("/")) || !take(name)) return false;
    for (const Parameter& p : parameters) {
        if (!take(" ") || !take(p.name) || !take("=\"") || !take(p.value) || !take("\"")) return false;
    }
    return take(">");
}

const DocLoader::Parameter* DocLoader::Tag::Find(std::string_view parameterName) const
{
    for (const Parameter& p : parameters) {
        if (p.name == parameterName) return &p;
    }
    return nullptr;
}

std::optional<DocLoader::Tag> DocLoader::Tag::Next(std::string_view input) { return Read(input).tag; }

DocLoader::TagScan DocLoader::Tag::Read(std::string_view input)
{
    TagScan scan;
    std::size_t lt = input.find(TAG_OPEN);
    if (lt == std::string_view::npos) return scan;
    scan.at = lt;
    std::size_t gt = input.find(TAG_CLOSE, lt + 1);
    if (gt == std::string_view::npos) {
        scan.fault = "a '<' without '>'";
        return scan;
    }
    std::string_view inner = input.substr(lt + 1, gt - lt - 1);
    std::size_t blank = inner.find(SPACE);
    if (blank == std::string_view::npos) {
        scan.tag = Tag { false, std::string(inner), {} };
        return scan;
    }
    Tag tag { false, std::string(inner.substr(0, blank)), {} };
    std::string_view rest = TrimSpace(inner.substr(blank));
    while (!rest.empty()) {
        std::size_t eq = rest.find(EQ);
        if (eq == std::string_view::npos) {
            scan.fault = "an attribute without '='";
            return scan;
        }
        std::size_t q1 = rest.find(QUOTE, eq + 1);
        std::size_t q2 = q1 == std::string_view::npos ? q1 : rest.find(QUOTE, q1 + 1);
        if (q2 == std::string_view::npos) {
            scan.fault = "an attribute value without its two double quotes";
            return scan;
        }
        tag.parameters.push_back(Parameter::Create(rest.substr(0, eq), TrimChar(rest.substr(eq + 1, q2 - eq), QUOTE)));
        rest = TrimSpace(rest.substr(q2 + 1));
    }
    scan.tag = std::move(tag);
    return scan;
}

// ---- 3. CssData ----

bool DocLoader::CssData::Unit::IsCorrect() const
{
    return name.find(BR_OPEN) == std::string::npos && name.find(BR_CLOSE) == std::string::npos;
}

std::optional<DocLoader::CssData::Unit> DocLoader::CssData::Unit::Next(
    std::string_view& rawText, std::vector<std::string_view>* skipped)
{
    std::size_t dot = rawText.find(DOT);
    if (dot == std::string_view::npos) return std::nullopt;
    std::size_t open = rawText.find(BR_OPEN, dot + 1);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = rawText.find(BR_CLOSE, open + 1);
    if (close == std::string_view::npos) return std::nullopt;

    Unit unit;
    std::string_view selector = rawText.substr(dot + 1, open - dot - 1);
    std::size_t ext = selector.find(NAME_EXT);
    if (ext != std::string_view::npos) {
        std::string_view after = selector.substr(ext + 1);
        std::size_t colon = after.find(COLON);
        if (colon == std::string_view::npos) {
            unit.substitute = Parameter::Create(after, ""); // no pseudo-class written
        } else {
            unit.substitute = Parameter::Create(after.substr(0, colon), after.substr(colon + 1));
        }
        unit.name = std::string(selector.substr(0, ext));
    } else {
        unit.name = std::string(selector);
    }

    std::string_view body = rawText.substr(open + 1, close - open - 1);
    for (;;) {
        std::size_t semi = body.find(SEMICOLON);
        std::string_view piece = body.substr(0, semi);
        std::size_t colon = piece.find(COLON);
        if (colon != std::string_view::npos) {
            unit.parameters.push_back(Parameter::Create(piece.substr(0, colon), piece.substr(colon + 1)));
        } else if (skipped && !IsBlank(piece)) {
            skipped->push_back(piece);
        }
        if (semi == std::string_view::npos) break;
        body.remove_prefix(semi + 1);
    }
    rawText.remove_prefix(close + 1);
    return unit;
}

DocLoader::CssData DocLoader::CssData::Parse(std::string_view rawText, std::vector<std::string_view>* skipped)
{
    CssData css;
    while (std::optional<Unit> unit = Unit::Next(rawText, skipped)) {
        if (!unit->IsCorrect()) continue;
        auto found = css._byName.find(unit->name);
        if (found == css._byName.end()) {
            css._byName.emplace(unit->name, css.units.size());
            css._declared.emplace_back(unit->parameters.begin(), unit->parameters.end());
            css.units.push_back(std::move(*unit));
            continue;
        }
        Unit& old = css.units[found->second];
        auto& declared = css._declared[found->second];
        if (!old.substitute) old.substitute = std::move(unit->substitute);
        for (Parameter& p : unit->parameters) {
            if (declared.insert(p).second) old.parameters.push_back(std::move(p));
        }
    }
    for (Unit& unit : css.units) {
        for (int i = static_cast<int>(unit.parameters.size()) - 1; i >= 0; --i) {
            const std::string& name = unit.parameters[static_cast<std::size_t>(i)].name;
            for (int d = 0; d < 2; ++d) {
                if (name == decorationNames[d]) unit.firstDecoration[d] = i;
            }
            if (name == SUBSTITUTE_PARAM_NAME) unit.firstContent = i;
        }
    }
    return css;
}

const DocLoader::CssData::Unit* DocLoader::CssData::Find(std::string_view name) const
{
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : &units[it->second];
}

const DocLoader::Parameter* DocLoader::CssData::FirstDeclaration(
    const std::vector<std::string_view>& unitNames, Decoration d) const
{
    const int k = static_cast<int>(d);
    for (std::string_view name : unitNames) {
        const Unit* unit = Find(name);
        if (unit && unit->firstDecoration[k] >= 0)
            return &unit->parameters[static_cast<std::size_t>(unit->firstDecoration[k])];
    }
    return nullptr;
}

const DocLoader::CssData::Unit* DocLoader::CssData::LastSubstitute(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    for (auto it = unitNames.rbegin(); it != unitNames.rend(); ++it) {
        const Unit* unit = Find(*it);
        if (unit && unit->substitute && unit->substitute->name == tagName) return unit;
    }
    return nullptr;
}

std::vector<std::pair<std::string_view, std::string_view>> DocLoader::CssData::GetRighTextTags(
    const std::vector<std::string_view>& unitNames) const
{
    // The first declaration of a property decides, over all the units in name order.
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (int d = 0; d < 2; ++d) {
        const Parameter* first = FirstDeclaration(unitNames, static_cast<Decoration>(d));
        if (first && first->value == decorationValues[d]) pairs.push_back(decorationTags[d]);
    }
    return pairs;
}

std::string DocLoader::CssData::GetSubstitition(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    const Unit* last = LastSubstitute(unitNames, tagName);
    if (!last || last->firstContent < 0) return "";
    return last->parameters[static_cast<std::size_t>(last->firstContent)].value;
}

// ---- 4. DocLoader ----

namespace {

// The class names of one tag: every "class" value in parameter order, split at every blank
// (empty names stay). Joined over a chain, outermost first, these are the chain's class names; a
// chain without any class has the one name "".
std::vector<std::string_view> ClassNames(const DocLoader::Tag& tag)
{
    std::vector<std::string_view> names;
    for (const DocLoader::Parameter& p : tag.parameters) {
        if (p.name != DocLoader::Parameter::CLASS) continue;
        std::string_view v = p.value;
        for (;;) {
            std::size_t blank = v.find(' ');
            names.push_back(v.substr(0, blank));
            if (blank == std::string_view::npos) break;
            v.remove_prefix(blank + 1);
        }
    }
    return names;
}

const std::vector<std::string_view> kNoClass { std::string_view() };

// Position of the first "</name>" in text at or after `from`, or npos: the search of every
// element's end, so it looks at each "<" with a byte compare before anything else.
std::size_t FindEndTag(std::string_view text, std::size_t from, std::string_view name)
{
    const char* base = text.data();
    const char* p = base + from;
    const char* end = base + text.size();
    const std::size_t need = name.size() + 3;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p || static_cast<std::size_t>(end - p) < need) return std::string_view::npos;
        if (p[1] == '/' && p[need - 1] == '>' && std::memcmp(p + 2, name.data(), name.size()) == 0) {
            return static_cast<std::size_t>(p - base);
        }
        ++p;
    }
    return std::string_view::npos;
}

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
    for (std::size_t i = 0; i < s.size(); ++n) {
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
    }
    return n;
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

    std::string_view page = htmlText;
    Tag div = Tag::Create(0, Tag::DIV, { Parameter::Create(Parameter::ID, DIV_ID) });
    std::optional<std::string_view> body = InsideTag(page, div);
    if (!body) {
        fail();
        return;
    }
    TagScan first = NextTag(*body);
    Tag style = Tag::Create(0, Tag::STYLE, { Parameter::CssStyleParameter() });
    if (!first.tag || !(*first.tag == style)) {
        if (_fault) {
            fail();
            return;
        }
        // A page of the accepted shape that is no policy page: no fault to log, but the reason is
        // kept for the tools, as the page's writer needs it.
        if (first.tag) {
            std::string seen = first.tag->ToString();
            if (seen.size() > 80) seen = seen.substr(0, 77) + "...";
            _failure = "the body begins with " + seen + ", not " + style.ToString() + " at "
                + PlaceOf(body->substr(first.at));
        } else {
            _failure = "the body at " + PlaceOf(*body) + " holds no tag; it must begin with " + style.ToString();
        }
        m_Result = false;
        return;
    }
    std::optional<std::string_view> css = InsideTag(*body, *first.tag, first.at);
    if (!css) {
        fail();
        return;
    }
    std::vector<std::string_view> skipped;
    cssData = CssData::Parse(*css, &skipped);
    if (!skipped.empty()) {
        std::string more = skipped.size() > 1 ? " (and " + std::to_string(skipped.size() - 1) + " more)" : "";
        quill::Log::Error("DocLoader: the style declaration '" + std::string(TrimSpace(skipped.front())) + "' at "
            + PlaceOf(skipped.front()) + " has no ':'; skipped" + more);
    }
    hrefValues.clear();

    std::string text = ParseLevelMain(*body);
    report(isRedirect ? "the redirect notice is followed" : "the text before it is kept");
    if (isRedirect) {
        FollowRedirect(divConverted);
        return;
    }

    text = ReplaceSpecialChars(HtmlEntities::Decode(text));
    std::size_t i = text.find(NEWLINE);
    std::string_view all = text;
    std::string_view bodyText = i == std::string::npos ? std::string_view {} : all.substr(i + 1);
    // Links whose colour tags begin on the header line are not in the body: their addresses
    // leave the queue first, so that each body link is matched with its own address.
    std::string_view header = all.substr(0, i);
    const std::string& open = OpenHrefColorTag();
    for (std::size_t at = FindFrom(header, 0, open); at != std::string_view::npos && !hrefValues.empty();
         at = FindFrom(header, at + open.size(), open))
        hrefValues.pop_front();
    FeedHyperText(bodyText);
    m_LoadedHeader = std::string(header);
    m_LoadedText = std::string(bodyText);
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

DocLoader::TagScan DocLoader::NextTag(std::string_view content)
{
    TagScan scan = Tag::Read(content);
    if (scan.fault) Fail(content.substr(scan.at), std::string(scan.fault));
    return scan;
}

std::optional<std::string_view> DocLoader::InsideTag(std::string_view& content, const Tag& tag, std::size_t from)
{
    if (from == std::string_view::npos || from > content.size()) from = 0;
    // The tag just read normally stands in its normal form where it was read.
    std::size_t start = tag.IsWrittenAt(content.substr(from)) ? from : std::string_view::npos;
    const std::string text = start == std::string_view::npos ? tag.ToString() : std::string();
    if (start == std::string_view::npos) start = content.find(text, from);
    if (start == std::string_view::npos) {
        if (tag.name == Tag::DIV && tag.parameters.size() == 1 && tag.parameters[0].name == Parameter::ID) {
            _fault = _sourceName + " has no " + text; // the body div: no place to name
        } else {
            Fail(content.substr(std::min(from, content.size())), "the start tag " + text + " is not written so");
        }
        return std::nullopt;
    }
    start += tag.Length();
    std::size_t close = FindEndTag(content, start, tag.name);
    if (close == std::string_view::npos) {
        Fail(content.substr(start - tag.Length()), "the element " + tag.ToString() + " has no </" + tag.name + ">");
        return std::nullopt;
    }
    std::string_view inside = content.substr(start, close - start);
    content.remove_prefix(close + tag.name.size() + 3);
    return inside;
}

std::string DocLoader::ParseLevelMain(std::string_view content)
{
    std::string result;
    result.reserve(content.size() / 2);
    isFirstLine = true;
    isRedirect = false;
    TagScan scan = NextTag(content);
    while (scan.tag) {
        const Tag& tag = *scan.tag;
        Chain parents { Enter(tag) };
        if (tag.name == Tag::PARAGRAPH) {
            std::optional<std::string_view> inner = InsideTag(content, tag, scan.at);
            if (!inner) break;
            ParseParagraph(*inner, parents, result);
            result += NEWLINE;
        } else if (tag.name == Tag::LIST) {
            std::optional<std::string_view> inner = InsideTag(content, tag, scan.at);
            if (!inner) break;
            ParseList(*inner, parents, result);
        } else {
            break; // an element outside the subset ends the document
        }
        if (_fault) break;
        isFirstLine = false;
        scan = NextTag(content);
        if (isRedirect) {
            // The paragraph after a redirect notice may name the div to read instead.
            if (scan.tag && scan.tag->name == Tag::PARAGRAPH) {
                std::optional<std::string_view> inner = InsideTag(content, *scan.tag, scan.at);
                TagScan span = inner ? NextTag(*inner) : TagScan {};
                if (span.tag && span.tag->name == Tag::SPAN) {
                    std::optional<std::string_view> id = InsideTag(*inner, *span.tag, span.at);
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
    TagScan scan = NextTag(content);
    if (!scan.tag) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (scan.tag) {
        const Tag& tag = *scan.tag;
        bool link = tag.name == Tag::HYPERLINK;
        if (tag.name != Tag::SPAN && !link) return; // the rest of this element is dropped
        std::optional<std::string_view> inner = InsideTag(content, tag, scan.at);
        if (!inner) return;
        const Parameter* href = link ? tag.Find(Parameter::HREF) : nullptr; // a link without one is plain text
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
                redirectUrl = HtmlEntities::DecodeAttribute(href->value);
                out.resize(mark);
                return;
            }
            // The address the page means: its references decoded, as a browser reads the attribute.
            hrefValues.push_back(HtmlEntities::DecodeAttribute(href->value));
            out += CloseHrefColorTag();
        }
        if (_fault) return;
        scan = NextTag(content);
    }
}

void DocLoader::ParseList(std::string_view content, Chain& parents, std::string& out)
{
    std::string_view bullet = TrimChar(CheckForSubstitution(parents), QUOTE);
    if (!bullet.empty()) {
        out += TAB;
        out += bullet;
    }
    TagScan scan = NextTag(content);
    if (!scan.tag) {
        if (!_fault) DecorateByCss(content, parents, out);
        return;
    }
    while (scan.tag) {
        const Tag& tag = *scan.tag;
        bool item = tag.name == Tag::LIST_ITEM;
        if (!item && tag.name != Tag::SPAN) return;
        std::optional<std::string_view> inner = InsideTag(content, tag, scan.at);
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
        scan = NextTag(content);
    }
}

DocLoader::Level DocLoader::Enter(const Tag& tag) const
{
    Level level;
    level.tag = &tag;
    level.names = ClassNames(tag);
    for (std::string_view name : level.names) {
        if (level.first[0] && level.first[1]) break;
        const CssData::Unit* unit = cssData.Find(name);
        if (!unit) continue;
        for (int d = 0; d < 2; ++d) {
            if (!level.first[d] && unit->firstDecoration[d] >= 0) {
                level.first[d] = &unit->parameters[static_cast<std::size_t>(unit->firstDecoration[d])];
            }
        }
    }
    return level;
}

void DocLoader::DecorateByCss(std::string_view content, const Chain& parents, std::string& out) const
{
    // The decorations of the chain's class names, the first declaration of each property deciding.
    const Parameter* first[2] = { nullptr, nullptr };
    bool anyClass = false;
    for (const Level& level : parents) {
        if (level.names.empty()) continue;
        anyClass = true;
        for (int d = 0; d < 2; ++d)
            first[d] = first[d] ? first[d] : level.first[d];
    }
    if (!anyClass) {
        for (int d = 0; d < 2; ++d)
            first[d] = cssData.FirstDeclaration(kNoClass, static_cast<CssData::Decoration>(d));
    }
    std::string_view opening[2], closing[2];
    int count = 0;
    for (int d = 0; d < 2; ++d) {
        if (!first[d] || first[d]->value != CssData::decorationValues[d]) continue;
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
    const std::string& tagName = parents.back().tag->name;
    const CssData::Unit* unit = nullptr;
    bool anyClass = false;
    // The last unit over the chain's class names: the innermost level that has one decides.
    for (auto it = parents.rbegin(); it != parents.rend() && !unit; ++it) {
        if (it->names.empty()) continue;
        anyClass = true;
        auto memo = std::find_if(
            it->substitutes.begin(), it->substitutes.end(), [&](const auto& entry) { return entry.first == tagName; });
        if (memo == it->substitutes.end()) {
            it->substitutes.emplace_back(tagName, cssData.LastSubstitute(it->names, tagName));
            memo = it->substitutes.end() - 1;
        }
        unit = memo->second;
    }
    if (!anyClass) unit = cssData.LastSubstitute(kNoClass, tagName);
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
    if (!hrefContainer) return; // no container given, or its label is gone
    hrefContainer->ResetHrefs();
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
        hrefContainer->AddHref(startIndex, endIndex, hrefValues.front());
        hrefValues.pop_front();
        s = FindFrom(finalText, e, open);
    }
}

std::string DocLoader::ReplaceSpecialChars(std::string_view input)
{
    // One pass does both replacements: the two escapes cannot overlap, and neither replacement
    // makes a new escape.
    std::string out;
    out.reserve(input.size());
    for (;;) {
        std::size_t at = input.find('\\');
        out.append(input.substr(0, at));
        if (at == std::string_view::npos) return out;
        std::string_view rest = input.substr(at);
        if (rest.starts_with("\\0025cf")) {
            out += "\xE2\x97\x8F"; // U+25CF
            input.remove_prefix(at + 7);
        } else if (rest.starts_with("\\00208b")) {
            out += "\xE2\x82\x8B"; // U+208B
            input.remove_prefix(at + 7);
        } else {
            out += '\\';
            input.remove_prefix(at + 1);
        }
    }
}
