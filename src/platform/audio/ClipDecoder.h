// Decodes loaded clips on a worker thread, in the order they were loaded, so that a clip's
// samples are ready before its first play without its load waiting for them. A clip the main
// thread asks for before the worker reaches it is decoded there, once (AudioClip::Ready). Where
// the build has no threads (WorkerThreads), a queued clip is decoded at once, at its load.
#pragma once

#include "platform/audio/AudioClip.h"

#include <memory>

namespace quill {

class ClipDecoder {
public:
    static void Queue(const std::shared_ptr<AudioClip>& clip); // the worker starts at the first call
    static void WaitIdle(); // until every queued clip is decoded (tests, benchmarks)
};

} // namespace quill
