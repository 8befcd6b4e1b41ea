// Inline text markup of labels: <b>, <i>, <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name> and
// their closing tags; with links on, also <link=ID>...</link> and the <#rrggbb> colour shorthand.
// Text is UTF-8; a "character" is one code point. Anything that is not a well-formed tag is text.
#pragma once

#include "platform/math/Vec.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

struct MarkupOptions {
    bool links = false; // <link=ID>, </link> and <#rrggbb>
};

struct MarkupChar {
    char32_t codepoint = 0;
    bool markup = false; // part of a tag: takes no room, drawn as nothing
    bool bold = false;
    bool italic = false;
    bool hasColor = false;
    Color color; // when hasColor
    int link = -1; // index into MarkupText::links, or -1
};

struct MarkupLink {
    std::string id;
    int first = 0; // character index of the link's first text character
    int last = -1; // and of its last (first > last: no text)
};

struct MarkupText {
    std::vector<MarkupChar> chars; // one per code point of the source, tags included
    std::vector<MarkupLink> links;
};

class Markup {
public:
    static MarkupText Parse(std::string_view utf8, MarkupOptions options = {});

    // Helpers shared with other text code.
    static std::optional<Color> ParseHexColor(std::string_view hex); // "#RRGGBB" or "#RRGGBBAA"
    static std::optional<Color> NamedColor(std::string_view name); // "red", "white"... (any case)
    static std::vector<char32_t> DecodeUtf8(std::string_view utf8); // bad bytes become U+FFFD
    static std::string EncodeUtf8(char32_t codepoint);
    static std::string StripTags(std::string_view utf8, MarkupOptions options = {}); // the visible text

    static constexpr std::size_t MaxTagLength = 2048; // longer runs between '<' and '>' are text
    // Links open at once, at most: one more ends the innermost just before it, so that no
    // character lies in more link ranges than this and laying out links stays linear.
    static constexpr std::size_t MaxOpenLinks = 16;
};

} // namespace quill
