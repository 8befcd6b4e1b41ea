// The screen's change counter. Atomic, since pictures may finish decoding on a worker thread;
// a relaxed add costs next to nothing on the main thread's setters.
#include "platform/scene/Redraw.h"

#include <atomic>

namespace quill {

namespace {
std::atomic<std::uint64_t> g_redrawVersion { 1 };
}

void Redraw::Mark() { g_redrawVersion.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t Redraw::Version() { return g_redrawVersion.load(std::memory_order_relaxed); }

} // namespace quill
