// The part of the desktop's HTTP client that needs cpp-httplib and OpenSSL. It is a module of its own
// (slidetown-http.so, beside the program or in ../lib/slidetown) that the request thread loads with
// its first request: linked with the program, those libraries would load before its first frame.
#pragma once

#include "engine/platform/Http.h"

#include <string>

namespace eng {

class HttpSender {
public:
    virtual ~HttpSender() = default;
    // Sends a POST of a JSON body to an http:// or https:// URL and waits for its answer.
    virtual HttpResponse postJson(const std::string& url, const std::string& body) = 0;
    // From any thread: cuts the request under way; later ones fail at once.
    virtual void stop() = 0;
};

} // namespace eng

// The module's entry point: a new sender, which the caller deletes.
extern "C" eng::HttpSender* slidetownNewHttpSender();
