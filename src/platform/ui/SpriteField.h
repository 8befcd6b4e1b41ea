// Sprite fields in scene files: "images/button" (the whole picture) or
// {"texture": "images/sheet", "rect": [x, y, w, h], "border": [left, bottom, right, top]}
// (texture pixels, y from the bottom), or null. A picture that cannot be loaded fails the load.
#pragma once

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Sprite.h"

namespace quill {

template <> struct FieldCodec<std::shared_ptr<const Sprite>> {
    static void Read(const Json::Value& v, std::shared_ptr<const Sprite>& out, LoadContext& ctx);
    static Json::Value Write(const std::shared_ptr<const Sprite>& v, DumpContext& ctx);
    static void Copy(const std::shared_ptr<const Sprite>& from, std::shared_ptr<const Sprite>& to, CopyContext&)
    {
        to = from;
    }
};

} // namespace quill
