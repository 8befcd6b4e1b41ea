// The engine clock, advanced once per frame.
#include "platform/time/Time.h"

#include <cmath>

namespace quill {

namespace {
// One static clock holds all the time state; BeginFrame advances it, and readings then stay the
// same until the next frame.
struct Clock {
    double game = 0, real = 0;
    float delta = 0, realDelta = 0, scale = 1;
    long long frames = 0;
};
Clock& C()
{
    static Clock clock;
    return clock;
}
} // namespace

double Time::GameTime() { return C().game; }
double Time::RealTime() { return C().real; }
float Time::DeltaTime() { return C().delta; }
float Time::RealDeltaTime() { return C().realDelta; }
long long Time::FrameCount() { return C().frames; }
float Time::TimeScale() { return C().scale; }
void Time::SetTimeScale(float scale) { C().scale = (scale > 0 && std::isfinite(scale)) ? scale : 0.0f; }

void Time::BeginFrame(float realDelta)
{
    Clock& c = C();
    // The negated test also catches NaN. A bad delta becomes 0, yet the frame is still counted.
    if (!(realDelta > 0) || !std::isfinite(realDelta)) realDelta = 0;
    c.realDelta = realDelta;
    c.delta = realDelta * c.scale;
    c.real += realDelta;
    c.game += c.delta;
    ++c.frames;
}

// Also puts the time scale back to 1.
void Time::Reset() { C() = Clock {}; }

} // namespace quill
