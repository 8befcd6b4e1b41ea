// Decoding of HTML character references in text: every named reference of the HTML standard
// (generated table, legacy names without ';' included) and the decimal and hexadecimal forms.
#pragma once

#include <string>
#include <string_view>

class HtmlEntities {
public:
    // Replaces each reference by its character; anything that is not a reference stays as it is.
    static std::string Decode(std::string_view text);
    // The same for an attribute's value, as HTML reads one: a named reference written without
    // its ';' and followed by '=' or a letter or digit stays as written ("?a=1&copy=2" keeps
    // "&copy", which is a parameter there, not a sign).
    static std::string DecodeAttribute(std::string_view value);

    // The replacement of the named reference `name` (without '&', with its ';' if it has one),
    // or "" when the table has no such name.
    static std::string_view Named(std::string_view name);

private:
    static std::string DecodeText(std::string_view text, bool inAttribute);
};
