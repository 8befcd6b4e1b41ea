// The frame loop, object creation and destruction, finding, and scene loads.
#include "platform/scene/Engine.h"

#include "platform/device/Input.h"
#include "platform/dispatch/MainThreadDispatcher.h"
#include "platform/log/Log.h"
#include "platform/log/Trace.h"
#include "platform/resources/Resources.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Redraw.h"
#include "platform/scene/SceneFile.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace quill {

namespace {
// The engine that Current and TryCurrent hand out. The engine constructed last takes the place,
// and its destructor clears it only if it still holds it, so destroying an earlier engine leaves a
// later one current.
Engine* g_current = nullptr;
}

Engine::Engine()
{
    // Time, timers, input and the dispatcher are static and shared by the whole process, so a new
    // engine resets them first or it would start with what an earlier one left behind.
    Time::Reset();
    Timers::Reset();
    Input::Reset();
    MainThreadDispatcher::Reset();
    g_current = this;
}

Engine::~Engine()
{
    // TearDown takes the root out of _roots, which is what ends this loop. The list is read afresh
    // each time, so a root created by a destroy hook is torn down as well.
    while (!_roots.empty()) {
        SceneObject& root = *_roots.back();
        TearDown(root);
    }
    ProcessDestroys();
    for (auto& r : _routines)
        r->Cancel();
    _routines.clear();
    _templates.clear();
    Timers::Reset();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current()
{
    assert(g_current && "no Engine exists");
    // With NDEBUG the assert is compiled out; the throw then stops the null pointer from being
    // dereferenced.
    if (!g_current) throw std::logic_error("no Engine exists");
    return *g_current;
}

Engine* Engine::TryCurrent() { return g_current; }

// ---- frames -------------------------------------------------------------------------------

void Engine::Frame(float realDelta)
{
    // The order of the phases is part of the contract: time moves before anything compares against
    // it, game logic runs before tweens and layout, and drawing sees the result of all three.
    // Destroys and scene loads come last, when no loop over components is under way.
    _inFrame = true;
    {
        Trace::Phase phase("input");
        Time::BeginFrame(realDelta);
        // Input first: work posted from other threads reads this frame's pointer, not the last one's.
        Input::BeginFrame();
        {
            Trace::Phase clock("input: clock"); // what fell due by now: the local ad network's events
            RunPhase(FramePhase::Clock);
        }
        {
            Trace::Phase posted("input: posted work"); // handed over by other threads
            MainThreadDispatcher::Drain();
        }
        RunPhase(FramePhase::Input);
    }
    {
        Trace::Phase phase("logic");
        // First-frame hooks run before the frame hooks, so a component enabled since the last
        // frame gets OnFirstFrame and then its first OnFrame within the same frame.
        RunFirstFrames();
        RunFrameHooks();
        ResumeRoutines(false);
        Timers::Step();
    }
    {
        Trace::Phase phase("tweens");
        RunPhase(FramePhase::Tweens);
    }
    {
        Trace::Phase phase("layout");
        RunPhase(FramePhase::Late);
    }
    {
        Trace::Phase phase("draw");
        RunPhase(FramePhase::Render);
    }
    {
        Trace::Phase phase("end of frame");
        // The second pass over the routines in this frame; it resumes only those that wait for the
        // end of the frame.
        ResumeRoutines(true);
        RunPhase(FramePhase::EndOfFrame);
        StepLateChecks();
        ProcessDestroys();
    }
    if (_pendingScene) {
        Trace::Phase phase("scene load");
        CarryOutSceneLoad();
    }
    _inFrame = false;
}

// Real seconds until the next timer or timed routine is due, never below zero. Game waits are
// converted by the time scale: 1 game second left at scale 0.5 is 2 real seconds. At scale 0 game
// time stands still, so game waits are left out. Routines waiting for a frame or a condition do
// not count here.
double Engine::SecondsUntilDue() const
{
    double gameDue = Timers::NextDue(TimeKind::Game), realDue = Timers::NextDue(TimeKind::Real);
    for (const auto& s : _routines) {
        if (s->finished || !s->handle) continue;
        if (s->wait == WaitKind::GameSeconds) gameDue = std::min(gameDue, s->until);
        if (s->wait == WaitKind::RealSeconds) realDue = std::min(realDue, s->until);
    }
    double seconds = std::max(realDue - Time::RealTime(), 0.0);
    const float scale = Time::TimeScale();
    if (scale > 0 && gameDue < std::numeric_limits<double>::infinity())
        seconds = std::min(seconds, std::max(gameDue - Time::GameTime(), 0.0) / scale);
    return seconds;
}

void Engine::Advance(float seconds, float step)
{
    // Rounds to the nearest whole number of frames: 0.9 seconds in steps of 0.25 gives 3.6 + 0.5,
    // cut to 4 frames, while 0.1 seconds gives 0.9, cut to none. A negative time runs no frames.
    int frames = static_cast<int>(seconds / step + 0.5f);
    RunFrames(std::max(frames, 0), step);
}

void Engine::RunFrames(int count, float step)
{
    for (int i = 0; i < count; ++i)
        Frame(step);
}

int Engine::AddPhaseCallback(FramePhase phase, std::function<void()> fn)
{
    int id = _nextCallbackId++;
    _phaseCallbacks.push_back({ id, phase, std::move(fn) });
    return id;
}

// Only empties the function, because RunPhase may be walking the list by index. The entry is
// erased at the end of a RunPhase; until then it is skipped. An unknown id does nothing.
void Engine::RemovePhaseCallback(int id)
{
    for (auto& cb : _phaseCallbacks) {
        if (cb.id == id) cb.fn = nullptr;
    }
}

void Engine::RunPhase(FramePhase phase)
{
    // The count is fixed up front, so a callback added by another one during this phase waits for
    // the next run of the phase.
    const size_t count = _phaseCallbacks.size();
    for (size_t i = 0; i < count; ++i) {
        if (_phaseCallbacks[i].phase != phase || !_phaseCallbacks[i].fn) continue;
        // The copy also matters when the callback adds another: the list may then reallocate and
        // move the stored function while it is running.
        auto fn = _phaseCallbacks[i].fn; // the callback may remove itself
        fn();
    }
    std::erase_if(_phaseCallbacks, [](const PhaseCallback& cb) { return !cb.fn; });
}

// Called twice in a component's early life: first to queue its first-frame hook, then by
// RunFirstFrames to give it a slot in the per-frame list. The queued flag and the slot test make
// repeated calls harmless, so a component is never listed twice.
void Engine::ComponentEnabled(Component& c)
{
    if (!c._firstFrameDone && !c._firstFrameQueued) {
        c._firstFrameQueued = true;
        _firstFrameQueue.emplace_back(&c);
    }
    // The per-frame list holds only components whose first frame ran, so its loop checks nothing.
    if (c._wantsFrames && c._firstFrameDone && c._frameSlot < 0) {
        c._frameSlot = static_cast<int>(_frameList.size());
        _frameList.push_back(&c);
    }
}

// Leaves a null hole instead of erasing, so that the slot numbers held by other components stay
// right and a RunFrameHooks loop in progress skips nobody. RunFrameHooks closes the holes later.
void Engine::ComponentDisabled(Component& c)
{
    if (c._frameSlot >= 0) {
        _frameList[c._frameSlot] = nullptr;
        c._frameSlot = -1;
        ++_frameHoles;
    }
}

void Engine::ComponentFrameUpdatesChanged(Component& c)
{
    // Before the first frame has run, switching updates on or off takes no slot; ComponentEnabled
    // reads _wantsFrames again once OnFirstFrame is done.
    if (c._wantsFrames) {
        ComponentEnabled(c);
    } else {
        ComponentDisabled(c);
    }
}

void Engine::RunFirstFrames()
{
    // First-frame hooks may enable more components; those get theirs in this same pass.
    while (!_firstFrameQueue.empty()) {
        // Works on a batch taken out of the member, since a hook that enables a component appends
        // to _firstFrameQueue and could move the elements under this loop. The clear is needed
        // because a moved-from vector has no guaranteed content.
        auto queue = std::move(_firstFrameQueue);
        _firstFrameQueue.clear();
        for (auto& h : queue) {
            Component* c = h.Get();
            if (!c) continue;
            // Cleared before the tests below: a component skipped for being disabled must be able
            // to enter the queue again.
            c->_firstFrameQueued = false;
            if (c->_firstFrameDone || !c->_isEnabledNow) continue; // queued again when re-enabled
            // Set before the hook, so that a hook that throws, or that disables and re-enables its
            // own component, does not earn a second OnFirstFrame.
            c->_firstFrameDone = true;
            try {
                c->OnFirstFrame();
            } catch (const std::exception& e) {
                Log::Error(std::string(c->TypeName()) + ".OnFirstFrame failed: " + e.what());
            }
            // The hook may have destroyed or disabled its component, so the handle is asked again
            // before the component is touched.
            if (h.Get() && c->_isEnabledNow) ComponentEnabled(*c); // now it joins the per-frame list
        }
    }
}

void Engine::RunFrameHooks()
{
    const size_t count = _frameList.size();
    for (size_t i = 0; i < count; ++i) {
        // Components that join during this loop are past 'count'; they start next frame.
        Component* c = _frameList[i];
        if (!c) continue;
        try {
            c->OnFrame();
        } catch (const std::exception& e) {
            Log::Error(std::string(c->TypeName()) + ".OnFrame failed: " + e.what());
        }
    }
    // Closes the holes once there are more than 16 and they fill over a quarter of the list: of
    // 100 slots, 25 holes stay and 26 are removed. This has to wait until the loop is over, as it
    // shifts the entries, and each component's slot number is rewritten to match.
    if (_frameHoles > 16 && _frameHoles * 4 > static_cast<int>(_frameList.size())) {
        std::erase(_frameList, nullptr);
        for (size_t i = 0; i < _frameList.size(); ++i)
            _frameList[i]->_frameSlot = static_cast<int>(i);
        _frameHoles = 0;
    }
}

void Engine::AdoptRoutine(std::shared_ptr<RoutineState> state) { _routines.push_back(std::move(state)); }

void Engine::ResumeRoutines(bool endOfFrame)
{
    const long long frame = Time::FrameCount();
    // Routines started by a resumed routine are appended past this count and are first looked at
    // in the next pass.
    const size_t count = _routines.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy of the shared pointer, because resumed code may start routines and make _routines
        // reallocate.
        std::shared_ptr<RoutineState> s = _routines[i];
        if (s->finished || !s->handle) continue;
        if (s->ownerAlive.expired()) {
            s->Cancel();
            continue;
        }
        bool ready = false;
        // A wait armed in this frame is not met before the next one, which keeps a routine that
        // waits in a loop from running twice in a frame. EndOfFrame has no such test, so a routine
        // that starts that wait during the logic phase goes on in the same frame.
        switch (s->wait) {
        case WaitKind::EndOfFrame:
            ready = endOfFrame;
            break;
        case WaitKind::NextFrame:
            ready = !endOfFrame && s->frameArmed < frame;
            break;
        case WaitKind::GameSeconds:
            // The small tolerance absorbs rounding in summed times: ten steps of 0.1 add up to
            // just under 1.0 in a double, and a wait until 1.0 would otherwise end a frame late.
            ready = !endOfFrame && s->frameArmed < frame && Time::GameTime() + 1e-9 >= s->until;
            break;
        case WaitKind::RealSeconds:
            ready = !endOfFrame && s->frameArmed < frame && Time::RealTime() + 1e-9 >= s->until;
            break;
        case WaitKind::Condition:
            ready = !endOfFrame && s->frameArmed < frame && (!s->condition || s->condition());
            break;
        case WaitKind::None:
            ready = false;
            break;
        }
        // Tested again because the condition just called is foreign code and may have ended the
        // routine.
        if (!ready || s->finished) continue;
        // Cleared before resuming, so the routine sets its own next wait; one that sets none stays
        // at None and is not resumed again.
        s->wait = WaitKind::None;
        s->running = true;
        s->handle.resume();
        s->running = false;
        if (s->finished) s->Cancel();
    }
    std::erase_if(_routines, [](const auto& r) { return r->finished; });
}

// ---- objects ------------------------------------------------------------------------------

std::unique_ptr<SceneObject> Engine::NewDetachedObject(std::string name)
{
    // The object has no parent and is in no list yet; the caller owns it until AttachDetached
    // takes it over.
    return std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent)
{
    auto obj = NewDetachedObject(std::move(name));
    SceneObject& ref = *obj;
    // Marked and attached first, activated last, so that whatever activation sets off finds the
    // object already in its place in the tree.
    MarkInWorld(ref);
    AttachDetached(std::move(obj), parent);
    ref.UpdateActive(parent ? parent->_activeInHierarchy : true);
    return ref;
}

// Covers inactive descendants too. Clearing the template mark matters for copies of templates, as
// Destroy refuses objects that carry it.
void Engine::MarkInWorld(SceneObject& root)
{
    std::vector<SceneObject*> all;
    root.CollectSubtree(all, true);
    for (SceneObject* o : all) {
        o->_inWorld = true;
        o->_template = false;
    }
}

void Engine::AttachDetached(std::unique_ptr<SceneObject> root, SceneObject* parent)
{
    Redraw::Mark();
    root->_parent = parent;
    if (parent) {
        parent->_children.push_back(std::move(root));
    } else {
        _roots.push_back(std::move(root));
    }
}

std::unique_ptr<SceneObject> Engine::Detach(SceneObject& object)
{
    auto& list = object._parent ? object._parent->_children : _roots;
    // From the back: the newest objects and the last of a list torn down back to front are
    // found at once, so that tearing down many roots stays linear.
    auto last = std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p.get() == &object; });
    // A reverse iterator's base lies one past the element it refers to, hence the step back: for
    // the last of three entries, base is the end and the step back gives index 2.
    auto it = last == list.rend() ? list.end() : std::prev(last.base());
    if (it == list.end()) {
        // A template root lives in the template cache.
        for (auto& [path, t] : _templates) {
            if (t.get() == &object) return std::move(t);
        }
        throw std::logic_error("object '" + object.Name() + "' is not attached");
    }
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    object._parent = nullptr;
    Redraw::Mark();
    return self;
}

// Only marks and queues; the object stays in memory until ProcessDestroys, so code still running
// in this frame can go on using it. The mark keeps a second call from queuing it again.
void Engine::Destroy(SceneObject* object)
{
    if (!object || object->_destroying) return;
    if (object->_template) {
        Log::Error("Engine: a template cannot be destroyed ('" + object->Name() + "')");
        return;
    }
    object->_destroying = true;
    _destroyObjects.emplace_back(object);
    Redraw::Mark(); // not drawn from now on
}

void Engine::Destroy(Component* component)
{
    if (!component || component->_destroying) return;
    component->_destroying = true;
    _destroyComponents.emplace_back(component);
    Redraw::Mark();
}

// The order counts: routines stop and the disable hook runs before OnDestroy, and the life bag is
// disposed after it, so OnDestroy can still use what the bag holds. OnDestroy is left out for a
// component that was never created, and an exception from it is logged so the rest of the teardown
// goes on.
void Engine::TearDownComponent(Component& c)
{
    c.StopAllRoutines();
    c.RunDisable();
    c._destroying = true;
    if (c._created) {
        try {
            c.OnDestroy();
        } catch (const std::exception& e) {
            Log::Error(std::string(c.TypeName()) + ".OnDestroy failed: " + e.what());
        }
    }
    if (c._extras) {
        c._extras->lifeBag.Dispose();
        c._extras->alive.reset();
    }
    // A slot taken again during the hooks has to be given up here, or the per-frame list would
    // keep a pointer to freed memory.
    if (c._frameSlot >= 0) ComponentDisabled(c);
    c._token->target = nullptr;
}

void Engine::TearDown(SceneObject& root, bool detach)
{
    std::vector<SceneObject*> all;
    root.CollectSubtree(all, true);
    // Handles rather than pointers, because a hook may free objects of this subtree while the
    // loops below are still going through it.
    std::vector<Handle<SceneObject>> handles(all.begin(), all.end());
    // The whole subtree is marked before any hook runs, so a hook that calls Destroy on one of
    // these objects has no effect.
    for (SceneObject* o : all)
        o->_destroying = true;
    Redraw::Mark();
    // Disable hooks for everything first, then destroy hooks, as one object's OnDestroy may
    // still read another's state.
    for (auto& h : handles) {
        if (SceneObject* o = h.Get()) {
            for (auto& c : o->_components) {
                c->StopAllRoutines();
                c->RunDisable();
            }
            o->_activeInHierarchy = false;
        }
    }
    for (auto& h : handles) {
        if (SceneObject* o = h.Get()) {
            // Goes by index and reads the size each time, since OnDestroy may add a component and
            // make the vector reallocate.
            for (size_t i = 0; i < o->_components.size(); ++i)
                TearDownComponent(*o->_components[i]);
        }
    }
    for (auto& h : handles) {
        // Handles to the objects go dead only after all destroy hooks have run, so those hooks can
        // still reach each other's objects through them.
        if (SceneObject* o = h.Get()) o->_token->target = nullptr;
    }
    // Without detach the caller has to remove the root from the list and free it, as LoadSceneFile
    // does for many roots at once.
    if (!detach) return;
    std::unique_ptr<SceneObject> owned = Detach(root);
    owned.reset();
}

void Engine::ProcessDestroys()
{
    // Repeats until both queues are empty, because destroy hooks may queue more. Each batch is
    // moved out first so that they can append safely, and an entry already torn down with its
    // parent shows up as a null handle.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        auto components = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (auto& h : components) {
            Component* c = h.Get();
            if (!c) continue;
            SceneObject& o = c->Object();
            TearDownComponent(*c);
            std::erase_if(o._components, [c](const auto& p) { return p.get() == c; });
        }
        auto objects = std::move(_destroyObjects);
        _destroyObjects.clear();
        for (auto& h : objects) {
            if (SceneObject* o = h.Get()) TearDown(*o);
        }
    }
}

void Engine::KeepOnLoad(SceneObject& object)
{
    // A scene load looks at this mark on roots only, so a child is moved to the top level first;
    // otherwise it would go with its parent.
    if (object._parent) object.SetParent(nullptr, true);
    object._keepOnLoad = true;
}

SceneObject& Engine::Instantiate(const SceneObject& original, SceneObject* parent, bool keepWorld)
{
    std::unique_ptr<SceneObject> copy = SceneFile::CloneTree(*this, original);
    copy->SetName(original.Name() + "(Clone)");
    SceneObject& ref = *copy;
    if (keepWorld && parent) {
        // Turns the original's world position into the new parent's space: with an unrotated,
        // unscaled parent at x = 10, an original at world x = 12 gets local x = 2. Only the
        // position is converted.
        ref._localPosition = parent->WorldMatrix().Inverse().TransformPoint(original.WorldPosition());
    }
    MarkInWorld(ref);
    AttachDetached(std::move(copy), parent);
    ref.UpdateActive(parent ? parent->_activeInHierarchy : true);
    return ref;
}

// ---- finding ------------------------------------------------------------------------------

std::vector<SceneObject*> Engine::Roots() const
{
    std::vector<SceneObject*> out;
    for (const auto& r : _roots)
        out.push_back(r.get());
    return out;
}

std::vector<SceneObject*> Engine::AllObjects(bool includeInactive) const
{
    std::vector<SceneObject*> out;
    for (const auto& r : _roots)
        r->CollectSubtree(out, includeInactive);
    return out;
}

namespace {
SceneObject* FindIn(const std::vector<SceneObject*>& roots, std::string_view nameOrPath, bool includeInactive)
{
    // With a slash, the first part names a root and the rest is looked up below it:
    // "Canvas/Menu/Play" asks each root named Canvas for "Menu/Play". Roots may share a name, so a
    // miss or an inactive match moves on to the next one.
    if (nameOrPath.find('/') != std::string_view::npos) {
        size_t slash = nameOrPath.find('/');
        std::string_view rootName = nameOrPath.substr(0, slash);
        for (SceneObject* r : roots) {
            if (r->Name() != rootName) continue;
            SceneObject* found = r->FindChild(nameOrPath.substr(slash + 1));
            if (found && (includeInactive || found->ActiveInHierarchy())) return found;
        }
        return nullptr;
    }
    std::vector<SceneObject*> all;
    for (SceneObject* r : roots) {
        all.clear();
        std::vector<SceneObject*> stack { r };
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // Skips everything below an inactive object too, since its children are never pushed.
            if (!includeInactive && !o->ActiveInHierarchy()) continue;
            if (o->Name() == nameOrPath) return o;
            // Pushed last to first, so the first child is popped first and the search meets
            // objects in tree order, parents before children.
            for (int i = o->ChildCount() - 1; i >= 0; --i)
                stack.push_back(o->Child(i));
        }
    }
    return nullptr;
}
} // namespace

SceneObject* Engine::Find(std::string_view nameOrPath) const { return FindIn(Roots(), nameOrPath, false); }
SceneObject* Engine::FindIncludingInactive(std::string_view nameOrPath) const
{
    return FindIn(Roots(), nameOrPath, true);
}

std::vector<SceneObject*> Engine::FindAllNamed(std::string_view name, bool includeInactive) const
{
    std::vector<SceneObject*> out;
    for (SceneObject* o : AllObjects(includeInactive)) {
        if (o->Name() == name) out.push_back(o);
    }
    return out;
}

// ---- scenes -------------------------------------------------------------------------------

LoadResult Engine::LoadBuildOrder()
{
    std::filesystem::path file = Resources::Root() / "scenes" / "build-order.json";
    std::vector<std::string> names;
    LoadResult r = SceneFile::ReadBuildOrder(file, names);
    // A file that fails to read leaves the previous build order in force.
    if (r) _buildOrder = std::move(names);
    return r;
}

void Engine::SetBuildOrder(std::vector<std::string> sceneNames) { _buildOrder = std::move(sceneNames); }

std::filesystem::path Engine::ScenePath(int buildIndex) const
{
    return Resources::Root() / "scenes" / (_buildOrder.at(buildIndex) + ".json");
}

void Engine::LoadScene(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        throw std::out_of_range("LoadScene: no scene " + std::to_string(buildIndex) + " in the build order");
    }
    // Only notes the request; Frame carries it out at its end. A later call before then replaces
    // the earlier one.
    _pendingScene = buildIndex;
}

void Engine::CarryOutSceneLoad()
{
    int index = *_pendingScene;
    _pendingScene.reset();
    LoadResult r = LoadSceneNow(index);
    if (!r) Log::Error("Engine: scene " + std::to_string(index) + " not loaded: " + r.error);
}

LoadResult Engine::LoadSceneNow(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        return LoadResult::Fail("no scene " + std::to_string(buildIndex) + " in the build order");
    }
    return LoadSceneFile(ScenePath(buildIndex), buildIndex);
}

LoadResult Engine::LoadSceneFile(const std::filesystem::path& file, int buildIndex)
{
    // Read everything first: a bad file leaves the current scene as it is.
    std::vector<std::unique_ptr<SceneObject>> roots;
    // Taken before Load, which may append checks of the new scene: entries below this index belong
    // to earlier loads. With 5 earlier checks, 2 of them begun, the 3 others are dropped and the 2
    // stay ahead of the new ones.
    const std::size_t earlierChecks = _lateChecks.size();
    LoadResult r = SceneFile::Load(*this, file, roots);
    if (!r) return r;
    // The checks of a scene that was never drawn are dropped with it: its pictures would only
    // decode beside this load. A picture still in use reports a failure at its first use.
    const auto earlierEnd = _lateChecks.begin() + static_cast<std::ptrdiff_t>(earlierChecks);
    _lateChecks.erase(
        std::remove_if(_lateChecks.begin(), earlierEnd, [](const PendingCheck& c) { return !c.begun; }), earlierEnd);
    std::vector<Handle<SceneObject>> old;
    for (auto& root : _roots) {
        if (!root->_keepOnLoad) old.emplace_back(root.get());
    }
    // Hooks first, root by root in order; then the old roots leave the list in one pass, where
    // one removal at a time would move the rest of a long list each time.
    std::unordered_set<const SceneObject*> torn;
    for (auto& h : old) {
        // A hook of a root torn down before may have destroyed this one or given it a parent; then
        // it is no longer a root to remove here.
        if (SceneObject* o = h.Get(); o && !o->_parent) {
            TearDown(*o, false);
            torn.insert(o);
        }
    }
    std::vector<std::unique_ptr<SceneObject>> leaving;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _roots.size(); ++i) {
        if (torn.contains(_roots[i].get())) {
            leaving.push_back(std::move(_roots[i]));
        } else {
            // Closes the gaps in order: of roots A, K, B with only K kept, K moves to slot 0 and
            // the list shrinks to 1. When both indexes are equal, a unique_ptr moved onto itself
            // keeps its object.
            _roots[kept++] = std::move(_roots[i]);
        }
    }
    _roots.resize(kept);
    leaving.clear(); // freed once out of the list
    // Destroys queued by the old scene's hooks, perhaps for kept objects, are finished before the
    // new roots come in.
    ProcessDestroys();
    _activeScene = buildIndex;
    // Loads asked for by the new scene's creation hooks stay pending: CarryOutSceneLoad cleared
    // the request before this load, so they wait for the end of the next frame.
    std::vector<Handle<SceneObject>> added;
    for (auto& root : roots) {
        SceneObject& ref = *root;
        MarkInWorld(ref);
        AttachDetached(std::move(root), nullptr);
        added.emplace_back(&ref);
    }
    // A second loop, so that every new root is in the list before the first one is activated and
    // its hooks look for the others.
    for (auto& h : added) {
        if (SceneObject* o = h.Get()) o->UpdateActive(true);
    }
    ++_scenesLoaded;
    return r;
}

void Engine::AddLateChecks(std::vector<PendingCheck> checks)
{
    for (PendingCheck& c : checks)
        _lateChecks.push_back(std::move(c));
}

std::size_t Engine::LateChecksWaiting() const
{
    return static_cast<std::size_t>(
        std::count_if(_lateChecks.begin(), _lateChecks.end(), [](const PendingCheck& c) { return !c.begun; }));
}

void Engine::StepLateChecks()
{
    // Checks added by a load during this frame are after `count`: they begin at the next frame's
    // end, once their scene has been drawn; a scene replaced at this frame's end was not drawn,
    // and its checks go with it when the next scene loads. They finish in the order they were
    // added (the first open one holds back those after it), so that of two places that share a
    // failure, the earlier in the file is the one reported.
    // A few are under way at a time: what a check holds until it finishes (a picture's pixels)
    // stays small, and the rest wait their turn.
    const std::size_t count = _lateChecks.size();
    std::size_t kept = 0;
    std::size_t underWay = 0;
    bool heldBack = false;
    for (std::size_t i = 0; i < count; ++i) {
        PendingCheck& c = _lateChecks[i];
        // None are begun while a scene load is pending: that load drops the checks not yet begun,
        // and starting them now would waste the work.
        if (!c.begun && !_pendingScene && underWay < LateChecksUnderWay) {
            c.check->Begin();
            c.begun = true;
        }
        if (c.begun) ++underWay;
        // Once set it stays set. With the first check settled, the second still open and the third
        // settled, only the first finishes; the other two are kept in order.
        heldBack = heldBack || !c.begun || !c.check->Settled();
        if (heldBack) {
            // Skips moving an entry onto itself, which could leave its members empty.
            if (kept != i) _lateChecks[kept] = std::move(c);
            ++kept;
            continue;
        }
        try {
            c.check->Finish();
        } catch (const FieldError& e) {
            Log::Error(c.describe(e));
        }
    }
    // Removes only the gap left by finished checks; entries from count onwards slide down behind
    // the kept ones.
    _lateChecks.erase(_lateChecks.begin() + static_cast<std::ptrdiff_t>(kept),
        _lateChecks.begin() + static_cast<std::ptrdiff_t>(count));
}

LoadResult Engine::SettleLateChecks()
{
    std::vector<PendingCheck> checks = std::move(_lateChecks);
    _lateChecks.clear();
    for (PendingCheck& c : checks)
        c.check->Begin(); // all to the workers first, then wait for each in turn
    LoadResult first;
    for (PendingCheck& c : checks) {
        try {
            c.check->Finish();
        } catch (const FieldError& e) {
            // Only the first failure is returned, but the remaining checks are still finished.
            if (first) first = LoadResult::Fail(c.describe(e));
        }
    }
    return first;
}

const SceneObject* Engine::LoadTemplate(std::string_view path)
{
    const SceneObject* out = nullptr;
    LoadResult r = LoadTemplateChecked(path, &out);
    if (!r) Log::Error("Engine: template '" + std::string(path) + "' not loaded: " + r.error);
    return out;
}

LoadResult Engine::LoadTemplateChecked(std::string_view path, const SceneObject** out)
{
    *out = nullptr;
    // The key is the path as the caller wrote it. Failed loads are not stored, so asking again
    // reads the file again.
    if (auto it = _templates.find(path); it != _templates.end()) {
        *out = it->second.get();
        return {};
    }
    // The templates folder is tried first, then the path as given.
    auto file = Resources::Find("templates/" + std::string(path), { ".json" });
    if (!file) file = Resources::Find(path, { ".json" });
    if (!file) return LoadResult::Fail("no template file for '" + std::string(path) + "'");
    std::vector<std::unique_ptr<SceneObject>> roots;
    LoadResult r = SceneFile::Load(*this, *file, roots, false);
    if (!r) return r;
    if (roots.size() != 1) return LoadResult::Fail(file->string() + ": a template holds exactly one root object");
    std::vector<SceneObject*> all;
    roots[0]->CollectSubtree(all, true);
    // The mark makes Destroy refuse these shared originals; Instantiate clears it on its copies
    // through MarkInWorld.
    for (SceneObject* o : all)
        o->_template = true;
    *out = roots[0].get();
    // Moving the unique_ptr leaves the object where it is, so the pointer already handed to the
    // caller stays valid.
    _templates.emplace(std::string(path), std::move(roots[0]));
    return r;
}

} // namespace quill
