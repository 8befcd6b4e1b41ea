// Line splitting and word reading of scripts.
#include "host/script/ScriptParser.h"

#include "platform/resources/Resources.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace quill {

namespace {
// Turns script text into numbered lines of words, and words into numbers. ParseFile reads a file
// within a size limit and hands its text to Parse, which stops at the first error and reports it
// with name and line number. Quote does the reverse for one word, escaping just what Parse
// unescapes. Carriage return counts as blank here, so files with Windows line ends need no special
// case.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}
} // namespace

ScriptParseResult ScriptParser::Parse(std::string_view text, std::string name)
{
    // Only the end of the function sets ok; each early return fills in error instead.
    ScriptParseResult result;
    result.script.name = name;
    int number = 0;
    size_t pos = 0;
    if (text.starts_with("\xEF\xBB\xBF")) pos = 3; // a byte-order mark is not part of the first command
    // Equality is allowed so that empty text, or text ending in a newline, gets one last empty
    // pass, which leaves through the break below.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Counted before blank and comment lines are dropped, so numbers match the file.
        ++number;
        pos = end + 1;

        ScriptLine line;
        line.number = number;
        size_t i = 0;
        size_t codeEnd = raw.size();
        while (i < raw.size()) {
            while (i < raw.size() && IsBlank(raw[i]))
                ++i;
            if (i >= raw.size()) break;
            // Seen only where a word would start: a#b stays one word, and a # inside quotes is
            // text.
            if (raw[i] == '#') {
                codeEnd = i;
                break;
            }
            std::string word;
            if (raw[i] == '"') {
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    char c = raw[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\' && i < raw.size() && (raw[i] == '"' || raw[i] == '\\')) c = raw[i++];
                    word += c;
                }
                // The raw line ends at the newline, so quoted text cannot run on to the next line.
                if (!closed) {
                    result.error = name + ":" + std::to_string(number) + ": unterminated quoted text";
                    return result;
                }
                if (i < raw.size() && !IsBlank(raw[i])) {
                    result.error = name + ":" + std::to_string(number) + ": text after a closing quote";
                    return result;
                }
            } else {
                while (i < raw.size() && !IsBlank(raw[i])) {
                    if (raw[i] == '"') {
                        result.error = name + ":" + std::to_string(number) + ": quote inside a word";
                        return result;
                    }
                    word += raw[i++];
                }
            }
            // An empty pair of quotes arrives here too and gives an empty word.
            line.words.push_back(std::move(word));
        }
        if (line.words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // Keeps the spelling as written, quotes included, without the trailing comment: say "hi" #
        // note becomes say "hi".
        line.text = Trim(raw.substr(0, codeEnd));
        result.script.lines.push_back(std::move(line));
        if (end == text.size()) break;
    }
    result.ok = true;
    return result;
}

// Parse splits at newlines before it looks at quotes, so text holding one has no quoted form and
// gives nullopt. For example, a"b becomes "a\"b".
std::optional<std::string> ScriptParser::Quote(std::string_view text)
{
    if (text.find('\n') != std::string_view::npos) return std::nullopt;
    std::string word = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + "\"";
}

ScriptParseResult ScriptParser::ParseFile(const std::filesystem::path& file)
{
    std::string why;
    // A regular file only: a FIFO or a device would have no end, or none that came in time.
    std::optional<std::string> text = Resources::ReadFile(file, MaxScriptBytes, &why, { .regularOnly = true });
    if (!text) {
        ScriptParseResult result;
        result.error = file.string() + ": cannot read the script: " + why;
        return result;
    }
    // The path becomes the script's name and so starts each parse error.
    return Parse(*text, file.string());
}

bool ScriptParser::ReadFloat(const std::string& word, float& out)
{
    if (word.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // The whole word must be used up, so 1.5x fails. The bound lies below the largest float, which
    // keeps the cast in range.
    if (end != word.c_str() + word.size() || !std::isfinite(v) || std::abs(v) > 3.0e38) return false;
    // strtod accepts hexadecimal and "inf"/"nan" spellings; scripts only use plain decimals.
    for (char c : word) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    out = static_cast<float>(v);
    return true;
}

// from_chars takes no leading plus, so it is stepped over first. Trailing characters, overflow and
// a lone + give false. Use out only after true: 12x stores 12 and still fails.
bool ScriptParser::ReadInt(const std::string& word, long long& out)
{
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

} // namespace quill
