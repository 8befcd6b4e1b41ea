// The sub-commands of the quillmere executable that take over the run ("quillmere prefs list"):
// one table of each one's name, help, the global options it reads itself, and what runs it.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class HostOptions;

struct HostCommand {
    const char* name;
    const char* summary; // its line in the main help
    std::string (*help)(); // "quillmere NAME --help"
    // Global options' names that the command reads itself when they stand after its name
    // ("screens --lang de --lang ja"); any other global option there is moved before it.
    std::span<const std::string_view> own;
    // args: what follows the name, global options taken out; globals: the options as parsed.
    // Returns the exit code.
    int (*run)(const std::vector<std::string>& args, const HostOptions& globals, std::ostream& out, std::ostream& err);

    // A host's main hands the parser its own table (the desktop's: DesktopCommands()).
    static const HostCommand* Find(std::span<const HostCommand> commands, std::string_view name);
};

} // namespace quill
