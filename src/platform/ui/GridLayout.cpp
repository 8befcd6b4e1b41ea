// Grid placement of child rectangles.
#include "platform/ui/GridLayout.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace quill {

namespace {
const bool registeredGridLayout = RegisterComponent<GridLayout>("GridLayout", [](auto& t) {
    t.Field("cellSize", &GridLayout::cellSize);
    t.Field("spacing", &GridLayout::spacing);
    t.Field("columns", &GridLayout::columns);
});

// Requiring a RectTransform here lets Arrange use each child's without a null check.
std::vector<const SceneObject*> Placeable(const SceneObject& parent)
{
    std::vector<const SceneObject*> out;
    for (SceneObject* c : parent.Children())
        if (c->ActiveSelf() && !c->IsDestroying() && RectTransform::Of(*c)) out.push_back(c);
    return out;
}
} // namespace

// The remembered pointers are only compared, not followed, so they may outlive their children. A
// change to cellSize, spacing or columns is not noticed here and needs a call to Arrange.
void GridLayout::OnFrame()
{
    // Only a change of the arranged children costs a placement.
    if (Placeable(Object()) != _placed) Arrange();
}

void GridLayout::Arrange()
{
    _placed = Placeable(Object());
    const int n = static_cast<int>(_placed.size());
    // Zero or negative columns become one, which keeps the divisions below valid.
    const int cols = std::max(columns, 1);
    // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (n + cols - 1) / cols;
    const float height = rows * cellSize.y + std::max(rows - 1, 0) * spacing.y;
    for (int i = 0; i < n; ++i) {
        const int row = i / cols, col = i % cols;
        const int inRow = std::min(cols, n - row * cols);
        const float width = inRow * cellSize.x + (inRow - 1) * spacing.x;
        RectTransform* rt = RectTransform::Of(*_placed[static_cast<size_t>(i)]);
        // Centred anchors and pivot make the position an offset between the parent's and the
        // cell's centres.
        rt->SetAnchors({ 0.5f, 0.5f }, { 0.5f, 0.5f });
        rt->SetPivot({ 0.5f, 0.5f });
        rt->SetSizeDelta(cellSize);
        // With 7 cells of 200, no spacing and 3 columns, a full row has x at -200, 0 and 200, and
        // the lone last cell has x 0, y -200.
        rt->SetAnchoredPosition({ -width / 2 + cellSize.x / 2 + col * (cellSize.x + spacing.x),
            height / 2 - cellSize.y / 2 - row * (cellSize.y + spacing.y) });
    }
}

} // namespace quill
