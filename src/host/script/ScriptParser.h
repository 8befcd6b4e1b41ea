// Splits a script into numbered lines of words: one command a line, words separated by blanks,
// double-quoted words may hold blanks (\" and \\ escape inside them), and a word starting with
// '#' starts a comment that runs to the end of the line. Which commands exist is the runner's
// business; the parser only knows the shape of a line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

struct ScriptLine {
    int number = 0; // 1-based line in the file
    std::vector<std::string> words; // never empty
    std::string text; // the line as written, trimmed, without its comment
};

struct Script {
    std::string name; // the file name, for messages
    std::vector<ScriptLine> lines;
};

struct ScriptParseResult {
    bool ok = false;
    std::string error; // "<name>:<line>: <what is wrong>"
    Script script;
};

class ScriptParser {
public:
    static ScriptParseResult Parse(std::string_view text, std::string name);
    static ScriptParseResult ParseFile(const std::filesystem::path& file);
    // The text as one quoted word that Parse reads back exactly ("\"" and "\\" escaped); none
    // for a text with a line feed, which no word can hold.
    static std::optional<std::string> Quote(std::string_view text);
    static constexpr std::size_t MaxScriptBytes = 4u << 20; // larger scripts are not read

    // Strict number reading for command arguments: the whole word must be the number.
    static bool ReadFloat(const std::string& word, float& out); // finite only
    static bool ReadInt(const std::string& word, long long& out);
};

} // namespace quill
