// Wraps a handler of an ads SDK event: the SDK raises the event on its own thread, and the
// wrapper hands the handler to the main thread, where it runs at the start of a frame.
#pragma once

#include "platform/dispatch/MainThreadDispatcher.h"

#include <utility>

namespace Ads {

template <class F> auto OnMainThread(F handler)
{
    return [handler = std::move(handler)](
               const auto&... args) { quill::MainThreadDispatcher::Post([handler, args...] { handler(args...); }); };
}

} // namespace Ads
