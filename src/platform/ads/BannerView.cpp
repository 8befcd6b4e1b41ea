/*
 * Forwards to the banner's network while the banner is not destroyed and that network is still
 * current; otherwise Hide and Show do nothing and the height is 0.
 */
#include "platform/ads/BannerView.h"

namespace quill {

void BannerView::Hide()
{
    if (!_destroyed && _network && _network == AdNetwork::Current()) _network->SetBannerHidden(_id, true);
}

void BannerView::Show()
{
    if (!_destroyed && _network && _network == AdNetwork::Current()) _network->SetBannerHidden(_id, false);
}

float BannerView::GetHeightInPixels() const
{
    if (_destroyed || !_network || _network != AdNetwork::Current()) return 0;
    return _network->BannerHeightInPixels(_id);
}

} // namespace quill
