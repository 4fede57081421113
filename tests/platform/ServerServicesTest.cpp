// The score server's client side: the player made once and kept, the outbox that survives restarts,
// back-off while the server is away, one request per game, and the page opened for the player.

#include "PlatformTestSupport.h"

#include "engine/platform/Platform.h"
#include "engine/platform/ServerGameServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

using namespace eng;
using nlohmann::json;

namespace {

// Keeps every request for the test to answer.
class FakeHttp : public HttpClient {
public:
    struct Request {
        uint64_t id;
        std::string url;
        json body;
    };
    // A body that is not valid JSON makes json::parse throw, which fails the test at the request
    // itself. The id stored with the request is the one returned, and ids start at 1.
    uint64_t postJson(const std::string& url, const std::string& body) override {
        requests.push_back({_next, url, json::parse(body)});
        return _next++;
    }
    // The exchange empties the list as it hands it over, so an answer is delivered once.
    std::vector<std::pair<uint64_t, HttpResponse>> poll() override { return std::exchange(answers, {}); }
    // Answers the newest request, and nothing reaches the services until their next
    // dispatchCompletions. Status 0 stands for no connection and is the one case with an error
    // text. The assertion leaves only this helper, not the calling test.
    void answer(int status, const std::string& body = "{}") {
        ASSERT_FALSE(requests.empty());
        answers.emplace_back(requests.back().id, HttpResponse{status, body, status ? "" : "refused"});
    }
    std::vector<Request> requests;
    std::vector<std::pair<uint64_t, HttpResponse>> answers;

private:
    uint64_t _next = 1;
};

class Listener : public GameServicesListener {
public:
    void onConnectionStatus(int code) override { statuses.push_back(code); }
    void onScoreSubmitted(int score, const std::string&) override { submitted.push_back(score); }
    void onScoreSubmitFailed(int score, const std::string&) override { failed.push_back(score); }
    void onLeaderboardsShown() override { ++shown; }
    std::vector<int> statuses, submitted, failed;
    int shown = 0;
};

// Records differ by seed alone, so the same seed means the same game. The score inside stays 0
// whatever score a test submits.
json gameRecord(int seed) {
    return {{"version", 1},   {"city", "town"}, {"seed", seed},     {"moves", ""},
            {"moveCount", 0}, {"score", 0},     {"highestTile", 2}, {"over", false}};
}

class ServerServicesTest : public testing::Test {
protected:
    // The reset comes before the setters because it would put the defaults back over them. The
    // platform owns the fakes; http and host are plain pointers for looking into them and must not
    // be used after TearDown.
    void SetUp() override {
        files().setWritablePath(dir.path().string());
        platform().reset();
        platform().setSettings(std::make_unique<FileSettingsStore>(dir.file("settings.json")));
        auto h = std::make_unique<FakeHttp>();
        http = h.get();
        platform().setHttp(std::move(h));
        auto recording = std::make_unique<RecordingHost>();
        host = recording.get();
        platform().setHost(std::move(recording));
    }
    void TearDown() override { platform().reset(); }

    // A fresh start of the program: new services over the same data folder.
    std::unique_ptr<ServerGameServices> start(const std::string& name = "") {
        // The services read the fixture's clock through the lambda, so a test lets time pass by
        // adding seconds to now. The listener is set before signIn so that it hears the connection
        // status. An empty name leaves the stored or generated one in place.
        auto s = std::make_unique<ServerGameServices>("http://127.0.0.1:9/", name, [this] { return now; });
        s->setListener(listener);
        s->signIn();
        return s;
    }
    // Directory iteration has no fixed order, hence the sort. A folder that does not exist yet
    // counts as empty.
    std::vector<std::string> outbox() const {
        std::vector<std::string> out;
        if (std::filesystem::exists(dir.path() / "outbox"))
            for (auto& e : std::filesystem::directory_iterator(dir.path() / "outbox"))
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    test::ScratchDir dir;
    test::LogCatcher log;
    FakeHttp* http = nullptr;
    RecordingHost* host = nullptr;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    double now = 100;
};

} // namespace

TEST_F(ServerServicesTest, ThePlayerIsMadeOnceAndItsTokenNeverLogged) {
    auto first = start();
    const std::string id = first->playerId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(first->playerName(), "Player " + id.substr(0, 4));
    EXPECT_EQ(listener->statuses, std::vector<int>{kServicesConnected});
    first->submitScore("leaderboard.basic", 8, gameRecord(1));
    // The request goes out within submitScore, without waiting for a dispatch.
    ASSERT_EQ(http->requests.size(), 1u);
    const FakeHttp::Request& r = http->requests[0];
    EXPECT_EQ(r.url, "http://127.0.0.1:9/v1/games");
    EXPECT_EQ(r.body["player"], id);
    // The token is copied because r points into the requests vector, and a request posted by a
    // later start can move its elements.
    const std::string token = r.body["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(r.body["game"], gameRecord(1));

    // The next start is the same player; a name given at start replaces the stored one.
    auto second = start("Alice");
    EXPECT_EQ(second->playerId(), id);
    EXPECT_EQ(second->playerName(), "Alice");
    // This start gives no name, so Alice has to come from the settings file.
    EXPECT_EQ(start()->playerName(), "Alice");
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(ServerServicesTest, AGameWaitsInTheOutboxUntilTheServerTakesIt) {
    {
        auto services = start();
        services->submitScore("leaderboard.basic", 40, gameRecord(2));
        ASSERT_EQ(outbox().size(), 1u);
        http->answer(0); // no server
        services->dispatchCompletions();
        EXPECT_TRUE(log.contains("Score server not reached (refused); trying again in 2 s"));
        // Back-off: nothing before the pause is over, then the next try with a pause twice as long.
        now += 1.9;
        // The 2 s pause began at 100 and ends at 102. The clock reads 101.9 here, and 102.1 at the
        // next dispatch, which sends.
        services->dispatchCompletions();
        EXPECT_EQ(http->requests.size(), 1u);
        now += 0.2;
        services->dispatchCompletions();
        ASSERT_EQ(http->requests.size(), 2u);
        // A 503 is treated like no answer: the game stays. The pause is now 4 s from 102.1, so the
        // dispatch at 106.0 is still too early for the retry due at 106.1.
        http->answer(503, R"({"error":"storage unavailable"})");
        services->dispatchCompletions();
        now += 3.9;
        services->dispatchCompletions();
        EXPECT_EQ(http->requests.size(), 2u);
        EXPECT_EQ(outbox().size(), 1u);
    } // the program ends with the game unsent

    // The clock still reads 106.0, yet the game is sent at once: the pause belongs to the old
    // services object and is not carried over with the file.
    auto later = start();
    EXPECT_EQ(later->pendingGames(), 1u);
    ASSERT_EQ(http->requests.size(), 3u);
    EXPECT_EQ(http->requests.back().body["game"], gameRecord(2));
    http->answer(201, R"({"status":"stored"})");
    later->dispatchCompletions();
    // The record itself says 0, so the 40 was read back from the outbox file, which keeps the
    // submitted score beside the game.
    EXPECT_EQ(listener->submitted, std::vector<int>{40});
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(later->pendingGames(), 0u);
}

TEST_F(ServerServicesTest, EachGameIsSentOnceAndOneAtATime) {
    auto services = start();
    services->submitScore("leaderboard.basic", 10, gameRecord(3));
    services->submitScore("leaderboard.basic", 10, gameRecord(3)); // the same game handed in again
    services->submitScore("leaderboard.basic", 20, gameRecord(4));
    // Three submissions leave two files, since the repeated record adds none. Only one request is
    // out, as the second game waits for the first answer.
    EXPECT_EQ(outbox().size(), 2u);
    ASSERT_EQ(http->requests.size(), 1u);
    // A duplicate counts as taken: the file goes, and the same dispatch posts the next game.
    http->answer(200, R"({"status":"duplicate"})");
    services->dispatchCompletions();
    ASSERT_EQ(http->requests.size(), 2u);
    EXPECT_EQ(http->requests[1].body["game"], gameRecord(4));
    http->answer(201);
    services->dispatchCompletions();
    EXPECT_EQ(http->requests.size(), 2u);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(ServerServicesTest, AGameTheServerRefusesIsDroppedWithItsReason) {
    auto services = start();
    services->submitScore("leaderboard.basic", 30, gameRecord(5));
    // Unlike a 503, a 422 is final. The game is dropped without a retry, and the error field of
    // the body ends up in the log line.
    http->answer(422, R"({"error":"replay disagrees: score differs","move":12})");
    services->dispatchCompletions();
    EXPECT_TRUE(log.contains("Score server refused the game (422): replay disagrees: score differs"));
    EXPECT_EQ(listener->failed, std::vector<int>{30});
    EXPECT_TRUE(outbox().empty());
    // Without a record there is nothing to send.
    services->submitScore("leaderboard.basic", 7, json());
    // The failure was reported inside submitScore, with no dispatch, and the request count has not
    // moved.
    EXPECT_EQ(http->requests.size(), 1u);
    EXPECT_EQ(listener->failed, (std::vector<int>{30, 7}));
}

TEST_F(ServerServicesTest, UnreadableOutboxFilesStayAndTheRestIsSent) {
    std::filesystem::create_directories(dir.path() / "outbox");
    std::ofstream(dir.path() / "outbox" / "00000000000000aa.json") << "{ not json";
    std::ofstream(dir.path() / "outbox" / "notes.txt") << "mine";
    // This has the layout of a real outbox entry: the leaderboard, the submitted score and the
    // game record. It must exist before start, which picks up waiting games.
    std::ofstream(dir.path() / "outbox" / "00000000000000bb.json")
        << json{{"leaderboard", "leaderboard.basic"}, {"score", 5}, {"game", gameRecord(6)}}.dump();
    auto services = start();
    EXPECT_EQ(services->pendingGames(), 1u);
    EXPECT_TRUE(log.contains("Unreadable score outbox file 00000000000000aa.json, left as it is"));
    http->answer(201);
    services->dispatchCompletions();
    // Only the delivered file is removed; the broken one and the foreign one are still there.
    EXPECT_EQ(outbox(), (std::vector<std::string>{"00000000000000aa.json", "notes.txt"}));
}

TEST_F(ServerServicesTest, TheLeaderboardsAreTheServersPageForThisPlayer) {
    auto services = start();
    services->showAllLeaderboards();
    ASSERT_EQ(host->openedUrls().size(), 1u);
    // The base address already ends in a slash, and the page address must not double it.
    // RecordingHost notes the link instead of opening a browser.
    EXPECT_EQ(host->openedUrls()[0], "http://127.0.0.1:9/?player=" + services->playerId());
    EXPECT_EQ(listener->shown, 1);
}
