// Makes its object throb while an audio source plays: the feedback of a board tile or a squeak
// effect for as long as its clip sounds, read from the source's own state every frame.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/math/Vec.h"
#include "platform/scene/Component.h"

class VPulse : public quill::Component {
public:
    float amount = 0.12f; // the largest growth, a fraction of the resting scale
    float period = 0.5f; // seconds of one throb
    float linger = 0.5f; // seconds a stopped source is still watched, for effects that start again

    // Throbs while source plays; follows it through short gaps, then rests. None rests at once.
    void Follow(quill::AudioSource* source);
    bool Pulsing() const { return _pulsing; } // grown or growing this frame
    bool Following() const { return _following; }

protected:
    void OnFrame() override;
    void OnDisable() override;

private:
    void Rest();

    quill::Handle<quill::AudioSource> _source;
    quill::Vec3 _restScale { 1, 1, 1 };
    float _phase = 0; // seconds of sound since the pulse began
    float _silentFor = 0;
    bool _following = false;
    bool _pulsing = false;
};
