/*
 * Stores a failed answer for each request at once; the next poll hands them out and empties the
 * list.
 */
#include "engine/platform/Http.h"

namespace eng {

uint64_t OfflineHttpClient::postJson(const std::string&, const std::string&) {
    uint64_t id = _next++;
    _answers.emplace_back(id, HttpResponse{0, "", "no network"});
    return id;
}

std::vector<std::pair<uint64_t, HttpResponse>> OfflineHttpClient::poll() {
    return std::exchange(_answers, {});
}

} // namespace eng
