// What covers the app's screen, as a phone's system windows and ads do: the permission dialog,
// the share sheet and full-screen ads. While one is up, input meets it first: the back key goes
// to the topmost one alone, and the pointer reaches nothing outside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quill {

class Engine;
class SceneObject;

class HostOverlays {
public:
    struct Layer {
        std::string name; // for the log
        std::function<SceneObject*()> covering; // the object that covers the screen; none while it is down
        std::function<void()> back; // what the back key does to it (nothing: ignored)
    };

    explicit HostOverlays(Engine& engine); // takes the back key and the pointer from now on
    ~HostOverlays();
    HostOverlays(const HostOverlays&) = delete;
    HostOverlays& operator=(const HostOverlays&) = delete;

    void Add(Layer layer);
    // The covering object of the layer drawn on top (the highest canvas sorting order; the one
    // added last among equals), or none when nothing covers the screen.
    SceneObject* Top() const;
    const Layer* TopLayer() const;

private:
    void TakeBack(); // each frame, before any component reads the back key

    Engine& _engine;
    std::vector<Layer> _layers;
    int _inputCallback = -1;
};

} // namespace quill
