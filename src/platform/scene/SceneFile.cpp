// Reading scene and template files into object trees, copying trees, and the debug dump.
#include "platform/scene/SceneFile.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace quill {

namespace {

struct Where {
    int line = 1, column = 1;
};

Where Locate(std::string_view text, ptrdiff_t offset)
{
    Where w;
    if (offset < 0) return w;
    size_t end = std::min<size_t>(static_cast<size_t>(offset), text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++w.line;
            w.column = 1;
        } else {
            ++w.column;
        }
    }
    return w;
}

// Builds the one error form used for loads and late checks, such as "a.json:2:3: Canvas/Title:
// Text.size: message". An empty object or field is left out together with its colon, as for data
// assets, which have no object path.
std::string Format(const std::string& file, std::string_view text, ptrdiff_t offset, const std::string& object,
    const std::string& field, const std::string& message)
{
    Where w = Locate(text, offset);
    std::string out = file + ":" + std::to_string(w.line) + ":" + std::to_string(w.column) + ": ";
    if (!object.empty()) out += object + ": ";
    if (!field.empty()) out += field + ": ";
    return out + message;
}

// Quotes of the input longer than this are cut short in an error line.
constexpr size_t MaxQuoted = 60;

// Cuts each '...' quote of the reader's message to MaxQuoted characters: an unparseable number or
// a duplicate key is quoted whole, and may be the whole file.
std::string CutLongQuotes(std::string_view message)
{
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        size_t open = message.find('\'', i);
        // When no opening quote is found, close takes the same npos, so the single test below
        // covers both no quote and a quote that is never closed. Either way the rest is copied
        // unchanged and the loop ends.
        size_t close = open == std::string_view::npos ? open : message.find('\'', open + 1);
        if (close == std::string_view::npos) {
            out.append(message.substr(i));
            break;
        }
        out.append(message.substr(i, open + 1 - i));
        std::string_view quoted = message.substr(open + 1, close - open - 1);
        // A quote of 60 bytes stays whole; one of 61 keeps its first 60 and gains "...".
        if (quoted.size() > MaxQuoted) {
            out.append(quoted.substr(0, MaxQuoted));
            out += "...";
        } else {
            out.append(quoted);
        }
        out += '\'';
        i = close + 1;
    }
    return out;
}

// The number at `at` in `text`, advancing `at` past it; nullopt if there is none.
std::optional<std::string> TakeNumber(std::string_view text, size_t& at)
{
    size_t begin = at;
    // Takes at most ten digits and keeps them as text, so a huge number cannot overflow. With an
    // eleventh digit, `at` stops in front of it, and the caller's test for what follows the number
    // then fails.
    while (at < text.size() && at - begin < 10 && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == begin) return std::nullopt;
    return std::string(text.substr(begin, at - begin));
}

// jsoncpp reports "* Line 3, Column 5\n  Syntax error: ..."; turn that into file:line:column.
// Read by hand: the message quotes the input, and may be as long as the file.
std::string FormatSyntaxError(const std::string& file, std::string_view errs)
{
    for (size_t at = errs.find("Line "); at != std::string_view::npos; at = errs.find("Line ", at + 1)) {
        size_t p = at + 5;
        std::optional<std::string> line = TakeNumber(errs, p);
        if (!line || errs.substr(p, 9) != ", Column ") continue;
        p += 9;
        std::optional<std::string> column = TakeNumber(errs, p);
        if (!column) continue;
        while (p < errs.size() && (errs[p] == ' ' || errs[p] == '\t'))
            ++p;
        // Only a newline may follow the column number; this tells the reader's own heading from
        // similar words inside a sentence.
        if (p >= errs.size() || errs[p] != '\n') continue;
        while (p < errs.size() && (errs[p] == ' ' || errs[p] == '\t' || errs[p] == '\n'))
            ++p;
        size_t end = errs.find('\n', p);
        std::string_view message = errs.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
        while (!message.empty() && message.back() == ' ')
            message.remove_suffix(1);
        return file + ":" + *line + ":" + *column + ": syntax error: " + CutLongQuotes(message);
    }
    // Reached when the report holds no position, as when ParseJson passes on the text of an
    // exception.
    return file + ": syntax error: " + CutLongQuotes(errs);
}

bool ParseJson(std::string_view text, Json::Value& root, std::string& errs)
{
    // Built once and shared by every parse. Comments are accepted in the files but not kept.
    // Duplicate keys and anything after the top value are errors rather than being silently
    // dropped, so a slip in a hand-edited file is reported.
    static const Json::CharReaderBuilder settings = [] {
        Json::CharReaderBuilder b;
        b["collectComments"] = false;
        b["allowComments"] = true;
        b["rejectDupKeys"] = true;
        b["failIfExtra"] = true;
        b["allowSpecialFloats"] = false;
        b["allowTrailingCommas"] = false;
        b["stackLimit"] = 256; // objects nest two levels a generation: 128 generations
        return b;
    }();
    std::unique_ptr<Json::CharReader> reader(settings.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errs);
    } catch (const std::exception& e) {
        // The reader throws when nesting passes the limit; report it like any syntax error.
        errs = e.what();
        // The throw may leave the tree half built; an empty value keeps callers from seeing part
        // of it.
        root = Json::Value();
        return false;
    }
}

} // namespace

// Reads the object tree of a file; a friend of SceneObject and Component to build them without hooks.
class SceneReader {
public:
    // The engine and context are held by reference and must outlive the reader. One reader serves
    // all roots of a file, since ReadObject restores _objectShown and the current path after each
    // object.
    SceneReader(Engine& engine, LoadContext& ctx, bool shown)
        : _engine(engine)
        , _ctx(ctx)
        , _showsAtOnce(shown)
    {
    }

    // Builds one object and, by recursion, everything below it, writing private members directly
    // so that no setter or hook runs on a half-read tree. The depth of the recursion is bounded by
    // the stackLimit set in ParseJson. Any bad value throws FieldError, and the unique_ptr then
    // frees what was built so far.
    std::unique_ptr<SceneObject> ReadObject(const Json::Value& v, SceneObject* parent)
    {
        if (!v.isObject()) _ctx.Fail(v, "expected an object");
        static const char* keys[]
            = { "name", "active", "keepOnLoad", "position", "rotation", "scale", "components", "children" };
        for (const std::string& key : v.getMemberNames()) {
            // Unknown keys are refused so that a misspelt one, such as "postion", fails the load
            // instead of leaving the default in place. A new key must be added to the list above
            // as well as read below.
            if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys))
                _ctx.Fail(v[key], "unknown key \"" + key + "\"");
        }
        const Json::Value& name = v["name"];
        // A missing member reads as null and has no place of its own in the text, so the error
        // points at the object around it. A name of the wrong type is pointed at directly.
        if (!name.isString()) _ctx.Fail(name.isNull() ? v : name, "an object needs a \"name\" text");
        auto obj = _engine.NewDetachedObject(name.asString());
        // Only the upward link is set here; the parent takes ownership when the finished child is
        // added to its list.
        obj->_parent = parent;
        std::string saved = _ctx.currentObject; // a child is read while its parent's path is current
        // Names join into a path for error lines: a "Title" inside "Panel" inside "Canvas" reads
        // as "Canvas/Panel/Title".
        _ctx.currentObject = parent ? saved + "/" + obj->Name() : obj->Name();
        if (v.isMember("active")) Named("active", [&] { FieldCodec<bool>::Read(v["active"], obj->_activeSelf, _ctx); });
        if (v.isMember("keepOnLoad"))
            Named("keepOnLoad", [&] { FieldCodec<bool>::Read(v["keepOnLoad"], obj->_keepOnLoad, _ctx); });
        ReadPlacement(v, "position", obj->_localPosition);
        ReadPlacement(v, "rotation", obj->_localRotation);
        ReadPlacement(v, "scale", obj->_localScale);
        // Visibility passes down the tree: under an active root, an inactive child makes its
        // active grandchild not shown either, as false && true is false. In a tree read with shown
        // false, nothing counts as shown. This must follow the reading of "active" and come before
        // the components, which use the result.
        const bool parentShown = parent ? _objectShown : _showsAtOnce;
        _objectShown = parentShown && obj->_activeSelf;
        if (v.isMember("components")) {
            const Json::Value& list = v["components"];
            if (!list.isArray()) _ctx.Fail(list, "\"components\" must be a list");
            for (const Json::Value& cv : list)
                ReadComponent(cv, *obj);
        }
        if (v.isMember("children")) {
            const Json::Value& list = v["children"];
            if (!list.isArray()) _ctx.Fail(list, "\"children\" must be a list");
            for (const Json::Value& child : list)
                obj->_children.push_back(ReadObject(child, obj.get())); // each leaves _objectShown as it was
        }
        _objectShown = parentShown;
        // Not reached when something throws. The path then still names the object being read, and
        // LoadText relies on that to word the error.
        _ctx.currentObject = saved;
        return obj;
    }

private:
    // Runs a read with the field's name on the context's path. On failure the path is copied into
    // the error before it is popped, unless a deeper read has already named the field, since the
    // inner name is the more exact one. The bare throw passes on the same, now completed, error.
    template <class F> void Named(const std::string& field, F&& read)
    {
        _ctx.PushField(field);
        try {
            read();
        } catch (FieldError& e) {
            if (e.field.empty()) e.field = _ctx.FieldPath();
            _ctx.PopField();
            throw;
        }
        _ctx.PopField();
    }

    void ReadPlacement(const Json::Value& v, const char* key, Vec3& out)
    {
        if (v.isMember(key)) Named(key, [&] { FieldCodec<Vec3>::Read(v[key], out, _ctx); });
    }

    // Creates the component by its registered type name and gives it to the object before its
    // fields are read, so it already has its owner while they are read and is freed with the
    // object if one fails.
    void ReadComponent(const Json::Value& v, SceneObject& obj)
    {
        if (!v.isObject()) _ctx.Fail(v, "expected a component object");
        const Json::Value& type = v["type"];
        if (!type.isString()) _ctx.Fail(type.isNull() ? v : type, "a component needs a \"type\" text");
        const ComponentType* ct = ComponentRegistry::Find(type.asString());
        if (!ct) _ctx.Fail(type, "unknown component type \"" + type.asString() + "\"");
        std::unique_ptr<Component> c = ct->Create();
        c->_object = &obj;
        if (v.isMember("enabled"))
            Named(ct->Name() + ".enabled", [&] { FieldCodec<bool>::Read(v["enabled"], c->_enabled, _ctx); });
        Component* raw = c.get();
        obj._components.push_back(std::move(c));
        // Needs "enabled" to have been read already: a disabled component on a visible object is
        // not shown. The flag is lowered again after the fields so that it holds for this
        // component alone.
        _ctx.shownAtOnce = _objectShown && raw->_enabled;
        ReadFields(ct->Fields(), raw, v, _ctx, ct->Name(), { "type", "enabled" });
        _ctx.shownAtOnce = false;
    }

    Engine& _engine;
    LoadContext& _ctx;
    bool _showsAtOnce; // a scene's objects, not a template's
    bool _objectShown = false; // the object being read is active, and so are its parents
};

namespace {

// First of the two passes of CloneTree: builds the objects and empty components, and records each
// original with its copy in ctx.map and in the pair list. No field is copied yet, because a
// reference may point to a part of the tree that has no copy so far.
void CloneObjects(Engine& engine, const SceneObject& from, std::unique_ptr<SceneObject>& out, CopyContext& ctx,
    std::vector<std::pair<const Component*, Component*>>& components)
{
    out = engine.NewDetachedObject(from.Name());
    SceneObject& to = *out;
    ctx.map[&from] = &to;
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    to.SetActive(from.ActiveSelf());
    for (const auto& c : from.Components()) {
        // A component about to be destroyed gets no copy and no entry in the map.
        if (c->IsDestroying()) continue;
        const ComponentType* type = c->Type();
        if (!type) {
            throw std::logic_error(
                "Instantiate: '" + from.Path() + "' has a component type that is not registered for copying");
        }
        std::unique_ptr<Component> copy = type->Create();
        ctx.map[c.get()] = copy.get();
        components.emplace_back(c.get(), copy.get());
        // Attached without hooks: the copy is not in the scene yet.
        to.AddComponent(std::move(copy));
    }
    for (int i = 0; i < from.ChildCount(); ++i) {
        std::unique_ptr<SceneObject> child;
        CloneObjects(engine, *from.Child(i), child, ctx, components);
        engine.AttachDetached(std::move(child), &to);
    }
}

// Writes an object with the same keys that ReadObject accepts, then its children by recursion.
// Empty component and child lists are left out.
void DumpObject(const SceneObject& o, Json::Value& out, DumpContext& ctx)
{
    out["name"] = o.Name();
    out["active"] = o.ActiveSelf();
    // Written for roots only, even if an object below one has the flag set.
    if (o.KeepsOnLoad() && !o.Parent()) out["keepOnLoad"] = true;
    out["position"] = FieldCodec<Vec3>::Write(o.LocalPosition(), ctx);
    out["rotation"] = FieldCodec<Vec3>::Write(o.LocalRotation(), ctx);
    out["scale"] = FieldCodec<Vec3>::Write(o.LocalScale(), ctx);
    Json::Value comps(Json::arrayValue);
    for (const auto& c : o.Components()) {
        const ComponentType* type = c->Type();
        Json::Value cv = type ? WriteFields(type->Fields(), c.get(), ctx) : Json::Value(Json::objectValue);
        // Set after the fields are written, so the type and enabled state win over any field of
        // the same name. A component without a registered type has no field list, so just these
        // two are written.
        cv["type"] = type ? type->Name() : std::string("(code-only component)");
        cv["enabled"] = c->Enabled();
        comps.append(cv);
    }
    if (!comps.empty()) out["components"] = comps;
    Json::Value children(Json::arrayValue);
    for (int i = 0; i < o.ChildCount(); ++i) {
        Json::Value cv;
        DumpObject(*o.Child(i), cv, ctx);
        children.append(cv);
    }
    if (!children.empty()) out["children"] = children;
}

// What completes after a load (pictures decoding) goes to the engine, which words a late failure
// as a load error would have been worded: the file's text is kept for that.
void HandOverLateChecks(
    Engine& engine, std::vector<LoadContext::Late> late, std::string_view text, const std::string& fileName)
{
    if (late.empty()) return;
    // The checks outlive the caller's text, which is only a view here. One shared copy serves
    // every check of the file and is freed with the last of them.
    auto kept = std::make_shared<const std::string>(text);
    std::vector<Engine::PendingCheck> pending;
    pending.reserve(late.size());
    for (LoadContext::Late& l : late) {
        pending.push_back({ std::move(l.check),
            [kept, fileName, object = std::move(l.object), field = std::move(l.field)](
                const FieldError& e) { return Format(fileName, *kept, e.offset, object, field, e.message); } });
    }
    engine.AddLateChecks(std::move(pending));
}

} // namespace

LoadResult SceneFile::Load(
    Engine& engine, const std::filesystem::path& file, std::vector<std::unique_ptr<SceneObject>>& roots, bool shown)
{
    std::string why;
    auto text = Resources::ReadFile(file, Resources::MaxFileBytes, &why);
    if (!text) return LoadResult::Fail(file.string() + ": cannot read the file: " + why);
    return LoadText(engine, *text, file.string(), roots, shown);
}

// Loads in three steps: parse, build all the trees, then run the deferred work. The caller's roots
// are cleared first and filled only at the very end, so any failure returned leaves them empty and
// the trees built so far are freed. The new roots are detached; putting them into the scene is up
// to the caller.
LoadResult SceneFile::LoadText(Engine& engine, std::string_view text, const std::string& fileName,
    std::vector<std::unique_ptr<SceneObject>>& roots, bool shown)
{
    roots.clear();
    Json::Value root;
    std::string errs;
    if (!ParseJson(text, root, errs)) return LoadResult::Fail(FormatSyntaxError(fileName, errs));
    LoadContext ctx;
    std::vector<std::unique_ptr<SceneObject>> built;
    try {
        if (!root.isObject()) ctx.Fail(root, "a scene file is an object with an \"objects\" list");
        for (const std::string& key : root.getMemberNames()) {
            if (key != "objects") ctx.Fail(root[key], "unknown key \"" + key + "\"");
        }
        const Json::Value& objects = root["objects"];
        if (!objects.isArray())
            ctx.Fail(objects.isNull() ? root : objects, "a scene file is an object with an \"objects\" list");
        SceneReader reader(engine, ctx, shown);
        for (const Json::Value& o : objects)
            built.push_back(reader.ReadObject(o, nullptr));
    } catch (const FieldError& e) {
        return LoadResult::Fail(Format(fileName, text, e.offset, ctx.currentObject, e.field, e.message));
    }
    for (auto& b : built)
        ctx.roots.push_back(b.get());
    // Deferred work runs once every tree is built, so a reference may name an object that comes
    // later in the file. Each item carries its own object and field, because the reader's current
    // path no longer tells where it came from.
    for (auto& d : ctx.TakeDeferred()) {
        try {
            d.fn();
        } catch (const FieldError& e) {
            return LoadResult::Fail(Format(fileName, text, e.offset, d.object, d.field, e.message));
        }
    }
    // Handed over after the last step that can return an error, so a failed load leaves no checks
    // with the engine for objects that were freed.
    HandOverLateChecks(engine, ctx.TakeLate(), text, fileName);
    roots = std::move(built);
    return {};
}

LoadResult SceneFile::LoadAssetFields(
    const std::filesystem::path& file, const std::vector<FieldInfo>& fields, void* owner, std::string_view type)
{
    constexpr std::uintmax_t maxBytes = 1 << 20; // a data asset is a handful of fields
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // Exactly 1 MB (1,048,576 bytes) still passes. If the size cannot be found, the test is
    // skipped and the read below reports the failure.
    if (!ec && size > maxBytes) return LoadResult::Fail(file.string() + ": larger than 1 MB, not a data asset");
    auto text = Resources::ReadFile(file);
    if (!text) return LoadResult::Fail(file.string() + ": cannot read the file");
    Json::Value root;
    std::string errs;
    if (!ParseJson(*text, root, errs)) return LoadResult::Fail(FormatSyntaxError(file.string(), errs));
    LoadContext ctx;
    try {
        ReadFields(fields, owner, root, ctx, type);
        // A deferred item means a field refers to a scene object, and an asset has no object tree
        // to look in. Failing inside the try gives the error the same file and place as any other.
        if (!ctx.TakeDeferred().empty()) ctx.Fail(root, "a data asset cannot refer to scene objects");
        // Read while a scene loads, its pictures decode as the scene's do (when first drawn, or
        // after the first frame) and a late failure names this file; without an engine (tools)
        // the asset is read whole.
        if (!Engine::TryCurrent()) {
            for (auto& l : ctx.TakeLate())
                l.check->Finish();
        }
    } catch (const FieldError& e) {
        return LoadResult::Fail(Format(file.string(), *text, e.offset, "", e.field, e.message));
    }
    // Outside the try, so an asset that failed has already returned and hands nothing over.
    if (Engine* engine = Engine::TryCurrent()) HandOverLateChecks(*engine, ctx.TakeLate(), *text, file.string());
    return {};
}

LoadResult SceneFile::ReadBuildOrder(const std::filesystem::path& file, std::vector<std::string>& names)
{
    std::string why;
    auto text = Resources::ReadFile(file, Resources::MaxFileBytes, &why);
    if (!text) return LoadResult::Fail(file.string() + ": cannot read the file: " + why);
    Json::Value root;
    std::string errs;
    if (!ParseJson(*text, root, errs)) return LoadResult::Fail(FormatSyntaxError(file.string(), errs));
    const Json::Value& scenes = root["scenes"];
    // Points at the entry at fault: in { "scenes": ["gallery", ""] } the empty name starts at
    // offset 24, giving "1:25: scenes: expected a scene name".
    auto fail = [&](const Json::Value& at, const std::string& what) {
        return LoadResult::Fail(Format(file.string(), *text, at.getOffsetStart(), "", "scenes", what));
    };
    if (!root.isObject() || !scenes.isArray()) return fail(root, "expected { \"scenes\": [names...] }");
    // A file that cannot be read or parsed leaves the caller's list as it was. From here on it is
    // replaced, so after a bad entry it holds only the names before it; check the result before
    // using it.
    names.clear();
    for (const Json::Value& s : scenes) {
        if (!s.isString() || s.asString().empty()) return fail(s, "expected a scene name");
        names.push_back(s.asString());
    }
    return {};
}

// Returns a detached copy for the caller to attach. Throws std::logic_error if a component in the
// tree has no registered type.
std::unique_ptr<SceneObject> SceneFile::CloneTree(Engine& engine, const SceneObject& original)
{
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> components;
    std::unique_ptr<SceneObject> out;
    CloneObjects(engine, original, out, ctx, components);
    // Second pass: ctx.map is now complete, so references between copied parts can be turned to
    // the copies whatever their order. Type() cannot be null here, as CloneObjects threw for such
    // a component.
    for (auto& [from, to] : components) {
        for (const FieldInfo& f : from->Type()->Fields())
            f.copy(from, to, ctx);
        // Written to the member directly, not through a setter, so that no enable or disable hook
        // runs on a tree that is not in the scene yet.
        to->_enabled = from->_enabled;
    }
    return out;
}

// Takes the objects in the order given, each with its whole subtree, under the same "objects" key
// that LoadText expects. No roots give an empty list rather than a missing key.
std::string SceneFile::Dump(const std::vector<SceneObject*>& roots)
{
    DumpContext ctx;
    Json::Value top(Json::objectValue);
    Json::Value objects(Json::arrayValue);
    for (SceneObject* r : roots) {
        Json::Value o;
        DumpObject(*r, o, ctx);
        objects.append(o);
    }
    top["objects"] = objects;
    Json::StreamWriterBuilder w;
    w["indentation"] = "  ";
    return Json::writeString(w, top) + "\n";
}

} // namespace quill
