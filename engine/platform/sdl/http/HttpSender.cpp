// The HTTP module (see HttpSender.h): one cpp-httplib client a request.
#include "engine/platform/sdl/HttpSender.h"

#include <httplib.h>

#include <mutex>

namespace eng {
namespace {

// "http://host:port/prefix/v1/games" → ("http://host:port", "/prefix/v1/games").
std::pair<std::string, std::string> splitUrl(const std::string& url) {
    size_t hostStart = url.find("://");
    size_t pathStart = hostStart == std::string::npos ? std::string::npos : url.find('/', hostStart + 3);
    if (pathStart == std::string::npos) return {url, "/"};
    return {url.substr(0, pathStart), url.substr(pathStart)};
}

// stop() may come from another thread during postJson(), so the mutex guards the pointer and the
// flag but is not held while sending. There is one _active, so calls to postJson() must not
// overlap.
class HttplibSender : public HttpSender {
public:
    HttpResponse postJson(const std::string& url, const std::string& body) override {
        auto [base, path] = splitUrl(url);
        httplib::Client client(base);
        if (!client.is_valid()) return {0, "", "bad server address"};
        // In seconds, each for its own phase, so a whole request can last longer than any one of
        // them.
        client.set_connection_timeout(5);
        client.set_read_timeout(15);
        client.set_write_timeout(10);
        // Headers and body go in separate writes; Nagle would hold the body for the server's delayed ACK.
        client.set_tcp_nodelay(true);
        {
            std::lock_guard lock(_mutex);
            // Checked and registered under one lock: a stop() either came before and is seen here,
            // or comes later and finds the client.
            if (_stopping) return {0, "", "closing"};
            _active = &client;
        }
        auto result = client.Post(path, body, "application/json");
        {
            std::lock_guard lock(_mutex);
            // Cleared before the client goes out of scope, so stop() cannot reach a destroyed one.
            _active = nullptr;
        }
        // True only when no HTTP response came; a 404 or 500 is returned below with its status and
        // no error text.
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

    void stop() override {
        std::lock_guard lock(_mutex);
        _stopping = true;
        if (_active) _active->stop();
    }

private:
    std::mutex _mutex;
    httplib::Client* _active = nullptr; // the request on its way
    bool _stopping = false;
};

} // namespace
} // namespace eng

// C linkage keeps the name unmangled, so it can be looked up by its text. The caller owns the
// sender.
extern "C" __attribute__((visibility("default"))) eng::HttpSender* slidetownNewHttpSender() {
    return new eng::HttplibSender();
}
