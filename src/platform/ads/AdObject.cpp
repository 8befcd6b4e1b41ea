/*
 * Creates its ad in the network current at construction and forwards later calls only while that
 * network is still the current one. Destroy acts once, and the destructor calls it.
 */
#include "platform/ads/AdObject.h"

namespace quill {

AdObject::AdObject(AdKind kind, std::string unitId, AdSize size)
    : _network(AdNetwork::Current())
    , _unitId(std::move(unitId))
{
    if (_network) _id = _network->CreateAd(kind, _unitId, size, _events);
}

AdObject::~AdObject() { Destroy(); }

void AdObject::LoadAd(const AdRequest& request)
{
    if (_destroyed) return;
    if (!_network || _network != AdNetwork::Current()) {
        // Raised inside this call, on the caller's thread.
        _events->failedToLoad.Raise(AdError { "Ads SDK: no ad network" });
        return;
    }
    _network->LoadAd(_id, request);
}

bool AdObject::IsLoaded() const
{
    return !_destroyed && _network && _network == AdNetwork::Current() && _network->IsLoaded(_id);
}

void AdObject::Destroy()
{
    if (_destroyed) return;
    _destroyed = true;
    if (_network && _network == AdNetwork::Current()) _network->DestroyAd(_id);
}

} // namespace quill
