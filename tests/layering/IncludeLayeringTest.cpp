// Reads the #include lines under src/ and fails on an include that points the wrong way between
// folders, or on a cycle between them: app subsystems -> foundation -> platform, the host on top,
// inside platform/ each service only towards the services below it, and inside host/ the shell
// over its drawing and its script runner, and each host's program (the desktop's, the web
// page's) over the shell, neither of them over the other.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Platform services by level: a service includes only services of a lower level.
const std::map<std::string, int> platformLevel = {
    { "log", 0 },
    { "math", 0 },
    { "reactive", 1 },
    { "dispatch", 1 },
    { "resources", 1 },
    { "device", 2 },
    { "time", 2 },
    { "capture", 2 },
    { "prefs", 3 },
    { "scene", 3 },
    { "audio", 4 },
    { "ui", 4 },
    { "android", 4 },
    { "ads", 4 },
    { "analytics", 4 },
    { "tween", 5 },
};
// The host's parts by level, as for the platform services: the shell (HostApp, the services both
// hosts run and the script commands bound to them) stands on the drawing and on the script
// runner; each host's program and the services only it runs stand on the shell.
const std::map<std::string, int> hostLevel = {
    { "render", 0 },
    { "script", 0 },
    { "shell", 1 },
    { "desktop", 2 },
    { "web", 2 },
};
const std::set<std::string> appSubsystems = { "app", "play", "ads", "localization", "policy" };
// Edges against the general direction that the design asks for, each with its reason. The cycle
// check still holds for them (localization must not include foundation back).
const std::map<std::pair<std::string, std::string>, std::string> allowedExceptions = {
    { { "foundation", "localization" },
        "the gallery save's toast text comes from the message table, and number formats follow the app's language" },
};

struct Include {
    std::string file; // as "src/..." with its line, for the message
    std::string from; // folder unit of the including file: "host/shell", "foundation", "platform/ui", ...
    std::string to; // folder unit of the included file
};

// "platform/ui/Label.h" -> "platform/ui"; "host/shell/HostApp.h" -> "host/shell";
// "foundation/VLab.h" -> "foundation"; none for a name that is not a path below src/. A file
// directly in host/ is the unit "host", which belongs in none of its parts.
std::optional<std::string> UnitOf(const std::string& path)
{
    auto slash = path.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string top = path.substr(0, slash);
    if (top != "platform" && top != "host") return top;
    auto second = path.find('/', slash + 1);
    if (second == std::string::npos) return top == "host" ? std::optional<std::string>(top) : std::nullopt;
    return path.substr(0, second);
}

// Why an include between two parts of the host is wrong, or empty when it is allowed.
std::string WrongInHost(const std::string& from, const std::string& to)
{
    if (from == "host" || to == "host")
        return "host/ files live in one of its parts (render/, script/, shell/, desktop/, web/)";
    auto a = hostLevel.find(from.substr(5)), b = hostLevel.find(to.substr(5));
    if (a == hostLevel.end()) return from + " is not in the table of host parts";
    if (b == hostLevel.end()) return to + " is not in the table of host parts";
    if (b->second >= a->second) return "a part of the host includes only parts below it";
    return {};
}

// Why an include from one unit to another is wrong, or empty when it is allowed.
std::string Wrong(const std::string& from, const std::string& to)
{
    const bool fromHost = from == "host" || from.starts_with("host/");
    const bool toHost = to == "host" || to.starts_with("host/");
    if (from == "host") return WrongInHost(from, to);
    if (from == to || allowedExceptions.contains({ from, to })) return {};
    if (fromHost) return toHost ? WrongInHost(from, to) : "";
    if (toHost) return "nothing includes the host";
    const bool fromPlatform = from.starts_with("platform/"), toPlatform = to.starts_with("platform/");
    if (fromPlatform) {
        if (!toPlatform) return "platform/ includes only platform/";
        auto a = platformLevel.find(from.substr(9)), b = platformLevel.find(to.substr(9));
        if (a == platformLevel.end()) return from + " is not in the table of platform services";
        if (b == platformLevel.end()) return to + " is not in the table of platform services";
        if (b->second >= a->second) return "a platform service includes only services below it";
        return {};
    }
    if (from == "foundation") return toPlatform ? "" : "foundation includes only platform/";
    if (appSubsystems.contains(from)) {
        if (toPlatform || to == "foundation" || appSubsystems.contains(to)) return {};
        return "an app subsystem includes app subsystems, foundation and platform only";
    }
    return "src/" + from + " is not in the table of folders";
}

// The app's screens (app/ and play/) refer to each other and build as one library: one unit
// for the cycle check.
std::string CycleUnit(const std::string& unit) { return unit == "app" || unit == "play" ? "app+play" : unit; }

// One line per problem: wrong-way edges with their place, then each cycle between units.
std::vector<std::string> Check(const std::vector<Include>& includes)
{
    std::vector<std::string> problems;
    std::map<std::string, std::set<std::string>> graph;
    std::map<std::pair<std::string, std::string>, std::string> example;
    for (const Include& inc : includes) {
        if (std::string why = Wrong(inc.from, inc.to); !why.empty())
            problems.push_back(inc.file + ": " + inc.from + " includes " + inc.to + ": " + why);
        std::string a = CycleUnit(inc.from), b = CycleUnit(inc.to);
        if (a == b) continue;
        graph[a].insert(b);
        example.try_emplace({ a, b }, inc.file);
    }
    // Depth-first search; a back edge closes a cycle, reported once with one include per edge.
    std::map<std::string, int> state; // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::set<std::string> reported;
    auto visit = [&](auto&& self, const std::string& unit) -> void {
        state[unit] = 1;
        path.push_back(unit);
        for (const std::string& next : graph[unit]) {
            if (state[next] == 1) {
                auto start = std::find(path.begin(), path.end(), next);
                std::vector<std::string> cycle(start, path.end());
                std::vector<std::string> key = cycle;
                std::sort(key.begin(), key.end());
                std::string joined;
                for (const auto& k : key)
                    joined += k + " ";
                if (!reported.insert(joined).second) continue;
                std::string line = "cycle:";
                for (std::size_t i = 0; i < cycle.size(); ++i) {
                    const std::string& to = i + 1 < cycle.size() ? cycle[i + 1] : next;
                    line += " " + cycle[i] + " -> " + to + " (" + example[{ cycle[i], to }] + ")";
                }
                problems.push_back(line);
            } else if (state[next] == 0) {
                self(self, next);
            }
        }
        path.pop_back();
        state[unit] = 2;
    };
    for (const auto& [unit, edges] : graph)
        if (state[unit] == 0) visit(visit, unit);
    return problems;
}

std::vector<Include> ReadIncludes(const fs::path& src)
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
        std::string relative = fs::relative(entry.path(), src).generic_string();
        auto from = UnitOf(relative);
        if (!from) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, includeLine)) continue;
            auto to = UnitOf(m[1].str());
            if (!to || !fs::exists(src / m[1].str())) continue; // a neighbour in the same folder
            includes.push_back({ "src/" + relative + ":" + std::to_string(number), *from, *to });
        }
    }
    return includes;
}

} // namespace

TEST(IncludeLayering, TheSourceTreeHasNoWrongWayIncludeOrCycle)
{
    auto includes = ReadIncludes(fs::path(QUILL_SOURCE_DIR) / "src");
    ASSERT_GT(includes.size(), 100u); // the tree was found and read
    std::string report;
    for (const std::string& p : Check(includes))
        report += p + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

TEST(IncludeLayering, FindsWrongWayEdgesAndCycles)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> edges;
        std::vector<std::string> expectFound; // a piece of each problem line, in order
    };
    const Case cases[] = {
        { { { "host/shell", "play" }, { "play", "foundation" }, { "foundation", "platform/ui" },
              { "platform/ui", "platform/scene" }, { "platform/tween", "platform/ui" }, { "policy", "localization" } },
            {} },
        { { { "platform/scene", "foundation" } }, { "platform/ includes only platform/" } },
        { { { "foundation", "policy" } }, { "foundation includes only platform/" } },
        { { { "foundation", "localization" }, { "localization", "foundation" } }, { "cycle:" } },
        { { { "platform/ui", "platform/tween" } }, { "below it" } },
        { { { "platform/log", "platform/math" } }, { "below it" } }, // same level
        { { { "platform/ui", "platform/newthing" } }, { "platform/newthing is not in the table" } },
        { { { "widgets", "platform/ui" } }, { "src/widgets is not in the table" } },
        { { { "policy", "host/shell" } }, { "nothing includes the host" } },
        { { { "host/shell", "host/render" }, { "host/shell", "host/script" }, { "host/render", "platform/ui" },
              { "host/script", "platform/log" } },
            {} },
        { { { "host/render", "host/shell" } }, { "only parts below it" } },
        { { { "host/script", "host/render" } }, { "only parts below it" } }, // same level
        { { { "host/shell", "host" } }, { "host/ files live in one of its parts" } },
        { { { "host", "platform/ui" } }, { "host/ files live in one of its parts" } },
        { { { "host", "host" } }, { "host/ files live in one of its parts" } },
        { { { "host/widgets", "host/render" } }, { "host/widgets is not in the table of host parts" } },
        { { { "host/web", "host/shell" }, { "host/web", "host/render" }, { "host/web", "platform/prefs" },
              { "host/web", "policy" }, { "host/desktop", "host/shell" }, { "host/desktop", "platform/prefs" } },
            {} },
        { { { "host/shell", "host/web" }, { "host/shell", "host/desktop" } },
            { "only parts below it", "only parts below it" } },
        { { { "host/desktop", "host/web" }, { "host/web", "host/desktop" } },
            { "only parts below it", "only parts below it", "cycle:" } }, // the hosts stand side by side
        { { { "platform/device", "host/web" }, { "app", "host/desktop" } },
            { "nothing includes the host", "nothing includes the host" } },
        { { { "policy", "localization" }, { "localization", "ads" }, { "ads", "policy" } },
            { "cycle: ads -> policy (f0) policy -> localization (f0) localization -> ads (f0)" } },
        { { { "app", "play" }, { "play", "app" } }, {} }, // one library
        { { { "play", "policy" }, { "policy", "app" } }, { "cycle: app+play -> policy" } },
    };
    for (const Case& c : cases) {
        std::vector<Include> includes;
        for (const auto& [from, to] : c.edges)
            includes.push_back({ "f0", from, to });
        auto problems = Check(includes);
        std::string all;
        for (const auto& p : problems)
            all += p + "\n";
        ASSERT_EQ(problems.size(), c.expectFound.size()) << all;
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.expectFound[i]), std::string::npos) << problems[i];
    }
}
