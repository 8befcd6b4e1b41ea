// A value holder with subscribers: a new subscriber gets the current value at once, setting the
// value it already holds notifies nobody, a forced set notifies even then.
#pragma once

#include "platform/math/Vec.h"
#include "platform/reactive/EventStream.h"

namespace quill {

template <class T> class ReactiveValue {
public:
    ReactiveValue() = default;
    explicit ReactiveValue(T initial)
        : _value(std::move(initial))
    {
    }

    const T& Value() const { return _value; }
    operator const T&() const { return _value; }

    void Set(const T& value)
    {
        if (_value == value) return;
        _value = value;
        _changed.OnNext(_value);
    }
    void SetForced(const T& value)
    {
        _value = value;
        _changed.OnNext(_value);
    }
    ReactiveValue& operator=(const T& value)
    {
        Set(value);
        return *this;
    }

    Subscription Subscribe(typename EventStream<T>::Handler handler)
    {
        auto sub = _changed.Subscribe(handler);
        handler(_value);
        return sub;
    }
    // Changes only, without the current value at subscription.
    Subscription SubscribeChanges(typename EventStream<T>::Handler handler)
    {
        return _changed.Subscribe(std::move(handler));
    }
    int SubscriberCount() const { return _changed.SubscriberCount(); }

private:
    T _value {};
    EventStream<T> _changed;
};

using BoolReactive = ReactiveValue<bool>;
using IntReactive = ReactiveValue<int>;
using FloatReactive = ReactiveValue<float>;
using Vec3Reactive = ReactiveValue<Vec3>;

} // namespace quill
