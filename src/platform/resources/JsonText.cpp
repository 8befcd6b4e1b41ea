// Writing JSON values with two-space indents and UTF-8 text as it is.
#include "platform/resources/JsonText.h"

#include <memory>

namespace quill {

void WritePrettyJson(const Json::Value& root, std::ostream& out)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> w(writer.newStreamWriter());
    w->write(root, &out);
    out << "\n";
}

} // namespace quill
