// The property-list reader (the locale tables) on arbitrary text.
#include "engine/core/Log.h"
#include "engine/platform/PropertyList.h"

#include <cstddef>
#include <cstdint>

// A rejected text passes; from an accepted one, a key or value longer than the whole input traps,
// since parsing should not grow text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::setLogQuiet(true);
    auto dict = eng::parsePropertyList(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    if (dict)
        for (auto& [key, value] : *dict)
            if (key.size() > size || value.size() > size) __builtin_trap();
    return 0;
}
