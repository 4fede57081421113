// The desktop's HttpClient: one background thread sends the requests in order, so a slow or absent
// server never holds up a frame. The sending itself is the HTTP module's (HttpSender.h), which that
// thread loads with the first request. Closing it cuts a request still on its way.
#pragma once

#include "engine/platform/Http.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace eng {

class HttpSender;

class WorkerHttpClient : public HttpClient {
public:
    // `modules`: where the HTTP module may be, the first one found is used.
    explicit WorkerHttpClient(std::vector<std::string> modules);
    ~WorkerHttpClient() override;

    uint64_t postJson(const std::string& url, const std::string& body) override;
    std::vector<std::pair<uint64_t, HttpResponse>> poll() override;

private:
    struct Job {
        uint64_t id;
        std::string url;
        std::string body;
    };
    void run();
    // On the request thread: the module's sender, or null with the reason.
    std::unique_ptr<HttpSender> loadSender(std::string& reason) const;

    std::vector<std::string> _modules;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<std::pair<uint64_t, HttpResponse>> _answers;
    std::unique_ptr<HttpSender> _sender; // once loaded
    bool _stopping = false;
    uint64_t _next = 1;
    std::thread _thread;
};

} // namespace eng
