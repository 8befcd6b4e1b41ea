// A fixed-size single-producer single-consumer queue of trivially copyable items, lock-free and
// allocation-free after construction: how the main thread hands changes to the audio thread and
// how a capture thread hands samples to the mixer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace quill {

template <typename T> class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit SpscRing(std::size_t capacity) // rounded up to a power of two
    {
        std::size_t c = 1;
        while (c < capacity)
            c <<= 1;
        // Zeroed memory as the system gives it: a slot is written before it is published, and a
        // large ring costs no page until its slots are first used.
        static_assert(alignof(T) <= alignof(std::max_align_t));
        _items.reset(static_cast<T*>(std::calloc(c, sizeof(T))));
        if (!_items) throw std::bad_alloc();
        _mask = c - 1;
    }

    // Producer side.
    bool TryPush(const T& item)
    {
        std::size_t head = _head.load(std::memory_order_relaxed);
        if (head - _tail.load(std::memory_order_acquire) > _mask) return false;
        _items[head & _mask] = item;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }
    // Room for one more item, to be filled in place and then published with Publish().
    T* Reserve()
    {
        std::size_t head = _head.load(std::memory_order_relaxed);
        if (head - _tail.load(std::memory_order_acquire) > _mask) return nullptr;
        return &_items[head & _mask];
    }
    void Publish() { _head.store(_head.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer side.
    const T* Peek() const
    {
        std::size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail == _head.load(std::memory_order_acquire)) return nullptr;
        return &_items[tail & _mask];
    }
    void Pop() { _tail.store(_tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    std::size_t Capacity() const { return _mask + 1; }
    bool Empty() const { return _tail.load(std::memory_order_acquire) == _head.load(std::memory_order_acquire); }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> _items;
    std::size_t _mask = 0;
    alignas(64) std::atomic<std::size_t> _head { 0 };
    alignas(64) std::atomic<std::size_t> _tail { 0 };
};

} // namespace quill
