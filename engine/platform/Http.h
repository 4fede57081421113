// A small HTTP client for the platform services that never blocks the frame loop: a request runs
// elsewhere (a worker thread on the desktop, fetch in the browser) and its answer is collected on the
// frame thread by poll(). Without a network backend every request fails at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng {

struct HttpResponse {
    // 0 when no answer came (no connection, timeout); `error` then says why.
    int status = 0;
    std::string body;
    std::string error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a POST of a JSON body to an http:// or https:// URL; returns the request's number.
    virtual uint64_t postJson(const std::string& url, const std::string& body) = 0;
    // The answers that arrived since the last call, by request number (frame thread).
    virtual std::vector<std::pair<uint64_t, HttpResponse>> poll() = 0;
};

// No network: every request is answered with status 0 on the next poll.
class OfflineHttpClient : public HttpClient {
public:
    uint64_t postJson(const std::string& url, const std::string& body) override;
    std::vector<std::pair<uint64_t, HttpResponse>> poll() override;

private:
    uint64_t _next = 1;
    std::vector<std::pair<uint64_t, HttpResponse>> _answers;
};

} // namespace eng
