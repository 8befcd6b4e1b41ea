// The Java bridge: how the app reaches the Android side. One bridge is current for the process
// (none: Android is not available, and the app's bridges only log). Implementations keep a table
// of the objects and classes they handed out, by id; the handles (JavaInstance, JavaType) give
// their ids back when released. Any failing call throws JavaError.
//
//   JavaInstance intent = JavaInstance::New("android.content.Intent", {});
//   JavaType intentClass = JavaType::Find("android.content.Intent");
//   intent.Call("setAction", { intentClass.GetStatic("ACTION_SEND") });
//
// Main thread only.
#pragma once

#include "platform/android/JavaInstance.h"
#include "platform/android/JavaType.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace quill {

struct JavaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JavaBridge : public std::enable_shared_from_this<JavaBridge> {
public:
    // The engine's own activity class on the Android side; its static field "currentActivity"
    // holds the running activity.
    static constexpr const char* PlayerClassName = "org.quillmere.player.QuillPlayer";

    virtual ~JavaBridge() = default;

    static std::shared_ptr<JavaBridge> Current(); // none when Android is not available
    static void SetCurrent(std::shared_ptr<JavaBridge> bridge);
    static bool Available() { return Current() != nullptr; }
    static JavaBridge& Require(); // the current bridge, or JavaError "Android not available"

    JavaInstance NewObject(const std::string& className, const JavaArgs& args);
    JavaType FindClass(const std::string& className);
    JavaValue Call(const JavaInstance& target, const std::string& method, const JavaArgs& args);
    JavaValue CallStatic(const JavaType& target, const std::string& method, const JavaArgs& args);
    JavaValue GetStatic(const JavaType& target, const std::string& field);
    JavaInstance CurrentActivity(); // the static field "currentActivity" of the player class

protected:
    // What an implementation provides. Ids are positive; ids of released handles are not
    // passed in again.
    virtual int OnNewObject(const std::string& className, const JavaArgs& args) = 0;
    virtual int OnFindClass(const std::string& className) = 0;
    virtual JavaValue OnCall(int objectId, const std::string& method, const JavaArgs& args) = 0;
    virtual JavaValue OnCallStatic(int classId, const std::string& method, const JavaArgs& args) = 0;
    virtual JavaValue OnGetStatic(int classId, const std::string& field) = 0;
    virtual void OnRelease(int id) = 0;

    // A handle to an id this bridge made; implementations return objects through it.
    JavaInstance MakeObject(int id, const std::string& className);

private:
    friend struct JavaInstance::Ref;
    friend class JavaInstance;
    void Check(const JavaInstance& target) const;
};

} // namespace quill
