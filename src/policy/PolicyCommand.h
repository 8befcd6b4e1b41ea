// The "policy" inspection command of the host, for the people who write the policy page:
//   quillmere policy FILE
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// args: what follows "policy". Converts FILE as the policy loader converts its cached page (the
// file takes the place of the cached text; a cache asset such as assets/PolicyTextCache.json
// gives its page) and prints JSON on out: Result (true, false or null),
// LoadedHeader, LoadedText, the address followed after redirect notices, and the links of
// LoadedText as character ranges (first and last character, colour tags included) with their
// addresses. The loader's log lines go to err; a failed conversion says why in one line.
// Exit code: 0 converted, 1 a file that cannot be read or a conversion that failed, 2 usage.
constexpr std::size_t MaxPolicyBytes = 8u << 20; // larger policy pages are not read
int RunPolicyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
