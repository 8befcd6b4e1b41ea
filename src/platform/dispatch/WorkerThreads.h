// Whether this build may start threads of its own. The web build runs on the page's one thread
// (plain static files, so no shared memory between threads): there every worker of the engine
// (picture decoding, PNG encoding, the ad network, the analytics check, microphone capture) does
// its work inline or from the main loop, behind the same interfaces.
#pragma once

namespace quill {

struct WorkerThreads {
#ifdef __EMSCRIPTEN__
    static constexpr bool Available = false;
#else
    static constexpr bool Available = true;
#endif
};

} // namespace quill
