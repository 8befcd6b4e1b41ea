// A handle to a class of the Java side: its static methods and fields. Found by its full name
// ("android.content.Intent", "android.provider.MediaStore$Images$Media").
#pragma once

#include "platform/android/JavaInstance.h"

namespace quill {

class JavaType : public JavaInstance {
public:
    JavaType() = default;
    static JavaType Find(const std::string& className); // through the current bridge

    JavaValue CallStatic(const std::string& method, const JavaArgs& args) const;
    JavaValue CallStatic(const std::string& method) const;
    JavaValue GetStatic(const std::string& field) const;

private:
    friend class JavaBridge;
};

} // namespace quill
