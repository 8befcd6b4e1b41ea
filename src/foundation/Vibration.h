// The phone's vibrator through the Java bridge. The player class, the current activity and its
// "vibrator" service are fetched once, in that order, on first use and kept. Every call throws
// JavaError when the bridge does (no activity, no Android).
#pragma once

#include "platform/android/JavaBridge.h"

#include <cstdint>
#include <vector>

class Vibration {
public:
    static void Vibrate(); // the platform's default pulse
    static void Vibrate(std::int64_t milliseconds);
    static void Vibrate(const std::vector<std::int64_t>& pattern, std::int32_t repeat); // both passed on unchanged
    static void Cancel();
    static bool HasVibrator() { return true; } // the device is not asked
    static bool isAndroid() { return true; }

    static inline quill::JavaType playerClass;
    static inline quill::JavaInstance currentActivity;
    static inline quill::JavaInstance vibrator;

private:
    static const quill::JavaInstance& Vibrator();
};
