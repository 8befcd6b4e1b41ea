// The Java bridge of the tests: the simulated Android side with no effect outside the process.
// What the app asked of it is kept for the test to read: the activities started, the pictures
// inserted into the gallery, the vibrations, and the shared preferences it answers from.
#pragma once

#include "platform/android/SimulatedAndroid.h"

#include <map>

namespace quill {

class RecordingJavaBridge : public SimulatedAndroid {
public:
    struct GalleryEntry {
        std::vector<std::uint8_t> png;
        std::string title, description, address;
    };

    std::vector<StartedActivity> started;
    std::vector<GalleryEntry> gallery;
    std::vector<std::vector<std::int64_t>> vibrations; // each vibrate call's pattern ({} for the default)
    int cancels = 0;
    std::map<std::string, std::string> sharedPreferences; // what getVar answers; absent keys: ""

protected:
    void StartActivity(const StartedActivity& request) override { started.push_back(request); }
    std::string InsertImage(
        const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description) override;
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override { vibrations.push_back(pattern); }
    void CancelVibration() override { ++cancels; }
    std::string SharedPreference(const std::string& key) override;
};

} // namespace quill
