// Makes an image take touches only where its picture is not transparent, so odd-shaped buttons
// are not hit in their empty corners. Needs a readable picture; with an unreadable one it logs
// once and removes itself, leaving the plain rectangle.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/HitTestFilter.h"
#include "platform/ui/Image.h"

#include <memory>

class CustomShapeButton : public quill::Component, public quill::HitTestFilter {
public:
    quill::Handle<quill::Image> _image;
    std::shared_ptr<const quill::Sprite> _sprite;

    bool IsRaycastLocationValid(quill::Vec2 sp, const quill::Canvas* eventCamera) override;

    // The texture pixel a local point (from the pivot) of the image falls on.
    static quill::Vec2 TexturePixel(const quill::Image& image, const quill::Sprite& sprite, quill::Vec2 local);

    static constexpr const char* NOT_READABLE
        = "Mask texture not readable, set your sprite to Texture Type 'Advanced' and check 'Read/Write Enabled'";

protected:
    void OnFirstFrame() override;
};
