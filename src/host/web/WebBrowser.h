// The browser's own services, for the web host: the page's language, links in a new tab, the
// phone's share sheet (Web Share) with a download and the clipboard where it is missing,
// vibration, the page's local storage, the microphone prompt and the back gesture. Built only
// into the web page; every call is made on the page's one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill {

class WebBrowser {
public:
    static std::string Language(); // navigator.language ("ru-RU"), empty when the page has none

    // Opens an http, https or mailto link (Device checks it first) in a new tab, with no
    // reference back to this page.
    static bool OpenLink(const std::string& url);

    // The phone's share sheet with the PNG file and the text; without Web Share for files the
    // picture is downloaded and the text goes to the clipboard.
    static void Share(const std::string& text, const std::vector<std::uint8_t>& png, const std::string& fileName);
    static void Download(const std::vector<std::uint8_t>& png, const std::string& fileName);
    static void Vibrate(const std::vector<std::int64_t>& pattern); // empty: stop

    // Local storage under one prefix: every entry, then single writes. A false write stored
    // nothing (the storage is full or switched off).
    static std::vector<std::pair<std::string, std::string>> StoredEntries(const std::string& prefix);
    static bool Store(const std::string& key, const std::string& value);
    static bool Unstore(const std::string& key);
    static bool StorageAvailable();

    // The browser's microphone prompt: the answer comes back through Permissions::Answer.
    static void AskMicrophone(const std::string& permission);
    // Granted as the browser holds it now (read at load, followed as it changes); where the
    // browser does not say, asked and allowed in this visit.
    static bool MicrophoneGranted();
    static void StopMicrophone(); // stops every microphone track the page holds (the indicator goes off)

    // The back gesture (history) is the back key: each one queues a back press, or hands it to
    // onBack when given (a recorded play writes it down first).
    static void CatchBackGesture(std::function<void()> onBack = nullptr);
    // The app quit: back to where the page was opened from, or, on the tab's first page, the
    // page's closed screen, which reopens the app on a tap.
    static void LeavePage();

    // The page's size in CSS pixels and its pixel density.
    static void Viewport(int& width, int& height, double& density);
    // The page's safe-area insets (notches, rounded corners, the gesture bar) in CSS pixels.
    static void SafeInsets(double& left, double& top, double& right, double& bottom);
    static void FirstFrameDrawn(); // tells the page (its load-to-first-frame figure)
};

} // namespace quill
