// Widget events bound in scene files to named operations of components: the click of a button
// and the value change of a slider reach the operation with the configured argument; a binding
// that leads nowhere says so once and does nothing.
#include "platform/ui/UiAction.h"

#include "UiFixture.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

using namespace quill;

namespace {

class ActionTarget : public Component {
public:
    std::vector<int> calls;
};
const bool registeredUiActionTest = [] {
    RegisterComponent<ActionTarget>("UiActionTestTarget");
    UiAction::Register<ActionTarget>("Add", [](ActionTarget& t, int n) { t.calls.push_back(n); });
    return true;
}();

const char* ActionScene = R"({ "objects": [ { "name": "Root", "components": [ { "type": "UiActionTestTarget" } ],
  "children": [
    { "name": "Three", "components": [ { "type": "Button" },
        { "type": "UiAction", "target": "Root:UiActionTestTarget", "action": "Add", "argument": 3 } ] },
    { "name": "Plain", "components": [ { "type": "Button" },
        { "type": "UiAction", "target": "Root:UiActionTestTarget", "action": "Add" } ] },
    { "name": "Volume", "components": [ { "type": "Slider", "maxValue": 10 },
        { "type": "UiAction", "target": "Root:UiActionTestTarget", "action": "Add", "argument": 7, "event": "ValueChanged" } ] },
    { "name": "Typo", "components": [ { "type": "Button" },
        { "type": "UiAction", "target": "Root:UiActionTestTarget", "action": "Adf" } ] }
  ] } ] })";

} // namespace

TEST(UiAction, ClicksAndValueChangesCallTheNamedOperationWithTheirArgument)
{
    Device::Reset();
    Engine engine;
    {
        quilltest::TempFolder dir("quill-ui-action");
        std::ofstream(dir / "actions.json") << ActionScene;
        ASSERT_TRUE(engine.LoadSceneFile(dir / "actions.json"));
    }

    ActionTarget* target = engine.Find("Root")->GetComponent<ActionTarget>();
    auto button = [&](const char* path) { return engine.Find(path)->GetComponent<Button>(); };
    LogCapture log;
    button("Root/Three")->onClick.OnNext();
    button("Root/Plain")->onClick.OnNext();
    engine.Find("Root/Volume")->GetComponent<Slider>()->SetValue(4);
    button("Root/Typo")->onClick.OnNext();
    button("Root/Typo")->onClick.OnNext();
    EXPECT_EQ(target->calls, (std::vector<int> { 3, 0, 7 }));
    ASSERT_EQ(log.Errors().size(), 1u); // once, however often it is clicked
    EXPECT_EQ(log.Errors()[0], "UiAction: 'Root/Typo': 'UiActionTestTarget' has no action 'Adf'");

    // A switched-off binding does nothing until it is back on.
    SceneObject* three = engine.Find("Root/Three");
    three->SetActive(false);
    three->GetComponent<Button>()->onClick.OnNext();
    three->SetActive(true);
    three->GetComponent<Button>()->onClick.OnNext();
    EXPECT_EQ(target->calls, (std::vector<int> { 3, 0, 7, 3 }));
}
