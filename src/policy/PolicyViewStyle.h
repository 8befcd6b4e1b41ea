// A visual style of the policy window, kept as a data asset of its own (a JSON file of these
// fields, e.g. assets/policy/PolicyViewStyleDark.json) and named by its resource path in scenes.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <string>

namespace PolicyPopup {

enum class PolicyTypeStyleEnum { Dark = 0, Light = 1 };

class PolicyViewStyle {
public:
    PolicyTypeStyleEnum typeStyle = PolicyTypeStyleEnum::Dark;
    std::shared_ptr<const quill::Sprite> windowImageSprite;
    quill::Color headerTextColor;
    quill::Color mainTextColor;
    quill::Color hypertextColor; // not read: the link's colour is fixed in the window's markup
    std::shared_ptr<const quill::Sprite> okButtonSprite;
    quill::Color okTextColor;

    // "policy/PolicyViewStyleDark" -> assets/policy/PolicyViewStyleDark.json, loaded once and
    // kept. None, with the error (file, line, field) in `error`, when it cannot be read.
    static std::shared_ptr<const PolicyViewStyle> Load(const std::string& resourcePath, std::string& error);
    const std::string& Source() const { return _source; }

private:
    std::string _source;
};

} // namespace PolicyPopup

namespace quill {

// Style fields in scene files: the style asset's resource path, or null.
template <> struct FieldCodec<std::shared_ptr<const PolicyPopup::PolicyViewStyle>> {
    using Ptr = std::shared_ptr<const PolicyPopup::PolicyViewStyle>;
    static void Read(const Json::Value& v, Ptr& out, LoadContext& ctx);
    static Json::Value Write(const Ptr& v, DumpContext&) { return v ? Json::Value(v->Source()) : Json::Value(); }
    static void Copy(const Ptr& from, Ptr& to, CopyContext&) { to = from; }
};

} // namespace quill
