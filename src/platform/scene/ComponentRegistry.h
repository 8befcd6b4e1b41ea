// Component types and their fields, registered once per type. The registration drives loading
// scene and template files, copying objects (Instantiate) and the readable debug dump.
//
//   static const bool registeredButton = quill::RegisterComponent<Button>("Button", [](auto& t) {
//       t.Field("interactable", &Button::interactable);
//       t.Field("target", &Button::target); // Handle<SceneObject>: a path in the file
//   });
//
// Field types: bool, int, float, double, std::string, Vec2, Vec3, Color, Rect, registered enums
// (RegisterEnum), registered records (RegisterRecord: plain structs such as State or Frame),
// std::vector of any of these, ReactiveValue<T> (its starting value), and Handle<SceneObject> / Handle<SomeComponent>
// (references by path: "Canvas/Menu/PlayButton", "Canvas/Menu/PlayButton:Button"; "template:items/Icon" names the root
// of a template file (only its root), loaded once and kept by the engine). A service adds its own field types (a
// sprite, a sound clip) by specialising FieldCodec<T>.
#pragma once

#include "platform/math/Vec.h"
#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/scene/LateCheck.h"
#include "platform/scene/SceneObject.h"

#include <functional>
#include <json/json.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace quill {

// Thrown inside a load and turned into a LoadResult by the loader; never escapes it.
struct FieldError : std::runtime_error {
    FieldError(std::string what, ptrdiff_t offsetIn)
        : std::runtime_error(what)
        , message(std::move(what))
        , offset(offsetIn)
    {
    }
    std::string field; // "Type.field", "Type.list[2] > Record.field"; filled in on the way out
    std::string message; // what is wrong
    ptrdiff_t offset;
};

class LoadContext {
public:
    [[noreturn]] void Fail(const Json::Value& at, const std::string& what) const
    {
        throw FieldError(what, at.getOffsetStart());
    }
    // Runs after every object of the file exists: reference fields resolve here.
    void Defer(std::function<void()> fn) { _deferred.push_back({ currentObject, FieldPath(), std::move(fn) }); }
    // A check of a value just read that completes after the load (a picture whose pixels decode
    // later): the engine steps it from frame to frame and logs its failure with this place.
    void DeferLate(std::unique_ptr<LateCheck> check)
    {
        _late.push_back({ currentObject, FieldPath(), std::move(check) });
    }
    SceneObject* ResolvePath(std::string_view path) const;

    // Where the reader is, for error messages.
    void PushField(std::string name) { _fields.push_back(std::move(name)); }
    void PopField() { _fields.pop_back(); }
    std::string FieldPath() const; // "UIAnimator.stateL[2] > State.time"
    std::string currentObject; // path of the object being read
    // What is read belongs to an object active with all its parents, and to an enabled part of
    // it: what the scene shows once loaded. Its pictures go to the decoders as they are read.
    bool shownAtOnce = false;

    struct Deferred {
        std::string object, field;
        std::function<void()> fn;
    };
    std::vector<SceneObject*> roots;
    struct Late {
        std::string object, field;
        std::unique_ptr<LateCheck> check;
    };
    std::vector<Deferred> TakeDeferred() { return std::move(_deferred); }
    std::vector<Late> TakeLate() { return std::move(_late); }

private:
    std::vector<Deferred> _deferred;
    std::vector<Late> _late;
    std::vector<std::string> _fields;
};

class CopyContext {
public:
    std::map<const void*, void*> map; // original object or component -> its copy
    template <class T> T* Remap(T* original) const
    {
        if (!original) return nullptr;
        auto it = map.find(static_cast<const void*>(original));
        return it == map.end() ? original : static_cast<T*>(it->second);
    }
};

struct DumpContext { };

// Registered records (plain structs) are read as JSON objects of their fields; the built-in
// field types have specialisations below.
template <class R, class Enable = void> struct FieldCodec;

// One field of a record or component, type-erased.
struct FieldInfo {
    std::string name;
    std::function<void(void* owner, const Json::Value& v, LoadContext& ctx)> read;
    std::function<Json::Value(const void* owner, DumpContext& ctx)> write;
    std::function<void(const void* from, void* to, CopyContext& ctx)> copy;
};

template <class Owner> class FieldsOf {
public:
    // The member may belong to a base class of Owner.
    template <class M, class Base>
    requires std::is_base_of_v<Base, Owner> FieldsOf& Field(std::string name, M Base::*member)
    {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](void* o, const Json::Value& v, LoadContext& ctx) {
            FieldCodec<M>::Read(v, static_cast<Owner*>(o)->*member, ctx);
        };
        f.write = [member](const void* o, DumpContext& ctx) {
            return FieldCodec<M>::Write(static_cast<const Owner*>(o)->*member, ctx);
        };
        f.copy = [member](const void* from, void* to, CopyContext& ctx) {
            FieldCodec<M>::Copy(static_cast<const Owner*>(from)->*member, static_cast<Owner*>(to)->*member, ctx);
        };
        fields.push_back(std::move(f));
        return *this;
    }
    std::vector<FieldInfo> fields;
};

// Reads a JSON object into a record or component by its fields; unknown keys are errors.
void ReadFields(const std::vector<FieldInfo>& fields, void* owner, const Json::Value& v, LoadContext& ctx,
    std::string_view typeName, std::initializer_list<std::string_view> reserved = {});
Json::Value WriteFields(const std::vector<FieldInfo>& fields, const void* owner, DumpContext& ctx);

class ComponentType {
public:
    ComponentType(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create,
        std::vector<FieldInfo> fields)
        : _name(std::move(name))
        , _type(type)
        , _create(std::move(create))
        , _fields(std::move(fields))
    {
    }
    const std::string& Name() const { return _name; }
    std::type_index TypeIndex() const { return _type; }
    const std::vector<FieldInfo>& Fields() const { return _fields; }
    std::unique_ptr<Component> Create() const;
    std::unique_ptr<Component> Clone(const Component& original, CopyContext& ctx) const;

private:
    std::string _name;
    std::type_index _type;
    std::function<std::unique_ptr<Component>()> _create;
    std::vector<FieldInfo> _fields;
};

class ComponentRegistry {
public:
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(const std::type_info& type);
    static void Add(std::unique_ptr<ComponentType> type); // a second type of the same name is a programmer error
    static std::vector<std::string> Names();
};

template <class T> bool RegisterComponent(std::string name, const std::function<void(FieldsOf<T>&)>& describe = {})
{
    static_assert(std::is_base_of_v<Component, T>);
    FieldsOf<T> fields;
    if (describe) describe(fields);
    ComponentRegistry::Add(std::make_unique<ComponentType>(
        std::move(name), std::type_index(typeid(T)), [] { return std::unique_ptr<Component>(new T()); },
        std::move(fields.fields)));
    return true;
}

// Plain records (list entries of components).
template <class R> struct RecordFields {
    static std::vector<FieldInfo>& List()
    {
        static std::vector<FieldInfo> list;
        return list;
    }
    static std::string& Name()
    {
        static std::string name;
        return name;
    }
};

template <class R> bool RegisterRecord(std::string name, const std::function<void(FieldsOf<R>&)>& describe)
{
    FieldsOf<R> fields;
    describe(fields);
    RecordFields<R>::List() = std::move(fields.fields);
    RecordFields<R>::Name() = std::move(name);
    return true;
}

template <class E> struct EnumNames {
    static std::vector<std::pair<std::string, E>>& Table()
    {
        static std::vector<std::pair<std::string, E>> table;
        return table;
    }
};

template <class E> bool RegisterEnum(std::vector<std::pair<std::string, E>> names)
{
    EnumNames<E>::Table() = std::move(names);
    return true;
}

// ---- codecs -------------------------------------------------------------------------------

// Registered records (plain structs): a JSON object of their fields.
template <class R, class Enable> struct FieldCodec {
    static void Read(const Json::Value& v, R& out, LoadContext& ctx)
    {
        if (RecordFields<R>::List().empty()) ctx.Fail(v, "this record type has no registered fields");
        ReadFields(RecordFields<R>::List(), &out, v, ctx, RecordFields<R>::Name());
    }
    static Json::Value Write(const R& v, DumpContext& ctx) { return WriteFields(RecordFields<R>::List(), &v, ctx); }
    static void Copy(const R& from, R& to, CopyContext& ctx)
    {
        for (const FieldInfo& f : RecordFields<R>::List())
            f.copy(&from, &to, ctx);
    }
};

template <> struct FieldCodec<bool> {
    static void Read(const Json::Value& v, bool& out, LoadContext& ctx)
    {
        if (!v.isBool()) ctx.Fail(v, "expected true or false");
        out = v.asBool();
    }
    static Json::Value Write(bool v, DumpContext&) { return v; }
    static void Copy(bool from, bool& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<int> {
    static void Read(const Json::Value& v, int& out, LoadContext& ctx)
    {
        if (!v.isInt()) ctx.Fail(v, "expected a whole number");
        out = v.asInt();
    }
    static Json::Value Write(int v, DumpContext&) { return v; }
    static void Copy(int from, int& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<float> {
    static void Read(const Json::Value& v, float& out, LoadContext& ctx)
    {
        if (!v.isNumeric()) ctx.Fail(v, "expected a number");
        out = v.asFloat();
    }
    static Json::Value Write(float v, DumpContext&) { return v; }
    static void Copy(float from, float& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<double> {
    static void Read(const Json::Value& v, double& out, LoadContext& ctx)
    {
        if (!v.isNumeric()) ctx.Fail(v, "expected a number");
        out = v.asDouble();
    }
    static Json::Value Write(double v, DumpContext&) { return v; }
    static void Copy(double from, double& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<std::string> {
    static void Read(const Json::Value& v, std::string& out, LoadContext& ctx)
    {
        if (!v.isString()) ctx.Fail(v, "expected a text");
        out = v.asString();
    }
    static Json::Value Write(const std::string& v, DumpContext&) { return v; }
    static void Copy(const std::string& from, std::string& to, CopyContext&) { to = from; }
};

// Numbers in an array of exactly n elements (or n-1 with the last defaulting, for Vec3).
void ReadFloats(const Json::Value& v, float* out, int n, int minimum, LoadContext& ctx);

template <> struct FieldCodec<Vec2> {
    static void Read(const Json::Value& v, Vec2& out, LoadContext& ctx) { ReadFloats(v, &out.x, 2, 2, ctx); }
    static Json::Value Write(Vec2 v, DumpContext&);
    static void Copy(Vec2 from, Vec2& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<Vec3> {
    static void Read(const Json::Value& v, Vec3& out, LoadContext& ctx) { ReadFloats(v, &out.x, 3, 2, ctx); }
    static Json::Value Write(Vec3 v, DumpContext&);
    static void Copy(Vec3 from, Vec3& to, CopyContext&) { to = from; }
};

template <> struct FieldCodec<Rect> {
    static void Read(const Json::Value& v, Rect& out, LoadContext& ctx) { ReadFloats(v, &out.x, 4, 4, ctx); }
    static Json::Value Write(Rect v, DumpContext&);
    static void Copy(Rect from, Rect& to, CopyContext&) { to = from; }
};

// Colours: "#RRGGBB", "#RRGGBBAA", or [r, g, b] / [r, g, b, a] with channels 0..1.
template <> struct FieldCodec<Color> {
    static void Read(const Json::Value& v, Color& out, LoadContext& ctx);
    static Json::Value Write(Color v, DumpContext&);
    static void Copy(Color from, Color& to, CopyContext&) { to = from; }
};
bool ParseHexColor(std::string_view text, Color& out); // "#RRGGBB" or "#RRGGBBAA"

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json::Value& v, E& out, LoadContext& ctx)
    {
        const auto& table = EnumNames<E>::Table();
        if (v.isString()) {
            for (const auto& [name, value] : table) {
                if (name == v.asString()) {
                    out = value;
                    return;
                }
            }
            std::string names;
            for (const auto& [name, value] : table)
                names += (names.empty() ? "" : ", ") + name;
            ctx.Fail(v, "unknown value \"" + v.asString() + "\" (one of: " + names + ")");
        }
        if (v.isInt()) {
            for (const auto& [name, value] : table) {
                if (static_cast<int>(value) == v.asInt()) {
                    out = value;
                    return;
                }
            }
            if (table.empty()) {
                out = static_cast<E>(v.asInt());
                return;
            }
            ctx.Fail(v, "no value " + std::to_string(v.asInt()));
        }
        ctx.Fail(v, "expected a name or a whole number");
    }
    static Json::Value Write(E v, DumpContext&)
    {
        for (const auto& [name, value] : EnumNames<E>::Table()) {
            if (value == v) return name;
        }
        return static_cast<int>(v);
    }
    static void Copy(E from, E& to, CopyContext&) { to = from; }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(const Json::Value& v, std::vector<T>& out, LoadContext& ctx)
    {
        if (!v.isArray()) ctx.Fail(v, "expected a list");
        out.clear();
        out.resize(v.size());
        // References resolve later into these elements: the vector must not move after this.
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            ctx.PushField("[" + std::to_string(i) + "]");
            try {
                FieldCodec<T>::Read(v[i], out[i], ctx);
            } catch (FieldError& e) {
                if (e.field.empty()) e.field = ctx.FieldPath();
                ctx.PopField();
                throw;
            }
            ctx.PopField();
        }
    }
    static Json::Value Write(const std::vector<T>& list, DumpContext& ctx)
    {
        Json::Value a(Json::arrayValue);
        for (const T& e : list)
            a.append(FieldCodec<T>::Write(e, ctx));
        return a;
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, CopyContext& ctx)
    {
        to.clear();
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            FieldCodec<T>::Copy(from[i], to[i], ctx);
    }
};

// std::vector<bool> packs its elements, so it gets its own codec: a list of true and false.
template <> struct FieldCodec<std::vector<bool>> {
    static void Read(const Json::Value& v, std::vector<bool>& out, LoadContext& ctx)
    {
        if (!v.isArray()) ctx.Fail(v, "expected a list");
        out.assign(v.size(), false);
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            ctx.PushField("[" + std::to_string(i) + "]");
            if (!v[i].isBool()) {
                FieldError e("expected true or false", v[i].getOffsetStart());
                e.field = ctx.FieldPath();
                ctx.PopField();
                throw e;
            }
            out[i] = v[i].asBool();
            ctx.PopField();
        }
    }
    static Json::Value Write(const std::vector<bool>& list, DumpContext&)
    {
        Json::Value a(Json::arrayValue);
        for (bool b : list)
            a.append(b);
        return a;
    }
    static void Copy(const std::vector<bool>& from, std::vector<bool>& to, CopyContext&) { to = from; }
};

// A reactive value's field is its starting value; subscribers are not part of the scene data.
template <class T> struct FieldCodec<ReactiveValue<T>> {
    static void Read(const Json::Value& v, ReactiveValue<T>& out, LoadContext& ctx)
    {
        T value {};
        FieldCodec<T>::Read(v, value, ctx);
        out.Set(value);
    }
    static Json::Value Write(const ReactiveValue<T>& v, DumpContext& ctx)
    {
        return FieldCodec<T>::Write(v.Value(), ctx);
    }
    static void Copy(const ReactiveValue<T>& from, ReactiveValue<T>& to, CopyContext&) { to.Set(from.Value()); }
};

Component* FindComponentByPath(const LoadContext& ctx, std::string_view path, std::string& error);

template <class T> struct FieldCodec<Handle<T>> {
    static void Read(const Json::Value& v, Handle<T>& out, LoadContext& ctx)
    {
        if (v.isNull()) {
            out = nullptr;
            return;
        }
        if (!v.isString()) ctx.Fail(v, "expected a path or null");
        std::string path = v.asString();
        if (path.empty()) {
            out = nullptr;
            return;
        }
        ptrdiff_t offset = v.getOffsetStart();
        ctx.Defer([&out, path, offset, &ctx] {
            if constexpr (std::is_same_v<T, SceneObject>) {
                SceneObject* o = ctx.ResolvePath(path);
                if (!o) throw FieldError("no object at \"" + path + "\"", offset);
                out = Handle<SceneObject>(o);
            } else {
                std::string error;
                Component* c = FindComponentByPath(ctx, path, error);
                T* t = nullptr;
                if (c) {
                    t = dynamic_cast<T*>(c);
                } else if (error.empty()) {
                    if (SceneObject* o = ctx.ResolvePath(path)) t = o->GetComponent<T>();
                }
                if (!t) throw FieldError(error.empty() ? "no matching component at \"" + path + "\"" : error, offset);
                out = Handle<T>(t);
            }
        });
    }
    static Json::Value Write(const Handle<T>& h, DumpContext&)
    {
        T* t = h.Get();
        if (!t) return Json::Value();
        if constexpr (std::is_same_v<T, SceneObject>) {
            return t->Path();
        } else {
            return t->Object().Path() + ":" + std::string(t->TypeName());
        }
    }
    static void Copy(const Handle<T>& from, Handle<T>& to, CopyContext& ctx) { to = Handle<T>(ctx.Remap(from.Get())); }
};

} // namespace quill
