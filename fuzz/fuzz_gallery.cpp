// The gallery loader over a fuzzed data directory: which slot pictures and staged pictures exist,
// the score keys (or a damaged settings file) and a re-ranking journal. Loading must never lose a
// complete record when there is no journal, and must leave a consistent gallery in every case.
#include "MemoryFiles.h"

#include "GameConstants.h"
#include "ScreenShotManager.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Builds a directory in memory from the fuzzed bytes, puts a settings store over it, notes the
// complete records and lets the gallery load. The result is then held against the files and
// settings: at most fifteen records, ranks without gaps, positive scores that never rise, a
// picture for each. A broken rule traps, which the fuzzer reports as a crash. The files must be in
// place before the store is used, and the records noted before loading can change them.
const std::string kDir = "/mem/";

// Two of the four choices give a saved picture's name; numbers from 0 to 22 reach past both ends
// of slots 1–15.
std::string rankName(FuzzedDataProvider& in) {
    int n = in.ConsumeIntegralInRange(0, 22);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return ScreenShotManager::getTempFileName(n);
    case 1:
        return ScreenShotManager::kJournalName;
    default:
        return ScreenShotManager::getSaveFileName(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::setLogQuiet(true);
    FuzzedDataProvider in(data, size);
    auto owned = std::make_unique<MemoryFiles>();
    // Ownership goes to the engine below; this pointer still reaches the map, and is used only
    // until the platform reset.
    MemoryFiles* mem = owned.get();
    eng::setFiles(std::move(owned));
    eng::files().setWritablePath(kDir);

    int pictures = in.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < pictures; ++i) {
        std::string name = rankName(in);
        mem->files[kDir + name] = in.ConsumeRandomLengthString(8);
    }
    nlohmann::json keys = nlohmann::json::object();
    int entries = in.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < entries; ++i) {
        std::string key = kRankKeyPrefix + std::to_string(in.ConsumeIntegralInRange(-1, 22));
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            keys[key] = in.ConsumeBool();
            break;
        case 1:
            keys[key] = in.ConsumeRandomLengthString(4);
            break;
        default:
            // The remainder keeps its sign, so scores run from -99999 to 99999, and zero or less
            // makes no complete record.
            keys[key] = in.ConsumeIntegral<int64_t>() % 100000;
        }
    }
    // Fuzzed strings may not be valid UTF-8, on which a strict dump would throw; replacing the bad
    // bytes lets the run go on.
    mem->files[kDir + "settings.json"] =
        in.ConsumeBool() ? in.ConsumeRandomLengthString(64)
                         : keys.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    bool journal = in.ConsumeBool();
    if (journal) mem->files[kDir + ScreenShotManager::kJournalName] = in.ConsumeRemainingBytesAsString();
    // The picture loop may have planted a file under the journal's name too, and that counts as a
    // journal.
    journal = journal || mem->files.count(kDir + ScreenShotManager::kJournalName);

    // The complete records before loading: a picture in slots 1–15 with a positive score.
    eng::platform().setSettings(std::make_unique<eng::FileSettingsStore>(kDir + "settings.json"));
    std::vector<std::pair<int, std::string>> before;
    for (int n = 1; n <= 15; ++n) {
        int score = eng::platform().settings().getInt(kRankKeyPrefix + std::to_string(n), 0);
        auto it = mem->files.find(kDir + ScreenShotManager::getSaveFileName(n));
        if (score > 0 && it != mem->files.end()) before.push_back({score, it->second});
    }

    auto* gallery = ScreenShotManager::getInstance();
    gallery->initManager();

    std::vector<std::pair<int, std::string>> after;
    const auto& records = gallery->getRecords();
    if (records.size() > 15) __builtin_trap();
    for (size_t i = 0; i < records.size(); ++i) {
        const RankData& r = *records[i];
        auto it = mem->files.find(kDir + r.getSnapShotPath());
        if (r.getRank() != static_cast<int>(i) + 1 || r.getScore() < 1 || it == mem->files.end())
            __builtin_trap();
        if (eng::platform().settings().getInt(kRankKeyPrefix + std::to_string(i + 1), 0) != r.getScore())
            __builtin_trap();
        if (i > 0 && records[i - 1]->getScore() < r.getScore()) __builtin_trap();
        after.push_back({r.getScore(), it->second});
    }
    if (!journal) {
        // Both lists are sorted because records of equal score may come out in another order than
        // their slots.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        if (before != after) __builtin_trap();
    }
    eng::platform().reset();
    return 0;
}
