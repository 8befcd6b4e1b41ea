// The registry of component types, enums and field readers that scene files use.
#include "platform/scene/ComponentRegistry.h"

#include "platform/scene/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace quill {

namespace {
// Keeps the component types by name and by C++ type, and uses their field descriptions to read,
// write and copy data. byName owns the types and byType only points at them, so a type has to stay
// in byName while byType refers to it. ReadFields hands each JSON value to the reader of the field
// it names, and Clone runs the copy function of each field on a new component. References to other
// objects are looked up later, once the file's objects exist, through ResolvePath and
// FindComponentByPath.
struct Registry {
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::map<std::type_index, const ComponentType*> byType;
};
Registry& R()
{
    // Built on first use, because registrations can run from static initialisers in other source
    // files, in no fixed order with this one.
    static Registry registry;
    return registry;
}
} // namespace

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    auto it = R().byName.find(name);
    return it == R().byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type)
{
    auto it = R().byType.find(std::type_index(type));
    return it == R().byType.end() ? nullptr : it->second;
}

void ComponentRegistry::Add(std::unique_ptr<ComponentType> type)
{
    assert(!Find(type->Name()) && "a component type of this name is registered already");
    // The plain pointer is taken before the type moves into byName.
    R().byType[type->TypeIndex()] = type.get();
    std::string name = type->Name();
    R().byName[name] = std::move(type);
}

std::vector<std::string> ComponentRegistry::Names()
{
    std::vector<std::string> out;
    for (auto& [name, t] : R().byName)
        out.push_back(name);
    return out;
}

std::unique_ptr<Component> ComponentType::Create() const { return _create(); }

std::unique_ptr<Component> ComponentType::Clone(const Component& original, CopyContext& ctx) const
{
    auto c = Create();
    // Only registered fields are carried over; the others keep what the constructor gave them. A
    // handle whose target is in ctx.map is turned to the copy, and any other still points at the
    // original.
    for (const FieldInfo& f : _fields)
        f.copy(&original, c.get(), ctx);
    c->_enabled = original._enabled;
    return c;
}

void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json::Value& v, LoadContext& ctx,
    std::string_view typeName, std::initializer_list<std::string_view> reserved)
{
    if (!v.isObject()) ctx.Fail(v, "expected an object of " + std::string(typeName) + " fields");
    // Walks the keys of the JSON, not the fields, so a field that is left out keeps its present
    // value and a misspelt key is caught.
    for (const std::string& key : v.getMemberNames()) {
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        const Json::Value& value = v[key];
        if (it == fields.end()) {
            ctx.PushField(std::string(typeName) + "." + key);
            FieldError e("unknown field", value.getOffsetStart());
            e.field = ctx.FieldPath();
            ctx.PopField();
            throw e;
        }
        ctx.PushField(std::string(typeName) + "." + key);
        try {
            it->read(owner, value, ctx);
        } catch (FieldError& e) {
            // The innermost reader fills in the path and the outer ones leave it, so the error
            // names the deepest place.
            if (e.field.empty()) e.field = ctx.FieldPath();
            ctx.PopField();
            throw;
        }
        ctx.PopField();
    }
}

Json::Value WriteFields(const std::vector<FieldInfo>& fields, const void* owner, DumpContext& ctx)
{
    Json::Value out(Json::objectValue);
    for (const FieldInfo& f : fields)
        out[f.name] = f.write(owner, ctx);
    return out;
}

void ReadFloats(const Json::Value& v, float* out, int n, int minimum, LoadContext& ctx)
{
    if (!v.isArray() || static_cast<int>(v.size()) < minimum || static_cast<int>(v.size()) > n) {
        ctx.Fail(v,
            minimum == n ? "expected a list of " + std::to_string(n) + " numbers"
                         : "expected a list of " + std::to_string(minimum) + " to " + std::to_string(n) + " numbers");
    }
    for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
        if (!v[i].isNumeric()) ctx.Fail(v[i], "expected a number");
        // out has to point at n floats lying next to each other. Floats without an entry are left
        // alone, so a Vec3 read from [1, 2] keeps its z.
        out[i] = v[i].asFloat();
    }
}

namespace {
Json::Value Floats(const float* v, int n)
{
    Json::Value a(Json::arrayValue);
    for (int i = 0; i < n; ++i)
        a.append(v[i]);
    return a;
}
int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

Json::Value FieldCodec<Vec2>::Write(Vec2 v, DumpContext&) { return Floats(&v.x, 2); }
Json::Value FieldCodec<Vec3>::Write(Vec3 v, DumpContext&) { return Floats(&v.x, 3); }
Json::Value FieldCodec<Rect>::Write(Rect v, DumpContext&) { return Floats(&v.x, 4); }

bool ParseHexColor(std::string_view text, Color& out)
{
    // A '#' and two digits for each of three or four channels; the odd length also keeps text[i +
    // 1] below in range.
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float ch[4] = { 1, 1, 1, 1 };
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int hi = Hex(text[i]), lo = Hex(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "#FF8000" gives 1, 128 / 255 or about 0.502, and 0, with alpha left at 1.
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = { ch[0], ch[1], ch[2], ch[3] };
    return true;
}

void FieldCodec<Color>::Read(const Json::Value& v, Color& out, LoadContext& ctx)
{
    if (v.isString()) {
        if (!ParseHexColor(v.asString(), out)) ctx.Fail(v, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return;
    }
    float ch[4] = { 1, 1, 1, 1 };
    ReadFloats(v, ch, 4, 3, ctx);
    out = { ch[0], ch[1], ch[2], ch[3] };
}

Json::Value FieldCodec<Color>::Write(Color c, DumpContext&)
{
    // Clamped because colours read from a list may lie outside 0 to 1. 0.5 becomes 127.5, which
    // rounds to 128 and is written as 80.
    auto b = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return std::string(buf);
}

std::string LoadContext::FieldPath() const
{
    std::string out;
    for (const std::string& f : _fields) {
        // List positions join on without a separator: "Menu.items", "[0]" and "Item.title" give
        // "Menu.items[0] > Item.title".
        if (!out.empty() && !f.starts_with("[")) out += " > ";
        out += f;
    }
    return out;
}

SceneObject* LoadContext::ResolvePath(std::string_view path) const
{
    // A template's root: a deep copy of it is what the component makes at run time.
    constexpr std::string_view templatePrefix = "template:";
    if (path.starts_with(templatePrefix)) {
        Engine* engine = Engine::TryCurrent();
        if (!engine) return nullptr;
        return const_cast<SceneObject*>(engine->LoadTemplate(path.substr(templatePrefix.size())));
    }
    size_t slash = path.find('/');
    // "Canvas/Menu/PlayButton" looks for the root "Canvas" and then its child "Menu/PlayButton";
    // without a slash the whole path is the root's name.
    std::string_view rootName = path.substr(0, slash);
    for (SceneObject* r : roots) {
        if (r->Name() != rootName) continue;
        if (slash == std::string_view::npos) return r;
        // Roots may share a name, so a miss below one goes on to the next.
        if (SceneObject* o = r->FindChild(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

Component* FindComponentByPath(const LoadContext& ctx, std::string_view path, std::string& error)
{
    // The last colon splits the path: "template:items/Icon:Button" gives the object
    // "template:items/Icon" and the type "Button".
    size_t colon = path.rfind(':');
    // Null with error left untouched means that the path names no type; the Handle reader then
    // takes a component of its own type from that object.
    if (colon == std::string_view::npos) return nullptr;
    if (path.starts_with("template:") && colon == std::string_view("template").size()) return nullptr; // no type named
    std::string_view objectPath = path.substr(0, colon);
    std::string_view typeName = path.substr(colon + 1);
    SceneObject* o = ctx.ResolvePath(objectPath);
    if (!o) {
        error = "no object at \"" + std::string(objectPath) + "\"";
        return nullptr;
    }
    for (const auto& c : o->Components()) {
        if (c->TypeName() == typeName) return c.get();
    }
    error = "no " + std::string(typeName) + " on \"" + std::string(objectPath) + "\"";
    return nullptr;
}

} // namespace quill
