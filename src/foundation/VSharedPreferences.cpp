// VSharedPreferences: the two handles and the one static call.
#include "foundation/VSharedPreferences.h"

#include "platform/scene/ComponentRegistry.h"

using namespace quill;

// Two-step bridge into Java: init() stores the current activity and the class handle, and
// getPreferences() hands that activity and the key to a static getVar, turning the answer into a
// string.
void VSharedPreferences::init()
{
    activity = JavaBridge::Require().CurrentActivity();
    clazz = JavaType::Find("com.qorvel.mylibrary.Clazz");
}

std::string VSharedPreferences::getPreferences(const std::string& key)
{
    if (clazz.IsNull()) throw JavaError("NullPointerException: getPreferences before init");
    return JavaAs<std::string>(clazz.CallStatic("getVar", { activity, key }), "getVar");
}

static const bool registeredVSharedPreferences = RegisterComponent<VSharedPreferences>("VSharedPreferences");
