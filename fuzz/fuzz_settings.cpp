// The settings store reading an arbitrary settings file, then being used and read back.
#include "MemoryFiles.h"

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::setLogQuiet(true);
    auto owned = std::make_unique<MemoryFiles>();
    MemoryFiles* mem = owned.get();
    eng::setFiles(std::move(owned));
    mem->files["/mem/settings.json"] = std::string(reinterpret_cast<const char*>(data), size);

    eng::FileSettingsStore store("/mem/settings.json");
    for (const char* key : {"OPTION_AUDIO", "TREE_SEEDS", "rank_record_1", ""}) {
        store.getInt(key, 7);
        store.getBool(key, true);
        store.contains(key);
    }
    store.setInt("TREE_SEEDS", 1234);
    store.remove("rank_record_1");

    // Whatever the file held, what the store wrote reads back with the new value, and it is never
    // much more than what the store holds.
    eng::FileSettingsStore again("/mem/settings.json");
    if (again.getInt("TREE_SEEDS", 0) != 1234 || again.contains("rank_record_1")) __builtin_trap();
    if (mem->files["/mem/settings.json"].size() > 6 * size + 64) __builtin_trap();
    return 0;
}
