// The real slidetown-server on loopback: HTTP limits, slow clients, CORS and start-up checks over
// SQLite, and two server processes sharing one throwaway PostgreSQL cluster.

#include "support/ServerProcess.h"
#include "support/PlayedGames.h"
#include "support/PostgresCluster.h"

#include "rules/GameRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <thread>

using nlohmann::json;

namespace {

// The process id in the name keeps test runs going on at the same time apart. Only the path is
// built here; nothing is created on disk.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("slidetown_" + name + "_" + std::to_string(::getpid())))
        .string();
}

// A player id and token of the form the game makes, numbered.
std::string playerId(int n) {
    // n + 1 keeps player 0 from getting an all-zero id. Player 1 becomes 31 zeros and a 2, and the
    // 32 digits with their terminator fit in the 40 bytes.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", n + 1);
    return buf;
}
// 48 letters plus the last 16 digits of the id make 64 characters, so the token differs from
// player to player and can be rebuilt from the number alone.
std::string tokenOf(int n) {
    return std::string(48, 'e') + playerId(n).substr(16);
}

// An empty name becomes "P" and the player number. The two-server test reads that number back out
// of the leaderboard, so the format matters there.
std::string body(int player, const rules::GameRecord& game, const std::string& name = "") {
    return json{{"player", playerId(player)},
                {"token", tokenOf(player)},
                {"name", name.empty() ? "P" + std::to_string(player) : name},
                {"game", rules::toJson(game)}}
        .dump();
}

// A bare TCP connection, for sending half a request, which the HTTP client would not do. It
// returns -1 when the connection fails; otherwise the caller closes the descriptor.
int rawSocketTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SqliteServer : public testing::Test {
protected:
    void SetUp() override {
        // SQLite may keep -wal and -shm files beside a database. Leftovers of a run with the same
        // process id have to go too, or they could be taken for part of the new database.
        for (const char* s : {"", "-wal", "-shm"})
            std::filesystem::remove(db + s);
    }
    void TearDown() override {
        // The servers are locals of the test body, so they have been stopped by the time their
        // files are removed here.
        for (const char* s : {"", "-wal", "-shm"})
            std::filesystem::remove(db + s);
    }
    std::string db = tempPath("server.db");
};

} // namespace

TEST_F(SqliteServer, RefusesOversizedBodiesAndUnknownPathsAndKeepsServing) {
    ServerProcess server(SLIDETOWN_SERVER_BINARY, "sqlite:" + db, {"--address-rate", "0"});
    ASSERT_TRUE(server.running()) << server.log();
    auto c = server.client();

    // 614400 bytes of blanks. The size alone has to bring the 413, and the check on `big` comes
    // first because the result holds no response after a transport error.
    auto big = c.Post("/v1/games", std::string(600 * 1024, ' '), "application/json");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    auto lost = c.Get("/v2/nothing");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->status, 404);
    EXPECT_EQ(json::parse(lost->body)["error"], "not found");

    // A valid game sent after the two refusals shows that neither of them stopped the server from
    // storing.
    auto ok = c.Post("/v1/games", body(1, playedGame(1).record()), "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 201) << ok->body;
    auto page = c.Get("/?player=" + playerId(1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
              "default-src 'none'; style-src 'unsafe-inline'");
    EXPECT_NE(page->body.find("class=\"you\""), std::string::npos);
    // A clean end on SIGTERM gives 0; a server killed by a signal would give -1.
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(SqliteServer, ASlowClientIsDroppedWhileOthersAreServed) {
    ServerProcess server(SLIDETOWN_SERVER_BINARY, "sqlite:" + db, {"--timeout", "1", "--threads", "2"});
    ASSERT_TRUE(server.running()) << server.log();
    // Headers, then a body that never comes.
    int slow = rawSocketTo(server.port());
    ASSERT_GE(slow, 0);
    // The header promises 5000 bytes but only 5 of the body follow, so the server is left waiting
    // for the other 4995.
    std::string start = "POST /v1/games HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n{\"pla";
    ASSERT_EQ(::send(slow, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));

    // The stalled request can hold one of the two threads, so this answer has to come from what is
    // left.
    auto health = server.client().Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    // Bounds the loop below: if the server never closes, recv gives up after 5 s with -1 and the
    // test fails instead of hanging.
    timeval wait{5, 0};
    setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    auto began = std::chrono::steady_clock::now();
    char buf[512];
    ssize_t n;
    // Reads past any error response until the connection ends; 0 means an orderly close by the
    // server.
    while ((n = ::recv(slow, buf, sizeof buf, 0)) > 0) {
    }
    EXPECT_EQ(n, 0) << "the server kept the slow connection open";
    // The server's own timeout is 1 s. The limit of 4 s leaves slack for a busy machine and still
    // lies below the 5 s receive timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
    ::close(slow);
    EXPECT_EQ(server.client().Get("/healthz")->status, 200);
}

TEST_F(SqliteServer, CorsOnlyForTheGamesOrigin) {
    ServerProcess server(SLIDETOWN_SERVER_BINARY, "sqlite:" + db,
                         {"--allow-origin", "http://127.0.0.1:8000"});
    ASSERT_TRUE(server.running()) << server.log();
    auto c = server.client();
    auto allowed = c.Options("/v1/games", {{"Origin", "http://127.0.0.1:8000"}});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 204);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8000");
    EXPECT_NE(allowed->get_header_value("Access-Control-Allow-Headers").find("Content-Type"),
              std::string::npos);
    // A foreign origin still gets an answer, but without the header a browser needs before it lets
    // the page read it.
    auto other = c.Options("/v1/games", {{"Origin", "https://elsewhere.example"}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

TEST_F(SqliteServer, StartUpRefusesBadOptionsAndANewerDatabase) {
    // std::system waits for the command and returns a wait status, which has to be decoded; death
    // by a signal becomes -1. The arguments must make the server exit, since one that kept serving
    // would block the test here.
    auto exitCode = [](const std::string& args) {
        int status =
            std::system((std::string("'" SLIDETOWN_SERVER_BINARY "' ") + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(exitCode("--listen nowhere"), 2);
    EXPECT_EQ(exitCode("--threads 0"), 2);
    EXPECT_EQ(exitCode("--frobnicate"), 2);
    // These options parse, so the failure comes from opening the database and gives 1 instead of
    // the 2 for bad options.
    EXPECT_EQ(exitCode("--db mysql://x --listen 127.0.0.1:0"), 1);
    EXPECT_EQ(exitCode("--help"), 0);

    // A database a later server has migrated is left alone.
    {
        // The first server creates the schema. The end of the block stops it, so the file is free
        // when it is edited directly below.
        ServerProcess first(SLIDETOWN_SERVER_BINARY, "sqlite:" + db);
        ASSERT_TRUE(first.running()) << first.log();
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO schema_version VALUES (99)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    ServerProcess later(SLIDETOWN_SERVER_BINARY, "sqlite:" + db);
    // The constructor notices the early exit and clears the process id. The log can still be read
    // because its folder lives as long as `later`.
    EXPECT_FALSE(later.running());
    EXPECT_NE(later.log().find("database schema version 99 is newer"), std::string::npos) << later.log();
}

TEST(PostgresServers, TwoProcessesOnOneDatabaseKeepOneRanking) {
    // Declared before the servers so that it is destroyed after them, and they never lose their
    // database while running.
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.error().empty()) << cluster.error();
    const std::vector<std::string> options = {"--address-rate", "0", "--player-rate", "0", "--threads", "4"};
    ServerProcess a(SLIDETOWN_SERVER_BINARY, cluster.url(), options);
    ServerProcess b(SLIDETOWN_SERVER_BINARY, cluster.url(), options);
    ASSERT_TRUE(a.running()) << a.log();
    ASSERT_TRUE(b.running()) << b.log();

    // Twelve players, three games each, sent from six threads alternating between the servers; every
    // game also goes to both servers at once, so each is stored exactly once.
    constexpr int kPlayers = 12, kGames = 3;
    std::vector<rules::GameRecord> games;
    // Seeds 100 to 135 with limits of 40 to 285 moves give 36 games of differing length. Game i
    // belongs to player i % 12.
    for (int i = 0; i < kPlayers * kGames; ++i)
        games.push_back(playedGame(100 + i, rules::CityKind::City, 40 + 7 * i).record());
    std::atomic<int> stored{0}, duplicates{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            auto ca = a.client(), cb = b.client();
            // Thread t takes games t, t + 6, t + 12 and so on, six each, so no two threads send
            // the same game.
            for (int i = t; i < kPlayers * kGames; i += 6) {
                std::string text = body(i % kPlayers, games[i]);
                for (auto* c : {&ca, &cb}) {
                    auto r = c->Post("/v1/games", text, "application/json");
                    if (r && r->status == 201)
                        ++stored;
                    else if (r && r->status == 200)
                        ++duplicates;
                    else
                        ++failed;
                }
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failed, 0) << a.log() << b.log();
    EXPECT_EQ(stored, kPlayers * kGames);
    EXPECT_EQ(duplicates, kPlayers * kGames);

    auto ra = a.client().Get("/v1/leaderboards/city?limit=100");
    auto rb = b.client().Get("/v1/leaderboards/city?limit=100");
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->body, rb->body);
    json top = json::parse(ra->body)["top"];
    ASSERT_EQ(top.size(), static_cast<size_t>(kPlayers));
    int64_t counted = 0;
    for (size_t i = 0; i < top.size(); ++i) {
        // Ranks count up from 1 without gaps, while neighbouring scores may be equal.
        EXPECT_EQ(top[i]["rank"], i + 1);
        if (i) {
            EXPECT_GE(top[i - 1]["score"].get<int>(), top[i]["score"].get<int>());
        }
        counted += top[i]["games"].get<int64_t>();
        // Each row is its player's best game.
        int player = std::stoi(top[i]["name"].get<std::string>().substr(1));
        // Player 7 appears as "P7" and owns games 7, 19 and 31, so the row must show the highest
        // of those three scores.
        int best = 0;
        for (int g = player; g < kPlayers * kGames; g += kPlayers)
            best = std::max(best, games[g].score);
        EXPECT_EQ(top[i]["score"], best) << top[i].dump();
    }
    // The rows add up to 36 games, not 72, so the repeated posts were not counted.
    EXPECT_EQ(counted, kPlayers * kGames);
}
