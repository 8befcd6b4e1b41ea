// The engine clock: game time (scaled by the time scale; stands still at 0), real time, the
// frame's deltas and the frame count. The engine advances it once per frame; tests drive the
// engine, so nothing reads the wall clock.
#pragma once

namespace quill {

class Time {
public:
    static double GameTime(); // seconds of scaled time since start
    static double RealTime(); // seconds of unscaled time since start
    static float DeltaTime(); // this frame's scaled delta
    static float RealDeltaTime(); // this frame's unscaled delta
    static long long FrameCount(); // frames begun so far
    static float TimeScale();
    static void SetTimeScale(float scale); // negative values are taken as 0

    // Engine side.
    static void BeginFrame(float realDelta);
    static void Reset();
};

} // namespace quill
