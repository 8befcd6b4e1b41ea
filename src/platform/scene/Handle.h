// Weak handles to scene objects and components: they read as none once the target is destroyed
// (at the end of the frame it was destroyed in). Keep these, never raw pointers, across frames.
#pragma once

#include <memory>
#include <type_traits>

namespace quill {

class SceneObject;
class Component;

// Shared by a target and every handle to it; the target clears it when torn down.
struct LifeToken {
    void* target = nullptr;
};

template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) { }
    Handle(T* target);

    T* Get() const
    {
        if (!_token || !_token->target) return nullptr;
        if constexpr (std::is_same_v<std::remove_const_t<T>, SceneObject>) {
            return static_cast<T*>(_token->target);
        } else {
            return static_cast<T*>(static_cast<Component*>(_token->target));
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNone() const { return Get() == nullptr; }
    void Reset() { _token.reset(); }

    template <class U> Handle<U> As() const; // the same target as a U, or none when it is not one

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <class U> friend class Handle;
    std::shared_ptr<LifeToken> _token;
};

} // namespace quill
