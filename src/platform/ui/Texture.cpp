// PNG loading with SDL2_image, texture settings from an optional JSON file beside the picture,
// and a cache by resource path.
#include "platform/ui/Texture.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <SDL_image.h>
#include <json/json.h>

#include <atomic>
#include <map>
#include <sstream>

namespace quill {

namespace {

std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache()
{
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

std::uint64_t NextId()
{
    static std::atomic<std::uint64_t> next { 1 };
    return next++;
}

// Reads {"readable": bool} from the settings file; anything else in it is an error line.
bool ReadSettings(const std::filesystem::path& file)
{
    auto text = Resources::ReadFile(file);
    if (!text)
        return false;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(*text);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
        Log::Error("Texture: settings '" + file.string() + "' are not a JSON object: " + errors);
        return false;
    }
    for (const auto& key : root.getMemberNames())
        if (key != "readable")
            Log::Error("Texture: settings '" + file.string() + "': unknown key \"" + key + "\"");
    const Json::Value& readable = root["readable"];
    if (!readable.isNull() && !readable.isBool()) {
        Log::Error("Texture: settings '" + file.string() + "': \"readable\" must be true or false");
        return false;
    }
    return readable.asBool();
}

} // namespace

std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath)
{
    std::string error;
    auto texture = Load(resourcePath, error);
    if (!texture)
        Log::Error(error);
    return texture;
}

std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath, std::string& error)
{
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end())
        return it->second;
    auto file = Resources::Find(resourcePath, { ".png" });
    if (!file) {
        error = "Texture: no picture at '" + std::string(resourcePath) + "' (looked for " +
            (Resources::Root() / (std::string(resourcePath) + ".png")).string() + ")";
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(file->string().c_str());
    if (!loaded) {
        error = "Texture: cannot read '" + file->string() + "': " + IMG_GetError();
        return nullptr;
    }
    auto settings = *file;
    settings.replace_extension(".json");
    const bool readable = std::filesystem::exists(settings) && ReadSettings(settings);
    auto texture = FromSurface(loaded, std::string(resourcePath), readable);
    if (texture)
        cache.emplace(std::string(resourcePath), texture);
    return texture;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name, bool readable)
{
    if (!surface)
        return nullptr;
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
        ? surface
        : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba != surface)
        SDL_FreeSurface(surface);
    if (!rgba) {
        Log::Error("Texture: cannot convert '" + name + "' to RGBA: " + SDL_GetError());
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->_name = std::move(name);
    t->_surface = rgba;
    t->_id = NextId();
    t->_readable = readable;
    return t;
}

void Texture::ClearCache()
{
    Cache().clear();
}

Texture::~Texture()
{
    if (_surface)
        SDL_FreeSurface(_surface);
}

std::optional<float> Texture::TexelAlpha(int x, int y) const
{
    if (!_readable)
        return std::nullopt;
    if (!_surface || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h)
        return 0.0f;
    const int row = _surface->h - 1 - y;
    const auto* p = static_cast<const std::uint8_t*>(_surface->pixels) + row * _surface->pitch + x * 4;
    return static_cast<float>(p[3]) / 255.0f;
}

void Texture::SetTexel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (!_surface || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h)
        return;
    auto* p = static_cast<std::uint8_t*>(_surface->pixels) + (_surface->h - 1 - y) * _surface->pitch + x * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    ++_generation;
}

} // namespace quill
