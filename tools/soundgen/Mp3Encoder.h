// Mp3Encoder.h — encodes mono PCM to a complete MP3 file in memory with libmp3lame (CBR, with the
// LAME/Xing info frame so decoders know the exact length and skip the encoder's padding).
// Depends on Synth.h and libmp3lame.
#pragma once

#include "Synth.h"

#include <string>
#include <vector>

namespace soundgen {

struct Mp3Settings {
    int bitrateKbps;
    int quality; // LAME's algorithm quality, 0 (best, slowest) to 9
};

// Returns the MP3 bytes, or an empty vector and a message in `error`.
std::vector<unsigned char> encodeMp3(const Buffer& pcm, const Mp3Settings& settings, std::string& error);

} // namespace soundgen
