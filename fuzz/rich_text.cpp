// Fuzz target for the label markup scanner and the text layout: any bytes give one quad per
// code point (four vertices each), finite positions, link ranges inside the text, and link boxes
// that hold the link's characters; a crash, a hang or a broken invariant is a finding.
// The first byte picks the options (links on or off, wrapping, alignment) and the label width.
#include "platform/ui/Markup.h"
#include "platform/ui/TextLayout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const quill::MarkupOptions options { (flags & 1) != 0 };

    const quill::MarkupText parsed = quill::Markup::Parse(text, options);
    const std::size_t count = quill::Markup::DecodeUtf8(text).size();
    Check(parsed.chars.size() == count);
    for (const auto& link : parsed.links) {
        Check(!link.id.empty());
        Check(link.first >= 0 && link.first <= static_cast<int>(count));
        Check(link.last >= -1 && link.last < static_cast<int>(count));
    }
    for (const auto& c : parsed.chars)
        Check(c.link < static_cast<int>(parsed.links.size()));

    quill::TextSettings settings;
    settings.fontSize = 8.0f + static_cast<float>(flags >> 4) * 4.0f;
    settings.wrap = (flags & 2) != 0;
    settings.horizontal = static_cast<quill::HorizontalAlign>((flags >> 2) % 3);
    settings.vertical = static_cast<quill::VerticalAlign>((flags >> 3) % 3);
    const float width = 20.0f + static_cast<float>(flags) * 3.0f;
    const quill::TextMesh mesh = quill::TextLayout::Build(parsed, settings, { -width / 2, -100, width, 200 });
    Check(mesh.quads.size() == count);
    Check(mesh.vertices.size() == count * 4);
    for (const auto& v : mesh.vertices)
        Check(std::isfinite(v.x) && std::isfinite(v.y));
    Check(mesh.links.size() == parsed.links.size());
    for (const auto& link : mesh.links)
        for (const auto& box : link.boxes)
            Check(box.width >= 0 && box.height >= 0 && quill::TextLayout::LinkAt(mesh, box.Center()) >= 0);
    return 0;
}
