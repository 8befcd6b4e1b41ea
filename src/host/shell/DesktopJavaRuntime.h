// The Java bridge HostApp runs when a host brings none of its own (the desktop; a script run in
// the page): the simulated Android side, with each effect done the way a desktop user would
// expect of it.
//   - starting a "send" activity (with or without a chooser) hands the request to the share
//     sheet the host draws (SetShareSheet); without one it is only logged;
//   - insertImage writes the picture into the desktop's pictures folder ($XDG_PICTURES_DIR, else
//     ~/Pictures) under Quillmere/, named after its title, never over another file, and returns
//     its file:// address;
//   - the vibrator logs each pulse and hands its length to SetVibrate (the host shakes the window);
//   - com.qorvel.mylibrary.Clazz.getVar reads a key of the shared-preferences file in the data
//     folder (shared_prefs/quillmere.xml, Android's <map><string name="key">value</string></map>).
#pragma once

#include "platform/android/SimulatedAndroid.h"

#include <filesystem>
#include <functional>

namespace quill {

class DesktopJavaRuntime : public SimulatedAndroid {
public:
    void SetShareSheet(std::function<void(const StartedActivity&)> show) { _shareSheet = std::move(show); }
    void SetVibrate(std::function<void(int milliseconds)> vibrate) { _vibrate = std::move(vibrate); }

    static std::filesystem::path PicturesFolder(); // $XDG_PICTURES_DIR or ~/Pictures, then Quillmere
    static std::filesystem::path SharedPreferencesFile(); // in the data folder
    // The file a gallery entry of this title goes to: the title made safe as a file name, with
    // " (2)", " (3)"... when the name is taken.
    static std::filesystem::path FreeName(const std::filesystem::path& folder, const std::string& title);

protected:
    void StartActivity(const StartedActivity& request) override;
    std::string InsertImage(
        const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description) override;
    void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void CancelVibration() override;
    std::string SharedPreference(const std::string& key) override;

private:
    std::function<void(const StartedActivity&)> _shareSheet;
    std::function<void(int)> _vibrate;
};

} // namespace quill
