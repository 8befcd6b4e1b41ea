// Vibration: the kept handles and the four calls.
#include "foundation/Vibration.h"

using namespace quill;

const JavaInstance& Vibration::Vibrator()
{
    // Kept for the run; a bridge replaced since (a restarted runtime, tests) is asked again.
    if (vibrator.IsNull() || vibrator.Bridge() != JavaBridge::Current()) {
        playerClass = JavaType::Find(JavaBridge::PlayerClassName);
        currentActivity = JavaAs<JavaInstance>(playerClass.GetStatic("currentActivity"), "currentActivity");
        if (currentActivity.IsNull()) throw JavaError("NullPointerException: no current activity");
        vibrator = JavaAs<JavaInstance>(
            currentActivity.Call("getSystemService", { std::string("vibrator") }), "getSystemService");
        if (vibrator.IsNull()) throw JavaError("NullPointerException: no vibrator service");
    }
    return vibrator;
}

void Vibration::Vibrate() { Vibrator().Call("vibrate"); }
void Vibration::Vibrate(std::int64_t milliseconds) { Vibrator().Call("vibrate", { milliseconds }); }
void Vibration::Vibrate(const std::vector<std::int64_t>& pattern, std::int32_t repeat)
{
    Vibrator().Call("vibrate", { pattern, repeat });
}
void Vibration::Cancel() { Vibrator().Call("cancel"); }
