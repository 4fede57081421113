// Token buckets by key (a client address, a player id): each key may spend `burst` requests at once
// and earns them back at `perMinute`. Thread-safe; idle keys are forgotten once the table is full.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // perMinute 0 turns the limit off.
    RateLimiter(double perMinute, double burst, size_t maxKeys = 100000);

    // True when the key may make one more request now (and that request is counted).
    bool allow(const std::string& key, Clock::time_point now = Clock::now());
    // Seconds until the key may make a request again (at least 1).
    int retryAfter(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void refill(Bucket& b, Clock::time_point now) const;

    double _perSecond;
    double _burst;
    size_t _maxKeys;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
};

} // namespace server
