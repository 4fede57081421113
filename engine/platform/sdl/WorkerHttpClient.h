// The desktop's HttpClient: one background thread sends the requests in order through cpp-httplib,
// so a slow or absent server never holds up a frame. Closing it cuts a request still on its way.
#pragma once

#include "engine/platform/Http.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace httplib {
class Client;
}

namespace eng {

class WorkerHttpClient : public HttpClient {
public:
    WorkerHttpClient();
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
    HttpResponse send(const Job& job);

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<std::pair<uint64_t, HttpResponse>> _answers;
    httplib::Client* _active = nullptr; // the request on its way, to cut at the end
    bool _stopping = false;
    uint64_t _next = 1;
    std::thread _thread;
};

} // namespace eng
