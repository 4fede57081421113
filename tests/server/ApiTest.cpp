// The endpoints without sockets, over a SQLite file: what is accepted, ranked and shown, and what
// every kind of bad request gets back, with nothing stored.

#include "Api.h"
#include "Checks.h"
#include "Page.h"

#include "support/PlayedGames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

using nlohmann::json;
using namespace server;

namespace {

// The ids are lowercase hex: the hostile cases below expect 400 for the same id with a capital A
// or with one character more.
const std::string kAlice = "a11ce000000000000000000000000000";
const std::string kBob = "b0b00000000000000000000000000000";
const std::string kAliceToken(64, 'a');
const std::string kBobToken(64, 'b');

// Returned as JSON rather than text, so that a test can change one field before the body is sent.
json submission(const std::string& player, const std::string& token, const std::string& name,
                const rules::GameRecord& game) {
    return {{"player", player}, {"token", token}, {"name", name}, {"game", rules::toJson(game)}};
}

// Gives each test an empty database file and an Api on top of it. Tests either go through submit()
// and board() or call the Api directly, then look into the storage to see what was kept.
class ApiTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the path, hence the removal before and after each.
        _path =
            std::filesystem::temp_directory_path() / ("slidetown_api_" + std::to_string(::getpid()) + ".db");
        removeDatabase();
        std::string error;
        storage = openSqliteStorage(_path.string(), 2, error);
        ASSERT_TRUE(storage) << error;
        // settings() is virtual and called here rather than in a constructor, so a derived
        // fixture's override takes effect.
        api = std::make_unique<Api>(*storage, settings());
    }
    void TearDown() override {
        // Reverse order of creation: the Api works on the storage, so it goes first, and the
        // storage goes before its files are deleted.
        api.reset();
        storage.reset();
        removeDatabase();
    }
    // With both rates at 0 a test can send over twenty requests from one address and see no 429.
    virtual ApiSettings settings() {
        ApiSettings s;
        s.addressPerMinute = 0;
        s.playerPerMinute = 0;
        return s;
    }
    void removeDatabase() {
        // SQLite keeps its write-ahead log and shared memory in files beside the database; left
        // behind, they could be taken for part of the next one. Removing a file that does not
        // exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(_path.string() + suffix);
    }
    // Only for bodies the JSON library can write: dump() throws on text that is not UTF-8, so raw
    // requests call submitGame themselves.
    Reply submit(const json& body, const std::string& address = "127.0.0.1") {
        return api->submitGame(body.dump(), address);
    }
    json board(const std::string& city, const std::string& around = "") {
        Reply r = api->leaderboard(city, "", around);
        // EXPECT, because ASSERT needs a function that returns void. The empty limit above leaves
        // the number of rows to the server.
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body);
    }
    // Adds up the games of the players on all three boards. A row counts a player's lower games
    // too, so three games by one player add 3, not 1. Players beyond the first 100 of a city would
    // be missed.
    int64_t storedGames() {
        int64_t n = 0;
        for (auto city : {rules::CityKind::Town, rules::CityKind::Farm, rules::CityKind::City})
            for (const Standing& s : storage->top(city, 100))
                n += s.games;
        return n;
    }

    std::filesystem::path _path;
    // Declared before api, so it is destroyed after it even without TearDown.
    std::unique_ptr<Storage> storage;
    std::unique_ptr<Api> api;
};

} // namespace

TEST_F(ApiTest, AValidGameIsStoredOnceRankedAndShown) {
    rules::GameRecord game = playedGame(1).record();
    Reply r = submit(submission(kAlice, kAliceToken, "Alice", game));
    ASSERT_EQ(r.status, 201) << r.body;
    // Compares the whole object, so an additional field in the reply fails as well.
    EXPECT_EQ(json::parse(r.body),
              (json{{"status", "stored"}, {"city", "farm"}, {"best", game.score}, {"rank", 1}}));

    // The same game again (the reply was lost on its way): accepted, nothing added.
    r = submit(submission(kAlice, kAliceToken, "Alice", game));
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["status"], "duplicate");
    EXPECT_EQ(storedGames(), 1);

    json farm = board("farm", kAlice);
    ASSERT_EQ(farm["top"].size(), 1u);
    EXPECT_EQ(farm["top"][0], (json{{"rank", 1},
                                    {"name", "Alice"},
                                    {"score", game.score},
                                    {"highestTile", game.highestTile},
                                    {"moves", game.moves.size()},
                                    {"games", 1},
                                    {"you", true}}));
    EXPECT_TRUE(board("town")["top"].empty());
}

TEST_F(ApiTest, OnlyAPlayersBestCountsAndEqualScoresRankByWhoWasFirst) {
    // Three games of Alice, two of Bob; Carol ties with Bob's best later.
    std::vector<rules::GameRecord> games;
    // Different seeds give four separate games, so none is taken for a resend of another.
    for (uint32_t seed = 10; games.size() < 4; ++seed)
        games.push_back(playedGame(seed, rules::CityKind::Town).record());
    std::sort(games.begin(), games.end(), [](auto& a, auto& b) { return a.score < b.score; });
    // Only the lowest and highest must differ. Should neighbours tie, the order expected below
    // still holds, because Alice's best is sent before Bob's.
    ASSERT_LT(games[0].score, games[3].score);

    ASSERT_EQ(submit(submission(kAlice, kAliceToken, "Alice", games[1])).status, 201);
    ASSERT_EQ(submit(submission(kAlice, kAliceToken, "Alice", games[3])).status, 201);
    ASSERT_EQ(submit(submission(kAlice, kAliceToken, "Alice", games[0])).status, 201); // lower: best stays
    ASSERT_EQ(submit(submission(kBob, kBobToken, "Bob", games[2])).status, 201);
    const std::string carol = "c0c00000000000000000000000000000";
    // The very record Bob sent, yet 201 and not a duplicate: a resend is recognised per player. It
    // also makes the tie exact.
    ASSERT_EQ(submit(submission(carol, std::string(64, 'c'), "Carol", games[2])).status, 201);

    json town = board("town", carol);
    ASSERT_EQ(town["top"].size(), 3u);
    EXPECT_EQ(town["top"][0]["name"], "Alice");
    EXPECT_EQ(town["top"][0]["score"], games[3].score);
    EXPECT_EQ(town["top"][0]["games"], 3);
    EXPECT_EQ(town["top"][1]["name"], "Bob");
    EXPECT_EQ(town["top"][2]["name"], "Carol");
    EXPECT_EQ(town["top"][2]["rank"], 3);
    ASSERT_EQ(town["around"].size(), 3u);
    EXPECT_EQ(town["around"][2]["you"], true);

    // A new name comes with the next game.
    ASSERT_EQ(submit(submission(kBob, kBobToken, "Robert", games[0])).status, 201);
    // The lower game changes the name but not the place: Bob's best is still the earlier one, so
    // he stays ahead of Carol.
    EXPECT_EQ(board("town")["top"][1]["name"], "Robert");
}

TEST_F(ApiTest, ChangedGamesAreRejectedWithTheMoveThatDisagrees) {
    const rules::GameRecord valid = playedGame(3).record();
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        int status;
    };
    // A record that can be read but does not hold together gets 422; a version the server does not
    // take gets 400, with no move to point to.
    const Case cases[] = {
        {"score", [](json& g) { g["score"] = g["score"].get<int>() + 2; }, 422},
        {"highest tile", [](json& g) { g["highestTile"] = 1 << 20; }, 422},
        {"seed", [](json& g) { g["seed"] = g["seed"].get<uint32_t>() ^ 1; }, 422},
        {"city kind", [](json& g) { g["city"] = "town"; }, 422},
        {"a move",
         [](json& g) {
             std::string m = g["moves"];
             // Always changes the middle move: A becomes B, anything else becomes A. The game
             // needs at least one move for this.
             m[m.size() / 2] = m[m.size() / 2] == 'A' ? 'B' : 'A';
             g["moves"] = m;
         },
         422},
        {"the end", [](json& g) { g["over"] = false; }, 422},
        {"version", [](json& g) { g["version"] = 2; }, 400},
    };
    for (const Case& c : cases) {
        json body = submission(kAlice, kAliceToken, "Alice", valid);
        c.change(body["game"]);
        Reply r = submit(body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 422) {
            json reply = json::parse(r.body);
            EXPECT_TRUE(reply["move"].is_number_unsigned()) << c.what;
            // Equality is allowed, which leaves room for a disagreement found only after the last
            // move.
            EXPECT_LE(reply["move"].get<size_t>(), valid.moves.size()) << c.what;
        }
    }
    EXPECT_EQ(storedGames(), 0);
    EXPECT_EQ(storage->tokenHash(kAlice), std::nullopt); // not even the player
}

TEST_F(ApiTest, HostileRequestsGetAClearStatusAndStoreNothing) {
    // The last line of the test submits this unchanged and expects 201, which shows that the
    // refusals come from the one thing each case altered.
    const json good =
        submission(kAlice, kAliceToken, "Alice", playedGame(4, rules::CityKind::City, 40).record());
    auto with = [&](const char* key, json value) {
        json j = good;
        j[key] = std::move(value);
        return j.dump();
    };
    // Bytes that are not UTF-8, which the JSON library would not write itself.
    auto rawName = [&](const std::string& bytes) {
        // The placeholder is swapped after dump(), which would throw on such bytes. The first
        // match is replaced, so nothing written ahead of the name may contain it.
        std::string text = with("name", "@@");
        return text.replace(text.find("@@"), 2, bytes);
    };
    const std::pair<std::string, int> cases[] = {
        {"", 400},
        {"{", 400},
        {"null", 400},
        {"[1, 2]", 400},
        {std::string(100000, '['), 400},
        {"{\"a\":" + std::string(50, '[') + std::string(50, ']') + "}", 400},
        {good.dump().substr(0, good.dump().size() / 2), 400},
        {with("player", "A11CE000000000000000000000000000"), 400},
        {with("player", kAlice + "0"), 400},
        {with("player", 7), 400},
        {with("token", "short"), 400},
        {with("token", nullptr), 400},
        {with("name", ""), 400},
        {with("name", std::string(21, 'x')), 400},
        {with("name", "tab\there"), 400},
        {with("name", " padded"), 400},
        {with("name", "\xe2\x80\xae"
                      "evil"),
         400},                          // right-to-left override
        {rawName("\xc0\xaf"), 400},     // overlong UTF-8
        {rawName("\xed\xa0\x80"), 400}, // a surrogate
        {rawName("\xff"), 400},
        {with("game", "text"), 400},
        {with("game", json::object()), 400},
        {[&] {
             // with() can only set a key, so leaving one out needs its own copy.
             json j = good;
             j.erase("game");
             return j.dump();
         }(),
         400},
    };
    for (const auto& [body, status] : cases) {
        Reply r = api->submitGame(body, "127.0.0.1");
        // Cut to 80 characters, as one of the bodies is 100000 long.
        EXPECT_EQ(r.status, status) << body.substr(0, 80) << " → " << r.body;
        // Parsing without exceptions turns a reply that is not JSON into a value that contains
        // nothing, so it fails here instead of throwing.
        EXPECT_TRUE(json::parse(r.body, nullptr, false).contains("error")) << r.body;
    }
    EXPECT_EQ(storedGames(), 0);
    EXPECT_EQ(submit(good).status, 201); // and the server still serves
}

TEST_F(ApiTest, AnIdBelongsToTheFirstTokenThatUsedIt) {
    ASSERT_EQ(submit(submission(kAlice, kAliceToken, "Alice", playedGame(5).record())).status, 201);
    // A different game, so the 401 cannot be mixed up with the answer to a resend.
    Reply r = submit(submission(kAlice, kBobToken, "Mallory", playedGame(6).record()));
    EXPECT_EQ(r.status, 401) << r.body;
    EXPECT_EQ(board("farm")["top"][0]["name"], "Alice");
    EXPECT_EQ(storedGames(), 1);
    // Only a hash of the token is kept.
    EXPECT_EQ(storage->tokenHash(kAlice), sha256Hex(kAliceToken));
}

TEST_F(ApiTest, LeaderboardQueriesAreChecked) {
    EXPECT_EQ(api->leaderboard("moon", "", "").status, 404);
    // Just outside 1 to 100 on both sides, then a word, trailing text and a number too large for
    // 64 bits.
    for (const char* limit : {"0", "101", "-1", "ten", "5x", "99999999999999999999"})
        EXPECT_EQ(api->leaderboard("town", limit, "").status, 400) << limit;
    EXPECT_EQ(api->leaderboard("town", "100", "").status, 200);
    EXPECT_EQ(api->leaderboard("town", "", "not-an-id").status, 400);
    // A well-formed id without games is no error, unlike the malformed one above: it gets an empty
    // list.
    EXPECT_EQ(json::parse(api->leaderboard("town", "", kBob).body)["around"], json::array());
}

TEST_F(ApiTest, ThePageEscapesEveryNameAndMarksThePlayer) {
    ASSERT_EQ(submit(submission(kAlice, kAliceToken, "<script>x</script>", playedGame(7).record())).status,
              201);
    ASSERT_EQ(submit(submission(kBob, kBobToken, "Bob & \"Co\"", playedGame(8).record())).status, 201);
    Reply page = api->page(kBob);
    EXPECT_EQ(page.status, 200);
    // Searches the whole page, so its own markup must not contain a plain script tag either.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("<tr class=\"you\"><td class=\"rank\">"), std::string::npos);
    EXPECT_NE(page.body.find("Bob &amp; &quot;Co&quot; <span class=\"tag\">you</span>"), std::string::npos);
    // Each character is escaped once: the ampersands that the escapes bring in are not escaped
    // again.
    EXPECT_EQ(escapeHtml("'<&>\""), "&#39;&lt;&amp;&gt;&quot;");
    // A malformed player id highlights nothing rather than failing.
    EXPECT_EQ(api->page("<b>").body.find("class=\"you\""), std::string::npos);
}

namespace {
// Six a minute is one request back every ten seconds, slow enough that the bursts of 3 and 2 stay
// spent while the test runs.
class RateLimitedApiTest : public ApiTest {
protected:
    ApiSettings settings() override {
        ApiSettings s;
        s.addressPerMinute = 6;
        s.addressBurst = 3;
        s.playerPerMinute = 6;
        s.playerBurst = 2;
        return s;
    }
};
} // namespace

TEST_F(RateLimitedApiTest, FloodsFromOneAddressOrOnePlayerGet429) {
    const rules::GameRecord game = playedGame(9).record();
    // Three addresses, so that only the player's limit can be reached. The resend, though it
    // stores nothing, still uses up the second of the two.
    EXPECT_EQ(submit(submission(kAlice, kAliceToken, "Alice", game), "10.0.0.1").status, 201);
    EXPECT_EQ(submit(submission(kAlice, kAliceToken, "Alice", game), "10.0.0.2").status, 200);
    Reply r = submit(submission(kAlice, kAliceToken, "Alice", game), "10.0.0.3");
    EXPECT_EQ(r.status, 429) << r.body; // the player's burst of two is spent
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].first, "Retry-After");
    EXPECT_GE(std::stoi(r.headers[0].second), 1);

    // One address: three requests, whoever they are for, then 429 — even for malformed ones.
    EXPECT_EQ(submit(submission(kBob, kBobToken, "Bob", game), "10.0.0.9").status, 201);
    EXPECT_EQ(api->submitGame("{", "10.0.0.9").status, 400);
    EXPECT_EQ(api->submitGame("{", "10.0.0.9").status, 400);
    EXPECT_EQ(api->submitGame("{", "10.0.0.9").status, 429);
    EXPECT_EQ(storedGames(), 2);
}

TEST(RateLimiter, RefillsWithTimeAndForgetsIdleKeys) {
    using namespace std::chrono_literals;
    // Sixty a minute gives one request back per second, with a burst of 2 and room for 2 keys. The
    // times are passed in, so the test does not sleep.
    RateLimiter limiter(60, 2, 2);
    auto t = RateLimiter::Clock::now();
    EXPECT_TRUE(limiter.allow("a", t));
    EXPECT_TRUE(limiter.allow("a", t));
    EXPECT_FALSE(limiter.allow("a", t));
    EXPECT_EQ(limiter.retryAfter("a", t), 1);
    // One second has returned exactly one request, which this uses; "b" then takes the second
    // place in the table.
    EXPECT_TRUE(limiter.allow("a", t + 1s));
    EXPECT_TRUE(limiter.allow("b", t + 1s));
    // The table holds two keys: a third gets in only once an idle one can be dropped.
    EXPECT_FALSE(limiter.allow("c", t + 1s));
    // By now both keys have had time to refill completely, so one can make way.
    EXPECT_TRUE(limiter.allow("c", t + 10s));
}
