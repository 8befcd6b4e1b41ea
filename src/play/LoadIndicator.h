// The voice scan's loading indicator: a part spinning a full turn every timeRotation seconds,
// and two rings drawn by fill amount, ring 0 filling and then ring 1 draining, timeFill each.
#pragma once

#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"

#include <vector>

class LoadIndicator : public quill::Component {
public:
    float timeRotation = 0.5f;
    float timeFill = 1.0f;
    quill::Handle<quill::SceneObject> indicatorTrans;
    std::vector<quill::Handle<quill::Image>> circleL; // at least two
    quill::Tween tween; // the running spin
    quill::SubscriptionBag dis; // the fill timer

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void FillTick();
};
