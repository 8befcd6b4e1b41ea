// Writes JSON the way the command-line tools print it: two-space indents, UTF-8 text as it is,
// and any byte of a text that is not UTF-8 replaced by U+FFFD, so the output is always JSON.
#pragma once

#include <json/json.h>
#include <ostream>
#include <string>
#include <string_view>

namespace quill {

void WritePrettyJson(const Json::Value& root, std::ostream& out); // ends with a line feed
std::string ValidUtf8(std::string_view text); // each byte that begins no UTF-8 sequence: U+FFFD

} // namespace quill
