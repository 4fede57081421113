/*
 * Refills lazily: no timer runs, and a bucket is topped up from the time elapsed when a call
 * reaches it. Both public calls take the mutex, and refill relies on its caller holding it.
 */
#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace server {

// A burst below 1 is raised to 1; otherwise no bucket could ever hold the whole token a request
// costs.
RateLimiter::RateLimiter(double perMinute, double burst, size_t maxKeys)
    : _perSecond(perMinute / 60.0), _burst(std::max(1.0, burst)), _maxKeys(maxKeys) {}

void RateLimiter::refill(Bucket& b, Clock::time_point now) const {
    double seconds = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(_burst, b.tokens + std::max(0.0, seconds) * _perSecond);
    b.at = now;
}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (_perSecond <= 0) return true;
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(key);
    if (it == _buckets.end()) {
        if (_buckets.size() >= _maxKeys) {
            // Full buckets hold nothing worth keeping: forgetting them changes no answer.
            for (auto at = _buckets.begin(); at != _buckets.end();) {
                refill(at->second, now);
                at = at->second.tokens >= _burst ? _buckets.erase(at) : std::next(at);
            }
            // Still full of active keys: refuse the new ones rather than grow without end.
            if (_buckets.size() >= _maxKeys) return false;
        }
        it = _buckets.emplace(key, Bucket{_burst, now}).first;
    }
    refill(it->second, now);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

int RateLimiter::retryAfter(const std::string& key, Clock::time_point now) {
    if (_perSecond <= 0) return 1;
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(key);
    if (it == _buckets.end()) return 1;
    refill(it->second, now);
    // Rounded up, so the token is there by then: with 0.25 tokens at 12 a minute (0.2 a second),
    // 0.75 / 0.2 = 3.75 gives 4.
    return std::max(1, static_cast<int>(std::ceil((1 - it->second.tokens) / _perSecond)));
}

} // namespace server
