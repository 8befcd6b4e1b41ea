#include "platform/resources/Resources.h"

#include "platform/log/Log.h"

#include <fstream>
#include <sstream>

namespace quill {

namespace {
std::filesystem::path& RootRef()
{
#ifdef QUILL_SOURCE_ASSETS
    static std::filesystem::path root = QUILL_SOURCE_ASSETS;
#else
    static std::filesystem::path root = "assets";
#endif
    return root;
}

// A resource path may not leave the assets folder.
bool IsSafe(std::string_view path)
{
    if (path.empty() || path.front() == '/') return false;
    std::filesystem::path p(path);
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}
} // namespace

void Resources::SetRoot(std::filesystem::path root) { RootRef() = std::move(root); }
const std::filesystem::path& Resources::Root() { return RootRef(); }

std::optional<std::filesystem::path> Resources::Find(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    if (!IsSafe(path)) return std::nullopt;
    std::error_code ec;
    auto tryFile = [&](const std::filesystem::path& f) { return std::filesystem::is_regular_file(f, ec); };
    if (extensions.size() == 0) {
        auto f = Root() / std::string(path);
        if (tryFile(f)) return f;
        return std::nullopt;
    }
    for (std::string_view ext : extensions) {
        auto f = Root() / (std::string(path) + std::string(ext));
        if (tryFile(f)) return f;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

std::optional<std::string> Resources::LoadText(std::string_view path)
{
    return LoadText(path, { ".xml", ".txt", ".json", ".html" });
}

std::optional<std::string> Resources::LoadText(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    auto file = Find(path, extensions);
    std::optional<std::string> text;
    if (file) text = ReadFile(*file);
    if (!text) Log::Error("Resources: no resource at '" + std::string(path) + "'");
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(
    std::string_view path, std::initializer_list<std::string_view> extensions)
{
    auto text = LoadText(path, extensions);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

} // namespace quill
