// The Java bridge of the web page: the simulated Android side (every call recorded, as on the
// desktop) with its effects done by the phone's browser: a "send" activity opens the share sheet
// with the picture (Web Share; a download and the clipboard where it is missing), the gallery
// insert downloads the picture, the vibrator vibrates.
#pragma once

#include "platform/android/SimulatedAndroid.h"

namespace quill {

class WebAndroid : public SimulatedAndroid {
protected:
    void StartActivity(const StartedActivity& request) override;
    std::string InsertImage(
        const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description) override;
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void CancelVibration() override;
    std::string SharedPreference(const std::string& key) override;
};

} // namespace quill
