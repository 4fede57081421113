// The local leaderboards reading an arbitrary leaderboard file, then taking a score and reading back.
#include "MemoryFiles.h"

#include "engine/core/Log.h"
#include "engine/platform/GameServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::setLogQuiet(true);
    auto owned = std::make_unique<MemoryFiles>();
    MemoryFiles* mem = owned.get();
    eng::setFiles(std::move(owned));
    eng::files().setWritablePath("/mem");
    const std::string path = std::string("/mem/") + eng::kLeaderboardFileName;
    mem->files[path] = std::string(reinterpret_cast<const char*>(data), size);

    eng::LocalGameServices services;
    services.allScores();
    services.signIn();
    services.submitScore("leaderboard.basic", 1234, nlohmann::json());

    // Whatever the file held, the score is kept among at most ten, best first, and the file written
    // back is a plain object of lists, never much more than what the leaderboards keep.
    auto scores = services.scores("leaderboard.basic");
    if (scores.empty() || scores.size() > eng::LocalGameServices::kKeptScores ||
        !std::is_sorted(scores.rbegin(), scores.rend()) ||
        (scores.size() < eng::LocalGameServices::kKeptScores &&
         std::find(scores.begin(), scores.end(), 1234) == scores.end()))
        __builtin_trap();
    const std::string& written = mem->files[path];
    auto back = nlohmann::json::parse(written, nullptr, false);
    if (!back.is_object() || written.size() > 6 * size + 256) __builtin_trap();
    for (const auto& [name, list] : back.items())
        if (!list.is_array() || list.size() > eng::LocalGameServices::kKeptScores) __builtin_trap();
    return 0;
}
