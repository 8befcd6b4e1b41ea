// A picture for widgets: a rectangle inside a texture (texture pixels, y from the bottom) with
// nine-slice borders for sliced images.
#pragma once

#include "platform/math/Vec.h"
#include "platform/ui/Texture.h"

#include <memory>
#include <string>
#include <string_view>

namespace quill {

struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0; // texture pixels
    friend bool operator==(SpriteBorder, SpriteBorder) = default;
};

class Sprite {
public:
    // The whole texture of "images/name" as a sprite, its pixels decoded at their first use;
    // none (and the texture's error line) when the file is missing, damaged or cut off.
    static std::shared_ptr<const Sprite> Load(std::string_view resourcePath);
    // A part of a texture; the rectangle is clipped to the texture and the borders to the rectangle.
    static std::shared_ptr<const Sprite> Create(
        std::shared_ptr<Texture> texture, Rect rect, SpriteBorder border = {}, std::string name = {});

    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    Rect TextureRect() const { return _rect; }
    SpriteBorder Border() const { return _border; }
    Vec2 Size() const { return { _rect.width, _rect.height }; }
    const std::string& Name() const { return _name; }
    const std::string& Source() const { return _source; } // what the scene data named, for dumps
    void SetSource(std::string source) { _source = std::move(source); }

    // Texture coordinates 0..1 of a point of the sprite rectangle given in texture pixels from
    // its lower-left corner, in the renderer's convention (u to the right, v down from the top).
    Vec2 Uv(Vec2 pixel) const;

private:
    std::shared_ptr<Texture> _texture;
    Rect _rect;
    SpriteBorder _border;
    std::string _name;
    std::string _source;
};

} // namespace quill
