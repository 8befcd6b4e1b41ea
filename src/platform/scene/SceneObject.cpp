// Scene objects' hierarchy, switches, placement and components.
#include "platform/scene/SceneObject.h"

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

#include <algorithm>
#include <stdexcept>

namespace quill {

// Scene objects form a tree: the child lists own downwards, the parent pointers lead back up, and
// the engine's list owns the roots. World placement is not cached; each request walks the parents
// again. SetActive and SetParent both end in UpdateActive, which runs component hooks and then
// passes the new state to the children. Hooks may change the tree in the middle of this, so the
// life tokens, whose targets the destructor clears, tell whether an object still exists.
SceneObject::SceneObject(Engine& engine, std::string name)
    : _engine(&engine)
    , _name(std::move(name))
    , _token(std::make_shared<LifeToken>())
{
    _token->target = this;
}

SceneObject::~SceneObject()
{
    // Hooks ran already (or never will, for templates and failed loads); just release.
    _token->target = nullptr;
    // Clears these tokens before anything is freed, so code run by a child's or component's
    // destructor finds no target here.
    for (auto& c : _components)
        c->_token->target = nullptr;
    _children.clear();
    _components.clear();
}

std::vector<SceneObject*> SceneObject::Children() const
{
    std::vector<SceneObject*> out;
    out.reserve(_children.size());
    for (const auto& c : _children)
        out.push_back(c.get());
    return out;
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const
{
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (o == ancestor) return true;
    }
    return false;
}

std::string SceneObject::Path() const
{
    std::string path = _name;
    for (const SceneObject* o = _parent; o; o = o->_parent)
        path = o->_name + "/" + path;
    return path;
}

// An empty path gives this object, a missing part gives null, and among children of the same name
// the first in sibling order wins. Inactive children are found too.
SceneObject* SceneObject::FindChild(std::string_view path) const
{
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : cur->_children) {
            if (c->_name == part) {
                next = c.get();
                break;
            }
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld)
{
    if (parent == _parent) {
        SetAsLastSibling();
        return;
    }
    // IsChildOf is true for the object itself, so this also refuses making it its own parent.
    if (parent && parent->IsChildOf(this))
        throw std::invalid_argument("SetParent: '" + _name + "' cannot go under its own child");
    if (parent && parent->_template != _template)
        throw std::invalid_argument("SetParent: template and scene objects cannot mix");
    // Read before Detach, while the old parent chain still defines them.
    Vec3 worldPos = WorldPosition();
    Vec3 worldScale = WorldScale();
    Vec3 worldRot = WorldRotation();
    std::unique_ptr<SceneObject> self = _engine->Detach(*this);
    if (parent) {
        _parent = parent;
        parent->_children.push_back(std::move(self));
    } else {
        _parent = nullptr;
        _engine->AttachDetached(std::move(self), nullptr);
    }
    if (keepWorld) {
        Vec3 ps = _parent ? _parent->WorldScale() : Vec3 { 1, 1, 1 };
        Vec3 pr = _parent ? _parent->WorldRotation() : Vec3 {};
        // A parent scale of 0 cannot be divided out, so the world value is kept as the local one.
        // Otherwise world 6 under a parent of 2 gives local 3.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        Place(_localScale, { div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z) });
        // Undoes the plain sum in WorldRotation: world 90 under a parent at 30 gives local 60.
        Place(_localRotation, worldRot - pr);
        SetWorldPosition(worldPos);
    }
    // Comes last, so hooks see the new parent and the final placement.
    if (_inWorld) UpdateActive(_parent ? _parent->_activeInHierarchy : true);
}

int SceneObject::SiblingIndex() const
{
    if (_parent) {
        for (size_t i = 0; i < _parent->_children.size(); ++i) {
            if (_parent->_children[i].get() == this) return static_cast<int>(i);
        }
        return -1;
    }
    auto roots = _engine->Roots();
    auto it = std::find(roots.begin(), roots.end(), this);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

// The index is the final position, counted after removal: moving A to 2 in A B C D gives B C A D.
void SceneObject::SetSiblingIndex(int index)
{
    auto& list = _parent ? _parent->_children : _engine->_roots;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    const int was = static_cast<int>(it - list.begin());
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == was) return;
    // Ownership must leave the list first, or erase would destroy this object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    list.insert(list.begin() + index, std::move(self));
    Redraw::Mark(); // siblings draw in order
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void SceneObject::SetAsFirstSibling() { SetSiblingIndex(0); }

void SceneObject::SetActive(bool on)
{
    if (_activeSelf == on) return;
    _activeSelf = on;
    // Outside the world only the switch is stored, and no hook runs.
    if (_inWorld && !_destroying) UpdateActive(_parent ? _parent->_activeInHierarchy : true);
}

void SceneObject::UpdateActive(bool parentActive)
{
    bool now = parentActive && _activeSelf;
    if (now == _activeInHierarchy) return;
    // Set before the hooks run, so that they read the new state and a nested switch compares
    // against it.
    _activeInHierarchy = now;
    Redraw::Mark();
    auto token = _token; // a hook may destroy this object
    // Components added by a hook lie past this count; AddComponent runs their hooks itself when
    // the object is active. The second bound covers a list that shrank.
    const size_t count = _components.size();
    for (size_t i = 0; i < count && i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroying) continue;
        if (now) {
            if (!_activeInHierarchy) break; // a hook switched it off again
            if (!c->_created) c->RunCreate();
            if (c->_enabled && _activeInHierarchy) c->RunEnable();
        } else {
            c->StopAllRoutines();
            c->RunDisable();
        }
        if (!token->target) return;
    }
    // Handles, not pointers, because one child's hooks may destroy or move its siblings.
    std::vector<Handle<SceneObject>> children;
    for (auto& child : _children)
        children.emplace_back(child.get());
    for (auto& h : children) {
        // Passes on the current state rather than 'now', which a child's hook may have made stale.
        if (SceneObject* child = h.Get(); child && child->_parent == this) child->UpdateActive(_activeInHierarchy);
    }
}

void SceneObject::CollectSubtree(std::vector<SceneObject*>& out, bool includeInactive)
{
    // Outside the world nothing counts as active in hierarchy, so the filter applies only to
    // objects in it.
    if (!includeInactive && _inWorld && !_activeInHierarchy) return;
    out.push_back(this);
    for (auto& c : _children)
        c->CollectSubtree(out, includeInactive);
}

Mat4 SceneObject::WorldMatrix() const
{
    Mat4 m = LocalMatrix();
    for (const SceneObject* o = _parent; o; o = o->_parent)
        m = o->LocalMatrix() * m;
    return m;
}

Vec3 SceneObject::WorldPosition() const
{
    // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
    return _parent ? _parent->WorldMatrix().TransformPoint(_localPosition) : _localPosition;
}

void SceneObject::SetWorldPosition(Vec3 p)
{
    Place(_localPosition, _parent ? _parent->WorldMatrix().Inverse().TransformPoint(p) : p);
}

Vec3 SceneObject::WorldScale() const
{
    Vec3 s = _localScale;
    for (const SceneObject* o = _parent; o; o = o->_parent)
        s = { s.x * o->_localScale.x, s.y * o->_localScale.y, s.z * o->_localScale.z };
    return s;
}

Vec3 SceneObject::WorldRotation() const
{
    Vec3 r = _localRotation;
    for (const SceneObject* o = _parent; o; o = o->_parent)
        r = r + o->_localRotation;
    return r;
}

// The component must not be null. On an inactive object its hooks wait for UpdateActive.
Component& SceneObject::AddComponent(std::unique_ptr<Component> component)
{
    Component& c = *component;
    c._object = this;
    _components.push_back(std::move(component));
    Redraw::Mark();
    if (_inWorld && _activeInHierarchy && !_destroying) {
        c.RunCreate();
        // Checked again because the create hook may have switched off or destroyed the object or
        // component.
        if (c._enabled && _activeInHierarchy && !c._destroying) c.RunEnable();
    }
    return c;
}

bool SceneObject::KeepsOnLoad() const
{
    for (const SceneObject* o = this; o; o = o->_parent) {
        if (o->_keepOnLoad) return true;
    }
    return false;
}

} // namespace quill
