// slidetown-server's command line.
#pragma once

#include "Api.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db = "sqlite:slidetown-scores.db";
    int threads = 8;
    size_t maxBody = 512 * 1024;
    int timeoutSeconds = 5;
    // A header naming the client's address, set by a reverse proxy; believed only from loopback peers.
    std::string realIpHeader;
    std::string portFile;
    bool verbose = false;
    bool help = false;
    bool version = false;
    ApiSettings api;
};

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usageText();

} // namespace server
