// The "prefs" command of the host, for QA: list, read, write and delete stored preferences.
//   quillmere [--data-dir DIR] prefs list|get|set|delete [KEY [VALUE]]
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace quill {

// args: what follows "prefs". dataDir: the folder of "prefs.sqlite3" (empty: the device's data
// folder). Exit code: 0 done, 1 absent key or a store that failed, 2 a usage error.
//   list                    every key: key, type, value a line, tab separated, sorted by key
//                           (backslash, tab, CR, LF and control characters escaped as \\ \t...)
//   get KEY                 the value alone
//   set [--text] KEY VALUE  a whole number fitting 32 bits is an int, a decimal number a float,
//                           anything else text (also a whole number beyond 32 bits: its digits
//                           are kept, with a note on err); --text always stores text
//   delete KEY | delete --all
int RunPrefsCommand(
    const std::vector<std::string>& args, const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

} // namespace quill
