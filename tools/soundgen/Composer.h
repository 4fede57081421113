// Composer.h — the tiny composer of the four music tracks: a chord progression per section, a seeded
// melody over it, voice-led accompaniment, a bass line and light percussion, mixed to mono.
// Depends on Synth.h and Instruments.h.
#pragma once

#include "Synth.h"

#include <string>

namespace soundgen {

// Renders music track `number` (1 to 4) and normalises it to the music loudness band.
Buffer composeTrack(int number);
// The chords and tunes of track `number` in words (note name / length in sixteenths), for review.
std::string describeTrack(int number);

} // namespace soundgen
