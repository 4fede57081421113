// Mp3Encoder.cpp — libmp3lame wrapper. LAME has no hidden randomness, so the same PCM and settings
// always give the same bytes.
#include "Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace soundgen {

std::vector<unsigned char> encodeMp3(const Buffer& pcm, const Mp3Settings& settings, std::string& error) {
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (!lame) {
        error = "lame_init failed";
        return {};
    }
    lame_global_flags* gf = lame.get();
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_mode(gf, MONO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, settings.bitrateKbps);
    lame_set_quality(gf, settings.quality);
    lame_set_bWriteVbrTag(gf, 1);
    // No ID3 tags: nothing but audio and the info frame.
    id3tag_init(gf);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        error = "lame_init_params rejected the settings";
        return {};
    }

    std::vector<short> samples(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double v = std::clamp(static_cast<double>(pcm[i]), -1.0, 1.0);
        samples[i] = static_cast<short>(std::lround(v * 32767.0));
    }

    std::vector<unsigned char> out;
    const std::size_t chunk = 8192;
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    for (std::size_t pos = 0; pos < samples.size(); pos += chunk) {
        const int n = static_cast<int>(std::min(chunk, samples.size() - pos));
        const int written = lame_encode_buffer(gf, samples.data() + pos, nullptr, n, buffer.data(),
                                               static_cast<int>(buffer.size()));
        if (written < 0) {
            error = "lame_encode_buffer failed (" + std::to_string(written) + ")";
            return {};
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + written);
    }
    const int flushed = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (flushed < 0) {
        error = "lame_encode_flush failed";
        return {};
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + flushed);

    // The first frame was reserved for the info tag; fill it in now that the totals are known.
    unsigned char tag[2880];
    const std::size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
    return out;
}

} // namespace soundgen
