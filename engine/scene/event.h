#pragma once
// Events with two kinds of listeners: scene-bound ones (set up by the scene builder, like a
// scene file's bindings) and run-time ones. RemoveAllListeners drops only the run-time ones,
// which is what the game's buttons rely on when they rebind a click.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener l) { return add(std::move(l), false); }
    int AddPersistentListener(Listener l) { return add(std::move(l), true); }
    void RemoveListener(int id) {
        for (auto& e : entries_)
            if (e.id == id) e.fn = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& e : entries_)
            if (!e.persistent) e.fn = nullptr;
    }
    int runtimeListenerCount() const { return count(false); }
    int persistentListenerCount() const { return count(true); }

    // Listeners added while invoking run from the next Invoke; removed ones never run again.
    void Invoke(Args... args) {
        compact();
        const size_t n = entries_.size();
        ++depth_;
        for (size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (entries_[i].fn) {
                auto fn = entries_[i].fn;  // a listener may remove itself
                fn(args...);
            }
        }
        --depth_;
    }

  private:
    struct Entry {
        int id;
        bool persistent;
        Listener fn;
    };
    int add(Listener l, bool persistent) {
        entries_.push_back({++nextId_, persistent, std::move(l)});
        return nextId_;
    }
    int count(bool persistent) const {
        int c = 0;
        for (auto& e : entries_)
            if (e.fn && e.persistent == persistent) ++c;
        return c;
    }
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    int nextId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
