// The policy page's tag reader: Parameter and Tag, and the reading of one tag in place.
#include "policy/DocTagReader.h"

#include <functional>

using DocText::Is;
using DocText::IsAsciiSpace;
using DocText::SpaceAt;
using DocText::TrimChar;
using DocText::TrimSpace;

namespace {

// Reads one tag in place into a TagView, whose name and attributes are views into the input, and
// converts it to an owning Tag where one is wanted. Tag::Read finds the brackets, ReadTagAt splits
// name from attributes and calls ReadAttribute for each, and a fault message stops the reading at
// the first malformed piece. A TagView is usable only while its input lives. Tag and TagView write
// the same normal form, and their length counts must agree with it.
std::size_t HashOf(std::string_view s) { return std::hash<std::string_view> {}(s); }

} // namespace

DocLoader::Parameter DocLoader::Parameter::Create(std::string_view name, std::string_view value)
{
    return Parameter { std::string(name), std::string(value) };
}

const DocLoader::Parameter& DocLoader::Parameter::CssStyleParameter()
{
    static const Parameter css = Create(TYPE, "text/css");
    return css;
}

// Equal parameters must hash alike for the set that merges style declarations. The factor makes
// the order count, so a swapped name and value normally hash differently.
std::size_t DocLoader::Parameter::Hash() const { return HashOf(name) * 31 + HashOf(value); }

// Only 1 makes an end tag; other numbers give an opening tag.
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

// Must match ToString, which reserves this much. The 2 is for the angle brackets, the 4 for the
// blank, the equals sign and two quotes: a tag "a" with href "x" takes 2 + 1 + 4 + 4 + 1 = 12.
std::size_t DocLoader::Tag::Length() const
{
    std::size_t n = 2 + (isEnd ? 1 : 0) + name.size();
    for (const Parameter& p : parameters)
        n += 4 + p.name.size() + p.value.size();
    return n;
}

// Attributes are left out, so tags that differ only in them share a hash and equality has to tell
// them apart.
std::size_t DocLoader::Tag::Hash() const
{
    std::size_t h = HashOf(name);
    return isEnd ? ~h : h;
}

namespace {

using TagView = DocLoader::TagView;

// The length picks the few names worth comparing. An end tag's name still has its slash here, so
// "/p" gives Other.
TagView::Element ElementOf(std::string_view name)
{
    switch (name.size()) {
    case 1:
        return name[0] == 'p' ? TagView::Paragraph : name[0] == 'a' ? TagView::Hyperlink : TagView::Other;
    case 2:
        return Is(name, DocLoader::Tag::LIST)     ? TagView::List
            : Is(name, DocLoader::Tag::LIST_ITEM) ? TagView::ListItem
                                                  : TagView::Other;
    case 4:
        return Is(name, DocLoader::Tag::SPAN) ? TagView::Span : TagView::Other;
    case 5:
        return Is(name, DocLoader::Tag::STYLE) ? TagView::Style : TagView::Other;
    default:
        return TagView::Other;
    }
}

// The first `c` in [p, end), or null. Attribute pieces are short: a loop finds them sooner than
// a call.
const char* FindChar(const char* p, const char* end, char c)
{
    for (; p < end; ++p) {
        if (*p == c) return p;
    }
    return nullptr;
}

// [p, end) without the white space at its start.
const char* SkipSpace(const char* p, const char* end)
{
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        // Plain ASCII is settled here. Bytes from 0x80 up may begin a longer white space
        // character, so SpaceAt decides and says how many bytes to skip.
        if (c < 0x80 && !IsAsciiSpace(c)) break;
        const std::size_t n = SpaceAt(std::string_view(p, static_cast<std::size_t>(end - p)));
        if (n == 0) break;
        p += n;
    }
    return p;
}

} // namespace

// Reads one attribute at p and moves p to the next one, past the white space between. On a fault
// it returns the message and leaves p, name and value as they were.
const char* DocText::ReadAttribute(
    const char*& p, const char* end, std::string_view& name, std::string_view& value, bool& normal)
{
    const char* eq = FindChar(p, end, DocLoader::Tag::EQ);
    if (!eq) return "an attribute without '='";
    const char* q1 = FindChar(eq + 1, end, DocLoader::Tag::QUOTE);
    const auto* q2 = q1
        ? static_cast<const char*>(std::memchr(q1 + 1, DocLoader::Tag::QUOTE, static_cast<std::size_t>(end - q1 - 1)))
        : nullptr; // a value can be long: an address
    if (!q2) return "an attribute value without its two double quotes";
    name = std::string_view(p, static_cast<std::size_t>(eq - p));
    value = TrimChar(std::string_view(eq + 1, static_cast<std::size_t>(q2 - eq)), DocLoader::Tag::QUOTE);
    const char* after = q2 + 1;
    p = SkipSpace(after, end);
    // Stays true only while the text is written as the normal form would be: the quote directly
    // after the equals sign, then the end or exactly one blank.
    normal = normal && q1 == eq + 1 && (after == end || (*after == DocLoader::Tag::SPACE && p == after + 1));
    return nullptr;
}

void DocText::ReadTagAt(std::string_view input, std::size_t lt, std::size_t gt, TagView& tag)
{
    // Resets what an earlier tag may have left in the view. firstClass and href are not cleared,
    // so they count only when classCount is above zero or hasHref is true. After a missing ">" the
    // name, element and length are not set either.
    tag.at = lt;
    tag.classCount = 0;
    tag.hasHref = false;
    tag.attributes = {};
    tag.normal = true;
    if (gt == std::string_view::npos) {
        tag.fault = "a '<' without '>'";
        return;
    }
    tag.fault = nullptr;
    const char* open = input.data() + lt + 1;
    const char* close = input.data() + gt;
    const char* blank = FindChar(open, close, DocLoader::Tag::SPACE);
    if (!blank) {
        tag.name = std::string_view(open, static_cast<std::size_t>(close - open));
        tag.length = tag.name.size() + 2;
        tag.element = ElementOf(tag.name);
        return;
    }
    tag.name = std::string_view(open, static_cast<std::size_t>(blank - open));
    tag.element = ElementOf(tag.name);
    const std::string_view after(blank, static_cast<std::size_t>(close - blank));
    // Most tags have one blank, then a plain character, and end in one: then that blank is all
    // the white space to trim.
    auto plain
        = [](char c) { return static_cast<unsigned char>(c) < 0x80 && !IsAsciiSpace(static_cast<unsigned char>(c)); };
    const std::string_view rest
        = after.size() > 1 && plain(after[1]) && plain(after.back()) ? after.substr(1) : TrimSpace(after);
    tag.attributes = rest;
    // With one blank before href="x", the text from the blank on is 9 bytes and rest is 8,
    // starting right after it: normal. A second blank, or one before the ">", makes it false.
    tag.normal = !rest.empty() && rest.data() == blank + 1 && rest.size() == after.size() - 1;
    tag.length = 2 + tag.name.size();
    const char* p = rest.data();
    const char* end = p + rest.size();
    while (p < end) {
        std::string_view name, value;
        if ((tag.fault = ReadAttribute(p, end, name, value, tag.normal))) return;
        tag.length += 4 + name.size() + value.size();
        // Counts each class attribute but keeps the first value whole, so "a b" is one class
        // value. The first href wins likewise.
        if (Is(name, DocLoader::Parameter::CLASS) && tag.classCount++ == 0) tag.firstClass = value;
        if (Is(name, DocLoader::Parameter::HREF) && !tag.hasHref) {
            tag.hasHref = true;
            tag.href = value;
        }
    }
}

// Needs no case for end tags, because the name read by ReadTagAt begins with their slash.
std::string DocLoader::TagView::Text() const
{
    std::string out;
    out.reserve(length);
    out += Tag::TAG_OPEN;
    out += name;
    ForEachAttribute([&](std::string_view n, std::string_view v) {
        out += Tag::SPACE;
        out += n;
        out += Tag::EQ;
        out += Tag::QUOTE;
        out += v;
        out += Tag::QUOTE;
    });
    out += Tag::TAG_CLOSE;
    return out;
}

std::optional<DocLoader::Tag> DocLoader::Tag::Next(std::string_view input) { return Read(input).tag; }

DocLoader::TagScan DocLoader::Tag::Read(std::string_view input)
{
    TagScan scan;
    std::size_t lt = input.find(TAG_OPEN);
    if (lt == std::string_view::npos) return scan;
    TagView view;
    // The first ">" ends the tag even inside quotes: href="x>y" is cut after x, lacks its second
    // quote and becomes a fault.
    DocText::ReadTagAt(input, lt, input.find(TAG_CLOSE, lt + 1), view);
    scan.at = lt;
    scan.fault = view.fault;
    if (view.fault) return scan;
    // An end tag keeps the slash in its name with isEnd false, and ToString still writes it
    // correctly.
    Tag tag { false, std::string(view.name), {} };
    view.ForEachAttribute(
        [&](std::string_view n, std::string_view v) { tag.parameters.push_back(Parameter::Create(n, v)); });
    scan.tag = std::move(tag);
    return scan;
}
