// What every ad object of the SDK shares: its unit id, its place in the network and its events.
// Made, loaded, shown and destroyed on the main thread; its events come on the network's thread.
#pragma once

#include "platform/ads/AdNetwork.h"

#include <memory>
#include <string>

namespace quill {

class AdObject {
public:
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;
    virtual ~AdObject(); // destroys the ad in the network: nothing of it is raised afterwards

    const std::string& UnitId() const { return _unitId; }
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    void Destroy();
    bool IsDestroyed() const { return _destroyed; }

    AdEvent<>& OnAdLoaded() { return _events->loaded; }
    AdEvent<const AdError&>& OnAdFailedToLoad() { return _events->failedToLoad; }

protected:
    AdObject(AdKind kind, std::string unitId, AdSize size = {});

    std::shared_ptr<AdEvents> _events = std::make_shared<AdEvents>();
    AdNetwork* _network = nullptr;
    int _id = 0;
    bool _destroyed = false;

private:
    std::string _unitId;
};

} // namespace quill
