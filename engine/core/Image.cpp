/*
 * Decodes PNG and JPEG data to RGBA, shrinks pictures, writes PNGs and keeps text notes inside
 * them. Data must pass checkImage before stb_image decodes it. PngEncoder works in small steps:
 * filterRow puts filtered rows into _data, compress turns them into deflate symbols, putBits packs
 * those into _pending, and flushChunk wraps the bytes as an IDAT chunk in _out. Its bands are
 * appended from the top of the picture down, and step is called until it returns true.
 */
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
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// stb_image 2.27 trusts the symbol counts of a JPEG Huffman table and writes past its 256-entry
// tables when they add up to more; refuse such data before it reaches the decoder.
bool jpegHuffmanTablesFit(const unsigned char* b, size_t n) {
    // Starts behind the two-byte start marker. The loop needs four bytes, a marker and its length,
    // so nothing is read past the end.
    size_t i = 2;
    while (i + 4 <= n) {
        // Bytes between markers are entropy-coded data; a marker is 0xFF and a byte other than 0 or 0xFF.
        if (b[i] != 0xFF || b[i + 1] == 0xFF) {
            ++i;
            continue;
        }
        unsigned char m = b[i + 1];
        // These markers stand alone, with no length behind them.
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD9)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. Even a length of zero moves on
        // by two, so the loop always ends.
        size_t end = std::min(n, i + 2 + (static_cast<size_t>(b[i + 2]) << 8 | b[i + 3]));
        // The decoder reads a table's 16 counts whatever the segment's length says, and zeros past
        // the end of the data.
        for (size_t t = i + 4; m == 0xC4 && t < end;) {
            size_t symbols = 0;
            for (size_t k = t + 1; k <= t + 16 && k < n; ++k)
                symbols += b[k];
            if (symbols > 256) return false;
            // A table is one byte of class and number, 16 counts and the symbols. A segment of
            // length 31 with 12 symbols ends at i + 33, and t goes from i + 4 to i + 4 + 17 + 12,
            // the same place, so no further table is looked for.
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
        // Written as a subtraction from what is left, which cannot wrap because the loop condition
        // holds i + 8 <= n.
        if (len > n - i - 8) return false;
        if (std::memcmp(b + i + 4, "IEND", 4) == 0) return true;
        // Twelve bytes surround the data: length, type and CRC, four each.
        i += 12 + len;
    }
    return true;
}

} // namespace

// The pixels start as transparent black, which downscale relies on where it skips a pixel.
// Widening to size_t before multiplying keeps large sizes from overflowing int.
Image Image::blank(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    return img;
}

// Copies the top left w × h pixels of `src` row by row. Nothing is clipped, so the rectangle must
// fit in both pictures, and they must not share memory.
void Image::paste(int x, int y, const Image& src, int w, int h) {
    for (int row = 0; row < h; ++row)
        std::memcpy(at(x, y + row), src.at(0, row), static_cast<size_t>(w) * 4);
}

// Checks in order of what each step needs: length, signature, table or chunk sizes, and only then
// the header through stb_image. On refusal `reason` holds the message and the caller decides
// whether to log it.
std::optional<ImageSize> checkImage(const std::string& data, const std::string& what, std::string& reason) {
    char line[512];
    // `what` is added as the last argument, so each format must end in its %s. Long messages are
    // cut to the buffer.
    auto refuse = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args..., what.c_str());
        reason = line;
        return std::nullopt;
    };
    // Eight bytes are needed for the signature, and the upper limit keeps the size within the int
    // that stb_image takes.
    if (data.size() < 8 || data.size() > (1u << 30))
        return refuse("Unreadable image (%zu bytes): %s", data.size());
    auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    int len = static_cast<int>(data.size());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bool png = std::memcmp(bytes, kPng, 8) == 0;
    bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
    // Even reading the header processes the tables.
    if (jpeg && !jpegHuffmanTablesFit(bytes, data.size())) return refuse("Corrupt JPEG Huffman table: %s");
    if (png && !pngChunksFit(bytes, data.size())) return refuse("Truncated or corrupt PNG: %s");
    int w = 0, h = 0, comp = 0;
    if ((!png && !jpeg) || !stbi_info_from_memory(bytes, len, &w, &h, &comp))
        return refuse("Not a PNG or JPEG image: %s");
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
        return refuse("Image size %dx%d out of range: %s", w, h);
    return ImageSize{w, h};
}

std::optional<ImageSize> probeImage(const std::string& data, const std::string& what) {
    std::string reason;
    auto size = checkImage(data, what, reason);
    if (!size) log(LogLevel::Warning, "%s", reason.c_str());
    return size;
}

bool decodeImageInto(const std::string& data, const std::string& what,
                     const std::function<void(const ImageView&)>& use, std::string& reason) {
    if (!checkImage(data, what, reason)) return false;
    auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file holds, while `comp` reports the file's own
    // channel count.
    stbi_uc* decoded = stbi_load_from_memory(bytes, static_cast<int>(data.size()), &w, &h, &comp, 4);
    if (!decoded) {
        reason = std::string("Image could not be decoded (") + stbi_failure_reason() + "): " + what;
        return false;
    }
    // One or three channels, grey or RGB, mean the file has no alpha. The view points at memory
    // freed on the next line, so `use` must copy what it wants to keep.
    use(ImageView{decoded, w, h, comp == 1 || comp == 3});
    stbi_image_free(decoded);
    return true;
}

std::optional<Image> decodeImage(const std::string& data, const std::string& what) {
    std::optional<Image> out;
    std::string reason;
    bool ok = decodeImageInto(
        data, what,
        [&](const ImageView& v) {
            Image img;
            img.width = v.width;
            img.height = v.height;
            img.pixels.assign(v.pixels, v.pixels + static_cast<size_t>(v.width) * v.height * 4);
            out = std::move(img);
        },
        reason);
    if (!ok) log(LogLevel::Warning, "%s", reason.c_str());
    return out;
}

namespace {

// For each destination pixel along an axis of n → m (m < n): the source pixels it covers and how much
// of each, summing to one.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};
// Destination pixel i covers the source from i * n / m to (i + 1) * n / m, and each source pixel
// weighs by its share of that span. For 5 → 2 the span is 2.5: the first tap has weights 0.4, 0.4,
// 0.2 from pixel 0, the second 0.2, 0.4, 0.4 from pixel 2.
std::vector<Tap> areaTaps(int n, int m) {
    std::vector<Tap> taps(static_cast<size_t>(m));
    double step = static_cast<double>(n) / m;
    for (int i = 0; i < m; ++i) {
        double a = i * step, b = (i + 1) * step;
        Tap& t = taps[static_cast<size_t>(i)];
        t.first = static_cast<int>(a);
        // The test against n guards the last span, whose end may be rounded to just above n.
        for (int s = t.first; s < n && s < b; ++s)
            t.weights.push_back(
                static_cast<float>((std::min<double>(s + 1, b) - std::max<double>(s, a)) / step));
    }
    return taps;
}

} // namespace

// Averages by area in two passes, which costs far less than weighing a whole rectangle for each
// pixel. Sizes are clamped so that it never enlarges; the source must be at least 1 × 1.
Image downscale(const ImageView& src, int w, int h) {
    w = std::clamp(w, 1, src.width), h = std::clamp(h, 1, src.height);
    auto xs = areaTaps(src.width, w), ys = areaTaps(src.height, h);
    // Rows first, into premultiplied floats; then columns, back to straight bytes.
    std::vector<float> rows(static_cast<size_t>(src.height) * w * 4);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < w; ++x) {
            const Tap& t = xs[static_cast<size_t>(x)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint8_t* p = src.at(t.first + static_cast<int>(k), y);
                // Weighing colours by alpha keeps the hidden colour of transparent pixels out of
                // the result. Opaque red beside transparent green, halved, gives acc[0] = 255 *
                // 127.5 and acc[3] = 127.5: pure red with alpha 128.
                float a = p[3] * t.weights[k];
                acc[0] += p[0] * a, acc[1] += p[1] * a, acc[2] += p[2] * a, acc[3] += a;
            }
            std::copy_n(acc, 4, &rows[(static_cast<size_t>(y) * w + x) * 4]);
        }
    Image out = Image::blank(w, h);
    for (int y = 0; y < h; ++y) {
        const Tap& t = ys[static_cast<size_t>(y)];
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* p = &rows[((static_cast<size_t>(t.first) + k) * w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += p[c] * t.weights[k];
            }
            uint8_t* d = out.at(x, y);
            // Fully transparent: the pixel stays zero, and the division by alpha below is avoided.
            if (acc[3] <= 0) continue;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(std::min(255.0f, acc[c] / acc[3] + 0.5f));
            d[3] = static_cast<uint8_t>(std::min(255.0f, acc[3] + 0.5f));
        }
    }
    return out;
}

namespace {

// One row of GL's read-back with its alpha taken out of the colours.
void straightRow(const uint8_t* src, uint8_t* dst, int width) {
    // Divides each colour by alpha, rounded to nearest: 64 at alpha 128 gives (64 * 255 + 64) /
    // 128 = 128. The cap at 255 catches colours larger than their alpha, and alpha zero has no
    // colour to recover.
    for (int x = 0; x < width * 4; x += 4) {
        unsigned a = src[x + 3];
        for (int c = 0; c < 3; ++c)
            dst[x + c] = a == 0     ? 0
                         : a == 255 ? src[x + c]
                                    : static_cast<uint8_t>(std::min(255u, (src[x + c] * 255u + a / 2) / a));
        dst[x + 3] = static_cast<uint8_t>(a);
    }
}

} // namespace

// GL delivers the bottom row first, so rows are taken in reverse while their alpha is divided out.
Image finishReadBack(Image gl) {
    Image img = Image::blank(gl.width, gl.height);
    for (int y = 0; y < gl.height; ++y)
        straightRow(&gl.pixels[static_cast<size_t>(gl.height - 1 - y) * gl.width * 4], img.at(0, y),
                    gl.width);
    return img;
}

// Encodes in a single call through stb_image_write; an empty string means an empty picture or a
// failure.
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

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// Leaves out the terminating zero that the array above carries.
constexpr size_t kPngSignatureSize = 8;

// The CRC that PNG puts behind each chunk, taken a byte at a time through a table built on first
// use. For "IEND" alone it gives 0xAE426082, the last four bytes of any valid PNG.
uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The caller must make sure that four bytes exist at `at`. The casts through unsigned char stop
// bytes above 0x7F from being sign-extended into the higher ones.
uint32_t readBigEndian(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

void appendBigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

bool isPng(std::string_view png) {
    return png.size() >= kPngSignatureSize && png.compare(0, kPngSignatureSize, kPngSignature) == 0;
}

} // namespace

namespace {

// The length counts the data only, while the CRC covers type and data; that is why these two are
// joined first.
void appendChunk(std::string& out, const char* type, std::string_view data) {
    std::string chunk = type;
    chunk.append(data);
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    out += chunk;
    appendBigEndian(out, crc32(chunk));
}

// The furthest distance and the longest match that deflate can express.
constexpr int kWindow = 32768;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
// How many earlier places with the same three bytes are tried for a match: speed against size.
constexpr int kMaxChain = 24;

// Deflate writes a length as a symbol for the nearest base at or below it, plus extra bits for the
// rest. The two length tables share an index, as do the two distance tables. 258 has an entry of
// its own without extra bits.
constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                  6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate sends Huffman codes from their highest bit, but putBits sends the lowest first, so codes
// are mirrored beforehand: 0x30 in eight bits becomes 0x0C.
uint32_t reversed(uint32_t code, int length) {
    uint32_t out = 0;
    for (int i = 0; i < length; ++i)
        out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// Picks whichever of left (a), above (b) and above left (c) lies nearest to a + b - c. For 10, 20
// and 15 the sum is 15, so c is chosen. Ties must go to a, then b, because the decoder repeats
// this choice.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

// A whole picture is a single band. For an empty size the other constructor has already set _done,
// and nothing is appended.
PngEncoder::PngEncoder(Image image, bool glReadBack) : PngEncoder(image.width, image.height, glReadBack) {
    if (!_done) append(std::move(image));
}

PngEncoder::PngEncoder(int width, int height, bool glReadBack)
    : _gl(glReadBack), _width(width), _height(height) {
    if (width < 1 || height < 1) {
        _done = true;
        return;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    _current.resize(stride);
    // PNG filters treat the row above the first as zeros.
    _last.assign(stride, 0);
    // -1 marks a slot with no earlier position, which ends a search in compress.
    _head.assign(size_t{1} << kHashBits, -1);
    _prev.assign(kWindow, -1);
    _out.assign(kPngSignature, kPngSignatureSize);
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    // The explicit length is needed because the string contains zero bytes.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, deflate, adaptive filters, no interlace
    appendChunk(_out, "IHDR", header);
    _pending = "\x78\x01"; // zlib: deflate with a 32 KB window
    putBits(1, 1);         // the last block...
    putBits(1, 2);         // ...of fixed codes
}

// Takes the next rows below those already encoded. It refuses a band that comes too early, has
// another width, goes past the picture's height or has the wrong number of bytes, and the
// encoder's state then stays as it was.
bool PngEncoder::append(Image band) {
    if (!hungry() || band.empty() || band.width != _width || band.height > _height - _row ||
        band.pixels.size() != static_cast<size_t>(band.width) * band.height * 4)
        return false;
    // filterRow subtracts this from the picture's row to find the row within the band.
    _first = _row;
    _image = std::move(band);
    return true;
}

// Encodes at most `rows` rows, at least one, and never goes beyond the current band. True means
// that the PNG is complete; false means that more steps or another band are needed.
bool PngEncoder::step(int rows) {
    if (_done) return true;
    // Nothing new to encode: the chunks stay as a whole picture would have given them.
    if (hungry()) return false;
    const int end = std::min(_first + _image.height, _row + std::max(1, rows));
    for (; _row < end; ++_row)
        filterRow(_row);
    const bool last = _row == _height;
    // Until the last row, stop short of the end so that every match can be as long as it may be.
    const size_t filtered = _base + _data.size();
    // Holding back the last 258 bytes means that each position compressed sees a full match length
    // ahead, so the matches found do not depend on how many rows a step takes.
    compress(last ? filtered : filtered - std::min(filtered, size_t{kMaxMatch}));
    if (!last) {
        dropBehindWindow();
        flushChunk();
        return false;
    }
    // Symbol 256 ends the block. The bits are then filled up to a whole byte, because the Adler-32
    // checksum that closes the zlib stream must start on one.
    putSymbol(256);
    if (_bitCount > 0) putBits(0, 8 - _bitCount);
    appendBigEndian(_pending, _adlerB << 16 | _adlerA);
    flushChunk();
    appendChunk(_out, "IEND", {});
    _done = true;
    _image = {};
    // The working buffers are released here; only the finished bytes in _out are still of use.
    _data = {}, _head = {}, _prev = {}, _current = {}, _last = {};
    return true;
}

// Writes one row to _data as a filter number and the filtered bytes, and adds both to the
// checksum. It must run once per row in order, since the next row is filtered against this one.
void PngEncoder::filterRow(int y) {
    const int w = _width;
    const size_t stride = static_cast<size_t>(w) * 4;
    const int at = y - _first;
    // A band from GL is stored bottom row first, so its rows are counted from its end.
    if (_gl)
        straightRow(&_image.pixels[static_cast<size_t>(_image.height - 1 - at) * stride], _current.data(), w);
    else
        std::copy_n(_image.at(0, at), stride, _current.data());
    const uint8_t* x = _current.data();
    const uint8_t* up = _last.data();
    auto filtered = [&](int type, size_t i) -> uint8_t {
        // `a` is the same channel one pixel to the left, `b` the one above and `c` the one above
        // left; to the left of the first pixel they count as zero. All are unfiltered values, as
        // the decoder will have them.
        int a = i >= 4 ? x[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
        switch (type) {
        case 1:
            return static_cast<uint8_t>(x[i] - a);
        case 2:
            return static_cast<uint8_t>(x[i] - b);
        case 3:
            return static_cast<uint8_t>(x[i] - ((a + b) >> 1));
        case 4:
            return static_cast<uint8_t>(x[i] - paeth(a, b, c));
        default:
            return x[i];
        }
    };
    // The filter whose bytes lie closest to zero, as most encoders choose.
    int best = 0;
    long bestSum = -1;
    for (int type = 0; type < 5; ++type) {
        long sum = 0;
        // Differences wrap modulo 256 and are judged as signed: 5 after 10 is stored as 251 but
        // counts as 5. On a tie the lower filter number stays.
        for (size_t i = 0; i < stride; ++i)
            sum += std::abs(static_cast<int8_t>(filtered(type, i)));
        if (bestSum < 0 || sum < bestSum) best = type, bestSum = sum;
    }
    const size_t start = _data.size();
    _data.push_back(static_cast<uint8_t>(best));
    for (size_t i = 0; i < stride; ++i)
        _data.push_back(filtered(best, i));
    // This row, unfiltered, becomes the one above for the next call, and the old buffer is reused.
    // Swapping any earlier would change what `filtered` reads.
    std::swap(_current, _last);
    // Adler-32 of what the deflate stream holds, its sums reduced well before they could overflow.
    for (size_t i = start; i < _data.size(); ++i) {
        _adlerA += _data[i];
        _adlerB += _adlerA;
        // At most 4096 bytes pass between reductions. Even if all of them are 255, _adlerB grows
        // to about 2.41 billion, still below 2^32.
        if ((i & 4095) == 4095) _adlerA %= 65521, _adlerB %= 65521;
    }
    _adlerA %= 65521, _adlerB %= 65521;
}

// Frees bytes that no match can reach any more. With _pos at 100000 and _base at 50000, keep is
// 67232 and 17232 bytes go. Positions count from the start of the stream, so _head and _prev need
// no change.
void PngEncoder::dropBehindWindow() {
    const size_t keep = _pos - std::min(_pos, size_t{kWindow});
    if (keep <= _base) return;
    _data.erase(_data.begin(), _data.begin() + static_cast<std::ptrdiff_t>(keep - _base));
    _base = keep;
}

// Replaces repeated bytes with a length and a distance back. _head holds the latest position for
// each hash of three bytes, and _prev links it to earlier ones in a ring the size of the window.
// Matching may look ahead to all the data present, so _pos can finish beyond `end`.
void PngEncoder::compress(size_t end) {
    // By stream position: nothing before _base is looked at again.
    auto d = [this](size_t at) { return _data[at - _base]; };
    const size_t n = _base + _data.size();
    while (_pos < end) {
        int bestLength = 0, bestDistance = 0;
        // With fewer than three bytes left there is nothing to hash, and they go out as literals.
        if (_pos + 3 <= n) {
            uint32_t key =
                (static_cast<uint32_t>(d(_pos)) << 16 | d(_pos + 1) << 8 | d(_pos + 2)) * 2654435761u;
            size_t h = key >> (32 - kHashBits);
            const int limit = static_cast<int>(std::min<size_t>(kMaxMatch, n - _pos));
            int32_t candidate = _head[h];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const size_t at = static_cast<size_t>(candidate);
                // Chains run from newer to older, so all that follow are too far away as well;
                // their _prev slots may also have been reused.
                if (_pos - at > static_cast<size_t>(kWindow)) break;
                // A longer match must agree at this byte too, so most poor candidates fall out
                // after one comparison. The index stays inside the data because the search stops
                // once bestLength reaches the limit.
                if (d(at + bestLength) == d(_pos + bestLength)) {
                    int length = 0;
                    // The match may run into the bytes it is producing, which deflate allows: a
                    // long run of one value becomes a distance of 1 and lengths up to 258.
                    while (length < limit && d(at + length) == d(_pos + length))
                        ++length;
                    if (length > bestLength) {
                        bestLength = length, bestDistance = static_cast<int>(_pos - at);
                        if (length == limit) break;
                    }
                }
                candidate = _prev[at & (kWindow - 1)];
            }
            // Links this position in only after the search, so that it cannot match itself.
            // Positions inside a match are not entered, which saves time at the cost of a few
            // missed matches.
            _prev[_pos & (kWindow - 1)] = _head[h];
            _head[h] = static_cast<int32_t>(_pos);
        }
        // Different bytes can share a hash, so a candidate may agree in fewer than three, and
        // deflate has no code for such short lengths.
        if (bestLength >= 3) {
            putMatch(bestLength, bestDistance);
            _pos += static_cast<size_t>(bestLength);
        } else {
            putSymbol(d(_pos));
            ++_pos;
        }
    }
}

// Adds bits from the low end up and moves whole bytes to _pending, leaving fewer than eight
// behind. `bits` must have nothing set above `count`. The constructor's two calls leave 0b011 with
// three bits waiting.
void PngEncoder::putBits(uint32_t bits, int count) {
    _bits |= static_cast<uint64_t>(bits) << _bitCount;
    _bitCount += count;
    while (_bitCount >= 8) {
        _pending.push_back(static_cast<char>(_bits & 0xff));
        _bits >>= 8;
        _bitCount -= 8;
    }
}

// The fixed literal/length code.
void PngEncoder::putSymbol(int s) {
    // Literals have codes of 8 or 9 bits, the end of the block and most lengths 7, the longest
    // lengths 8. 'A' is 0x30 + 65 = 0x71, and 269 becomes 13 in seven bits.
    if (s <= 143)
        putBits(reversed(0x30u + s, 8), 8);
    else if (s <= 255)
        putBits(reversed(0x190u + (s - 144), 9), 9);
    else if (s <= 279)
        putBits(reversed(static_cast<uint32_t>(s - 256), 7), 7);
    else
        putBits(reversed(0xc0u + (s - 280), 8), 8);
}

// upper_bound finds the first base above the value, and one before it is the base to use. Length
// 20 gives i = 12, symbol 269 and 1 in two extra bits; distance 100 gives j = 13 and 3 in five
// extra bits.
void PngEncoder::putMatch(int length, int distance) {
    int i = static_cast<int>(std::upper_bound(std::begin(kLengthBase), std::end(kLengthBase), length) -
                             std::begin(kLengthBase)) -
            1;
    putSymbol(257 + i);
    putBits(static_cast<uint32_t>(length - kLengthBase[i]), kLengthExtra[i]);
    int j = static_cast<int>(std::upper_bound(std::begin(kDistanceBase), std::end(kDistanceBase), distance) -
                             std::begin(kDistanceBase)) -
            1;
    // The distance symbol is a Huffman code and therefore mirrored, while extra bits are plain
    // numbers sent lowest bit first.
    putBits(reversed(static_cast<uint32_t>(j), 5), 5);
    putBits(static_cast<uint32_t>(distance - kDistanceBase[j]), kDistanceExtra[j]);
}

void PngEncoder::flushChunk() {
    // Avoids an empty IDAT chunk when a step produced no whole byte. Bits still waiting in _bits
    // go into a later chunk.
    if (_pending.empty()) return;
    appendChunk(_out, "IDAT", _pending);
    _pending.clear();
}

// Inserts a tEXt chunk right behind the header and leaves the other bytes as they are. An older
// note with the same keyword stays, but findPngText meets the new one first. Empty when the PNG or
// the text does not qualify.
std::string addPngText(const std::string& png, const std::string& keyword, const std::string& text) {
    // The header chunk is always first and 13 bytes long: length, type, data, CRC.
    const size_t afterHeader = kPngSignatureSize + 4 + 4 + 13 + 4;
    if (!isPng(png) || png.size() < afterHeader || png.compare(kPngSignatureSize + 4, 4, "IHDR") != 0)
        return {};
    // PNG limits a keyword to 1 to 79 bytes, and a zero byte separates it from the text, so
    // neither may contain one.
    if (keyword.empty() || keyword.size() > 79 || keyword.find('\0') != std::string::npos ||
        text.find('\0') != std::string::npos || text.size() > (1u << 30))
        return {};
    std::string chunk = "tEXt" + keyword + '\0' + text;
    std::string out = png.substr(0, afterHeader);
    // The length leaves out the four bytes of the type.
    appendBigEndian(out, static_cast<uint32_t>(chunk.size() - 4));
    out += chunk;
    appendBigEndian(out, crc32(chunk));
    out.append(png, afterHeader, std::string::npos);
    return out;
}

// Walks the chunks before the pixel data and returns a copy of the first matching text. Notes
// behind the first IDAT are not found, which spares walking the whole file.
std::optional<std::string> findPngText(std::string_view png, const std::string& keyword) {
    if (!isPng(png)) return std::nullopt;
    size_t at = kPngSignatureSize;
    while (at + 12 <= png.size()) {
        const uint32_t length = readBigEndian(png, at);
        // The loop condition guarantees the twelve bytes subtracted here, so the check cannot
        // wrap, and the reads below stay within the data.
        if (length > png.size() - at - 12) return std::nullopt;
        std::string_view type = png.substr(at + 4, 4);
        std::string_view data = png.substr(at + 8, length);
        if (type == "IDAT" || type == "IEND") return std::nullopt;
        // A chunk with a wrong CRC is passed over. The zero byte must follow the keyword directly,
        // so looking for "Title" does not find "Title2".
        if (type == "tEXt" && readBigEndian(png, at + 8 + length) == crc32(png.substr(at + 4, length + 4)) &&
            data.size() > keyword.size() && data.compare(0, keyword.size(), keyword) == 0 &&
            data[keyword.size()] == '\0')
            return std::string(data.substr(keyword.size() + 1));
        at += 12 + length;
    }
    return std::nullopt;
}

} // namespace eng
