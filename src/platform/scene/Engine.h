// The engine: owns the scene's objects and runs the frame. One frame, in this order:
//   1. input read (Input::BeginFrame); Clock-phase callbacks (services timed on the engine's
//      clock post what fell due); the main-thread dispatcher drained; Input-phase callbacks
//      (the widgets' pointer dispatch)
//   2. first-frame hooks of components enabled since the last frame, then per-frame hooks, in
//      the order the components last joined the per-frame list (at their first frame, or when
//      enabled or opted in again, which moves them to the end)
//   3. routines waiting for the next frame, seconds or a condition resume; timers fire;
//      Tweens-phase callbacks (the tween manager steps); Late-phase callbacks (widget layout)
//   4. Render-phase callbacks
//   5. end-of-frame routines resume; EndOfFrame-phase callbacks (screen capture)
//   6. checks of loaded scenes that complete after their load (LateCheck: pictures decoding)
//      are stepped and their failures logged; objects destroyed during the frame are torn down
//      (disable hooks, destroy hooks, handles read none); a scene load asked for during the
//      frame is carried out
// The Engine is a process-wide current instance (Engine::Current()); tests make their own.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/LateCheck.h"
#include "platform/scene/SceneObject.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// Clock runs right after the clock advances and before posted work is drained, so work that a
// service posts there (an SDK event that fell due) reaches its handlers in the same frame.
// Tweens runs after the routines and timers, Late after the tweens (widget layout sees their values).
enum class FramePhase { Clock, Input, Late, Render, EndOfFrame, Tweens };

struct FieldError;

struct LoadResult {
    bool ok = true;
    std::string error; // "file:line:column: object path: Type.field: what is wrong"
    explicit operator bool() const { return ok; }
    static LoadResult Fail(std::string message) { return { false, std::move(message) }; }
};

class Engine {
public:
    Engine(); // becomes the current engine; resets the clock, timers, input and dispatcher
    ~Engine(); // tears down every object (disable and destroy hooks run)
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    // Frames
    void Frame(float realDelta);
    void Advance(float seconds, float step = 1.0f / 60.0f); // whole frames of step until seconds pass
    void RunFrames(int count, float step = 1.0f / 60.0f);
    bool InFrame() const { return _inFrame; }
    // Real seconds from the clock's reading until the next timer or timed routine wait falls
    // due, on either clock (game time at its current scale; none while it stands still);
    // infinity when nothing is timed. Frame-counted waits are not counted: they come with the
    // next frame anyway. A host that sleeps between frames wakes by then.
    double SecondsUntilDue() const;
    int AddPhaseCallback(FramePhase phase, std::function<void()> fn); // returns an id
    void RemovePhaseCallback(int id);

    // Objects
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    void Destroy(SceneObject* object); // at the end of the frame, with everything below it
    void Destroy(Component* component); // at the end of the frame
    void KeepOnLoad(SceneObject& object); // a root object survives scene loads (moved to the root)
    // A deep copy named "<name>(Clone)", active as the original is, under parent (none: the root).
    // Component references into the copied tree point into the copy.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr, bool keepWorld = false);

    // Finding. Names match exactly; a name with '/' is a path from a scene root.
    SceneObject* Find(std::string_view nameOrPath) const; // active objects only
    SceneObject* FindIncludingInactive(std::string_view nameOrPath) const;
    std::vector<SceneObject*> FindAllNamed(std::string_view name, bool includeInactive) const;
    template <class T> T* FindObjectOfType() const; // on active objects only
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    std::vector<SceneObject*> Roots() const;
    std::vector<SceneObject*> AllObjects(bool includeInactive) const; // depth first, scene order

    // Scenes: files in the assets' scenes/ folder, in a build order.
    LoadResult LoadBuildOrder(); // assets/scenes/build-order.json: { "scenes": ["gallery", ...] }
    void SetBuildOrder(std::vector<std::string> sceneNames);
    const std::vector<std::string>& BuildOrder() const { return _buildOrder; }
    int SceneCount() const { return static_cast<int>(_buildOrder.size()); }
    int ActiveSceneIndex() const { return _activeScene; }
    void LoadScene(int buildIndex); // at the end of the current (or next) frame
    bool SceneLoadPending() const { return _pendingScene.has_value(); }
    std::uint64_t ScenesLoaded() const { return _scenesLoaded; } // counts every completed load
    LoadResult LoadSceneNow(int buildIndex); // outside a frame: start-up, tools and tests
    LoadResult LoadSceneFile(const std::filesystem::path& file, int buildIndex = -1);
    std::filesystem::path ScenePath(int buildIndex) const;

    // Templates: assets/templates/<path>.json, loaded once and kept. Missing or broken: none and
    // one error line.
    const SceneObject* LoadTemplate(std::string_view path);
    LoadResult LoadTemplateChecked(std::string_view path, const SceneObject** out);

    // Checks of loaded files that complete after their load, with the words for a failure. The
    // end of each frame begins those of earlier loads (their scene has been drawn once) and
    // logs each failure as it settles.
    struct PendingCheck {
        std::unique_ptr<LateCheck> check;
        std::function<std::string(const FieldError&)> describe; // "file:line:column: object: field: what"
        bool begun = false;
    };
    void AddLateChecks(std::vector<PendingCheck> checks);
    std::size_t LateChecksOpen() const { return _lateChecks.size(); }
    std::size_t LateChecksWaiting() const; // not begun: no frame has been drawn since their load
    // Waits for every open check (tools that read a file and do not run frames); the first
    // failure, or ok. Nothing is logged.
    LoadResult SettleLateChecks();

    // Engine side, for SceneObject and Component.
    void AttachDetached(std::unique_ptr<SceneObject> root, SceneObject* parent);
    std::unique_ptr<SceneObject> NewDetachedObject(std::string name);
    void ComponentEnabled(Component& c);
    void ComponentDisabled(Component& c);
    void ComponentFrameUpdatesChanged(Component& c);
    void AdoptRoutine(std::shared_ptr<RoutineState> state);

private:
    friend class SceneObject;

    void RunFirstFrames();
    void RunFrameHooks();
    void ResumeRoutines(bool endOfFrame);
    void RunPhase(FramePhase phase);
    void ProcessDestroys();
    void TearDown(SceneObject& root, bool detach = true); // without detach: left in its list, hooks done
    void TearDownComponent(Component& c);
    std::unique_ptr<SceneObject> Detach(SceneObject& object);
    void CarryOutSceneLoad();
    void StepLateChecks();
    void MarkInWorld(SceneObject& root); // the subtree belongs to the scene now, not to a template

    std::vector<std::unique_ptr<SceneObject>> _roots;
    std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> _templates;
    std::vector<Component*> _frameList;
    int _frameHoles = 0;
    std::vector<Handle<Component>> _firstFrameQueue;
    std::vector<std::shared_ptr<RoutineState>> _routines;
    std::vector<Handle<SceneObject>> _destroyObjects;
    std::vector<Handle<Component>> _destroyComponents;
    struct PhaseCallback {
        int id;
        FramePhase phase;
        std::function<void()> fn;
    };
    static constexpr std::size_t LateChecksUnderWay = 2; // begun and not finished, at most
    std::vector<PhaseCallback> _phaseCallbacks;
    int _nextCallbackId = 1;
    std::vector<std::string> _buildOrder;
    int _activeScene = -1;
    std::optional<int> _pendingScene;
    std::uint64_t _scenesLoaded = 0;
    std::vector<PendingCheck> _lateChecks;
    bool _inFrame = false;
};

// Shorthands for component code.
inline void Destroy(SceneObject* object) { Engine::Current().Destroy(object); }
inline void Destroy(Component* component) { Engine::Current().Destroy(component); }

template <class T> T* Engine::FindObjectOfType() const
{
    for (const auto& root : _roots) {
        if (T* t = root->GetComponentInChildren<T>(false)) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const
{
    std::vector<T*> out;
    for (const auto& root : _roots) {
        for (T* t : root->GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    }
    return out;
}

} // namespace quill
