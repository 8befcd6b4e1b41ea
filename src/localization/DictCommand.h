// The "dict" inspection command of the host, for the people who write dictionary resources:
//   quillmere dict FILE --lang CODE [KEY...]
#pragma once

#include <ostream>
#include <string>
#include <vector>

// args: what follows "dict". Loads FILE as a dictionary resource in the language CODE (one of
// EN RU DE PT JP CN; a code that is no column of FILE falls back to EN, with a note on err) and
// prints JSON on out: the language used, the columns, and every entry in load order, or, when
// keys are given, the text of each key (a key with extra parts is written "name,part,part").
// languageCode: a CODE given apart from args (the host's global --lang); when not empty it is the one
// used, also over a --lang in args. The log lines of the load and the look-ups go to err.
// Exit code: 0 done, 1 a file that cannot be read or is no XML the dictionary reads, 2 usage.
int RunDictCommand(
    const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const std::string& languageCode = {});
