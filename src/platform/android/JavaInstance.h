// A handle to an object of the Java side, reached through the current JavaBridge. Copies share
// one handle; it goes back to the bridge when the last copy goes or when Release() is called.
// Every call that fails on the Java side throws JavaError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quill {

class JavaBridge;
class JavaInstance;

// What goes to and comes back from a call: nothing (void or null), a boolean, an int, a long,
// a double, a string, an object, a byte array, or a long array.
using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, JavaInstance,
    std::vector<std::uint8_t>, std::vector<std::int64_t>>;
using JavaArgs = std::vector<JavaValue>;

class JavaInstance {
public:
    JavaInstance() = default; // the null object
    // A new object of the class, made by the current bridge's constructor call.
    static JavaInstance New(const std::string& className, const JavaArgs& args);

    bool IsNull() const { return !_ref || _ref->released; }
    explicit operator bool() const { return !IsNull(); }
    int Id() const { return IsNull() ? 0 : _ref->id; }
    std::string ClassName() const { return _ref ? _ref->className : std::string(); }
    bool IsClass() const { return _ref && _ref->isClass; }
    std::shared_ptr<JavaBridge> Bridge() const { return _ref ? _ref->bridge.lock() : nullptr; } // none once gone

    JavaValue Call(const std::string& method, const JavaArgs& args) const;
    JavaValue Call(const std::string& method) const;
    void Release(); // this handle and every copy of it read null afterwards

    friend bool operator==(const JavaInstance& a, const JavaInstance& b) { return a.Id() == b.Id(); }

protected:
    friend class JavaBridge;
    struct Ref {
        std::weak_ptr<JavaBridge> bridge;
        int id = 0;
        std::string className;
        bool isClass = false;
        bool released = false;
        ~Ref();
    };
    std::shared_ptr<Ref> _ref;
};

// The value of a call as the type the caller expects; JavaError when it is something else.
template <class T> T JavaAs(const JavaValue& value, const std::string& what);

} // namespace quill
