#pragma once
// The board reseeds the shared generator with the millisecond of the wall clock (0..999) when a
// puzzle is cut and when it is scattered.
#include <chrono>

namespace board {

inline int CurrentMillisecond() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<int>(ms % 1000);
}

}  // namespace board
