// What a tween animates: one property of one object, read and written as 1 to 4 floats, with a
// liveness check so that a tween whose object is gone ends silently.
#pragma once

#include <functional>

namespace quill {

class TweenTarget {
public:
    virtual ~TweenTarget() = default;

    virtual int Channels() const = 0; // 1..4
    virtual bool Alive() const = 0; // false once the object is destroyed
    virtual void Read(float* out) const = 0; // Channels() floats
    virtual void Write(const float* values) = 0; // Channels() floats
    virtual const void* Object() const = 0; // identity of the animated object
    virtual int Property() const = 0; // which of its properties (TweenProperty)

    // Plain values the tween may write into directly, skipping Write; asked once, when the
    // tween starts. Only for targets whose storage outlives the tween and needs no setter.
    virtual float* DirectValues() { return nullptr; }
    virtual bool AlwaysAlive() const { return false; } // then Alive is not asked every step
};

// Properties the engine's tweens animate; Custom for targets of other code.
enum class TweenProperty { Custom, Alpha, AnchoredPosition, LocalScale, Color, FillAmount, LocalRotation };

// A target made of functions: for code that animates its own values, and for tests.
class FunctionTweenTarget final : public TweenTarget {
public:
    using Getter = std::function<void(float*)>;
    using Setter = std::function<void(const float*)>;
    using AliveCheck = std::function<bool()>;

    FunctionTweenTarget(
        int channels, Getter get, Setter set, AliveCheck alive = {}, const void* object = nullptr, int property = 0);

    int Channels() const override { return _channels; }
    bool Alive() const override { return !_alive || _alive(); }
    void Read(float* out) const override { _get(out); }
    void Write(const float* values) override { _set(values); }
    const void* Object() const override { return _object; }
    int Property() const override { return _property; }

private:
    int _channels = 1;
    Getter _get;
    Setter _set;
    AliveCheck _alive;
    const void* _object = nullptr;
    int _property = 0;
};

// A target over a plain float array the caller keeps alive (benchmarks, simple values).
class FloatTweenTarget final : public TweenTarget {
public:
    FloatTweenTarget(float* values, int channels)
        : _values(values)
        , _channels(channels)
    {
    }

    int Channels() const override { return _channels; }
    bool Alive() const override { return true; }
    void Read(float* out) const override;
    void Write(const float* values) override;
    const void* Object() const override { return _values; }
    int Property() const override { return static_cast<int>(TweenProperty::Custom); }
    float* DirectValues() override { return _values; }
    bool AlwaysAlive() const override { return true; }

private:
    float* _values = nullptr;
    int _channels = 1;
};

} // namespace quill
