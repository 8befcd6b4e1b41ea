// Runs one of the tools' commands in the test's own process and keeps what it gave back: the
// exit code, what it wrote on out and on err, and out read as JSON for the commands that print it.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace quilltest {

struct CommandOutcome {
    int code = 0;
    std::string out, err;
    Json::Value json; // out as JSON, with CommandOutput::Json; null when out is empty
};

enum class CommandOutput { Text, Json };

// command(out, err) runs the command and returns its exit code. With CommandOutput::Json, an out
// that is not JSON fails the test.
template <class Command> CommandOutcome RunCommand(Command&& command, CommandOutput output = CommandOutput::Text)
{
    std::ostringstream out, err;
    CommandOutcome r;
    r.code = command(static_cast<std::ostream&>(out), static_cast<std::ostream&>(err));
    r.out = out.str();
    r.err = err.str();
    if (output == CommandOutput::Json && !r.out.empty()) {
        std::string error;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        if (!reader->parse(r.out.data(), r.out.data() + r.out.size(), &r.json, &error))
            ADD_FAILURE() << "the command's out is not JSON (" << error << "):\n" << r.out;
    }
    return r;
}

} // namespace quilltest
