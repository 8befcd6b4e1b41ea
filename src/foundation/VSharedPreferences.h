// Reads a text of the app's Android shared preferences through the app's own Java class
// "com.qorvel.mylibrary.Clazz" (its static getVar(activity, key)). Call init() once first.
#pragma once

#include "platform/android/JavaBridge.h"
#include "platform/scene/Component.h"

#include <string>

class VSharedPreferences : public quill::Component {
public:
    quill::JavaInstance activity;
    quill::JavaType clazz;

    void init(); // the current activity and the class handle; throws JavaError
    std::string getPreferences(const std::string& key); // throws JavaError, also before init
};
