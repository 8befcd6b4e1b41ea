/*
 * Keeps the current network in an atomic pointer, null until set and not owned.
 */
#include "platform/ads/AdNetwork.h"

#include <atomic>

namespace quill {

namespace {
std::atomic<AdNetwork*> current { nullptr };
}

AdNetwork* AdNetwork::Current() { return current.load(); }
void AdNetwork::SetCurrent(AdNetwork* network) { current.store(network); }

} // namespace quill
