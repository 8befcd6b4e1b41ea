// A multicast stream: OnNext hands an event to every current subscriber, in subscription order.
// Subscribing or cancelling inside a notification is safe and takes effect after it.
#pragma once

#include "platform/reactive/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace quill {

struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};

template <class T> class EventStream {
public:
    using Handler = std::function<void(const T&)>;

    EventStream()
        : _core(std::make_shared<Core>())
    {
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream()
    {
        for (auto& slot : _core->slots)
            slot->alive = false;
    }

    Subscription Subscribe(Handler handler) { return Add(std::move(handler), false); }
    // Takes the first event only, then cancels itself.
    Subscription SubscribeFirst(Handler handler) { return Add(std::move(handler), true); }

    void OnNext(const T& value)
    {
        Core& core = *_core;
        auto keep = _core; // a handler may destroy the stream's owner
        ++core.depth;
        const size_t count = core.slots.size();
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<Slot> slot = core.slots[i];
            if (!slot->alive) continue;
            if (slot->once) slot->alive = false;
            slot->handler(value);
        }
        --core.depth;
        if (core.depth == 0) core.Compact();
    }
    void OnNext() requires std::is_same_v<T, Unit> { OnNext(Unit {}); }

    // Ends every current subscription (a button's "remove all listeners"); safe inside OnNext.
    void UnsubscribeAll()
    {
        for (auto& slot : _core->slots)
            slot->alive = false;
        if (_core->depth == 0) _core->Compact();
    }

    int SubscriberCount() const
    {
        int n = 0;
        for (auto& s : _core->slots)
            n += s->alive ? 1 : 0;
        return n;
    }

private:
    struct Core;
    struct Slot final : Cancelable {
        Handler handler;
        bool alive = true;
        bool once = false;
        std::weak_ptr<Core> core;
        void Cancel() override
        {
            if (!alive) return;
            alive = false;
            if (auto c = core.lock(); c && c->depth == 0) c->Compact();
        }
        bool IsActive() const override { return alive && !core.expired(); }
    };
    struct Core {
        std::vector<std::shared_ptr<Slot>> slots;
        int depth = 0;
        void Compact()
        {
            std::erase_if(slots, [](const std::shared_ptr<Slot>& s) { return !s->alive; });
        }
    };

    Subscription Add(Handler handler, bool once)
    {
        auto slot = std::make_shared<Slot>();
        slot->handler = std::move(handler);
        slot->once = once;
        slot->core = _core;
        _core->slots.push_back(slot);
        return Subscription(slot);
    }

    std::shared_ptr<Core> _core;
};

} // namespace quill
