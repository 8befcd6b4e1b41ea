// Decodes loaded clips on a worker thread, in the order they were queued, so that a clip's
// samples are ready before its first play without its load waiting for them. A clip the main
// thread asks for before the worker reaches it is decoded there, once (AudioClip::Ready). Where
// the build has no threads (WorkerThreads), a queued clip is decoded at once, and one left for
// the background a few a frame, when asked whether it is settled.
#pragma once

#include "platform/audio/AudioClip.h"

#include <memory>

namespace quill {

class ClipDecoder {
public:
    static void Queue(const std::shared_ptr<AudioClip>& clip); // the worker starts at the first call
    static void Background(const std::shared_ptr<AudioClip>& clip); // the same, or a few a frame
    static bool Settled(AudioClip& clip); // its samples are ready (without workers: decoded here, in turn)
    static void WaitIdle(); // until every queued clip is decoded (tests, benchmarks)
    // The host stops: queued clips stay undecoded (a later Ready decodes them) and the clip in
    // hand gives up at its next block, so an exit waits for no decoding.
    static void DropQueued();
    // A decode checks this between blocks: true on the worker once DropQueued was called; it
    // then throws Cancelled, which leaves the clip undecoded.
    static bool Cancelling();
    struct Cancelled { };

    static constexpr int InlinePerFrame = 2; // without workers: clips a frame decodes for the background
};

} // namespace quill
