// The browser's HttpClient: each request is a fetch, answered through its callbacks on the page's
// one thread; poll() hands the answers over.
#pragma once

#include "engine/platform/Http.h"

#include <memory>

namespace eng {

class FetchHttpClient : public HttpClient {
public:
    uint64_t postJson(const std::string& url, const std::string& body) override;
    std::vector<std::pair<uint64_t, HttpResponse>> poll() override;

private:
    using Answers = std::vector<std::pair<uint64_t, HttpResponse>>;
    // Shared with requests still on their way, which may answer after the client is gone.
    std::shared_ptr<Answers> _answers = std::make_shared<Answers>();
    uint64_t _next = 1;
};

} // namespace eng
