// Subscriptions as owned values: a Subscription is a move-only token that cancels what it holds
// when it is cancelled or dropped; a SubscriptionBag owns many (stream subscriptions, timers,
// routines) and cancels them all at once.
#pragma once

#include <memory>
#include <vector>

namespace quill {

class Component;
class SubscriptionBag;

// Anything a Subscription can cancel. Cancel must be safe to call more than once, and from
// inside the callback it cancels.
class Cancelable {
public:
    virtual ~Cancelable() = default;
    virtual void Cancel() = 0;
    virtual bool IsActive() const = 0;
};

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<Cancelable> target)
        : _target(std::move(target))
    {
    }
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            Cancel();
            _target = std::move(other._target);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Cancel(); }

    void Cancel()
    {
        if (auto t = std::move(_target)) t->Cancel();
    }
    bool IsActive() const { return _target && _target->IsActive(); }
    void Release() { _target.reset(); } // keeps the subscription alive for the whole run

    void AddTo(SubscriptionBag& bag);
    void AddTo(Component& owner); // cancelled when the component is destroyed

private:
    std::shared_ptr<Cancelable> _target;
};

class SubscriptionBag {
public:
    SubscriptionBag() = default;
    SubscriptionBag(const SubscriptionBag&) = delete;
    SubscriptionBag& operator=(const SubscriptionBag&) = delete;
    ~SubscriptionBag() { Clear(); }

    void Add(Subscription subscription);
    void Clear(); // cancels everything held; the bag stays usable
    void Dispose(); // cancels everything held and anything added later
    bool IsDisposed() const { return _disposed; }
    int Count() const; // subscriptions still active

private:
    std::vector<Subscription> _items;
    bool _disposed = false;
};

inline void Subscription::AddTo(SubscriptionBag& bag) { bag.Add(std::move(*this)); }

inline void SubscriptionBag::Add(Subscription subscription)
{
    if (_disposed) {
        subscription.Cancel();
        return;
    }
    // Drop tokens whose target already ended, so long-lived bags do not grow without bound.
    if (_items.size() >= 64 && _items.size() == _items.capacity()) {
        std::erase_if(_items, [](const Subscription& s) { return !s.IsActive(); });
    }
    _items.push_back(std::move(subscription));
}

inline void SubscriptionBag::Clear()
{
    // Move the items out first: a cancelled callback may add to or clear this bag again.
    std::vector<Subscription> items = std::move(_items);
    _items.clear();
    for (Subscription& s : items)
        s.Cancel();
}

inline void SubscriptionBag::Dispose()
{
    _disposed = true;
    Clear();
}

inline int SubscriptionBag::Count() const
{
    int n = 0;
    for (const Subscription& s : _items)
        n += s.IsActive() ? 1 : 0;
    return n;
}

} // namespace quill
