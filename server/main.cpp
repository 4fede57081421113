// slidetown-server: binds the endpoints of Api to HTTP/1.1 through cpp-httplib. Plain HTTP only: put
// a TLS-terminating reverse proxy in front of it for anything beyond a local network (README).
#include "Api.h"
#include "Log.h"
#include "Options.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace {

bool isLoopback(const std::string& address) {
    return address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0;
}

void send(httplib::Response& res, const server::Reply& reply) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    // Tells browsers to keep to the declared content type and not guess one from the body.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(reply.body, reply.contentType);
}

// Writes a temporary file beside the target and renames it, so a program polling for the port
// finds a complete number and not a half-written file.
bool writePortFile(const std::string& path, int port) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        // Flushed by hand because the stream's destructor would hide a write error. The block
        // closes the file before the rename.
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = server::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    // Exit code 2 means bad options; 1, further down, means the server could not start.
    if (!options) {
        std::cerr << "slidetown-server: " << error << " (see --help)\n";
        return 2;
    }
    const server::Options& o = *options;
    if (o.help) {
        std::cout << server::usageText();
        return 0;
    }
    if (o.version) {
        std::cout << "slidetown-server " SLIDETOWN_VERSION "\n";
        return 0;
    }
    server::setVerbose(o.verbose);

    // Signals go to one thread that stops the server; every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before the storage or the HTTP server can
    // start any. A thread that missed it could take the signal and end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then returns an error and does not kill the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // The storage is asked for as many connections as there are worker threads.
    auto storage = server::openStorage(o.db, o.threads, error);
    if (!storage) {
        std::cerr << "slidetown-server: " << error << "\n";
        return 1;
    }
    server::Api api(*storage, o.api);

    httplib::Server http;
    const int threads = o.threads;
    // httplib calls this when it starts listening and deletes the pool itself.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_payload_max_length(o.maxBody);
    http.set_read_timeout(o.timeoutSeconds, 0);
    http.set_write_timeout(o.timeoutSeconds, 0);
    http.set_keep_alive_timeout(o.timeoutSeconds);
    http.set_keep_alive_max_count(100);
    // Answers are small and sent in pieces: without this each waits for the client's delayed ACK.
    http.set_tcp_nodelay(true);

    // The proxy's header counts only when the peer is on this machine. From any other peer it is
    // ignored, or a client could name whatever address it likes.
    auto client = [&](const httplib::Request& req) {
        if (!o.realIpHeader.empty() && isLoopback(req.remote_addr) && req.has_header(o.realIpHeader.c_str()))
            return req.get_header_value(o.realIpHeader.c_str());
        return req.remote_addr;
    };
    auto withCors = [&](const httplib::Request& req, server::Reply reply) {
        for (auto& h : api.corsHeaders(req.get_header_value("Origin")))
            reply.headers.push_back(std::move(h));
        return reply;
    };

    http.Post("/v1/games", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, withCors(req, api.submitGame(req.body, client(req))));
    });
    // Answers the browser's preflight request: no body, only the CORS headers.
    http.Options("/v1/games", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, withCors(req, {204, "", "text/plain", {}}));
    });
    // The pattern must match the whole path, so "/v1/leaderboards/City" is a 404 because of its
    // capital. A missing query parameter reaches the Api as an empty string.
    http.Get(R"(/v1/leaderboards/([a-z]{1,16}))", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, withCors(req, api.leaderboard(req.matches[1], req.get_param_value("limit"),
                                                req.get_param_value("around"))));
    });
    http.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, api.page(req.get_param_value("player")));
    });
    http.Get("/healthz", [&](const httplib::Request&, httplib::Response& res) {
        send(res, {200, "ok\n", "text/plain", {}});
    });
    // Whatever httplib refuses itself (too large, unknown path, bad request line) answers in JSON too.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib also calls this for error replies made by the routes above and by the exception
        // handler. Those already have a body, which must stay.
        if (!res.body.empty()) return;
        const char* message = res.status == 413   ? "body too large"
                              : res.status == 404 ? "not found"
                              : res.status == 405 ? "method not allowed"
                                                  : "bad request";
        res.set_content(server::errorBody(message), "application/json");
    });
    // Gets what a route handler throws. The exception must be rethrown to learn its type; its text
    // goes to the log and the client sees only a general message.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        server::logLine(server::LogLevel::Error, "request failed: " + what);
        res.status = 500;
        res.set_content(server::errorBody("internal error"), "application/json");
    });
    if (o.verbose)
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Logs the peer of the socket, which behind a proxy is the proxy and not the address
            // from its header.
            server::logLine(server::LogLevel::Info, req.method + " " + req.path + " " +
                                                        std::to_string(res.status) + " " + req.remote_addr);
        });

    int port = o.port;
    // Port 0 lets the system choose a free port, and the call returns the one it got. A failure of
    // either call ends up as a port of zero or less.
    if (port == 0)
        port = http.bind_to_any_port(o.host);
    else if (!http.bind_to_port(o.host, port))
        port = -1;
    if (port <= 0) {
        std::cerr << "slidetown-server: cannot listen on " << o.host << ":" << o.port << "\n";
        return 1;
    }
    // Written only after the bind, when the real port is known even if 0 was asked for.
    if (!o.portFile.empty() && !writePortFile(o.portFile, port)) {
        std::cerr << "slidetown-server: cannot write " << o.portFile << "\n";
        return 1;
    }
    // Prints just the part of the database spec before the colon, such as "sqlite", so a password
    // in a connection string does not reach the output.
    std::cout << "slidetown-server listening on http://" << o.host << ":" << port << " ("
              << o.db.substr(0, o.db.find(':')) << ")" << std::endl;

    // sigwait takes the blocked signal as a plain return value, so stop() runs on an ordinary
    // thread and not in a signal handler. It makes listen_after_bind below return.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        http.stop();
    });
    http.listen_after_bind();
    // Listening ended by itself: wake the stopper so it can be joined.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // A std::thread destroyed without a join would terminate the process. If a signal had already
    // ended the stopper, the extra SIGTERM does no harm: the thread id is valid until the join and
    // the signal is blocked.
    stopper.join();
    return 0;
}
