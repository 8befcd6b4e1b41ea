// Pictures loaded from PNG files (SDL2_image) into surfaces the renderer turns into its own
// textures. A texture is readable (its texels can be asked for) only when its settings say so,
// as on a phone where pixel reads need the picture kept in memory.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

class Texture {
public:
    // "images/button" is assets/images/button.png; an optional assets/images/button.json holds
    // its settings ({"readable": true}). Loaded once and shared. Missing or broken: none and one
    // error line naming the file.
    static std::shared_ptr<Texture> Load(std::string_view resourcePath);
    // The same, but a failure is described in `error` instead of logged.
    static std::shared_ptr<Texture> Load(std::string_view resourcePath, std::string& error);
    // Takes ownership of the surface (converted to RGBA bytes); null when the surface is null.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name, bool readable);
    static void ClearCache();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return _name; }
    int Width() const { return _surface ? _surface->w : 0; }
    int Height() const { return _surface ? _surface->h : 0; }
    SDL_Surface* Surface() const { return _surface; } // SDL_PIXELFORMAT_RGBA32, rows top down
    std::uint64_t Id() const { return _id; }          // unique for the run
    unsigned Generation() const { return _generation; } // changes when the pixels change

    bool Readable() const { return _readable; }
    void SetReadable(bool readable) { _readable = readable; }
    // Alpha 0..1 of texel (x, y), y counted from the bottom row. None when the texture is not
    // readable; 0 outside the texture.
    std::optional<float> TexelAlpha(int x, int y) const;
    void SetTexel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a); // same rows

private:
    Texture() = default;

    std::string _name;
    SDL_Surface* _surface = nullptr;
    std::uint64_t _id = 0;
    unsigned _generation = 1;
    bool _readable = false;
};

} // namespace quill
