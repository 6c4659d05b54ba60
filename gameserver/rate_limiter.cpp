#include "rate_limiter.h"

namespace gs {

void RateLimiter::prune(std::deque<Clock::time_point>& q, std::chrono::seconds window,
                        Clock::time_point now) {
    while (!q.empty() && now - q.front() > window) q.pop_front();
}

bool RateLimiter::underLimit(const std::string& key, int limit, std::chrono::seconds window) {
    std::lock_guard lock(mu_);
    auto it = events_.find(key);
    if (it == events_.end()) return limit > 0;
    prune(it->second, window, Clock::now());
    return static_cast<int>(it->second.size()) < limit;
}

void RateLimiter::record(const std::string& key) {
    std::lock_guard lock(mu_);
    auto now = Clock::now();
    events_[key].push_back(now);
    // Forget keys idle for a day now and then, so a flood of addresses cannot grow the map forever.
    if (++recordsSinceSweep_ >= 4096) {
        recordsSinceSweep_ = 0;
        for (auto it = events_.begin(); it != events_.end();) {
            prune(it->second, std::chrono::hours(24), now);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
}

void RateLimiter::clear(const std::string& key) {
    std::lock_guard lock(mu_);
    events_.erase(key);
}

}  // namespace gs
