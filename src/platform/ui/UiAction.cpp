// Widget events bound by name to component operations.
#include "platform/ui/UiAction.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"

#include <map>
#include <utility>

namespace quill {

namespace {
// Built on the first call, so registrations made during static initialization in other files find
// the map ready whatever their order.
std::map<std::pair<std::type_index, std::string>, UiAction::Operation, std::less<>>& Operations()
{
    static std::map<std::pair<std::type_index, std::string>, UiAction::Operation, std::less<>> operations;
    return operations;
}

const bool registeredUiAction = [] {
    RegisterEnum<UiActionEvent>({ { "Click", UiActionEvent::Click }, { "ValueChanged", UiActionEvent::ValueChanged } });
    return RegisterComponent<UiAction>("UiAction", [](auto& t) {
        t.Field("target", &UiAction::target);
        t.Field("action", &UiAction::action);
        t.Field("argument", &UiAction::argument);
        t.Field("event", &UiAction::event);
    });
}();
} // namespace

void UiAction::RegisterFor(std::type_index type, std::string_view name, Operation operation)
{
    // Registering the same type and name again replaces the earlier operation.
    Operations()[{ type, std::string(name) }] = std::move(operation);
}

// The key is the target's runtime type, matched exactly: an operation registered for a base class
// is not found for a derived component.
const UiAction::Operation* UiAction::Find(const Component& target, std::string_view name)
{
    auto& operations = Operations();
    auto it = operations.find(std::make_pair(std::type_index(typeid(target)), std::string(name)));
    return it == operations.end() ? nullptr : &it->second;
}

// Target and operation are looked up at each event, so a binding that failed once works as soon as
// both exist; only its error line is not repeated.
void UiAction::Invoke()
{
    Component* t = target.Get();
    const Operation* operation = t ? Find(*t, action) : nullptr;
    if (!operation) {
        if (!_reported) {
            _reported = true;
            Log::Error("UiAction: '" + Object().Path() + "': "
                + (t ? "'" + std::string(t->TypeName()) + "' has no action '" + action + "'"
                     : "no target for '" + action + "'"));
        }
        return;
    }
    (*operation)(*t, argument);
}

void UiAction::OnEnable()
{
    if (event == UiActionEvent::Click) {
        if (Button* button = GetComponent<Button>())
            _bag.Add(button->onClick.Subscribe([this](const Unit&) { Invoke(); }));
    } else if (Slider* slider = GetComponent<Slider>()) {
        // The slider's new value is dropped: the operation gets the fixed `argument`, as for a
        // click.
        _bag.Add(slider->onValueChanged.Subscribe([this](const float&) { Invoke(); }));
    }
    // OnDisable empties the bag, so zero here means this enabling found no widget.
    if (_bag.Count() == 0) {
        Log::Error("UiAction: '" + Object().Path() + "' has no " + (event == UiActionEvent::Click ? "Button" : "Slider")
            + " to listen to");
    }
}

// The next OnEnable subscribes afresh, reading `event` anew.
void UiAction::OnDisable() { _bag.Clear(); }

} // namespace quill
