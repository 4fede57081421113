// An RGBA picture in memory (straight alpha, rows top to bottom) with decoding of PNG and JPEG and
// encoding of PNG. Decoding checks the format and the dimensions before it allocates anything.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Pixels held elsewhere (straight alpha, rows top to bottom): to read while they live.
struct ImageView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false; // the file has no alpha channel
    const uint8_t* at(int x, int y) const { return pixels + (static_cast<size_t>(y) * width + x) * 4; }
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }

    ImageView view() const { return {pixels.data(), width, height}; }

    static Image blank(int w, int h);
    // Copies the top-left w × h pixels of src to (x, y); both rectangles must lie inside.
    void paste(int x, int y, const Image& src, int w, int h);
};

constexpr int kMaxImageSide = 4096;

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Reads the size of PNG or JPEG data and checks what can be checked without decoding; anything else,
// or a side above kMaxImageSide, gives nullopt and a log line naming `what`.
std::optional<ImageSize> probeImage(const std::string& data, const std::string& what);
// The same check without the log line: the line is left in `reason` (any thread).
std::optional<ImageSize> checkImage(const std::string& data, const std::string& what, std::string& reason);
// Decodes PNG or JPEG data; nullopt and a log line naming `what` where probeImage refuses it or the
// pixels turn out damaged.
std::optional<Image> decodeImage(const std::string& data, const std::string& what);
// Decodes and lends the pixels to `use` as the decoder made them, without a copy; false with the log
// line left in `reason` where decodeImage would log. Safe on any thread.
bool decodeImageInto(const std::string& data, const std::string& what,
                     const std::function<void(const ImageView&)>& use, std::string& reason);
// The picture at w × h pixels (smaller than it is): each new pixel averages the area it covers, in
// premultiplied alpha so that transparent pixels lend no colour to their neighbours.
Image downscale(const ImageView& src, int w, int h);
// GL's read-back (rows bottom up, premultiplied alpha) as a picture: rows top down, straight alpha.
Image finishReadBack(Image gl);
// Encodes as PNG; empty on failure. Level 1–9 trades size against speed.
std::string encodePng(const Image& image, int compressionLevel = 6);

// A PNG encoder that works a band of rows at a time, so that a picture too big to encode within one
// frame can be encoded a piece per frame. Filtering as stb's encoder does, then one deflate block of
// fixed codes; each step's bytes go out as an IDAT chunk of their own.
class PngEncoder {
public:
    // With `glReadBack`, the pixels are as GL reads them back (see finishReadBack) and are turned
    // into the picture row by row as they are encoded.
    explicit PngEncoder(Image image, bool glReadBack = false);
    // A picture of width × height that comes in bands of rows, top band first (append), so that it
    // never has to be held whole.
    PngEncoder(int width, int height, bool glReadBack = false);
    // The next rows of the picture (the band's rows bottom up with `glReadBack`), once the rows
    // given before are encoded (hungry); false, and nothing taken, for a band that does not fit.
    bool append(Image band);
    // Encodes up to `rows` more rows of those given; true once the file is complete.
    bool step(int rows);
    bool done() const { return _done; }
    // Every row given so far is encoded and the picture has more.
    bool hungry() const { return !_done && _row == _first + _image.height; }
    // The file, once done.
    std::string take() { return std::move(_out); }

private:
    void filterRow(int y);
    void compress(size_t end);
    void dropBehindWindow();
    void putBits(uint32_t bits, int count);
    void putSymbol(int symbol);
    void putMatch(int length, int distance);
    void flushChunk();

    Image _image; // the picture's rows from _first on
    bool _gl;
    int _width = 0, _height = 0;
    int _first = 0;
    int _row = 0;
    bool _done = false;
    // Filtered rows (a filter byte, then the row) from stream position _base on: what is not
    // compressed yet and the window behind it, so that the encoder never holds a second picture.
    std::vector<uint8_t> _data;
    size_t _base = 0;
    std::vector<uint8_t> _current, _last; // the picture's row being filtered and the one above
    size_t _pos = 0;                      // stream position of the next byte to compress
    std::vector<int32_t> _head, _prev;    // hash chains of stream positions
    uint64_t _bits = 0;
    int _bitCount = 0;
    std::string _pending; // compressed bytes not yet in a chunk
    uint32_t _adlerA = 1, _adlerB = 0;
    std::string _out;
};

// PNG data with a text chunk (keyword of 1–79 Latin-1 characters, text without NULs) placed right
// after the header, so a reader finds it before the pixels; empty when `png` is not PNG data or the
// keyword or text cannot be stored.
std::string addPngText(const std::string& png, const std::string& keyword, const std::string& text);
// The text of the first text chunk with that keyword ahead of the pixel data; nullopt if none.
std::optional<std::string> findPngText(std::string_view png, const std::string& keyword);

} // namespace eng
