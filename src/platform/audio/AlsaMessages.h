// ALSA's library prints its own lines on standard error ("ALSA lib confmisc.c:855: cannot find
// card '0'", eight of them on a machine without a sound card) before SDL reports the failure in
// one. Silencing them leaves the engine's one line. Only the handler is set: the library is
// loaded when present (SDL loads the same one later) and nothing is linked against it.
#pragma once

namespace quill {

class AlsaMessages {
public:
    // Before SDL opens an audio device. Returns whether ALSA is there (and now quiet).
    static bool Silence();
};

} // namespace quill
