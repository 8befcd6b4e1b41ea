// Components: behaviour attached to a SceneObject. Hooks, in the order the engine calls them:
//   OnCreate      once, when the object is first active (at load, Instantiate, or first switch-on)
//   OnEnable      each time the component becomes enabled on an active object
//   OnFirstFrame  once, in the next frame's update phase, before the first OnFrame
//   OnFrame       every frame while enabled and active; opt-in with SetFrameUpdates(true)
//   OnDisable     each time it stops being enabled and active (also before destruction)
//   OnDestroy     once, at the end of the frame in which it or its object was destroyed
#pragma once

#include "platform/reactive/Subscription.h"
#include "platform/scene/ComponentPool.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneObject.h"

#include <memory>
#include <string_view>
#include <vector>

namespace quill {

class ComponentType;

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    static void* operator new(std::size_t size) { return ComponentPool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) { ComponentPool::Free(p, size); }

    SceneObject& Object() const { return *_object; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const { return _enabled && _object && _object->ActiveInHierarchy() && _created; }
    bool IsDestroying() const { return _destroying || (_object && _object->IsDestroying()); }

    template <class T> T* GetComponent() const { return _object->GetComponent<T>(); }

    // Routines of this component; they stop when its object is switched off or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    SubscriptionBag& LifeBag() { return GetExtras().lifeBag; } // cleared when the component is destroyed

    const ComponentType* Type() const; // the registered type, or none for code-only components
    std::string_view TypeName() const;
    const std::shared_ptr<LifeToken>& Token() const { return _token; }

protected:
    virtual void OnCreate() { }
    virtual void OnEnable() { }
    virtual void OnFirstFrame() { }
    virtual void OnFrame() { }
    virtual void OnDisable() { }
    virtual void OnDestroy() { }

    void SetFrameUpdates(bool on); // per-frame work is opt-in

private:
    friend class Engine;
    friend class SceneObject;
    friend class ComponentType;
    friend class SceneFile;
    friend class SceneReader;

    void RunCreate();
    void RunEnable();
    void RunDisable();

    // Hot fields first: the per-frame loop reads them next to the vtable pointer.
    SceneObject* _object = nullptr;
    int _frameSlot = -1;
    bool _enabled = true;
    bool _created = false;
    bool _isEnabledNow = false; // OnEnable ran and OnDisable has not yet
    bool _firstFrameDone = false;
    bool _firstFrameQueued = false;
    bool _wantsFrames = false;
    bool _destroying = false;
    std::shared_ptr<LifeToken> _token;
    // Made on first use, so that components without routines or bound subscriptions stay small.
    struct Extras {
        SubscriptionBag lifeBag;
        std::vector<std::shared_ptr<RoutineState>> routines;
        std::shared_ptr<int> alive = std::make_shared<int>(0); // routines watch it
    };
    Extras& GetExtras();
    std::unique_ptr<Extras> _extras;
};

inline void Subscription::AddTo(Component& owner) { owner.LifeBag().Add(std::move(*this)); }

template <class T> Handle<T>::Handle(T* target)
{
    if (target) _token = target->Token();
}

template <class T> template <class U> Handle<U> Handle<T>::As() const
{
    Handle<U> out;
    T* t = Get();
    if constexpr (std::is_same_v<std::remove_const_t<U>, SceneObject>) {
        if (t) out._token = t->Token();
    } else {
        if (auto* u = dynamic_cast<U*>(t)) out._token = u->Token();
    }
    return out;
}

template <class T, class... Args> T& SceneObject::AddComponent(Args&&... args)
{
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    AddComponent(std::move(c));
    return ref;
}

template <class T> T* SceneObject::GetComponent() const
{
    for (const auto& c : _components) {
        if (c->_destroying) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> out;
    for (const auto& c : _components) {
        if (c->_destroying) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    if (!includeInactive && !_activeInHierarchy && _inWorld) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : _children) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    std::vector<SceneObject*> all;
    const_cast<SceneObject*>(this)->CollectSubtree(all, includeInactive);
    for (SceneObject* o : all) {
        for (T* t : o->GetComponents<T>())
            out.push_back(t);
    }
    return out;
}

} // namespace quill
