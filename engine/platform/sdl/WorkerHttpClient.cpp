#include "engine/platform/sdl/WorkerHttpClient.h"

#include <httplib.h>

namespace eng {
namespace {

// "http://host:port/prefix/v1/games" → ("http://host:port", "/prefix/v1/games").
std::pair<std::string, std::string> splitUrl(const std::string& url) {
    size_t hostStart = url.find("://");
    size_t pathStart = hostStart == std::string::npos ? std::string::npos : url.find('/', hostStart + 3);
    if (pathStart == std::string::npos) return {url, "/"};
    return {url.substr(0, pathStart), url.substr(pathStart)};
}

} // namespace

WorkerHttpClient::WorkerHttpClient() : _thread([this] { run(); }) {}

WorkerHttpClient::~WorkerHttpClient() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        if (_active) _active->stop();
    }
    _wake.notify_all();
    _thread.join();
}

uint64_t WorkerHttpClient::postJson(const std::string& url, const std::string& body) {
    uint64_t id;
    {
        std::lock_guard lock(_mutex);
        id = _next++;
        _jobs.push_back({id, url, body});
    }
    _wake.notify_all();
    return id;
}

std::vector<std::pair<uint64_t, HttpResponse>> WorkerHttpClient::poll() {
    std::lock_guard lock(_mutex);
    return std::exchange(_answers, {});
}

void WorkerHttpClient::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        if (_stopping) return;
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        HttpResponse response = send(job);
        lock.lock();
        _answers.emplace_back(job.id, std::move(response));
    }
}

HttpResponse WorkerHttpClient::send(const Job& job) {
    auto [base, path] = splitUrl(job.url);
    httplib::Client client(base);
    if (!client.is_valid()) return {0, "", "bad server address"};
    client.set_connection_timeout(5);
    client.set_read_timeout(15);
    client.set_write_timeout(10);
    // Headers and body go in separate writes; Nagle would hold the body for the server's delayed ACK.
    client.set_tcp_nodelay(true);
    {
        std::lock_guard lock(_mutex);
        if (_stopping) return {0, "", "closing"};
        _active = &client;
    }
    auto result = client.Post(path, job.body, "application/json");
    {
        std::lock_guard lock(_mutex);
        _active = nullptr;
    }
    if (!result) {
        switch (result.error()) {
        case httplib::Error::Connection:
            return {0, "", "no connection"};
        case httplib::Error::ConnectionTimeout:
        case httplib::Error::Read:
        case httplib::Error::Write:
            return {0, "", "connection lost or timed out"};
        default:
            return {0, "", httplib::to_string(result.error())};
        }
    }
    return {result->status, result->body, ""};
}

} // namespace eng
