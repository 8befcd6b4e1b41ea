// The dict command: a dictionary read from a file, printed as JSON.
#include "localization/DictCommand.h"

#include "localization/DTextSource.h"
#include "platform/log/Log.h"
#include "platform/resources/JsonText.h"
#include "platform/resources/Resources.h"

#include <json/json.h>
#include <memory>

namespace {

Json::Value List(std::span<const std::string> items)
{
    // Made an array up front, so that an empty list prints as [] and not as null.
    Json::Value a(Json::arrayValue);
    for (const std::string& s : items)
        a.append(s);
    return a;
}

// Cuts at every comma without trimming: "a,b" gives "a" and "b", "a," gives "a" and "". There is
// always at least one part, which the caller relies on. A key value that itself holds a comma
// cannot be asked for this way.
std::vector<std::string> SplitKey(const std::string& key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = key.find(',', start);
        // Without a further comma the count is huge and substr stops at the end of the key.
        parts.push_back(key.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

} // namespace

// Returns 0 once the JSON is written, 1 when the file cannot be read or parsed, 2 for a bad
// command line.
int RunDictCommand(
    const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& languageCode)
{
    std::string file, code;
    std::vector<std::string> keys;
    bool haveLang = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A "--lang" with nothing after it falls through to the unknown option branch; a lone "--"
        // counts as a file or key.
        if (a == "--lang" && i + 1 < args.size()) {
            code = args[++i];
            haveLang = true;
        } else if (a.rfind("--lang=", 0) == 0) {
            code = a.substr(7);
            haveLang = true;
        } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
            err << "dict: unknown option '" << a << "'\n";
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            keys.push_back(a);
        }
    }
    // The caller's code, when given, wins over a --lang among the arguments.
    if (!languageCode.empty()) {
        code = languageCode;
        haveLang = true;
    }
    if (file.empty() || !haveLang || code.empty()) {
        err << "usage: quillmere dict FILE --lang CODE [KEY...]\n";
        return 2;
    }
    std::string why;
    std::optional<std::string> text = quill::Resources::ReadFile(file, DTools::DTextSource::MaxFileBytes, &why);
    if (!text) {
        err << "dict: cannot read '" << file << "': " << why << "\n";
        return 1;
    }

    // The same codes as everywhere else: a device code (ja, zh-CN) through the language table,
    // or one of the table's columns (JP, cn).
    const std::optional<quill::SystemLanguage> language = DTools::DTextSource::LanguageFromCode(code);
    if (!language) {
        err << "dict: unknown language code '" << code
            << "' (a device code such as en, ru, ja, zh-CN, or a column: EN RU CN JP DE PT)\n";
        return 2;
    }
    const std::string column = DTools::DTextSource::CodeFor(*language);

    // Stays in scope until the return, as both the build and the key look-ups can write log lines.
    quill::LogToStream logToErr(err);
    auto dictionary = std::make_unique<DTools::DTextSource>();
    // Left on, this would make InitFromText replace the column chosen below with the app's current
    // language.
    dictionary->runtimeLanguageDefinition = false;
    dictionary->language = column;
    if (!dictionary->InitFromText(*text, file)) return 1;
    // Tested first because CodeFor has already turned such a language into "EN", which the
    // comparison below could not tell from a real request for English.
    if (!DTools::DTextSource::LanguageTable().contains(*language)) {
        err << "dict: " << quill::Device::LanguageName(*language) << " has no column in the language table; showing "
            << dictionary->language << "\n";
    } else if (dictionary->language != column) {
        // The build falls back to "EN" when the file's first entry lacks the column: "ja" asks for
        // "JP", but a file with only EN and RU shows "EN".
        err << "dict: " << column << " is no language column of '" << file << "'; showing " << dictionary->language
            << "\n";
    }

    Json::Value root(Json::objectValue);
    root["file"] = file;
    root["language"] = dictionary->language;
    root["languageCodes"] = List(dictionary->LanguageCodes());
    root["extraKeys"] = List(dictionary->ExtraKeys());
    root["keysTotal"] = dictionary->KeysTotal();
    if (keys.empty()) {
        Json::Value entries(Json::arrayValue);
        for (const auto& entry : dictionary->EntriesInLoadOrder()) {
            Json::Value e(Json::objectValue);
            e["key"] = List(entry.key.Parts());
            e["text"] = std::string(dictionary->TextOf(entry));
            entries.append(e);
        }
        root["entries"] = entries;
    } else {
        Json::Value texts(Json::arrayValue);
        for (const std::string& key : keys) {
            std::vector<std::string> parts = SplitKey(key);
            std::vector<std::string> more(parts.begin() + 1, parts.end());
            Json::Value e(Json::objectValue);
            e["key"] = List(parts);
            // A missing key gives "" and an error line, and the command still returns 0. Extra key
            // values are stored escaped, so one with '&' matches only when typed with "&amp;".
            e["text"] = dictionary->GetLocalText(parts.front(), more);
            texts.append(e);
        }
        root["texts"] = texts;
    }
    quill::WritePrettyJson(root, out);
    return 0;
}
