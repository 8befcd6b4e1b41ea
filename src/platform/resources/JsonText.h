// Writes JSON the way the command-line tools print it: two-space indents, UTF-8 text as it is.
#pragma once

#include <json/json.h>
#include <ostream>

namespace quill {

void WritePrettyJson(const Json::Value& root, std::ostream& out); // ends with a line feed

} // namespace quill
