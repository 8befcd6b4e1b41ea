// The current bridge and the handle bookkeeping shared by every implementation.
#include "platform/android/JavaBridge.h"

namespace quill {

namespace {
// Holds the one process-wide bridge and turns each call on a handle into a hook call on an
// implementation. Constructor calls and class lookups ask the hook for an id, then wrap it in a
// handle that refers weakly to the bridge. Calls and static reads first pass the handle through a
// check, then hand only its id to the hook, so implementations work with ids alone.
std::shared_ptr<JavaBridge>& CurrentSlot()
{
    static std::shared_ptr<JavaBridge> current;
    return current;
}
} // namespace

std::shared_ptr<JavaBridge> JavaBridge::Current() { return CurrentSlot(); }
void JavaBridge::SetCurrent(std::shared_ptr<JavaBridge> bridge) { CurrentSlot() = std::move(bridge); }

JavaBridge& JavaBridge::Require()
{
    // The slot keeps ownership, so the reference returned lasts only while the bridge stays
    // current or is held elsewhere.
    JavaBridge* b = CurrentSlot().get();
    if (!b) throw JavaError("Android not available");
    return *b;
}

JavaInstance JavaBridge::MakeObject(int id, const std::string& className)
{
    JavaInstance o;
    o._ref = std::make_shared<JavaInstance::Ref>();
    // Weak, so a handle kept for long does not keep its bridge alive.
    o._ref->bridge = weak_from_this();
    o._ref->id = id;
    o._ref->className = className;
    return o;
}

void JavaBridge::Check(const JavaInstance& target) const
{
    if (target.IsNull()) throw JavaError("NullPointerException: call on a null handle");
    // Ids are meaningful only within the bridge that issued them: the same number may name another
    // object elsewhere.
    if (target._ref->bridge.lock().get() != this)
        throw JavaError("IllegalArgumentException: a handle of another bridge");
}

JavaInstance JavaBridge::NewObject(const std::string& className, const JavaArgs& args)
{
    return MakeObject(OnNewObject(className, args), className);
}

JavaType JavaBridge::FindClass(const std::string& className)
{
    const int id = OnFindClass(className);
    JavaType c;
    c._ref = std::make_shared<JavaInstance::Ref>();
    c._ref->bridge = weak_from_this();
    c._ref->id = id;
    c._ref->className = className;
    c._ref->isClass = true;
    return c;
}

JavaValue JavaBridge::Call(const JavaInstance& target, const std::string& method, const JavaArgs& args)
{
    Check(target);
    return OnCall(target.Id(), method, args);
}

JavaValue JavaBridge::CallStatic(const JavaType& target, const std::string& method, const JavaArgs& args)
{
    Check(target);
    return OnCallStatic(target.Id(), method, args);
}

JavaValue JavaBridge::GetStatic(const JavaType& target, const std::string& field)
{
    Check(target);
    return OnGetStatic(target.Id(), field);
}

JavaInstance JavaBridge::CurrentActivity()
{
    JavaType player = FindClass(PlayerClassName);
    return JavaAs<JavaInstance>(GetStatic(player, "currentActivity"), "currentActivity");
}

} // namespace quill
