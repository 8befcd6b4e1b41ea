// The widget kind table.
#include "platform/ui/UiKinds.h"

#include <unordered_map>

namespace quill {

namespace {
std::unordered_map<const Component*, std::uint8_t>& Table()
{
    static std::unordered_map<const Component*, std::uint8_t> table;
    return table;
}
} // namespace

// Kinds accumulate from zero: UiGraphic then UiLabel on one component gives 4 | 8 = 12.
void UiKinds::Add(const Component* component, UiKind kind) { Table()[component] |= kind; }

// Drops all its kinds at once; a leftover entry would pass to a new component at the same address.
void UiKinds::Remove(const Component* component) { Table().erase(component); }

std::uint8_t UiKinds::Of(const Component* component)
{
    const auto& table = Table();
    auto it = table.find(component);
    return it == table.end() ? 0 : it->second;
}

} // namespace quill
