// Picture decoding with its format and size limits, on arbitrary bytes.
#include "engine/core/Image.h"
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>

// Undecodable bytes are a normal outcome and end the run; a decoded picture must keep the promises
// checked below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::setLogQuiet(true);
    auto img = eng::decodeImage(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!img) return 0;
    // Four bytes a pixel: 3 by 2 needs exactly 24.
    if (img->width < 1 || img->height < 1 || img->width > eng::kMaxImageSide ||
        img->height > eng::kMaxImageSide ||
        img->pixels.size() != static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4)
        __builtin_trap();
    return 0;
}
