// Instruments.h — the voices that both the effects and the music use: each renders one dry note
// (or one drum hit) into a new buffer that holds the note and its natural tail.
// Depends on Synth.h.
#pragma once

#include "Synth.h"

namespace soundgen {

// Struck and plucked voices: `seconds` is the held time, the tail rings on after it.
Buffer electricPiano(double hz, double seconds, double velocity);
Buffer marimba(double hz, double seconds, double velocity);
Buffer musicBox(double hz, double seconds, double velocity);
Buffer pluck(double hz, double seconds, double velocity, Rng& rng, double brightness = 0.5);
// A bright bell with inharmonic partials (effects: bus bell, chimes).
Buffer bell(double hz, double seconds, double velocity);

// Sustained voices.
Buffer softLead(double hz, double seconds, double velocity, Rng& rng);
Buffer brass(double hz, double seconds, double velocity);
Buffer pad(double hz, double seconds, double velocity);
Buffer bass(double hz, double seconds, double velocity);

// Light percussion.
Buffer kick(double velocity);
Buffer rim(double velocity, Rng& rng);
Buffer shaker(double velocity, Rng& rng);
Buffer hat(double velocity, bool open, Rng& rng);
Buffer snap(double velocity, Rng& rng);

} // namespace soundgen
