// The Android side as far as the app uses it, simulated in process: the two implementations of
// the Java bridge (RecordingJavaBridge for tests, DesktopJavaRuntime for the host) share it.
// Every call is recorded as one line, and any call can be set to fail.
//
// Supported:
//   android.content.Intent: new (); setAction, setType, putExtra (String or object values);
//     static ACTION_SEND, ACTION_CHOOSER, EXTRA_TEXT, EXTRA_STREAM, EXTRA_INTENT, EXTRA_TITLE;
//     static createChooser(Intent, String)
//   java.io.File: new (String); exists (the real file system), getPath
//   android.net.Uri: static fromFile(File); toString, getPath
//   the player class: static currentActivity (one activity for the bridge's life)
//   activity: startActivity(Intent), getContentResolver(), getSystemService(String: "vibrator")
//   vibrator: vibrate(), vibrate(long), vibrate(long[], int), cancel(), hasVibrator()
//   android.graphics.BitmapFactory: static decodeByteArray(byte[], int, int) (a PNG's bytes)
//   android.provider.MediaStore$Images$Media: static insertImage(resolver, bitmap, title, desc)
//   com.qorvel.mylibrary.Clazz: static getVar(activity, key)
// Anything else throws JavaError (no such class, method or field). Not supported: other
// constructors, instance fields, arrays of objects, exceptions thrown back into Java.
#pragma once

#include "platform/android/JavaBridge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quill {

// What an activity was asked to start, read out of the intent (and the chooser around it).
struct StartedActivity {
    bool chooser = false;
    std::string chooserTitle;
    std::string action;
    std::string type;
    std::string text; // EXTRA_TEXT
    std::string stream; // EXTRA_STREAM's file path; empty when there is none
};

class SimulatedAndroid : public JavaBridge {
public:
    SimulatedAndroid();

    // The calls so far, one line each, in order:
    //   new android.content.Intent()          class android.net.Uri
    //   android.content.Intent#1.setType("image/*")
    //   static android.net.Uri#3.fromFile(java.io.File#2)
    //   get android.content.Intent#4.ACTION_SEND
    const std::vector<std::string>& Calls() const { return _calls; }
    // The handles given back so far ("android.net.Uri#3"), in order; kept apart from the calls.
    const std::vector<std::string>& Releases() const { return _releases; }
    void ClearCalls()
    {
        _calls.clear();
        _releases.clear();
    }

    // Makes every later call whose method, field or class name is `name` fail (the call is still
    // recorded); an empty name makes nothing fail.
    void FailOn(std::string name) { _failOn = std::move(name); }
    int LiveHandles() const { return static_cast<int>(_handles.size()); }

protected:
    int OnNewObject(const std::string& className, const JavaArgs& args) override;
    int OnFindClass(const std::string& className) override;
    JavaValue OnCall(int objectId, const std::string& method, const JavaArgs& args) override;
    JavaValue OnCallStatic(int classId, const std::string& method, const JavaArgs& args) override;
    JavaValue OnGetStatic(int classId, const std::string& field) override;
    void OnRelease(int id) override;

    // The effects, which the implementations give their meaning.
    virtual void StartActivity(const StartedActivity& request) = 0;
    // Returns the new gallery entry's address ("" when none).
    virtual std::string InsertImage(
        const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description)
        = 0;
    virtual void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) = 0; // {ms}: one pulse; {}: default
    virtual void CancelVibration() = 0;
    virtual std::string SharedPreference(const std::string& key) = 0;

private:
    // A Java object; several handles may point at one (each returned reference is a handle).
    struct Object {
        std::string className;
        bool isClass = false;
        std::map<std::string, std::string> text; // an intent's action, type and text extras; a path
        std::map<std::string, std::shared_ptr<Object>> refs; // an intent's object extras
        std::vector<std::uint8_t> bytes; // a bitmap's PNG
    };
    using ObjectPtr = std::shared_ptr<Object>;

    std::string Describe(int id) const;
    std::string Describe(const JavaValue& v) const;
    std::string DescribeArgs(const JavaArgs& args) const;
    void Record(const std::string& line, const std::string& name);
    const ObjectPtr& Get(int id) const;
    ObjectPtr ObjectArg(const JavaArgs& args, size_t i, const std::string& cls, const std::string& what) const;
    JavaInstance Handle(ObjectPtr o); // a new handle to the object
    int AddHandle(ObjectPtr o);
    StartedActivity ReadIntent(const Object& intent) const;

    std::vector<std::string> _calls;
    std::vector<std::string> _releases;
    std::string _failOn;
    std::map<int, ObjectPtr> _handles;
    int _nextId = 1;
    ObjectPtr _activity; // one activity for the bridge's life
};

} // namespace quill
