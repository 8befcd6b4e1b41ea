// Class handles: static calls and fields go to the bridge that found the class.
#include "platform/android/JavaType.h"

#include "platform/android/JavaBridge.h"

namespace quill {

// Looks classes up through the current bridge, but sends later static calls and field reads to the
// bridge that found the class, even if another has become current. A null or released handle, or
// one whose bridge is gone, throws JavaError before anything reaches the bridge.
JavaType JavaType::Find(const std::string& className) { return JavaBridge::Require().FindClass(className); }

JavaValue JavaType::CallStatic(const std::string& method, const JavaArgs& args) const
{
    if (IsNull()) throw JavaError("NullPointerException: " + method + " called on a null class");
    auto bridge = _ref->bridge.lock();
    if (!bridge) throw JavaError("IllegalStateException: the bridge of " + ClassName() + " is gone");
    return bridge->CallStatic(*this, method, args);
}

JavaValue JavaType::CallStatic(const std::string& method) const { return CallStatic(method, {}); }

JavaValue JavaType::GetStatic(const std::string& field) const
{
    // Tested first because a default handle has no _ref to follow on the next line.
    if (IsNull()) throw JavaError("NullPointerException: field " + field + " read on a null class");
    auto bridge = _ref->bridge.lock();
    if (!bridge) throw JavaError("IllegalStateException: the bridge of " + ClassName() + " is gone");
    return bridge->GetStatic(*this, field);
}

} // namespace quill
