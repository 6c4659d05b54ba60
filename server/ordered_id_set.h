#pragma once
// Ids in the order they were first added, as the content cache file lists them, with look-ups
// that do not walk the list: a guest's file of 100 000 categories loads, and every catalogue
// entry checks it, in time that grows with the number of ids, not with its square.
#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace Server {

template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
class OrderedIdSet {
  public:
    // False when the id was already there; its place stays where it was first added.
    bool Add(const T& id) {
        if (!index_.insert(id).second) return false;
        items_.push_back(id);
        return true;
    }
    bool Contains(const T& id) const { return index_.contains(id); }
    void Clear() {
        items_.clear();
        index_.clear();
    }
    const std::vector<T>& Items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

  private:
    std::vector<T> items_;
    std::unordered_set<T, Hash, Equal> index_;
};

}  // namespace Server
