// Small components for the engine tests: they record their hooks into one shared journal.
#pragma once

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

#include <string>
#include <vector>

namespace quilltest {

// Collects the hooks of every Recorder in one vector, in the order they run, so a test can compare
// the whole sequence across objects. The vector is made on the first call and shared by all files
// that include this header. Nothing here empties it, so entries of an earlier test remain until
// the caller clears them.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

class Recorder : public quill::Component {
public:
    std::string tag;
    int number = 0;
    float speed = 1;
    bool perFrame = false;
    quill::Handle<quill::SceneObject> target;
    quill::Handle<Recorder> peer;
    std::vector<int> numbers;
    std::function<void(Recorder&)> onCreate, onFirstFrame, onFrame;
    int frames = 0;

    // A Recorder with tag "a" notes its creation as "a.create"; an empty tag gives ".create".
    void Note(const std::string& hook) { Journal().push_back(tag + "." + hook); }
    void WantFrames(bool on) { SetFrameUpdates(on); }

protected:
    void OnCreate() override
    {
        Note("create");
        // perFrame is read only here; to change frame updates later, call WantFrames.
        if (perFrame) SetFrameUpdates(true);
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override
    {
        Note("first");
        if (onFirstFrame) onFirstFrame(*this);
    }
    void OnFrame() override
    {
        // Counted and noted before the callback, so onFrame sees frames as 1 on its first run.
        ++frames;
        Note("frame");
        if (onFrame) onFrame(*this);
    }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};

struct Step {
    std::string name;
    float seconds = 0;
    std::vector<int> values;
    friend bool operator==(const Step&, const Step&) = default;
};

enum class Mode { Slow, Fast };

// Has no hooks of its own and only holds fields of varied shapes: a list of records, an enum, a
// list of handles and a vector<bool>, whose elements are not real bool objects.
class Sequencer : public quill::Component {
public:
    std::vector<Step> stepL;
    Mode mode = Mode::Slow;
    quill::Color tint {};
    quill::Vec2 size {};
    std::vector<quill::Handle<quill::SceneObject>> targetL;
    std::vector<bool> flags;
};

} // namespace quilltest
