// `--record FILE`: writes what a person plays in the window as a script that a headless run
// replays to the same screens. The window's pointer goes through here on its way to the engine,
// one change a frame as a script's commands make them, and each press comes out, once it is let
// go, as a tap, hold or drag on the object it hit; each line is flushed as it is written.
#pragma once

#include "platform/device/Input.h"
#include "platform/math/Vec.h"
#include "platform/prefs/PrefsBackend.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quill {

class HostApp;
class HostOptions;
class SceneObject;

class PlayRecorder {
public:
    static constexpr float DragDistance = 24.0f; // canvas units a press moves before it is a drag
    static constexpr int MaxCaptureSeconds = 120; // longer captures are cut in the WAV
    static constexpr std::uint64_t DefaultSeed = 1; // the seed of a play started without --seed

    // Opens (truncates) the file; none with one error line naming it when it cannot be written.
    static std::unique_ptr<PlayRecorder> Open(const std::filesystem::path& file);

    // Once the app has started: the lines that set the start up (seed, language, permission,
    // ads) and what the store held, so the end can say what the play changed.
    void Begin(HostApp& app, const HostOptions& options, std::uint64_t seed);
    void Pointer(PointerEventKind kind, Vec2 inputPosition); // from the window, y down
    void Back(); // the back key
    void BeforeFrame(int frame); // hands the waiting input to the engine for this frame
    void AfterFrame(); // notes the microphone's capture
    void Finish(int frames); // the wait to the end, then the expect lines; once (the input goes on unrecorded)

    // A script that begins with `seed N` starts as its first lines say: the seed, lang,
    // permission and ads lines before any other command set the options of the same names.
    static void ApplyStart(const std::filesystem::path& script, HostOptions& options);

    // The seconds of a number of frames, written so that a script's frame count reads back the same.
    static std::string Seconds(int frames);
    // The target `tap` takes for the object: its unique name, a path from a unique name, or its
    // path from its root; empty when none of those names it alone.
    static std::string TargetName(HostApp& app, const SceneObject& object);

private:
    struct Pending {
        enum class Kind { Pointer, Back } kind = Kind::Pointer;
        PointerEventKind pointer = PointerEventKind::Move;
        Vec2 position {}; // input coordinates, y down
    };
    struct Press {
        int frame = 0;
        Vec2 down {}; // screen pixels, y up
        Vec2 last {};
        float farthest = 0; // canvas units from where it went down
        std::string target; // empty: nothing to press there
        std::string note; // why the target is a point
        Vec2 targetCentre {}; // where a replay presses
        bool captured = false; // the microphone captured during it
        bool slider = false; // on a slider, which takes the point pressed
    };

    explicit PlayRecorder(std::filesystem::path file);
    void Line(const std::string& text);
    void WaitUntil(int frame);
    void StartPress(int frame, Vec2 screen);
    void EndPress(int frame, Vec2 screen);
    std::string WriteCapture(); // the WAV of the last capture; its path, or empty
    Vec2 ToCanvas(Vec2 screen) const;
    std::string CanvasPoint(Vec2 screen) const;

    std::filesystem::path _file;
    std::ofstream _out;
    HostApp* _app = nullptr;
    std::deque<Pending> _pending;
    bool _down = false;
    Press _press;
    int _cursor = 0; // the frame the script has reached
    int _captures = 0;
    std::uint32_t _session = 0; // the microphone's last capture session seen
    bool _heardOwned = false; // it started during the press that is still down
    std::vector<float> _heard; // what it captured so far, mono
    int _heardRate = 44100;
    std::vector<std::pair<std::string, PrefsValue>> _storedAtStart;
    bool _finished = false;
};

} // namespace quill
