#pragma once
// Counts events per key in a sliding window, in memory. Each server process keeps its own
// counts, so with several processes the allowance is per process.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gs {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    // True while fewer than `limit` events of `key` fall inside the last `window`.
    bool underLimit(const std::string& key, int limit, std::chrono::seconds window);
    void record(const std::string& key);
    void clear(const std::string& key);

  private:
    void prune(std::deque<Clock::time_point>& q, std::chrono::seconds window,
               Clock::time_point now);
    std::mutex mu_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
    std::size_t recordsSinceSweep_ = 0;
};

}  // namespace gs
