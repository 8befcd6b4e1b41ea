// Style assets: read through the engine's data-asset reader, cached by resource path.
#include "policy/PolicyViewStyle.h"

#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/SpriteField.h"

#include <map>

using namespace quill;

namespace PolicyPopup {

// Writes to error only on failure. Failures are not cached, so a later call tries the file again,
// while a loaded style is held by the static map and shared by its callers.
std::shared_ptr<const PolicyViewStyle> PolicyViewStyle::Load(const std::string& resourcePath, std::string& error)
{
    static std::map<std::string, std::shared_ptr<const PolicyViewStyle>> cache; // by file
    auto file = Resources::Find(resourcePath, { ".json" });
    if (!file) {
        error
            = "no style asset '" + resourcePath + "' (" + (Resources::Root() / (resourcePath + ".json")).string() + ")";
        return nullptr;
    }
    // The key is the file that was found, not the path asked for. If two resource paths lead to
    // one file, both get the same object, and Source() names the path that loaded it first.
    auto it = cache.find(file->string());
    if (it != cache.end()) return it->second;
    auto style = std::make_shared<PolicyViewStyle>();
    LoadResult loaded = SceneFile::LoadAsset(*file, *style);
    if (!loaded) {
        error = loaded.error;
        return nullptr;
    }
    // FieldCodec's Write puts this path back into scene files, so it has to be set before the
    // style is handed out as const.
    style->_source = resourcePath;
    cache.emplace(file->string(), style);
    return style;
}

// The enum is registered ahead of the record, whose typeStyle field is of that enum.
static const bool registeredPolicyViewStyle = [] {
    RegisterEnum<PolicyTypeStyleEnum>(
        { { "Dark", PolicyTypeStyleEnum::Dark }, { "Light", PolicyTypeStyleEnum::Light } });
    return RegisterRecord<PolicyViewStyle>("PolicyViewStyle", [](auto& t) {
        t.Field("typeStyle", &PolicyViewStyle::typeStyle);
        t.Field("windowImageSprite", &PolicyViewStyle::windowImageSprite);
        t.Field("headerTextColor", &PolicyViewStyle::headerTextColor);
        t.Field("mainTextColor", &PolicyViewStyle::mainTextColor);
        t.Field("hypertextColor", &PolicyViewStyle::hypertextColor);
        t.Field("okButtonSprite", &PolicyViewStyle::okButtonSprite);
        t.Field("okTextColor", &PolicyViewStyle::okTextColor);
    });
}();

} // namespace PolicyPopup

namespace quill {

void FieldCodec<std::shared_ptr<const PolicyPopup::PolicyViewStyle>>::Read(
    const Json::Value& v, Ptr& out, LoadContext& ctx)
{
    // Null is a legal value and leaves the pointer empty; PolicyManager passes over such entries
    // when it looks for a matching type.
    if (v.isNull()) {
        out = nullptr;
        return;
    }
    if (!v.isString()) ctx.Fail(v, "expected the resource path of a style asset, or null");
    std::string error;
    out = PolicyPopup::PolicyViewStyle::Load(v.asString(), error);
    // Load's own message is passed on together with the JSON value that named the style.
    if (!out) ctx.Fail(v, error);
}

} // namespace quill
