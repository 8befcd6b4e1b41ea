// Binds a widget's event to a named operation of a component, in scene data: a click of the
// Button (or a value change of the Slider) on this object calls `action` on `target`.
//     { "type": "UiAction", "target": "Screens:Game", "action": "btnPlay" }
//     { "type": "UiAction", "target": "Screens:Game", "action": "btnChoose", "argument": 2 }
//     { "type": "UiAction", "target": "Play:GameMode", "action": "SqueakSliderChange", "event": "ValueChanged" }
// The operations a component type offers are registered once in code with Register<T>. An
// unknown target or action logs one error line naming the object, and the event does nothing.
#pragma once

#include "platform/scene/Component.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

namespace quill {

enum class UiActionEvent { Click, ValueChanged };

class UiAction : public Component {
public:
    Handle<Component> target;
    std::string action;
    int argument = 0;
    UiActionEvent event = UiActionEvent::Click;

    using Operation = std::function<void(Component&, int)>;
    template <class T> static void Register(std::string_view name, std::function<void(T&, int)> operation)
    {
        RegisterFor(typeid(T), name,
            [operation = std::move(operation)](Component& c, int arg) { operation(static_cast<T&>(c), arg); });
    }
    // The operation registered for the target's type under the name; none when there is none.
    static const Operation* Find(const Component& target, std::string_view name);

    void Invoke(); // what the event does; also callable from code

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static void RegisterFor(std::type_index type, std::string_view name, Operation operation);
    SubscriptionBag _bag;
    bool _reported = false; // the error line for a broken binding is written once
};

} // namespace quill
