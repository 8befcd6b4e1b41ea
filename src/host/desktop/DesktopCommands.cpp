// The desktop's table of sub-commands: their help and how each is run with the global options.
#include "host/desktop/DesktopCommands.h"

#include "host/desktop/DesktopServices.h"
#include "host/desktop/PrefsCommand.h"
#include "host/shell/AnalyticsCommand.h"
#include "host/shell/HostOptions.h"
#include "host/shell/ScreensCommand.h"
#include "localization/DictCommand.h"
#include "platform/analytics/Analytics.h"
#include "platform/device/Device.h"
#include "policy/PolicyCommand.h"

namespace quill {

namespace {

// Built on each call, since the path of the store comes from Device::DataFolder() at run time. The
// table below holds the function and not its text, which lets a constexpr row carry help that is
// not constant, and the folder is asked for only when the help is wanted.
std::string PrefsHelp()
{
    // The file name is spelled out here, while RunPrefsCommand opens SqlitePrefs::DefaultFileName,
    // so a renamed store needs both changed. The verbs and options listed must likewise follow the
    // checks in RunPrefsCommand and its Parse.
    return "Usage: quillmere prefs COMMAND [ARGUMENTS] [--data-dir DIR]\n"
           "\n"
           "Lists, reads, writes or deletes the app's stored preferences, in the store of the data\n"
           "folder ("
        + (Device::DataFolder() / "prefs.sqlite3").string()
        + " unless --data-dir\n"
          "names another folder). The app may be running meanwhile.\n"
          "\n"
          "Commands:\n"
          "  list                    every key, its type and its value, one a line, tab-separated\n"
          "  get KEY                 the value stored under KEY (exit 1 when there is none)\n"
          "  set [--text] KEY VALUE  stores VALUE under KEY: a whole number as int, a decimal as\n"
          "                          float, anything else, or anything with --text, as text\n"
          "  delete KEY              removes KEY\n"
          "  delete --all            removes every key\n"
          "  (\"--\" ends the options, for a KEY or VALUE that starts with \"--\")\n"
          "\n"
          "Examples:\n"
          "  quillmere prefs list\n"
          "  quillmere prefs get PrivacyPolicyAccepted\n"
          "  quillmere prefs set volume 0.5\n"
          "  quillmere prefs set --text name 42\n"
          "  quillmere prefs delete --all --data-dir /tmp/quillmere-test\n";
}

std::string PolicyHelp()
{
    // Scripts may depend on these exit codes. RunPolicy returns the result of RunPolicyCommand
    // unchanged, so a code that changes there has to change in this text too.
    return "Usage: quillmere policy FILE\n"
           "\n"
           "Converts a policy page as the app does and prints the result as JSON: Result,\n"
           "LoadedHeader, LoadedText, the address followed after redirect notices, and the links as\n"
           "character ranges of LoadedText with their addresses. FILE is an HTML page, or a policy\n"
           "cache asset (JSON with \"lastUpdateTime\" and \"textData\", like the app's own\n"
           "assets/PolicyTextCache.json), whose page is converted.\n"
           "Exit code: 0 converted, 1 not converted (the reason on standard error), 2 usage.\n"
           "\n"
           "Examples:\n"
           "  quillmere policy assets/PolicyTextCache.json\n"
           "  quillmere policy page.html > converted.json\n";
}

std::string DictHelp()
{
    return "Usage: quillmere dict FILE --lang CODE [KEY...]\n"
           "\n"
           "Loads a dictionary resource in one language and prints it as JSON: the language used,\n"
           "the columns and every entry in load order, or the text of each KEY given (a key with\n"
           "extra parts is written name,part,part).\n"
           "CODE is a device language code (en, ru, de, pt, ja, zh-CN...) or a column code of the\n"
           "dictionary (EN RU DE PT JP CN, in any case); a language without a column shows EN.\n"
           "\n"
           "Examples:\n"
           "  quillmere dict assets/Localization.xml --lang ru\n"
           "  quillmere dict assets/Localization.xml --lang ja header_text button_ok\n";
}

// Like PrefsHelp, this asks for its path at the time of the call, so the text cannot be a
// constant.
std::string AnalyticsHelp()
{
    return "Usage: quillmere analytics [--data-dir DIR]\n"
           "\n"
           "Prints the local analytics event log of the data folder, one JSON line per event as the\n"
           "app recorded it ("
        + Analytics::LogFile().string()
        + " unless --data-dir names\n"
          "another folder), then how many there are. The app records \"INIT_FIREBASE\" once per start\n"
          "when the analytics check reports Available (see --analytics-status).\n"
          "Only lines as the app writes them are printed and counted; how many others there are\n"
          "is said on standard error.\n"
          "Exit code: 0 printed (also when nothing was logged yet), 1 the log cannot be read (not a\n"
          "regular file, a link, a data folder that is not a folder) or holds other lines.\n"
          "\n"
          "Examples:\n"
          "  quillmere analytics\n"
          "  quillmere analytics --data-dir /tmp/quillmere-test\n";
}

// The Run functions share one signature so that the table can point at each of them. Each takes
// from the global options what its command needs and returns the command's exit code as it is.
int RunPrefs(const std::vector<std::string>& args, const HostOptions& globals, std::ostream& out, std::ostream& err)
{
    // dataDir may be empty: RunPrefsCommand then falls back to Device::DataFolder(), the folder
    // PrefsHelp shows.
    return RunPrefsCommand(args, globals.dataDir, out, err);
}

// The global options are left unnamed because none of them is handed on: the conversion depends on
// args alone.
int RunPolicy(const std::vector<std::string>& args, const HostOptions&, std::ostream& out, std::ostream& err)
{
    return RunPolicyCommand(args, out, err);
}

// --lang is a global option: it may stand before "dict" as well as after it.
int RunDict(const std::vector<std::string>& args, const HostOptions& globals, std::ostream& out, std::ostream& err)
{
    // The language travels beside args, as the global parse has already put it into globals.lang.
    return RunDictCommand(args, out, err, globals.lang);
}

int RunAnalytics(const std::vector<std::string>& args, const HostOptions& globals, std::ostream& out, std::ostream& err)
{
    // The folder is handed on as given, even when empty; nothing is resolved here.
    return RunAnalyticsCommand(args, globals.dataDir, out, err);
}

// The one command that gets the whole of the global options, and the desktop's services with them.
int RunScreens(const std::vector<std::string>& args, const HostOptions& globals, std::ostream& out, std::ostream& err)
{
    // Making the services opens no store: services.prefs is a function, and a SqlitePrefs comes
    // into being only when that function is called.
    return ScreensCommand::Run(args, globals, DesktopServices(), out, err);
}

// The dict row leaves this list empty and takes its single language from globals.lang. The array
// stands at namespace scope because the constexpr row for screens refers to it.
constexpr std::string_view ScreensOwn[] = { "--lang" }; // several languages, as its help shows

// Constant data: a host whose main does not hand this table to the parser links none of it.
constexpr HostCommand Commands[] = {
    { "prefs", "List, read, write or delete stored preferences: prefs list|get|set|delete [KEY [VALUE]]", PrefsHelp, {},
        RunPrefs },
    { "policy", "Convert a policy page (or the policy cache asset) as the app does, print JSON: policy FILE",
        PolicyHelp, {}, RunPolicy },
    { "dict", "Load a dictionary resource for a language and print its entries as JSON: dict FILE --lang CODE [KEY...]",
        DictHelp, {}, RunDict },
    { "screens", "Render every screen and popup, headless, to PNG files: screens --out DIR [--lang CODE...]",
        ScreensCommand::Help, ScreensOwn, RunScreens },
    { "analytics", "Print the local analytics event log of the data folder: analytics", AnalyticsHelp, {},
        RunAnalytics },
};

} // namespace

// The span views a constant array that lives as long as the program, so a caller may keep it. Its
// length follows the array: a new command needs only a row, placed where the main help should list
// it.
std::span<const HostCommand> DesktopCommands() { return Commands; }

} // namespace quill
