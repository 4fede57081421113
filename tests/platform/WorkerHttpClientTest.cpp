#include "PlatformTestSupport.h"

#include "engine/platform/sdl/WorkerHttpClient.h"

#include <chrono>
#include <thread>

using namespace eng;

namespace {

HttpResponse answerTo(WorkerHttpClient& client, const std::string& url) {
    uint64_t id = client.postJson(url, "{}");
    for (int i = 0; i < 1000; ++i) {
        for (auto& [got, response] : client.poll())
            if (got == id) return response;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no answer";
    return {};
}

// The requests go through the HTTP module, loaded with the first of them; without it they fail and
// the game goes on.
TEST(WorkerHttpClient, SendsThroughTheModuleFoundFirstAndFailsEachRequestWithoutOne) {
    const std::string module = std::string(SLIDETOWN_RES_ROOT) + "/slidetown-http.so";
    {
        test::LogCatcher log;
        WorkerHttpClient client({"/nonexistent/slidetown-http.so", module});
        // Nothing listens on port 1: the module answers, without a connection.
        HttpResponse r = answerTo(client, "http://127.0.0.1:1/v1/games");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.error, "no connection");
        EXPECT_TRUE(log.lines.empty());
    }
    test::LogCatcher log;
    WorkerHttpClient client({"/nonexistent/slidetown-http.so"});
    for (int i = 0; i < 2; ++i) {
        HttpResponse r = answerTo(client, "http://127.0.0.1:1/v1/games");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find("no HTTP module"), std::string::npos) << r.error;
    }
    EXPECT_EQ(log.lines.size(), 1u) << "one warning, not one a request";
}

} // namespace
