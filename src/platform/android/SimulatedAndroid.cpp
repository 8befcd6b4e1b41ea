// The simulated Android side: objects behind handles, the few classes the app calls, one line
// recorded per call, and failures on demand.
#include "platform/android/SimulatedAndroid.h"

#include <filesystem>
#include <set>

namespace quill {

namespace {
// Plays the Android side with plain objects that hold text fields, references and bytes, reached
// by id through a handle table. Each hook records its call first, then resolves the id, and picks
// the behaviour by class name, method name and argument count; what matches nothing throws
// JavaError. Several handles may name one object, and objects may hold each other, so releasing a
// handle removes only its table entry. Effects that differ between hosts, such as sharing,
// vibrating and saving pictures, go to the virtual methods of the derived class.
const char* const Intent = "android.content.Intent";
const char* const File = "java.io.File";
const char* const Uri = "android.net.Uri";
const char* const Activity = "android.app.Activity";
const char* const Resolver = "android.content.ContentResolver";
const char* const Vibrator = "android.os.Vibrator";
const char* const Bitmap = "android.graphics.Bitmap";
const char* const BitmapFactory = "android.graphics.BitmapFactory";
const char* const Media = "android.provider.MediaStore$Images$Media";
const char* const Clazz = "com.qorvel.mylibrary.Clazz";

const std::map<std::string, std::string>& IntentConstants()
{
    static const std::map<std::string, std::string> c {
        { "ACTION_SEND", "android.intent.action.SEND" },
        { "ACTION_CHOOSER", "android.intent.action.CHOOSER" },
        { "EXTRA_TEXT", "android.intent.extra.TEXT" },
        { "EXTRA_STREAM", "android.intent.extra.STREAM" },
        { "EXTRA_INTENT", "android.intent.extra.INTENT" },
        { "EXTRA_TITLE", "android.intent.extra.TITLE" },
    };
    return c;
}

std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

[[noreturn]] void NoSuch(const std::string& what, const std::string& cls, const std::string& name)
{
    throw JavaError(what + ": " + cls + "." + name);
}

std::string StringArg(const JavaArgs& args, size_t i, const std::string& what)
{
    // An index past the end would throw std::out_of_range, not JavaError, so callers test the
    // argument count first.
    return JavaAs<std::string>(args.at(i), what);
}
} // namespace

SimulatedAndroid::SimulatedAndroid()
{
    // One activity serves the bridge's whole life; each read of currentActivity makes a new handle
    // to this same object.
    _activity = std::make_shared<Object>();
    _activity->className = Activity;
}

// An unknown id gives just "#7" instead of throwing, so a call on a dead handle can still be
// recorded before Get refuses it.
std::string SimulatedAndroid::Describe(int id) const
{
    auto it = _handles.find(id);
    if (it == _handles.end()) return "#" + std::to_string(id);
    return it->second->className + "#" + std::to_string(id);
}

// The text keeps types apart in the record: an int 400 reads 400, a long 400 reads 400L, and a
// string is quoted, so "null" differs from null. Byte arrays show only their length.
std::string SimulatedAndroid::Describe(const JavaValue& v) const
{
    struct Visitor {
        const SimulatedAndroid& self;
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i) + "L"; }
        std::string operator()(double d) const { return std::to_string(d); }
        std::string operator()(const std::string& s) const { return Quote(s); }
        std::string operator()(const JavaInstance& o) const { return o.IsNull() ? "null" : self.Describe(o.Id()); }
        std::string operator()(const std::vector<std::uint8_t>& b) const
        {
            return "byte[" + std::to_string(b.size()) + "]";
        }
        std::string operator()(const std::vector<std::int64_t>& l) const
        {
            std::string out = "long[]{";
            for (size_t i = 0; i < l.size(); ++i)
                out += (i ? ", " : "") + std::to_string(l[i]);
            return out + "}";
        }
    };
    return std::visit(Visitor { *this }, v);
}

std::string SimulatedAndroid::DescribeArgs(const JavaArgs& args) const
{
    std::string out = "(";
    for (size_t i = 0; i < args.size(); ++i)
        out += (i ? ", " : "") + Describe(args[i]);
    return out + ")";
}

void SimulatedAndroid::Record(const std::string& line, const std::string& name)
{
    // Stored before the failure test, so a call made to fail still appears in the record.
    _calls.push_back(line);
    // The name is the class for constructors and lookups, otherwise the method or field. The
    // setting is not cleared here, so every later call of that name fails too.
    if (!_failOn.empty() && name == _failOn) throw JavaError("java.lang.RuntimeException: " + name + " failed");
}

// The reference points into the handle table and dies with its entry; copy the pointer if the
// object must outlast a release.
const SimulatedAndroid::ObjectPtr& SimulatedAndroid::Get(int id) const
{
    auto it = _handles.find(id);
    if (it == _handles.end()) throw JavaError("IllegalStateException: no live handle #" + std::to_string(id));
    return it->second;
}

// An empty cls accepts an object of any class, as putExtra needs; otherwise the class names must
// be equal, with no notion of subclasses.
SimulatedAndroid::ObjectPtr SimulatedAndroid::ObjectArg(
    const JavaArgs& args, size_t i, const std::string& cls, const std::string& what) const
{
    JavaInstance o = JavaAs<JavaInstance>(args.at(i), what);
    if (o.IsNull()) throw JavaError("NullPointerException: " + what + " is null");
    const ObjectPtr& p = Get(o.Id());
    if (!cls.empty() && p->className != cls)
        throw JavaError("ClassCastException: " + what + " is a " + p->className + ", not a " + cls);
    return p;
}

int SimulatedAndroid::AddHandle(ObjectPtr o)
{
    const int id = _nextId++;
    _handles.emplace(id, std::move(o));
    return id;
}

JavaInstance SimulatedAndroid::Handle(ObjectPtr o)
{
    // Copied before the move: within one call the arguments may be evaluated in either order, and
    // o is empty once moved from.
    const std::string cls = o->className;
    return MakeObject(AddHandle(std::move(o)), cls);
}

int SimulatedAndroid::OnNewObject(const std::string& className, const JavaArgs& args)
{
    Record("new " + className + DescribeArgs(args), className);
    auto o = std::make_shared<Object>();
    o->className = className;
    // Nothing to fill in: a new Intent starts without action, type or extras, and the empty branch
    // only keeps it from the throw below.
    if (className == Intent && args.empty()) {
    } else if (className == File && args.size() == 1) {
        o->text["path"] = StringArg(args, 0, "the path of a File");
    } else {
        throw JavaError("NoSuchMethodError: constructor " + className + DescribeArgs(args));
    }
    return AddHandle(std::move(o));
}

int SimulatedAndroid::OnFindClass(const std::string& className)
{
    Record("class " + className, className);
    // Activity, ContentResolver, Vibrator and Bitmap are absent: the app gets those only as
    // objects returned by calls, never by name.
    static const std::set<std::string> known { Intent, File, Uri, BitmapFactory, Media, Clazz, PlayerClassName };
    if (!known.count(className)) throw JavaError("ClassNotFoundException: " + className);
    auto o = std::make_shared<Object>();
    o->className = className;
    o->isClass = true;
    return AddHandle(std::move(o));
}

JavaValue SimulatedAndroid::OnGetStatic(int classId, const std::string& field)
{
    Record("get " + Describe(classId) + "." + field, field);
    const std::string cls = Get(classId)->className;
    if (cls == Intent) {
        auto it = IntentConstants().find(field);
        if (it != IntentConstants().end()) return it->second;
    } else if (cls == PlayerClassName && field == "currentActivity") {
        return Handle(_activity);
    }
    // Reached for an unknown constant as well as for a class without fields; NoSuch never returns,
    // so no value is needed after it.
    NoSuch("NoSuchFieldError", cls, field);
}

// Flattens an intent into what the host receives. For a chooser titled "Share" around a send
// intent, chooser and chooserTitle come from the outer object, while action, type, text and stream
// come from the inner one. Fields that were never set stay empty.
StartedActivity SimulatedAndroid::ReadIntent(const Object& intent) const
{
    StartedActivity out;
    const Object* inner = &intent;
    auto text = [](const Object& o, const std::string& key) {
        auto it = o.text.find(key);
        return it == o.text.end() ? std::string() : it->second;
    };
    if (text(intent, "action") == IntentConstants().at("ACTION_CHOOSER")) {
        out.chooser = true;
        out.chooserTitle = text(intent, IntentConstants().at("EXTRA_TITLE"));
        auto it = intent.refs.find(IntentConstants().at("EXTRA_INTENT"));
        // A plain pointer is enough, as the outer intent's refs keep the inner one alive. Without
        // a wrapped intent, the chooser itself is read.
        if (it != intent.refs.end()) inner = it->second.get();
    }
    out.action = text(*inner, "action");
    out.type = text(*inner, "type");
    out.text = text(*inner, IntentConstants().at("EXTRA_TEXT"));
    auto stream = inner->refs.find(IntentConstants().at("EXTRA_STREAM"));
    if (stream != inner->refs.end()) out.stream = text(*stream->second, "path");
    return out;
}

JavaValue SimulatedAndroid::OnCall(int objectId, const std::string& method, const JavaArgs& args)
{
    Record(Describe(objectId) + "." + method + DescribeArgs(args), method);
    // A copy of the pointer, so the object and the class name taken from it survive even if its
    // handle is released during the call.
    const ObjectPtr self = Get(objectId);
    const std::string& cls = self->className;
    const size_t n = args.size();
    if (cls == Intent) {
        if ((method == "setAction" || method == "setType") && n == 1) {
            self->text[method == "setAction" ? "action" : "type"] = StringArg(args, 0, method + "'s argument");
            // Setters return the intent for chaining, as on Android. It is a new handle with its
            // own id to the same object, released separately.
            return Handle(self);
        }
        if (method == "putExtra" && n == 2) {
            const std::string key = StringArg(args, 0, "the extra's name");
            // Strings and objects are kept in separate maps, and ReadIntent looks for the text in
            // one and the stream in the other. A null or a number as the value throws.
            if (std::holds_alternative<std::string>(args[1])) {
                self->text[key] = std::get<std::string>(args[1]);
            } else {
                self->refs[key] = ObjectArg(args, 1, "", "the extra's value");
            }
            return Handle(self);
        }
    } else if (cls == File) {
        if (method == "exists" && n == 0) {
            std::error_code ec;
            // With the error code passed in, a path that cannot be examined reads as false instead
            // of throwing a filesystem exception.
            return std::filesystem::exists(self->text["path"], ec);
        }
        if (method == "getPath" && n == 0) return self->text["path"];
    } else if (cls == Uri) {
        if (method == "toString" && n == 0) return "file://" + self->text["path"];
        if (method == "getPath" && n == 0) return self->text["path"];
    } else if (cls == Activity) {
        if (method == "startActivity" && n == 1) {
            StartActivity(ReadIntent(*ObjectArg(args, 0, Intent, "the intent")));
            return {};
        }
        if (method == "getContentResolver" && n == 0) {
            auto r = std::make_shared<Object>();
            r->className = Resolver;
            return Handle(r);
        }
        if (method == "getSystemService" && n == 1) {
            const std::string name = StringArg(args, 0, "the service name");
            if (name != "vibrator") return {}; // the platform gives null for services it lacks
            auto v = std::make_shared<Object>();
            v->className = Vibrator;
            return Handle(v);
        }
    } else if (cls == Vibrator) {
        if (method == "vibrate" && n == 0) {
            // An empty pattern stands for the default pulse, and -1 for no repeat.
            Vibrate({}, -1);
            return {};
        }
        if (method == "vibrate" && n == 1) {
            // A single duration travels as a pattern of one element, which the receiver must read
            // as a pulse, not as the leading wait of a longer pattern.
            Vibrate({ JavaAs<std::int64_t>(args[0], "the duration") }, -1);
            return {};
        }
        if (method == "vibrate" && n == 2) {
            Vibrate(JavaAs<std::vector<std::int64_t>>(args[0], "the pattern"),
                JavaAs<std::int32_t>(args[1], "the repeat index"));
            return {};
        }
        if (method == "cancel" && n == 0) {
            CancelVibration();
            return {};
        }
        if (method == "hasVibrator" && n == 0) return true;
    }
    // A known method with the wrong number of arguments falls through to here as well.
    throw JavaError("NoSuchMethodError: " + cls + "." + method + DescribeArgs(args));
}

JavaValue SimulatedAndroid::OnCallStatic(int classId, const std::string& method, const JavaArgs& args)
{
    Record("static " + Describe(classId) + "." + method + DescribeArgs(args), method);
    const std::string cls = Get(classId)->className;
    const size_t n = args.size();
    if (cls == Intent && method == "createChooser" && n == 2) {
        auto chooser = std::make_shared<Object>();
        chooser->className = Intent;
        chooser->text["action"] = IntentConstants().at("ACTION_CHOOSER");
        // The chooser shares the intent object itself: releasing the app's handle does not lose
        // it, and extras added to it later are still seen.
        chooser->refs[IntentConstants().at("EXTRA_INTENT")] = ObjectArg(args, 0, Intent, "the intent");
        chooser->text[IntentConstants().at("EXTRA_TITLE")] = StringArg(args, 1, "the chooser's title");
        return Handle(chooser);
    }
    if (cls == Uri && method == "fromFile" && n == 1) {
        auto uri = std::make_shared<Object>();
        uri->className = Uri;
        // The path is copied, so the Uri does not depend on the File afterwards.
        uri->text["path"] = ObjectArg(args, 0, File, "the file")->text["path"];
        return Handle(uri);
    }
    if (cls == BitmapFactory && method == "decodeByteArray" && n == 3) {
        auto bytes = JavaAs<std::vector<std::uint8_t>>(args[0], "the bytes");
        const auto offset = JavaAs<std::int32_t>(args[1], "the offset");
        const auto length = JavaAs<std::int32_t>(args[2], "the length");
        // Negatives are refused first, then the sum is made as size_t so that two large ints
        // cannot overflow. With 10 bytes, offset 4 and length 6 pass, as 4 + 6 = 10; length 7
        // throws.
        if (offset < 0 || length < 0 || static_cast<size_t>(offset) + length > bytes.size())
            throw JavaError("ArrayIndexOutOfBoundsException: decodeByteArray");
        static const std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        // Only the eight signature bytes are compared and nothing is decoded. The null result
        // reads as a null object through JavaAs, so the caller has to test for it.
        if (length < 8 || !std::equal(signature, signature + 8, bytes.begin() + offset)) return {}; // not a picture
        auto bitmap = std::make_shared<Object>();
        bitmap->className = Bitmap;
        // The bitmap keeps the encoded PNG bytes, not pixels, so insertImage can pass them on
        // unchanged.
        bitmap->bytes.assign(bytes.begin() + offset, bytes.begin() + offset + length);
        return Handle(bitmap);
    }
    if (cls == Media && method == "insertImage" && n == 4) {
        // Called only for its checks: a null or a handle of another class throws before any
        // picture is inserted.
        ObjectArg(args, 0, Resolver, "the content resolver");
        const ObjectPtr bitmap = ObjectArg(args, 1, Bitmap, "the bitmap");
        // An insert that fails with "" comes back as an empty string, not as the null variant.
        return InsertImage(bitmap->bytes, StringArg(args, 2, "the title"), StringArg(args, 3, "the description"));
    }
    if (cls == Clazz && method == "getVar" && n == 2) {
        // The activity is checked but not used; the answer depends on the key alone.
        ObjectArg(args, 0, Activity, "the activity");
        return SharedPreference(StringArg(args, 1, "the key"));
    }
    throw JavaError("NoSuchMethodError: static " + cls + "." + method + DescribeArgs(args));
}

void SimulatedAndroid::OnRelease(int id)
{
    auto it = _handles.find(id);
    // An id no longer in the table is ignored, and no release is recorded for it.
    if (it == _handles.end()) return;
    // Described before the erase, since the class name is found through the table entry. The
    // object itself lives on while another handle or an intent still holds it.
    _releases.push_back(Describe(id));
    _handles.erase(it);
}

} // namespace quill
