// What checking a game costs the server: replaying a record from its seed, per 1,000 moves, and
// reading it from JSON first.
//   build/perf/bench/replay

#include "Player.h"

#include <benchmark/benchmark.h>

namespace {

// The first game of the benchmark player at least `moves` long, cut there.
rules::GameRecord longGame(size_t moves) {
    for (uint32_t seed = 1;; ++seed) {
        rules::GameRecord r = benchplayer::play(seed, moves);
        if (r.moves.size() >= moves) return r;
    }
}

void BM_Verify(benchmark::State& state) {
    const rules::GameRecord record = longGame(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules::verify(record));
    state.counters["moves"] = static_cast<double>(record.moves.size());
    state.counters["per 1000 moves"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * record.moves.size() / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Verify)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_ParseAndVerify(benchmark::State& state) {
    const std::string text = rules::toJson(longGame(static_cast<size_t>(state.range(0)))).dump();
    for (auto _ : state) {
        std::string error;
        auto record = rules::recordFromJson(nlohmann::json::parse(text), error);
        benchmark::DoNotOptimize(rules::verify(*record));
    }
}
BENCHMARK(BM_ParseAndVerify)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
