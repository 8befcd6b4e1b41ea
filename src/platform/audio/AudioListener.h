// The one listener of the app: its volume scales everything heard (0 silences all sources
// without stopping them). The level meters read the sources' own output and are not affected.
#pragma once

namespace quill {

class AudioListener {
public:
    static void SetVolume(float volume); // clamped to 0..1
    static float Volume();
};

} // namespace quill
