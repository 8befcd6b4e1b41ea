// A throb that follows an audio source's own playing state.
#include "foundation/VPulse.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"

#include <cmath>
#include <numbers>

namespace {
const bool registeredVPulse = quill::RegisterComponent<VPulse>("VPulse", [](auto& t) {
    t.Field("amount", &VPulse::amount);
    t.Field("period", &VPulse::period);
    t.Field("linger", &VPulse::linger);
});
}

void VPulse::Follow(quill::AudioSource* source)
{
    // Taken only when not already following; a second call in mid-throb would otherwise store the
    // swollen scale as the resting one.
    if (!_following) _restScale = Object().LocalScale();
    _source = quill::Handle<quill::AudioSource>(source);
    _phase = 0;
    _silentFor = 0;
    if (!source) {
        Rest();
        return;
    }
    _following = true;
    SetFrameUpdates(true);
}

void VPulse::OnFrame()
{
    quill::AudioSource* source = _source.Get();
    const float dt = quill::Time::RealDeltaTime();
    if (source && source->IsPlaying()) {
        _silentFor = 0;
        _phase += dt;
        // Up and back once a period, starting from rest, so the first frame shows no jump.
        const float wave = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * _phase / std::max(period, 0.05f));
        // With amount 0.12 and period 0.5, a phase of 0.25 s gives wave 1 and k 1.12, the peak; at
        // 0.5 s k is back to 1.
        const float k = 1.0f + amount * wave;
        Object().SetLocalScale({ _restScale.x * k, _restScale.y * k, _restScale.z }); // flat: depth stays
        _pulsing = true;
        return;
    }
    if (_pulsing) Object().SetLocalScale(_restScale);
    _pulsing = false;
    _phase = 0;
    _silentFor += dt;
    // A clip that restarts within linger throbs again without a new Follow; a missing source ends
    // the watch at once.
    if (!source || _silentFor > linger) Rest();
}

void VPulse::OnDisable() { Rest(); }

void VPulse::Rest()
{
    // Without this check, disabling an object that never followed a source would overwrite its
    // scale with the initial 1, 1, 1.
    if (_following || _pulsing) Object().SetLocalScale(_restScale);
    _following = false;
    _pulsing = false;
    _source = {};
    SetFrameUpdates(false);
}
