// Waiting on something another thread does (the mixer playing a sound out, a stream filling),
// by the wall clock and bounded, so a test that would hang fails instead.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

template <class F>
bool Eventually(F done, double seconds = 5) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace testsupport
