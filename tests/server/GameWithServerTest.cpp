// The real game, headless, with --server: a finished game reaches the server's page; a game whose
// answer was lost (the game killed mid-submission) is sent again at the next start and stored once;
// a game finished while the server is down is sent once it is back.

#include "BlockButton.h"
#include "LayerBase.h"
#include "StartButton.h"

#include "support/Processes.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <thread>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `seconds` for `done`, checking every 50 ms.
bool waitFor(const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// The game started headless in a folder of its own with a script; killed at the end if still running.
class GameProcess {
public:
    GameProcess(const fs::path& dir, const std::string& script, const std::vector<std::string>& extra) {
        std::ofstream(dir / "script.txt") << script;
        std::vector<std::string> args = {SLIDETOWN_BINARY,
                                         "--headless",
                                         "--size",
                                         "360x640",
                                         "--seed",
                                         "7",
                                         "--verbose",
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--script",
                                         (dir / "script.txt").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        _log = (dir / "log.txt").string();
        _pid = spawnWithLog(args, _log, dir.string());
    }
    ~GameProcess() { kill(); }
    void kill() {
        if (!_pid) return;
        ::kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = 0;
    }
    // Waits for the game to end by itself; its exit code, or -1.
    int wait() {
        int status = 0;
        if (!_pid || waitpid(_pid, &status, 0) != _pid) return -1;
        _pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const {
        std::ifstream in(_log);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    pid_t _pid = 0;
    std::string _log;
};

class GameWithServer : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("slidetown_game_server_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        db = "sqlite:" + (dir / "scores.db").string();
        // The menu's buttons, from a first run.
        std::ofstream(dir / "menu.txt") << "at 3 dump menu.json\nat 3.1 quit\n";
        int rc = std::system(("cd '" + dir.string() +
                              "' && '" SLIDETOWN_BINARY "' --headless --size 360x640 "
                              "--data-dir menu-data --script menu.txt >menu.log 2>&1")
                                 .c_str());
        ASSERT_EQ(rc, 0);
        json menu = json::parse(std::ifstream(dir / "menu.json"));
        for (auto& b : menu["buttons"])
            if (b["screen"] == LayerBase::LAYER_PLAY)
                taps[b["id"].get<int>()] = std::to_string(b["tap"][0].get<double>()) + " " +
                                           std::to_string(b["tap"][1].get<double>());
        ASSERT_TRUE(taps.count(StartButton::BUTTON_BASIC) && taps.count(BlockButton::BUTTON_LEADERBOARD));
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // A basic game played until the board is stuck, then a wait long enough for whatever the test
    // waits for: headless frames run many times faster than real time, and the test ends the game.
    std::string playToTheEnd() {
        std::string s = "at 3.2 tap " + taps[StartButton::BUTTON_BASIC] + "\n";
        static const char* dirs[] = {"up", "down", "left", "right"};
        double t = 5;
        for (int i = 0; i < 600; ++i, t += 0.15)
            s += "at " + std::to_string(t) + " swipe " + dirs[i % 4] + "\n";
        return s + "at 80000 quit\n";
    }
    std::string playerId() {
        json settings = json::parse(std::ifstream(dir / "data" / "settings.json"), nullptr, false);
        return settings.is_object() ? settings.value("SERVICES_PLAYER_ID", "") : "";
    }
    size_t outboxFiles() {
        size_t n = 0;
        if (fs::exists(dir / "data" / "outbox"))
            for (auto& e : fs::directory_iterator(dir / "data" / "outbox"))
                n += e.path().extension() == ".json";
        return n;
    }
    // The player's row on the town leaderboard, or null.
    json rowOf(const ServerProcess& server, const std::string& player) {
        auto r = server.client().Get("/v1/leaderboards/town?around=" + player);
        if (!r || r->status != 200) return nullptr;
        json board = json::parse(r->body);
        for (auto& row : board["around"])
            if (row.value("you", false)) return row;
        return nullptr;
    }

    fs::path dir;
    std::string db;
    std::map<int, std::string> taps;
};

// Passes bytes both ways between the game and the server, except the server's answer: the first byte
// of it kills the game instead, so the server has the game and the game never hears so.
class AnswerEatingRelay {
public:
    AnswerEatingRelay(int serverPort, std::function<void()> onAnswer)
        : _serverPort(serverPort), _onAnswer(std::move(onAnswer)) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_listen, 4);
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        _thread = std::thread([this] { run(); });
    }
    ~AnswerEatingRelay() {
        ::shutdown(_listen, SHUT_RDWR);
        ::close(_listen);
        _thread.join();
    }
    int port = 0;
    std::atomic<bool> ate{false};

private:
    void run() {
        int game = ::accept(_listen, nullptr, nullptr);
        if (game < 0) return;
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(_serverPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            pollfd fds[2] = {{game, POLLIN, 0}, {server, POLLIN, 0}};
            char buf[65536];
            while (::poll(fds, 2, 10000) > 0) {
                if (fds[1].revents & POLLIN) {
                    ate = true;
                    _onAnswer();
                    break;
                }
                if (fds[0].revents & (POLLIN | POLLHUP)) {
                    ssize_t n = ::recv(game, buf, sizeof buf, 0);
                    if (n <= 0 || ::send(server, buf, static_cast<size_t>(n), 0) != n) break;
                }
            }
        }
        ::close(server);
        ::close(game);
    }
    int _serverPort;
    std::function<void()> _onAnswer;
    int _listen = -1;
    std::thread _thread;
};

} // namespace

TEST_F(GameWithServer, AFinishedGameIsOnThePageAndTheButtonOpensIt) {
    ServerProcess server(SLIDETOWN_SERVER_BINARY, db);
    ASSERT_TRUE(server.running()) << server.log();
    // The leaderboard button first, then a whole game.
    std::string script = "at 3.1 tap " + taps[BlockButton::BUTTON_LEADERBOARD] + "\n" + playToTheEnd();
    GameProcess game(dir, script, {"--server", server.url(), "--name", "Tester <3"});
    ASSERT_TRUE(waitFor(
        [&] { return !playerId().empty() && !rowOf(server, playerId()).is_null() && !outboxFiles(); }, 60))
        << game.log() << server.log();
    game.kill();

    json row = rowOf(server, playerId());
    EXPECT_EQ(row["name"], "Tester <3");
    EXPECT_EQ(row["games"], 1);
    EXPECT_GT(row["score"].get<int>(), 0);
    EXPECT_EQ(outboxFiles(), 0u);
    std::string log = game.log();
    EXPECT_NE(log.find("Open link: " + server.url() + "/?player=" + playerId()), std::string::npos) << log;
    EXPECT_NE(log.find("Score(" + std::to_string(row["score"].get<int>()) + ") Submitted to Leaderboard"),
              std::string::npos)
        << log;
    auto page = server.client().Get("/?player=" + playerId());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Tester &lt;3 <span class=\"tag\">you</span>"), std::string::npos)
        << page->body;
}

TEST_F(GameWithServer, KilledBeforeTheAnswerItIsSentAgainAndStoredOnce) {
    ServerProcess server(SLIDETOWN_SERVER_BINARY, db);
    ASSERT_TRUE(server.running()) << server.log();
    std::unique_ptr<GameProcess> game;
    {
        AnswerEatingRelay relay(server.port(), [&] { game->kill(); });
        game = std::make_unique<GameProcess>(
            dir, playToTheEnd(),
            std::vector<std::string>{"--server", "http://127.0.0.1:" + std::to_string(relay.port)});
        ASSERT_TRUE(waitFor([&] { return relay.ate.load(); }, 60)) << game->log();
    }
    // The server stored the game; the game died before it heard, so its outbox still has it.
    ASSERT_FALSE(rowOf(server, playerId()).is_null()) << server.log();
    EXPECT_EQ(outboxFiles(), 1u);

    GameProcess again(dir, "at 80000 quit\n", {"--server", server.url()});
    // The outbox file goes before the line is logged: wait for both.
    ASSERT_TRUE(waitFor(
        [&] {
            return outboxFiles() == 0 && again.log().find("Submitted to Leaderboard") != std::string::npos;
        },
        30))
        << again.log();
    again.kill();
    EXPECT_EQ(rowOf(server, playerId())["games"], 1);
}

TEST_F(GameWithServer, AGameFinishedWhileTheServerIsDownIsSentWhenItIsBack) {
    const int port = freeLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    GameProcess game(dir, playToTheEnd(), {"--server", url});
    ASSERT_TRUE(waitFor(
        [&] {
            return outboxFiles() == 1 && game.log().find("Score server not reached") != std::string::npos;
        },
        60))
        << game.log();

    ServerProcess server(SLIDETOWN_SERVER_BINARY, db, {"--listen", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(server.running()) << server.log();
    // The next try comes after the pause, which doubles from two seconds.
    ASSERT_TRUE(waitFor([&] { return outboxFiles() == 0; }, 40)) << game.log();
    game.kill();
    EXPECT_EQ(rowOf(server, playerId())["games"], 1);
}
