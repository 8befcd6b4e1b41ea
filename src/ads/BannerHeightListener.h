// The base of what is sized from the banner's height: it hears every height the ad controller
// publishes and, since what it sizes is in canvas units, hears the last one again when the screen
// changes size (the phone turned).
#pragma once

#include "platform/scene/Component.h"

namespace Ads {

class BannerHeightListener : public quill::Component {
public:
    void SetHeight(float candidate); // the sizing step, given a height in pixels

protected:
    virtual void Apply(float candidate) = 0; // what the sizing step sizes
    virtual float FirstHeight() const = 0; // the height the first frame sizes with

    void OnCreate() override { SetFrameUpdates(true); }
    void OnFirstFrame() override; // listens to the ad controller, then sizes with FirstHeight
    void OnFrame() override;
    void OnDestroy() override;

private:
    int _listener = 0;
    float _candidate = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace Ads
