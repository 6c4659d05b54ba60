#pragma once
// In-place Fisher-Yates shuffle on the shared generator. The draw order is fixed (one draw per
// index from 0 to n - 2) because scattering and the tray replay from a seed.
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/random.h"

namespace board::IListExtensions {

template <class T>
void Shuffle(std::vector<T>& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i + 1 < n; ++i) {
        const int j = engine::Random::Range(i, n);
        if (i != j) std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
    }
}

}  // namespace board::IListExtensions
