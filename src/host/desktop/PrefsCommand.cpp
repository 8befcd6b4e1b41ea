// The QA front of the preference file: parses the sub-command and runs it on the SQLite store.
#include "host/desktop/PrefsCommand.h"

#include "host/desktop/SqlitePrefs.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsText.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace quill {

namespace {

constexpr const char* Usage = "usage: quillmere [--data-dir DIR] prefs list\n"
                              "       quillmere [--data-dir DIR] prefs get KEY\n"
                              "       quillmere [--data-dir DIR] prefs set [--text] KEY VALUE\n"
                              "       quillmere [--data-dir DIR] prefs delete KEY | --all\n";

// Returns the exit code, so that a caller can report and leave in one statement.
int UsageError(std::ostream& err, const std::string& problem)
{
    err << "prefs: " << problem << "\n" << Usage;
    return 2;
}

// A parsed command line. Parse sets each flag only for the verb noted beside it.
struct Request {
    std::string verb;
    bool text = false; // set --text
    bool all = false; // delete --all
    std::vector<std::string> operands;
};

// Options follow the verb and come before the operands; "--" ends them.
std::optional<Request> Parse(const std::vector<std::string>& args, std::ostream& err, int& code)
{
    // The caller has made sure that args is not empty and that its first word is a known verb.
    Request request;
    request.verb = args.front();
    size_t i = 1;
    // Stops at the first word without a leading "--". So "set volume -5" keeps -5 as the value,
    // and "set name --text" stores the text "--text".
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        const std::string& option = args[i];
        if (option == "--") {
            // Steps over the "--" itself: "set -- --a 1" leaves the operands "--a" and "1".
            ++i;
            break;
        }
        if (option == "--text" && request.verb == "set") {
            request.text = true;
        } else if (option == "--all" && request.verb == "delete") {
            request.all = true;
        } else {
            code = UsageError(err, "unknown option " + PrefsText::Quote(option) + " for " + request.verb);
            return std::nullopt;
        }
    }
    request.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // Also the index into names below, so it must stay within 0 to 2. A get, or a delete without
    // --all, falls through to 1.
    size_t wanted = request.verb == "list" ? 0 : request.verb == "set" ? 2 : request.all ? 0 : 1;
    // The count must match exactly: "delete --all KEY" is refused before anything is deleted.
    if (request.operands.size() != wanted) {
        static const char* names[] = { "no operands", "KEY", "KEY and VALUE" };
        code = UsageError(err, request.verb + (request.all ? " --all" : "") + " takes " + names[wanted]);
        return std::nullopt;
    }
    return request;
}

} // namespace

// Arguments are checked in full before the store is touched, because opening it creates a missing
// folder and file, even for list or get.
int RunPrefsCommand(
    const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err)
{
    if (args.empty()) return UsageError(err, "missing sub-command");
    const std::string& verb = args.front();
    if (verb == "help" || verb == "--help" || verb == "-h") {
        out << Usage;
        return 0;
    }
    if (verb != "list" && verb != "get" && verb != "set" && verb != "delete") {
        return UsageError(err, "unknown sub-command " + PrefsText::Quote(verb));
    }
    int code = 0;
    std::optional<Request> request = Parse(args, err, code);
    if (!request) return code;

    std::filesystem::path folder = dataDir.empty() ? Device::DataFolder() : dataDir;
    // The folder, or the nearest of its parents that exists, must be a folder: else say which
    // one is a file (SQLite would only say "Not a directory" about the store).
    std::error_code ec;
    // Climbs to the nearest entry that exists. With a file /tmp/a, the folder /tmp/a/b is not
    // found, then /tmp/a is, and gets reported. A relative path ends the loop when its parent is
    // empty.
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) {
            // The root is its own parent, so without this the loop would not end.
            if (p == p.parent_path()) break;
            continue;
        }
        if (!std::filesystem::is_directory(p, ec)) {
            err << "prefs: cannot open the store: " << (p == folder ? "the data folder " : "")
                << PrefsText::Quote(p.string()) << " is a file, not a folder\n";
            return 1;
        }
        break;
    }
    // The store's own lines are held back: when it cannot open, its reason goes into the one
    // line that says so (it would also say the app runs on without saving, which is not ours).
    std::ostringstream opening;
    // An optional, so that the redirection can end before the function does.
    std::optional<LogToStream> toOpening(std::in_place, opening);
    SqlitePrefs store(folder / SqlitePrefs::DefaultFileName);
    // A store that is read-only or was started afresh goes on: its entries can still be listed.
    const bool unavailable = store.Status() == SqlitePrefs::OpenStatus::Unavailable;
    toOpening.reset();
    if (unavailable) {
        std::string reason = opening.str();
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        // The order matters, as each prefix is tried once: "error: Prefs: cannot open X" becomes
        // "cannot open X".
        for (const std::string_view drop : { std::string_view("error: "), std::string_view("Prefs: ") })
            if (reason.starts_with(drop)) reason.erase(0, drop.size());
        // Cuts the ending that SqlitePrefs::Open adds to an unavailable store's line; the wording
        // must match there.
        if (const size_t tail = reason.find("; running with"); tail != std::string::npos) reason.resize(tail);
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        err << "prefs: cannot open the store " << store.File().string() << (reason.empty() ? "" : ": " + reason)
            << "\n";
        return 1;
    }
    // What a successful opening reported goes to err, leaving out with the data alone.
    err << opening.str();

    if (verb == "list") {
        // Escaping keeps tabs and line ends out of the fields, so each row has exactly three
        // columns.
        for (const auto& [key, value] : store.Entries()) {
            out << PrefsText::Escape(key) << '\t' << PrefsText::TypeName(value) << '\t'
                << PrefsText::Escape(PrefsText::Format(value)) << '\n';
        }
        return 0;
    }
    // Only "delete --all" gets here without operands, and it does not read key.
    const std::string& key = request->operands.empty() ? verb : request->operands[0];
    if (verb == "get") {
        const PrefsValue* value = store.Find(key);
        if (!value) {
            err << "prefs: no key " << PrefsText::Quote(key) << "\n";
            return 1;
        }
        out << PrefsText::Escape(PrefsText::Format(*value)) << '\n'; // as list shows it: one line, no controls
        return 0;
    }
    if (verb == "set") {
        const std::string& text = request->operands[1];
        // With --text, 42 stays text and there is no note, since ParseValue is not asked.
        PrefsText::Parsed parsed = request->text ? PrefsText::Parsed { text, {} } : PrefsText::ParseValue(text);
        if (!parsed.note.empty()) {
            err << "prefs: " << PrefsText::Quote(text) << " " << parsed.note << "; stored as text\n";
        }
        if (!store.Set(key, parsed.value)) {
            err << "prefs: could not store " << PrefsText::Quote(key) << "\n";
            return 1;
        }
        return 0;
    }
    // delete
    if (request->all) {
        if (!store.DeleteAll()) {
            err << "prefs: could not delete the keys\n";
            return 1;
        }
        return 0;
    }
    // Looked up first because Delete also succeeds when no row matches, and an absent key must
    // give exit code 1.
    if (!store.Find(key)) {
        err << "prefs: no key " << PrefsText::Quote(key) << "\n";
        return 1;
    }
    if (!store.Delete(key)) {
        err << "prefs: could not delete " << PrefsText::Quote(key) << "\n";
        return 1;
    }
    return 0;
}

} // namespace quill
