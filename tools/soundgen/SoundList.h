// SoundList.h — the game's sound files (its table, Classes/SoundFiles.h) and the lengths and loudness
// they must have. The generator renders to these figures and the resource tests check them.
// Header-only: the standard library and the game's table only.
#pragma once

#include "Classes/SoundFiles.h"

namespace slidetown::sounds {

// Duration ranges the files must fall in, in seconds.
inline constexpr double kEffectMinSeconds = 0.05;
inline constexpr double kEffectMaxSeconds = 3.0;
inline constexpr double kMusicMinSeconds = 60.0;
inline constexpr double kMusicMaxSeconds = 120.0;

// Loudness band the generator normalises to, measured on the decoded files (dBFS).
// Peak: the largest sample. RMS peak: the loudest value of a running RMS with a 50 ms time constant,
// which is what `sox FILE -n pad 0.25 0 stats` reports as "RMS Pk dB" (sox ignores the first 0.25 s
// of a file for that figure, hence the padding). Music overall RMS is sox's "RMS lev dB".
inline constexpr double kEffectPeakCeilingDb = -1.0;
inline constexpr double kEffectRmsPeakTargetDb = -13.0;
inline constexpr double kEffectRmsPeakToleranceDb = 2.0;
inline constexpr double kMutedPeakMaxDb = -50.0;
inline constexpr double kMusicPeakCeilingDb = -3.0;
inline constexpr double kMusicRmsTargetDb = -23.0;
inline constexpr double kMusicRmsToleranceDb = 2.0;

// Every effect but "muted" ends in its own decay: its last 20 ms sit at least this far below its
// loudest 50 ms (RMS over plain windows), so no tail is cut off by the end of the file.
inline constexpr double kEffectTailSeconds = 0.02;
inline constexpr double kEffectLoudestSeconds = 0.05;
inline constexpr double kEffectTailBelowDb = 35.0;

// The whole sounds folder must stay below this many bytes.
inline constexpr long long kTotalSizeLimitBytes = 6LL * 1024 * 1024;

} // namespace slidetown::sounds
