// Rich-text label: link lookup by screen point.
#include "platform/ui/RichLabel.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

namespace quill {

// Finds the link under a screen point by converting the point to the label's local space and
// searching the laid-out text mesh; LinkAt turns the index from LinkIndexAt into an ID.
bool RichLabel::RegisterType()
{
    return RegisterComponent<RichLabel>("RichLabel", [](auto& t) { DescribeLabel<RichLabel>(t); });
}

static const bool registeredRichLabel = RichLabel::RegisterType();

int RichLabel::LinkIndexAt(Vec2 screenPoint) const
{
    const RectTransform* rt = Transform();
    if (!rt) return -1;
    auto local = rt->ScreenToLocal(screenPoint);
    if (!local) return -1;
    return TextLayout::LinkAt(Mesh(), *local);
}

std::optional<std::string> RichLabel::LinkAt(Vec2 screenPoint) const
{
    const int index = LinkIndexAt(screenPoint);
    // Covers a missing transform and a failed conversion too, since both come back as -1.
    if (index < 0) return std::nullopt;
    return Mesh().links[index].id;
}

} // namespace quill
