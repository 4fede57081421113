// Load on slidetown-server over loopback: verified submissions per second and their latency with N
// concurrent clients, beside the same server storing without replay, for SQLite and PostgreSQL.
// Each submission is a distinct game of real length (Player.h: about 1,500 moves), from one of 500
// players.
//   build/perf/bench/server [--clients 1,4,16] [--games N] [--db sqlite|postgresql|both]

#include "support/PostgresCluster.h"
#include "support/ServerProcess.h"

#include "Player.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Player ids repeat every 500 submissions: i = 0 and i = 500 both give 1, zero-padded to 32 hex
// digits, which fits the 40-byte buffer with its terminator. The token is built from the id alone,
// so a player's later submissions carry the same token as the first.
std::string body(size_t i, const rules::GameRecord& game) {
    char id[40];
    std::snprintf(id, sizeof id, "%032zx", i % 500 + 1);
    return nlohmann::json{{"player", id},
                          {"token", std::string(32, 'f') + std::string(id)},
                          {"name", "Bench " + std::to_string(i % 500)},
                          {"game", rules::toJson(game)}}
        .dump();
}

// Latencies are in milliseconds. perSecond counts every submission sent, failed ones included, so
// read it together with failures.
struct Run {
    double perSecond = 0, p50 = 0, p99 = 0;
    size_t failures = 0;
};

// Each client thread posts one body, waits for the answer and then takes the next, so at most
// `clients` requests are in flight and a slow server also slows the sending.
Run load(const ServerProcess& server, const std::vector<std::string>& bodies, int clients) {
    // Sized before the threads start: each writes only the slots of the indexes it drew, so no
    // lock is needed.
    std::vector<double> latencies(bodies.size());
    std::atomic<size_t> next{0}, failures{0};
    auto began = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            auto client = server.client();
            client.set_keep_alive(true);
            // The atomic increment hands each index to one thread. Every thread ends by drawing
            // one index past the end, so next finishes above the size.
            for (size_t i; (i = next++) < bodies.size();) {
                auto t0 = Clock::now();
                auto r = client.Post("/v1/games", bodies[i], "application/json");
                latencies[i] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // No response at all counts as a failure too, and its time stays among the
                // latencies.
                if (!r || r->status != 201) ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::sort(latencies.begin(), latencies.end());
    // Picks from the sorted list without interpolating: with 600 latencies, 0.5 reads index 300
    // and 0.99 index 594.
    auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, size_t(q * latencies.size()))];
    };
    return {bodies.size() / seconds, at(0.5), at(0.99), failures};
}

// "1,4,16" gives {1, 4, 16}. An item that doesn't start with a number makes std::stoi throw.
std::vector<int> parseList(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::stoi(item));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> clients = {1, 4, 16};
    size_t games = 600;
    std::string which = "both";
    // Arguments are read as flag and value pairs; an unknown pair is skipped, as is a last flag
    // without a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--clients")
            clients = parseList(argv[i + 1]);
        else if (a == "--games")
            games = std::stoul(argv[i + 1]);
        else if (a == "--db")
            which = argv[i + 1];
    }

    std::printf("generating %zu games...\n", games);
    std::vector<rules::GameRecord> records(games);
    {
        std::vector<std::thread> gen;
        // hardware_concurrency may return 0, hence the floor of one thread.
        unsigned n = std::max(1u, std::thread::hardware_concurrency() / 2);
        for (unsigned t = 0; t < n; ++t)
            gen.emplace_back([&, t] {
                // Threads stride through the records: with n = 4, thread 1 fills 1, 5, 9 and so
                // on, so no two write the same element. The seed depends on i alone, not on the
                // number of threads.
                for (size_t i = t; i < games; i += n)
                    records[i] = benchplayer::play(static_cast<uint32_t>(1000 + i));
            });
        for (auto& t : gen)
            t.join();
    }
    size_t moves = 0;
    for (auto& r : records)
        moves += r.moves.size();
    std::printf("mean moves per game %zu\n\n", moves / games);

    // Stays null when only SQLite is asked for; the loop below then never reaches the branch that
    // uses it.
    std::unique_ptr<PostgresCluster> cluster;
    if (which != "sqlite") {
        // Synced commits, as SQLite's are: the comparison is of durable servers.
        cluster = std::make_unique<PostgresCluster>(true);
        if (!cluster->error().empty()) {
            std::fprintf(stderr, "%s\n", cluster->error().c_str());
            return 1;
        }
    }
    std::printf("%-10s %-9s %7s %12s %9s %9s\n", "db", "replay", "clients", "games/s", "p50 ms", "p99 ms");
    int round = 0;
    for (const char* db : {"sqlite", "postgresql"}) {
        if (which != "both" && which != db) continue;
        for (bool replay : {true, false})
            for (int c : clients) {
                // A fresh database each time, so every run stores the same games into the same state.
                std::string spec;
                // The process id keeps two benchmarks running at once off each other's file.
                std::string file = (std::filesystem::temp_directory_path() /
                                    ("slidetown_bench_" + std::to_string(getpid()) + ".db"))
                                       .string();
                if (std::string(db) == "sqlite") {
                    // SQLite may keep a write-ahead log and its shared-memory index beside the
                    // database, so they go with it. Removing a file that isn't there is no error.
                    for (const char* s : {"", "-wal", "-shm"})
                        std::filesystem::remove(file + s);
                    spec = "sqlite:" + file;
                } else {
                    spec = cluster->createDatabase("bench" + std::to_string(++round));
                }
                // At least four server threads, and one per client beyond that: 1 client gets 4,
                // 16 get 16.
                std::vector<std::string> options = {
                    "--address-rate", "0", "--player-rate", "0", "--threads", std::to_string(std::max(4, c))};
                if (!replay) options.push_back("--skip-replay");
                ServerProcess server(SLIDETOWN_SERVER_BINARY, spec, options);
                if (!server.running()) {
                    std::fprintf(stderr, "server did not start:\n%s\n", server.log().c_str());
                    return 1;
                }
                // Built before load starts its clock, so making the JSON is not part of the
                // figures.
                std::vector<std::string> bodies;
                for (size_t i = 0; i < games; ++i)
                    bodies.push_back(body(i, records[i]));
                Run r = load(server, bodies, c);
                std::printf("%-10s %-9s %7d %12.0f %9.2f %9.2f%s\n", db, replay ? "yes" : "no", c,
                            r.perSecond, r.p50, r.p99,
                            r.failures ? (" (" + std::to_string(r.failures) + " failed)").c_str() : "");
                std::fflush(stdout);
                if (std::string(db) == "sqlite")
                    for (const char* s : {"", "-wal", "-shm"})
                        std::filesystem::remove(file + s);
            }
    }
    return 0;
}
