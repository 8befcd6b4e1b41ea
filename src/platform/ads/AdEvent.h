// An event of the ads SDK: listeners added and removed on the main thread, raised on the ad
// network's own thread. Raising takes a snapshot of the listeners and calls them outside the
// lock, so a listener may add or remove listeners while it runs.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace quill {

template <class... Args> class AdEvent {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) // returns an id for Remove
    {
        std::lock_guard lock(_mutex);
        int id = _nextId++;
        _listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void Remove(int id)
    {
        std::lock_guard lock(_mutex);
        std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
    }
    int Count() const
    {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_listeners.size());
    }
    void Raise(Args... args) const
    {
        std::vector<std::pair<int, Listener>> snapshot;
        {
            std::lock_guard lock(_mutex);
            snapshot = _listeners;
        }
        for (const auto& entry : snapshot)
            entry.second(args...);
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::pair<int, Listener>> _listeners;
    int _nextId = 1;
};

} // namespace quill
