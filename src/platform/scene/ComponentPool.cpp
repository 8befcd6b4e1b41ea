// The size-class pools components are allocated from.
#include "platform/scene/ComponentPool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILL_PLAIN_HEAP 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILL_PLAIN_HEAP 1
#endif
#endif

namespace quill::ComponentPool {

#ifndef QUILL_PLAIN_HEAP
namespace {

// Sizes are rounded up to this step: 100 bytes become 112 and use free list 7.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 1024; // bigger components use the plain heap
constexpr std::size_t kChunk = 64 * 1024;

// The link lies in the freed block's own memory, so a free list needs no storage besides its head.
struct FreeNode {
    FreeNode* next;
};

struct Pools {
    std::mutex mutex;
    FreeNode* free[kLargest / kGrain + 1] {};
    char* cursor = nullptr;
    char* end = nullptr;
    std::vector<void*> chunks; // kept for the whole run
};

Pools& P()
{
    static Pools* pools = new Pools; // never destroyed: components may outlive static teardown
    return *pools;
}

} // namespace

void* Allocate(std::size_t size)
{
    if (size > kLargest) return ::operator new(size);
    std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    Pools& p = P();
    std::lock_guard lock(p.mutex);
    FreeNode*& head = p.free[rounded / kGrain];
    // A freed block of the same size class is reused before new memory is cut, the latest freed
    // one first.
    if (head) {
        FreeNode* n = head;
        head = n->next;
        return n;
    }
    // What is left of a chunk is given up when it is too small for the request: 585 blocks of 112
    // bytes leave 16, and the next such block opens a new chunk.
    if (static_cast<std::size_t>(p.end - p.cursor) < rounded) {
        p.cursor = static_cast<char*>(::operator new(kChunk, std::align_val_t(64)));
        p.end = p.cursor + kChunk;
        p.chunks.push_back(p.cursor);
    }
    void* out = p.cursor;
    p.cursor += rounded;
    return out;
}

void Free(void* ptr, std::size_t size)
{
    if (!ptr) return;
    if (size > kLargest) {
        ::operator delete(ptr);
        return;
    }
    // The size has to be the one given to Allocate, as it alone decides which list the block
    // joins.
    std::size_t rounded = (size + kGrain - 1) / kGrain * kGrain;
    Pools& p = P();
    std::lock_guard lock(p.mutex);
    auto* n = static_cast<FreeNode*>(ptr);
    n->next = p.free[rounded / kGrain];
    p.free[rounded / kGrain] = n;
}

#else

void* Allocate(std::size_t size) { return ::operator new(size); }
void Free(void* p, std::size_t) { ::operator delete(p); }

#endif

} // namespace quill::ComponentPool
