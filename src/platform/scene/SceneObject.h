// Scene objects: a name, a parent and ordered children, an on/off switch ("active in hierarchy"
// when it and every parent are on), a placement (local position, Euler rotation in degrees,
// scale) and components. Objects are created and owned by the Engine; children are owned by
// their parent.
#pragma once

#include "platform/math/Mat4.h"
#include "platform/math/Vec.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Redraw.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class Component;
class Engine;

class SceneObject {
public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Hierarchy
    SceneObject* Parent() const { return _parent; }
    int ChildCount() const { return static_cast<int>(_children.size()); }
    SceneObject* Child(int index) const { return _children.at(index).get(); }
    std::vector<SceneObject*> Children() const;
    // Moves this object under parent (none: the scene root), last among its new siblings.
    // keepWorld keeps where it is in the world; otherwise it keeps its local placement.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const SceneObject* ancestor) const; // true for itself
    std::string Path() const; // "Canvas/Menu/PlayButton", from the scene root
    SceneObject* FindChild(std::string_view path) const; // "Menu/PlayButton" below this object

    // On/off
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool on);

    // Placement
    Vec3 LocalPosition() const { return _localPosition; }
    Vec3 LocalRotation() const { return _localRotation; } // Euler degrees
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p) { Place(_localPosition, p); }
    void SetLocalRotation(Vec3 r) { Place(_localRotation, r); }
    void SetLocalScale(Vec3 s) { Place(_localScale, s); }
    Mat4 LocalMatrix() const { return Mat4::TRS(_localPosition, _localRotation, _localScale); }
    Mat4 WorldMatrix() const;
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    Vec3 WorldScale() const; // product of the scales up the chain (rotation ignored)
    Vec3 WorldRotation() const; // sum of the Euler angles up the chain

    // Components
    template <class T, class... Args> T& AddComponent(Args&&... args);
    Component& AddComponent(std::unique_ptr<Component> component);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const; // itself first, depth first
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Lifetime
    bool IsDestroying() const { return _destroying; } // Destroy was called; gone at end of frame
    bool KeepsOnLoad() const; // it or a parent survives scene loads
    Handle<SceneObject> GetHandle() { return Handle<SceneObject>(this); }
    const std::shared_ptr<LifeToken>& Token() const { return _token; }
    Engine& Owner() const { return *_engine; }
    bool IsTemplate() const { return _template; } // part of a loaded template, not of the scene

private:
    friend class Engine;
    friend class Component;
    friend class SceneFile;
    friend class SceneReader;
    SceneObject(Engine& engine, std::string name);

    void UpdateActive(bool parentActive);
    static void Place(Vec3& field, Vec3 value) { Redraw::Change(field, value); } // the screen changes with it
    void CollectSubtree(std::vector<SceneObject*>& out, bool includeInactive);

    Engine* _engine = nullptr;
    std::string _name;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vec3 _localPosition {};
    Vec3 _localRotation {};
    Vec3 _localScale { 1, 1, 1 };
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _inWorld = false; // attached to the engine's scene (not a template or a load in progress)
    bool _template = false;
    bool _destroying = false;
    bool _keepOnLoad = false;
    std::shared_ptr<LifeToken> _token;
};

} // namespace quill
