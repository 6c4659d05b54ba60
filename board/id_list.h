#pragma once
// Small helpers for the board's id lists, which keep their order (the order pieces became loose
// decides picking and saving) and so stay plain vectors.
#include <algorithm>
#include <vector>

namespace board {

inline bool Contains(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Removes the first occurrence, like a list's Remove; false when absent.
inline bool RemoveFirst(std::vector<int>& list, int id) {
    auto it = std::find(list.begin(), list.end(), id);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace board
