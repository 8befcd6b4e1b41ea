// A label that also understands <link=ID>...</link> and the <#rrggbb> colour shorthand, and
// answers which link lies under a screen point.
#pragma once

#include "platform/ui/Label.h"

#include <optional>
#include <string>

namespace quill {

class RichLabel : public Label {
public:
    const std::vector<TextLink>& Links() const { return Mesh().links; }
    int LinkIndexAt(Vec2 screenPoint) const; // -1 when none
    std::optional<std::string> LinkAt(Vec2 screenPoint) const; // the link's ID

    static bool RegisterType();

protected:
    MarkupOptions Options() const override { return { true }; }
};

} // namespace quill
