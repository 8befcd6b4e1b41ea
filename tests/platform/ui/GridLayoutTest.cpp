// Grid placement: cells centred in the parent, rows from the top, a short last row centred,
// switched-off children left out, and children added at run time placed before the next draw.
#include "platform/ui/GridLayout.h"

#include "UiFixture.h"

using namespace quill;
using GridLayoutTest = quilltest::UiWorld;

TEST_F(GridLayoutTest, PlacesSwitchedOnChildrenRowByRowFromTheTop)
{
    RectTransform& panel = MakeRect("Panel", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 1000, 1000 });
    GridLayout& grid = panel.Object().AddComponent<GridLayout>();
    grid.cellSize = { 100, 50 };
    grid.spacing = { 10, 20 };
    grid.columns = 3;
    std::vector<RectTransform*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(
            &MakeRect("Item" + std::to_string(i), { 0, 0 }, { 1, 1 }, { 7, 7 }, { 0, 0 }, { 0, 0 }, &panel.Object()));
    items[4]->Object().SetActive(false); // five placed: a row of three and a centred row of two
    Frame();

    const Vec2 expected[] = { { -110, 35 }, { 0, 35 }, { 110, 35 }, { -55, -35 }, {}, { 55, -35 } };
    for (int i : { 0, 1, 2, 3, 5 }) {
        EXPECT_EQ(items[size_t(i)]->AnchoredPosition(), expected[i]) << i;
        EXPECT_EQ(items[size_t(i)]->Size(), (Vec2 { 100, 50 })) << i;
    }

    // A child made at run time joins the grid in the next frame.
    RectTransform& late
        = MakeRect("Late", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 1, 1 }, { 0.5f, 0.5f }, &panel.Object());
    Frame();
    EXPECT_EQ(late.AnchoredPosition(), (Vec2 { 110, -35 }));
    EXPECT_EQ(items[3]->AnchoredPosition(), (Vec2 { -110, -35 }));
}
