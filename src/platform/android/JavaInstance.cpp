// Object handles: calls go to the bridge that made the object.
#include "platform/android/JavaInstance.h"

#include "platform/android/JavaBridge.h"

namespace quill {

// Gives an id back to its bridge once, whichever comes first: an explicit release or the end of
// the last copy. Calls lock the weak bridge reference, refuse a null handle or a bridge that is
// gone, and go on through the bridge's own checks. Results come back as a variant, which the
// conversion template opens as the type the caller names.
JavaInstance::Ref::~Ref()
{
    if (released) return;
    if (auto b = bridge.lock()) b->OnRelease(id);
}

JavaInstance JavaInstance::New(const std::string& className, const JavaArgs& args)
{
    return JavaBridge::Require().NewObject(className, args);
}

JavaValue JavaInstance::Call(const std::string& method, const JavaArgs& args) const
{
    if (IsNull()) throw JavaError("NullPointerException: " + method + " called on a null object");
    // The locked pointer also keeps the bridge alive until the call returns, even if it stops
    // being current meanwhile.
    auto bridge = _ref->bridge.lock();
    if (!bridge) throw JavaError("IllegalStateException: the bridge of " + ClassName() + " is gone");
    return bridge->Call(*this, method, args);
}

JavaValue JavaInstance::Call(const std::string& method) const { return Call(method, {}); }

void JavaInstance::Release()
{
    if (IsNull()) return;
    // Marked in the shared Ref before the bridge is told: every copy reads null from here on, and
    // the destructor will not give the id back again.
    _ref->released = true;
    if (auto b = _ref->bridge.lock()) b->OnRelease(_ref->id);
}

namespace {
template <class T> const char* TypeName();
template <> const char* TypeName<bool>() { return "boolean"; }
template <> const char* TypeName<std::int32_t>() { return "int"; }
template <> const char* TypeName<std::int64_t>() { return "long"; }
template <> const char* TypeName<double>() { return "double"; }
template <> const char* TypeName<std::string>() { return "String"; }
template <> const char* TypeName<JavaInstance>() { return "Object"; }
template <> const char* TypeName<std::vector<std::uint8_t>>() { return "byte[]"; }
template <> const char* TypeName<std::vector<std::int64_t>>() { return "long[]"; }
} // namespace

template <class T> T JavaAs(const JavaValue& value, const std::string& what)
{
    // The alternative must match exactly, with no widening: an int 5 asked for as a long throws
    // instead of giving 5.
    if (const T* v = std::get_if<T>(&value)) return *v;
    // A null object or string reads as the empty one, as the Java side's null does.
    if (std::holds_alternative<std::monostate>(value)) {
        if constexpr (std::is_same_v<T, JavaInstance> || std::is_same_v<T, std::string>) return T {};
    }
    // A null asked for as a boolean, number or array also ends here, since those have no null
    // form.
    throw JavaError(std::string("ClassCastException: ") + what + " is not a " + TypeName<T>());
}

// The template's body is only in this source file, so other files can link only against the types
// listed here. A new JavaValue alternative needs a TypeName and a line in this list.
template bool JavaAs<bool>(const JavaValue&, const std::string&);
template std::int32_t JavaAs<std::int32_t>(const JavaValue&, const std::string&);
template std::int64_t JavaAs<std::int64_t>(const JavaValue&, const std::string&);
template double JavaAs<double>(const JavaValue&, const std::string&);
template std::string JavaAs<std::string>(const JavaValue&, const std::string&);
template JavaInstance JavaAs<JavaInstance>(const JavaValue&, const std::string&);
template std::vector<std::uint8_t> JavaAs<std::vector<std::uint8_t>>(const JavaValue&, const std::string&);
template std::vector<std::int64_t> JavaAs<std::vector<std::int64_t>>(const JavaValue&, const std::string&);

} // namespace quill
