// Components come from size-class pools so that components made one after another sit next to
// each other in memory, which keeps the per-frame loop over them cache-friendly. Sanitizer builds
// use the plain heap, so use-after-free stays visible.
#pragma once

#include <cstddef>

namespace quill::ComponentPool {

void* Allocate(std::size_t size);
void Free(void* p, std::size_t size);

} // namespace quill::ComponentPool
