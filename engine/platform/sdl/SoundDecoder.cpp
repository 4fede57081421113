/*
 * Opens sound files as streams of 16-bit samples, or decodes a whole file into a clip in memory.
 * The first four bytes choose the reader: RIFF files are parsed here, and everything else goes to
 * libmpg123, which is loaded at run time. Both readers count in frames, one sample per channel,
 * and return fewer than asked once the sound is over. loadSoundDecoders has to succeed before
 * anything but a RIFF file can be opened, as it fills the function table the MPEG reader calls
 * through. Failures come back as a null pointer or false, with the text in `reason`.
 */
#include "engine/platform/sdl/SoundDecoder.h"

#include <SDL2/SDL.h>
#include <mpg123.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace eng {
namespace {

// clang-format off
#define SLIDETOWN_MPG123_FUNCTIONS(X)                                                                  \
    X(init, init) X(create, new) X(destroy, delete) X(param, param) X(formatNone, format_none)          \
    X(rates, rates) X(format, format) X(open, open) X(getFormat, getformat) X(read, read)              \
    X(close, close) X(error, strerror) X(plainError, plain_strerror)
// clang-format on

struct Mpg123 {
#define SLIDETOWN_MPG123_POINTER(field, fn) decltype(&::mpg123_##fn) field = nullptr;
    // One pointer per list entry, typed from the mpg123 header, so nothing links against the
    // library. The loader expands the same list, so a function added there is declared and looked
    // up together.
    SLIDETOWN_MPG123_FUNCTIONS(SLIDETOWN_MPG123_POINTER)
#undef SLIDETOWN_MPG123_POINTER
};
// Stays all null until loadSoundDecoders has found every function, so testing one pointer answers
// for the whole table.
Mpg123 mpg;

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit an int. Bytes 44 AC 00 00 give 68 + 172 * 256 = 44100.
uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// 16-bit PCM from a RIFF file, read from disk as it plays.
class WavStream : public SoundStream {
public:
    static std::unique_ptr<SoundStream> open(File file, std::string& reason) {
        unsigned char head[12];
        if (std::fread(head, 1, 12, file.get()) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
            std::memcmp(head + 8, "WAVE", 4) != 0) {
            reason = "not a WAV file";
            return nullptr;
        }
        int rate = 0, channels = 0;
        // Walks the chunks until the samples begin, leaving the file positioned on the first one;
        // unknown chunks are skipped.
        for (unsigned char chunk[8]; std::fread(chunk, 1, 8, file.get()) == 8;) {
            uint32_t size = le32(chunk + 4);
            if (std::memcmp(chunk, "data", 4) == 0) {
                if (channels == 0) break;
                auto s = std::unique_ptr<WavStream>(new WavStream(std::move(file), rate, channels));
                // Whole frames only: 176400 bytes in stereo are 176400 / 4 = 44100 frames.
                s->_framesLeft = size / (2u * static_cast<uint32_t>(channels));
                return s;
            }
            // RIFF pads chunks to an even length, which the size leaves out: a chunk of 5 bytes is
            // followed by a skip of 6.
            long skip = static_cast<long>(size) + (size & 1);
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                unsigned char fmt[16];
                if (std::fread(fmt, 1, 16, file.get()) != 16) break;
                if (le16(fmt) != 1 || le16(fmt + 14) != 16 || le16(fmt + 2) < 1 || le16(fmt + 2) > 2 ||
                    le32(fmt + 4) == 0 || le32(fmt + 4) > 384000) {
                    reason = "a WAV format other than 16-bit PCM in one or two channels";
                    return nullptr;
                }
                channels = le16(fmt + 2);
                rate = static_cast<int>(le32(fmt + 4));
                // The 16 bytes just read are already behind; an 18-byte format chunk leaves 2 to
                // skip.
                skip -= 16;
            }
            if (std::fseek(file.get(), skip, SEEK_CUR) != 0) break;
        }
        reason = channels == 0 ? "a WAV file without its format" : "a WAV file without samples";
        return nullptr;
    }

    int rate() const override { return _rate; }
    int channels() const override { return _channels; }

    size_t read(int16_t* out, size_t frames) override {
        size_t n = std::min<size_t>(frames, _framesLeft);
        size_t got = n ? std::fread(out, 2u * static_cast<size_t>(_channels), n, _file.get()) : 0;
        // A file shorter than its header claims ends at the first short read, and later calls
        // return 0.
        _framesLeft = got < n ? 0 : _framesLeft - got;
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < got * static_cast<size_t>(_channels); ++i)
                out[i] = static_cast<int16_t>(le16(reinterpret_cast<unsigned char*>(out + i)));
        return got;
    }

private:
    WavStream(File file, int rate, int channels) : _file(std::move(file)), _rate(rate), _channels(channels) {}
    File _file;
    int _rate, _channels;
    uint64_t _framesLeft = 0;
};

// MPEG audio through libmpg123: its native rate and channels, 16-bit samples, gapless (the encoder's
// header gives the exact length).
class Mp3Stream : public SoundStream {
public:
    static std::unique_ptr<SoundStream> open(const std::string& path, std::string& reason) {
        int err = MPG123_OK;
        mpg123_handle* h = mpg.create(nullptr, &err);
        if (!h) {
            reason = mpg.plainError(err);
            return nullptr;
        }
        // The stream owns the handle from here on, so the early return below frees it too.
        auto s = std::unique_ptr<Mp3Stream>(new Mp3Stream(h));
        mpg.param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted formats, then allows just signed 16-bit at each supported rate, so
        // samples always fit the int16_t buffers.
        mpg.formatNone(h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg.rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg.format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int encoding = 0;
        if (mpg.open(h, path.c_str()) != MPG123_OK ||
            mpg.getFormat(h, &rate, &s->_channels, &encoding) != MPG123_OK) {
            reason = mpg.error(h);
            return nullptr;
        }
        s->_rate = static_cast<int>(rate);
        return s;
    }
    ~Mp3Stream() override {
        mpg.close(_h);
        mpg.destroy(_h);
    }

    int rate() const override { return _rate; }
    int channels() const override { return _channels; }

    size_t read(int16_t* out, size_t frames) override {
        size_t frameBytes = 2u * static_cast<size_t>(_channels), want = frames * frameBytes, got = 0;
        // One call may deliver only part of the request or nothing at all. Four empty calls in a
        // row give up, and any progress resets the count.
        for (int idle = 0; got < want && !_over && idle < 4;) {
            size_t done = 0;
            int rc = mpg.read(_h, reinterpret_cast<unsigned char*>(out) + got, want - got, &done);
            got += done;
            idle = done ? 0 : idle + 1;
            if (rc == MPG123_NEW_FORMAT) {
                // A file that changes its channels or rate half-way ends there.
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg.getFormat(_h, &rate, &channels, &encoding);
                // The same format announced again does not end the stream.
                _over = rate != _rate || channels != _channels;
            } else if (rc != MPG123_OK) {
                _over = true; // the end, or a file broken past what the decoder resyncs over
            }
        }
        return got / frameBytes;
    }

private:
    explicit Mp3Stream(mpg123_handle* h) : _h(h) {}
    mpg123_handle* _h;
    int _rate = 0, _channels = 0;
    bool _over = false;
};

} // namespace

// The work runs once per process; later calls repeat the first result. The library stays loaded
// because the table points into it.
bool loadSoundDecoders(std::string& reason) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libmpg123.so.0", "libmpg123.so"})
            if ((lib = SDL_LoadObject(name))) break;
        if (!lib) {
            failure = SDL_GetError();
            return;
        }
        // Filled aside and copied only when complete, so a library lacking one function leaves the
        // shared table null.
        Mpg123 loaded;
        bool complete = true;
#define SLIDETOWN_MPG123_LOAD(field, fn)                                                                     \
    loaded.field = reinterpret_cast<decltype(loaded.field)>(SDL_LoadFunction(lib, "mpg123_" #fn));           \
    complete = complete && loaded.field;
        SLIDETOWN_MPG123_FUNCTIONS(SLIDETOWN_MPG123_LOAD)
#undef SLIDETOWN_MPG123_LOAD
        if (!complete) {
            failure = SDL_GetError();
            return;
        }
        loaded.init(); // needed before 1.27, a no-op since
        mpg = loaded;
    });
    reason = failure;
    return mpg.read != nullptr;
}

std::unique_ptr<SoundStream> openSoundStream(const std::string& path, std::string& reason) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return nullptr;
    }
    char magic[4] = {};
    bool riff = std::fread(magic, 1, 4, file.get()) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
    if (riff) {
        std::rewind(file.get());
        return WavStream::open(std::move(file), reason);
    }
    // libmpg123 opens the path itself, so this handle is no longer needed.
    file.reset();
    if (!mpg.read) {
        reason = "no MP3 decoder";
        return nullptr;
    }
    return Mp3Stream::open(path, reason);
}

std::shared_ptr<SoundClip> decodeSound(const std::string& path, std::string& reason) {
    auto stream = openSoundStream(path, reason);
    if (!stream) return nullptr;
    auto clip = std::make_shared<SoundClip>();
    clip->rate = stream->rate();
    clip->channels = stream->channels();
    constexpr size_t kBlock = 16384;
    // Grows by one block per read, and a short read ends the loop. For 40000 frames the reads give
    // 16384, 16384 and 7232, and the buffer is cut from 49152 frames to 40000.
    for (size_t n = 0;;) {
        clip->samples.resize((n + kBlock) * static_cast<size_t>(clip->channels));
        size_t got = stream->read(clip->samples.data() + n * static_cast<size_t>(clip->channels), kBlock);
        n += got;
        if (got < kBlock) {
            clip->samples.resize(n * static_cast<size_t>(clip->channels));
            break;
        }
    }
    if (clip->samples.empty()) {
        reason = "no samples";
        return nullptr;
    }
    clip->samples.shrink_to_fit();
    return clip;
}

} // namespace eng
