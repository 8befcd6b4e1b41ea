// Base of scene components the app wants exactly one of: the class-wide Instance of the concrete
// type finds it in the scene, or builds its holder (from a template the type names, or empty),
// and every switch on or off of such a component is announced to class-wide listeners.
//
//   class GUIController : public Singleton<GUIController> { ... };
//   GUIController* gui = GUIController::Instance();
//
// A derived class that overrides OnEnable or OnDisable calls the base's, which announces it.
#pragma once

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

#include <atomic>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

// Names the object template (a resource path) that Singleton<T>::Instance builds T's holder from.
// A type opts in with: static TemplateAttribute Template() { return TemplateAttribute("ui/Banner"); }
class TemplateAttribute {
public:
    TemplateAttribute() = default;
    explicit TemplateAttribute(std::string name)
        : _name(std::move(name))
    {
    }
    const std::string& Name() const { return _name; }

private:
    std::string _name;
};

// A list of callbacks that any thread may add to or remove from: each change swaps in a new list
// with an atomic compare-and-swap; invoking reads one snapshot.
template <class... Args> class AtomicCallbackList {
public:
    using Callback = std::function<void(Args...)>;

    int Add(Callback cb)
    {
        int id = _nextId.fetch_add(1);
        Update([&](List& l) { l.emplace_back(id, cb); });
        return id;
    }
    void Remove(int id)
    {
        Update([&](List& l) { std::erase_if(l, [id](const auto& e) { return e.first == id; }); });
    }
    bool HasSubscribers() const
    {
        auto l = _list.load();
        return l && !l->empty();
    }
    void Invoke(Args... args) const
    {
        auto l = _list.load();
        if (!l) return;
        for (const auto& [id, cb] : *l)
            cb(args...);
    }
    void Clear() { _list.store(nullptr); }

private:
    using List = std::vector<std::pair<int, Callback>>;
    template <class F> void Update(F&& change)
    {
        std::shared_ptr<const List> old = _list.load();
        for (;;) {
            auto next = std::make_shared<List>(old ? *old : List {});
            change(*next);
            std::shared_ptr<const List> nextConst = std::move(next);
            if (_list.compare_exchange_weak(old, nextConst)) return;
        }
    }
    std::atomic<std::shared_ptr<const List>> _list;
    std::atomic<int> _nextId { 1 };
};

namespace quill::detail {
std::string DemangledName(const std::type_info& type); // "Ads.BannerZoneUpdater"
}

template <class T>
concept HasTemplateAttribute = requires
{
    {
        T::Template()
        } -> std::convertible_to<TemplateAttribute>;
};

template <class T> class Singleton : public quill::Component {
public:
    using OnActivatedDelegate = std::function<void(bool enable, const std::type_info& type)>;
    // The listener type of OnActivated, which takes only the switch.
    using OnActivatedEnableDelegate = std::function<void(bool enable)>;

    static inline AtomicCallbackList<bool, const std::type_info&> onActivated;
    static inline AtomicCallbackList<bool> OnActivated;

    static T* Instance();
    static void SetInstance(T* component) { _instance = quill::Handle<T>(component); } // stored without a check
    static bool IsAwake() { return static_cast<bool>(_instance); }
    static T* Activate(quill::SceneObject* parent = nullptr);

    static std::string FullName() { return quill::detail::DemangledName(typeid(T)); }
    static std::string ShortName()
    {
        std::string n = FullName();
        size_t dot = n.rfind('.');
        return dot == std::string::npos ? n : n.substr(dot + 1);
    }

    // Puts this component's object under the scene object of that name (made at the root when
    // there is none), keeping its local placement. No name: nothing happens.
    void SetParent(const std::optional<std::string>& parentGOName);
    void CloseWindowAndDestroy() { quill::Engine::Current().Destroy(&Object()); }

protected:
    void OnEnable() override { Announce(true); }
    void OnDisable() override { Announce(false); }

private:
    static void Announce(bool enable)
    {
        if (onActivated.HasSubscribers()) onActivated.Invoke(enable, typeid(T));
        if (OnActivated.HasSubscribers()) OnActivated.Invoke(enable);
    }
    static inline quill::Handle<T> _instance;
};

template <class T> T* Singleton<T>::Instance()
{
    if (T* live = _instance.Get()) return live;
    quill::Engine& engine = quill::Engine::Current();
    T* found = engine.FindObjectOfType<T>();
    _instance = quill::Handle<T>(found);
    if (found) {
        size_t count = engine.FindObjectsOfType<T>().size();
        if (count >= 2) throw std::runtime_error("Too many (" + std::to_string(count) + ") " + ShortName());
        return found;
    }
    const std::string name = FullName();
    quill::SceneObject* holder = engine.Find(name);
    if (!holder) holder = engine.Find(name + "(Clone)");
    if (!holder) {
        if constexpr (HasTemplateAttribute<T>) {
            // A missing or broken template stops nothing: one error line, and an empty holder
            // is made below instead.
            std::string path = name;
            try {
                TemplateAttribute attr = T::Template();
                if (!attr.Name().empty()) path = attr.Name();
                const quill::SceneObject* tmpl = nullptr;
                quill::LoadResult loaded = engine.LoadTemplateChecked(path, &tmpl);
                if (loaded && tmpl) {
                    holder = &engine.Instantiate(*tmpl);
                } else {
                    quill::Log::Error("Singleton: template '" + path + "' of " + name + " not loaded: " + loaded.error);
                }
            } catch (const std::exception& e) {
                holder = nullptr;
                quill::Log::Error("Singleton: template '" + path + "' of " + name + " not loaded: " + e.what());
            } catch (...) {
                holder = nullptr;
                quill::Log::Error("Singleton: template '" + path + "' of " + name + " not loaded");
            }
        }
    }
    if (!holder) holder = &engine.CreateObject(name);
    T* component = holder->GetComponent<T>();
    if (!component) component = &holder->AddComponent<T>();
    _instance = quill::Handle<T>(component);
    return component;
}

template <class T> T* Singleton<T>::Activate(quill::SceneObject* parent)
{
    T* inst = Instance();
    inst->Object().SetActive(true);
    if (parent) inst->Object().SetParent(parent, true);
    return inst;
}

template <class T> void Singleton<T>::SetParent(const std::optional<std::string>& parentGOName)
{
    if (!parentGOName) return;
    quill::Engine& engine = quill::Engine::Current();
    quill::SceneObject* parent = engine.Find(*parentGOName);
    if (!parent) parent = &engine.CreateObject(*parentGOName);
    Object().SetParent(parent, false);
}
