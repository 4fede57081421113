#include "engine/core/Image.h"

#include "engine/core/Log.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// stb_image 2.27 trusts the symbol counts of a JPEG Huffman table and writes past its 256-entry
// tables when they add up to more; refuse such data before it reaches the decoder.
bool jpegHuffmanTablesFit(const unsigned char* b, size_t n) {
    size_t i = 2;
    while (i + 4 <= n) {
        // Bytes between markers are entropy-coded data; a marker is 0xFF and a byte other than 0 or 0xFF.
        if (b[i] != 0xFF || b[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        unsigned char m = b[i + 1];
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
            i += 2;
            continue;
        }
        size_t end = std::min(n, i + 2 + (static_cast<size_t>(b[i + 2]) << 8 | b[i + 3]));
        // The decoder reads a table's 16 counts whatever the segment's length says, and zeros past
        // the end of the data.
        for (size_t t = i + 4; m == 0xC4 && t < end;) {
            size_t symbols = 0;
            for (size_t k = t + 1; k <= t + 16 && k < n; ++k)
                symbols += b[k];
            if (symbols > 256) return false;
            t += 17 + symbols;
        }
        i = end;
    }
    return true;
}

// stb_image grows its buffer to whatever length a PNG chunk claims, so a few bytes could ask for
// gigabytes; a chunk longer than the data left is corrupt anyway.
bool pngChunksFit(const unsigned char* b, size_t n) {
    for (size_t i = 8; i + 8 <= n;) {
        size_t len = static_cast<size_t>(b[i]) << 24 | static_cast<size_t>(b[i + 1]) << 16 |
                     static_cast<size_t>(b[i + 2]) << 8 | b[i + 3];
        if (len > n - i - 8) return false;
        if (std::memcmp(b + i + 4, "IEND", 4) == 0) return true;
        i += 12 + len;
    }
    return true;
}

} // namespace

Image Image::blank(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    return img;
}

void Image::paste(int x, int y, const Image& src, int w, int h) {
    for (int row = 0; row < h; ++row)
        std::memcpy(at(x, y + row), src.at(0, row), static_cast<size_t>(w) * 4);
}

std::optional<ImageSize> probeImage(const std::string& data, const std::string& what) {
    if (data.size() < 8 || data.size() > (1u << 30)) {
        log(LogLevel::Warning, "Unreadable image (%zu bytes): %s", data.size(), what.c_str());
        return std::nullopt;
    }
    auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    int len = static_cast<int>(data.size());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool png = std::memcmp(bytes, kPng, 8) == 0;
    bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
    // Even reading the header processes the tables.
    if (jpeg && !jpegHuffmanTablesFit(bytes, data.size())) {
        log(LogLevel::Warning, "Corrupt JPEG Huffman table: %s", what.c_str());
        return std::nullopt;
    }
    if (png && !pngChunksFit(bytes, data.size())) {
        log(LogLevel::Warning, "Truncated or corrupt PNG: %s", what.c_str());
        return std::nullopt;
    }
    int w = 0, h = 0, comp = 0;
    if ((!png && !jpeg) || !stbi_info_from_memory(bytes, len, &w, &h, &comp)) {
        log(LogLevel::Warning, "Not a PNG or JPEG image: %s", what.c_str());
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        log(LogLevel::Warning, "Image size %dx%d out of range: %s", w, h, what.c_str());
        return std::nullopt;
    }
    return ImageSize{w, h};
}

std::optional<Image> decodeImage(const std::string& data, const std::string& what) {
    if (!probeImage(data, what)) return std::nullopt;
    auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    int len = static_cast<int>(data.size());
    int w = 0, h = 0, comp = 0;
    stbi_uc* decoded = stbi_load_from_memory(bytes, len, &w, &h, &comp, 4);
    if (!decoded) {
        log(LogLevel::Warning, "Image could not be decoded (%s): %s", stbi_failure_reason(), what.c_str());
        return std::nullopt;
    }
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(decoded, decoded + static_cast<size_t>(w) * h * 4);
    stbi_image_free(decoded);
    return img;
}

std::string encodePng(const Image& image, int compressionLevel) {
    if (image.empty()) return {};
    // The level is one of stb's globals; pictures may be encoded on a worker thread too.
    static std::mutex encoding;
    std::lock_guard lock(encoding);
    stbi_write_png_compression_level = compressionLevel;
    std::string out;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4))
        return {};
    return out;
}

} // namespace eng
