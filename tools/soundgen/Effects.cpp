// Effects.cpp — the recipes of every sound effect. Each recipe builds its sound from the voices of
// Instruments.h and the blocks of Synth.h; renderEffect() then tidies and normalises it.
#include "Effects.h"

#include "Instruments.h"
#include "SoundList.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace soundgen {

namespace {

namespace snd = slidetown::sounds;

enum class Mode { Low, Band, High };

// Reverb and echo that grow the buffer until they have rung out, so no tail is cut by the file's end;
// renderEffect() then trims what is left below hearing.
void reverb(Buffer& b, double roomSize, double damping, double wet) {
    b.resize(b.size() + toSamples(reverbRingSeconds(roomSize)), 0.0f);
    applyReverb(b, roomSize, damping, wet);
}

void echo(Buffer& b, double delaySeconds, double feedback, double wet, double toneHz) {
    b.resize(b.size() + toSamples(echoRingSeconds(delaySeconds, feedback)), 0.0f);
    applyEcho(b, delaySeconds, feedback, wet, toneHz);
}

// A hand on the chimes: from `fromSeconds` on the dry sound dies away with time constant `tau`, so
// a long ringing end fits the file and still decays on its own (the reverb after it rings out).
void damp(Buffer& b, double fromSeconds, double tau) {
    for (std::size_t i = toSamples(fromSeconds); i < b.size(); ++i)
        b[i] *= static_cast<float>(std::exp(-(toSeconds(i) - fromSeconds) / tau));
}

// An oscillator whose frequency and amplitude follow functions of time.
template <class Freq, class Amp>
Buffer tone(double seconds, Wave wave, Freq freq, Amp amp, double phase = 0.0) {
    Buffer b(toSamples(seconds));
    Oscillator o(phase);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        b[i] = static_cast<float>(amp(t) * o.next(wave, freq(t)));
    }
    return b;
}

// Noise through a state-variable filter whose cutoff and amplitude follow functions of time.
template <class Cut, class Amp>
Buffer noise(double seconds, Rng& rng, Mode mode, Cut cutoff, double q, Amp amp, bool pink = false) {
    Buffer b(toSamples(seconds));
    Svf f;
    PinkNoise p;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const float x = pink ? p.next(rng) * 2.5f : static_cast<float>(rng.bipolar());
        const auto o = f.process(x, cutoff(t), q);
        const float y = mode == Mode::Low ? o.low : mode == Mode::Band ? o.band : o.high;
        b[i] = static_cast<float>(amp(t) * y);
    }
    return b;
}

void softClip(Buffer& b, double drive) {
    const double norm = 1.0 / std::tanh(drive);
    for (auto& s : b)
        s = static_cast<float>(std::tanh(drive * s) * norm);
}

double note(const char* name) {
    // "C5", "F#4", "Bb3": note letter, optional accidental, octave (C4 = MIDI 60).
    static constexpr int kLetter[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int n = kLetter[name[0] - 'A'];
    int i = 1;
    if (name[i] == '#')
        n += 1, ++i;
    else if (name[i] == 'b')
        n -= 1, ++i;
    const int octave = name[i] - '0';
    return midiToHz(12 * (octave + 1) + n);
}

// A car-horn style tone: two detuned pulse waves through a resonant "trumpet" body.
Buffer horn(double seconds, std::initializer_list<double> pitches, double brightness, double attack) {
    Buffer b(toSamples(seconds + 0.06));
    std::vector<Oscillator> oscs(pitches.size());
    Svf body, lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        double x = 0.0;
        std::size_t k = 0;
        for (double p : pitches) {
            const double droop = 1.0 + 0.012 * std::exp(-t / 0.03);
            x += oscs[k++].square(p * droop, 0.42);
        }
        x /= static_cast<double>(pitches.size());
        const double env =
            std::min(1.0, t / attack) * (t < seconds ? 1.0 : std::max(0.0, 1.0 - (t - seconds) / 0.06));
        const float shaped = body.bandpass(static_cast<float>(x), 900.0 + 1200.0 * brightness, 0.9) * 2.0f +
                             static_cast<float>(x) * 0.4f;
        b[i] = static_cast<float>(env * lp.lowpass(shaped, 2500.0 + 2500.0 * brightness, 0.7));
    }
    softClip(b, 1.6);
    return b;
}

Buffer muted(Rng&) {
    // A 1 kHz blip 62 dB below full scale: it wakes the audio engine and nobody hears it.
    const double seconds = 0.08;
    return tone(
        seconds, Wave::Sine, [](double) { return 1000.0; },
        [=](double t) { return dbToGain(-62.0) * std::sin(kPi * t / seconds); });
}

Buffer button(Rng& rng) {
    Buffer b = tone(
        0.1, Wave::Sine, [](double t) { return expSweep(1500, 900, t, 0.02); },
        [](double t) { return strike(t, 0.001, 0.022); });
    mixAt(b,
          noise(
              0.02, rng, Mode::Band, [](double) { return 3200.0; }, 1.5,
              [](double t) { return std::exp(-t / 0.003); }),
          0, 0.5);
    reverb(b, 0.1, 0.5, 0.1);
    return b;
}

Buffer popup(Rng&) {
    Buffer b = tone(
        0.3, Wave::Sine, [](double t) { return expSweep(300, 720, t, 0.07); },
        [](double t) { return strike(t, 0.004, 0.07); });
    mixInto(b, musicBox(note("G5"), 0.1, 0.55), 0.03);
    mixInto(b, musicBox(note("D6"), 0.2, 0.6), 0.1);
    reverb(b, 0.45, 0.5, 0.2);
    return b;
}

Buffer drop(Rng&) {
    Buffer b = tone(
        0.3, Wave::Sine, [](double t) { return expSweep(700, 180, t, 0.18); },
        [](double t) { return strike(t, 0.003, 0.1); });
    mixInto(b, kick(0.6), 0.14);
    // The kick stops while it still booms: let it die away instead.
    damp(b, 0.36, 0.04);
    return b;
}

Buffer restore(Rng& rng) {
    Buffer b;
    const char* notes[] = {"C6", "E6", "G6", "C7"};
    for (int i = 0; i < 4; ++i)
        mixInto(b, musicBox(note(notes[i]), 0.15, 0.5), 0.07 * i);
    mixAt(b,
          noise(
              0.6, rng, Mode::High, [](double) { return 7000.0; }, 0.7,
              [](double t) { return 0.08 * smooth(t, 0.0, 0.2) * std::exp(-t / 0.2); }),
          0);
    reverb(b, 0.5, 0.4, 0.25);
    return b;
}

Buffer lineClear(Rng& rng) {
    Buffer b = noise(
        0.5, rng, Mode::Band, [](double t) { return expSweep(800, 6000, t, 0.4); }, 2.0,
        [](double t) { return smooth(t, 0.0, 0.3) * (1.0 - smooth(t, 0.32, 0.5)); }, true);
    mixInto(b, bell(note("C6"), 0.3, 0.5), 0.3);
    mixInto(b, bell(note("G6"), 0.3, 0.35), 0.3);
    reverb(b, 0.5, 0.4, 0.2);
    return b;
}

Buffer upgradeBegin(Rng& rng) {
    // A rising whoosh: band-passed pink noise sweeping up, with a quiet sine riser underneath.
    const double len = 1.05;
    Buffer b = noise(
        len, rng, Mode::Band, [](double t) { return expSweep(250, 4500, t, 0.95); }, 1.6,
        [=](double t) { return std::pow(smooth(t, 0.0, 0.85), 1.5) * (1.0 - smooth(t, 0.88, len)); }, true);
    Buffer riser = tone(
        len, Wave::Triangle, [](double t) { return expSweep(160, 640, t, 0.95); },
        [=](double t) {
            return 0.22 * smooth(t, 0.05, 0.8) * (1.0 - smooth(t, 0.85, len)) *
                   (0.8 + 0.2 * std::sin(kTwoPi * 9.0 * t));
        });
    mixAt(b, riser, 0);
    reverb(b, 0.5, 0.5, 0.2);
    return b;
}

Buffer upgradeBig(Rng& rng) {
    // A heavy thump, then a lift: a filtered saw and noise rising together.
    Buffer b = tone(
        0.6, Wave::Sine, [](double t) { return 42.0 + 100.0 * std::exp(-t / 0.05); },
        [](double t) { return strike(t, 0.002, 0.22); });
    mixAt(b,
          noise(
              0.3, rng, Mode::Low, [](double) { return 320.0; }, 0.8,
              [](double t) { return 0.8 * std::exp(-t / 0.05); }),
          0);
    mixAt(b,
          noise(
              0.02, rng, Mode::Band, [](double) { return 2500.0; }, 1.0,
              [](double t) { return 0.4 * std::exp(-t / 0.004); }),
          0);
    const double liftStart = 0.12, liftLen = 1.05;
    Buffer lift(toSamples(liftLen));
    {
        Oscillator o1, o2(0.5);
        Svf lp;
        for (std::size_t i = 0; i < lift.size(); ++i) {
            const double t = toSeconds(i);
            const double f = expSweep(110, 440, t, liftLen * 0.9);
            const double raw = o1.saw(f) + o2.saw(f * 1.5 * 1.003);
            const double cut = expSweep(300, 3200, t, liftLen * 0.9);
            const double env = smooth(t, 0.0, liftLen * 0.75) * (1.0 - smooth(t, liftLen * 0.8, liftLen));
            lift[i] = static_cast<float>(0.35 * env * lp.lowpass(static_cast<float>(raw), cut, 1.2));
        }
    }
    mixInto(b, lift, liftStart);
    mixInto(b,
            noise(
                liftLen, rng, Mode::Band, [=](double t) { return expSweep(400, 3500, t, liftLen * 0.9); },
                1.5,
                [=](double t) {
                    return 0.5 * smooth(t, 0.1, liftLen * 0.8) * (1.0 - smooth(t, liftLen * 0.8, liftLen));
                },
                true),
            liftStart);
    reverb(b, 0.6, 0.5, 0.18);
    return b;
}

Buffer upgradeBigEnd(Rng& rng) {
    // A landing: a low thud, a puff of dust and two small wooden rattles as the building settles.
    Buffer b = tone(
        0.5, Wave::Sine, [](double t) { return 40.0 + 60.0 * std::exp(-t / 0.04); },
        [](double t) { return strike(t, 0.002, 0.16); });
    mixAt(b,
          noise(
              0.02, rng, Mode::Band, [](double) { return 1800.0; }, 1.0,
              [](double t) { return 0.5 * std::exp(-t / 0.004); }),
          0);
    mixAt(b,
          noise(
              0.5, rng, Mode::Low, [](double t) { return expSweep(1200, 400, t, 0.3); }, 0.7,
              [](double t) { return 0.45 * strike(t, 0.01, 0.11); }, true),
          0);
    mixInto(b, marimba(note("G3"), 0.1, 0.35), 0.07);
    mixInto(b, marimba(note("D4"), 0.1, 0.25), 0.13);
    reverb(b, 0.5, 0.5, 0.15);
    return b;
}

Buffer upgradeEnd(Rng&) {
    Buffer b;
    mixInto(b, musicBox(note("C6"), 0.3, 0.5), 0.0);
    mixInto(b, musicBox(note("G6"), 0.3, 0.4), 0.0);
    mixInto(b, musicBox(note("C7"), 0.3, 0.3), 0.05);
    reverb(b, 0.5, 0.4, 0.2);
    return b;
}

Buffer upgrade(Rng&) {
    Buffer b = tone(
        0.15, Wave::Sine, [](double t) { return expSweep(500, 1000, t, 0.04); },
        [](double t) { return 0.5 * strike(t, 0.003, 0.04); });
    mixInto(b, musicBox(note("E6"), 0.1, 0.5), 0.02);
    mixInto(b, musicBox(note("A6"), 0.3, 0.5), 0.12);
    reverb(b, 0.45, 0.4, 0.2);
    return b;
}

Buffer levelup(Rng& rng) {
    // A rising C-major arpeggio of marimba and music box, landing on a ringing chord with sparkle.
    Buffer b;
    const char* notes[] = {"C5", "E5", "G5", "C6", "E6"};
    for (int i = 0; i < 5; ++i) {
        mixInto(b, marimba(note(notes[i]), 0.2, 0.5), 0.075 * i);
        mixInto(b, musicBox(note(notes[i]), 0.2, 0.25), 0.075 * i);
    }
    const double at = 0.4;
    for (const char* n : {"C6", "E6", "G6"})
        mixInto(b, musicBox(note(n), 0.6, 0.35), at);
    mixInto(b, electricPiano(note("C5"), 0.8, 0.35), at);
    mixInto(b, electricPiano(note("G4"), 0.8, 0.3), at);
    mixInto(
        b,
        noise(
            1.0, rng, Mode::High, [](double) { return 8000.0; }, 0.7,
            [](double t) { return 0.1 * strike(t, 0.05, 0.3) * (0.6 + 0.4 * std::sin(kTwoPi * 14.0 * t)); }),
        at);
    reverb(b, 0.6, 0.4, 0.25);
    return b;
}

Buffer newrecord(Rng& rng) {
    // "Ta-ta-taaa": a brass sting, G major to C major, with a timpani-like hit and a cymbal shimmer.
    Buffer b;
    struct Hit {
        double at, len;
        std::array<const char*, 3> chord;
    };
    const Hit hits[] = {
        {0.0, 0.1, {"G4", "D4", "B3"}}, {0.13, 0.1, {"G4", "D4", "B3"}}, {0.26, 0.95, {"C5", "G4", "E4"}}};
    for (const auto& h : hits) {
        for (std::size_t k = 0; k < 3; ++k)
            mixInto(b, brass(note(h.chord[k]), h.len, k == 0 ? 0.55 : 0.4), h.at);
    }
    mixInto(b, musicBox(note("C6"), 0.5, 0.3), 0.26);
    mixInto(b, musicBox(note("G6"), 0.5, 0.2), 0.3);
    mixInto(b, kick(0.5), 0.26);
    mixInto(b, hat(0.35, true, rng), 0.26);
    reverb(b, 0.6, 0.4, 0.25);
    return b;
}

Buffer gameover(Rng& rng) {
    // A gentle plagal "oh well": F → F minor → C on the electric piano, a soft flute sighing down.
    Buffer b;
    struct Chord {
        double at, len;
        std::array<const char*, 4> notes;
    };
    const Chord chords[] = {{0.0, 0.6, {"F3", "A3", "C4", "F4"}},
                            {0.62, 0.6, {"F3", "Ab3", "C4", "F4"}},
                            {1.24, 0.8, {"C3", "G3", "C4", "E4"}}};
    for (const auto& c : chords)
        for (const char* n : c.notes)
            mixInto(b, electricPiano(note(n), c.len, 0.32), c.at);
    mixInto(b, softLead(note("A4"), 0.5, 0.5, rng), 0.02);
    mixInto(b, softLead(note("Ab4"), 0.5, 0.5, rng), 0.64);
    mixInto(b, softLead(note("G4"), 0.75, 0.5, rng), 1.26);
    mixInto(b, bass(note("F2"), 1.1, 0.4), 0.0);
    mixInto(b, bass(note("C2"), 0.75, 0.4), 1.24);
    reverb(b, 0.5, 0.5, 0.22);
    return b;
}

Buffer gameclear(Rng& rng) {
    // A full fanfare: a rising brass call over I–IV–V–I, ending on a big C major with sparkle.
    Buffer b;
    struct Tone {
        double at, len;
        const char* name;
    };
    const Tone lead[] = {{0.0, 0.1, "G4"},   {0.12, 0.1, "C5"},  {0.24, 0.1, "E5"},  {0.36, 0.45, "G5"},
                         {0.84, 0.12, "E5"}, {0.98, 0.12, "F5"}, {1.12, 0.12, "A5"}, {1.26, 0.85, "C6"}};
    for (const auto& t : lead)
        mixInto(b, brass(note(t.name), t.len, 0.55), t.at);
    struct Chord {
        double at, len;
        std::array<const char*, 3> notes;
    };
    const Chord chords[] = {{0.36, 0.45, {"C4", "E4", "G4"}},
                            {0.84, 0.26, {"F4", "A4", "C5"}},
                            {1.12, 0.12, {"D4", "G4", "B4"}},
                            {1.26, 0.85, {"E4", "G4", "C5"}}};
    for (const auto& c : chords)
        for (const char* n : c.notes)
            mixInto(b, brass(note(n), c.len, 0.35), c.at);
    mixInto(b, bass(note("C2"), 0.45, 0.5), 0.36);
    mixInto(b, bass(note("F2"), 0.26, 0.5), 0.84);
    mixInto(b, bass(note("G2"), 0.12, 0.5), 1.12);
    mixInto(b, bass(note("C2"), 0.8, 0.55), 1.26);
    mixInto(b, kick(0.5), 0.36);
    mixInto(b, kick(0.6), 1.26);
    mixInto(b, hat(0.35, true, rng), 1.26);
    const char* sparkle[] = {"C7", "G6", "E6", "C6", "G6", "C7"};
    for (int i = 0; i < 6; ++i)
        mixInto(b, musicBox(note(sparkle[i]), 0.2, 0.18), 1.3 + 0.06 * i);
    damp(b, 2.1, 0.12);
    reverb(b, 0.5, 0.4, 0.25);
    return b;
}

Buffer move(Rng& rng) {
    // A soft felt slide: dark band-passed pink noise gliding up a little, no sharp edges. It swells,
    // holds to 75 ms and then dies away quickly, so it is as short as before but ends in its own decay.
    const double len = 0.3, swell = 0.04, hold = 0.075, tau = 0.025;
    auto envelope = [=](double t) {
        return t < swell ? smooth(t, 0.0, swell) : t < hold ? 1.0 : std::exp(-(t - hold) / tau);
    };
    Buffer b = noise(
        len, rng, Mode::Band, [](double t) { return expSweep(700, 1300, t, 0.12); }, 1.1, envelope, true);
    lowpassInPlace(b, 2600.0);
    Buffer body = tone(
        len, Wave::Sine, [](double t) { return expSweep(200, 250, t, 0.12); },
        [=](double t) { return 0.12 * envelope(t); });
    mixAt(b, body, 0);
    return b;
}

Buffer merge(Rng& rng) {
    // A bubble pop: a sine flicking up an octave and a half, a tiny click and a soft body, then a "tink".
    Buffer b = tone(
        0.22, Wave::Sine, [](double t) { return expSweep(330, 1000, t, 0.028); },
        [](double t) { return strike(t, 0.002, 0.055); });
    mixAt(b,
          tone(
              0.15, Wave::Triangle, [](double t) { return expSweep(660, 2000, t, 0.028); },
              [](double t) { return 0.25 * strike(t, 0.002, 0.025); }),
          0);
    mixAt(b,
          tone(
              0.12, Wave::Sine, [](double) { return 180.0; },
              [](double t) { return 0.5 * strike(t, 0.002, 0.03); }),
          0);
    mixAt(b,
          noise(
              0.01, rng, Mode::Band, [](double) { return 4000.0; }, 1.2,
              [](double t) { return 0.3 * std::exp(-t / 0.0015); }),
          0);
    mixInto(b, musicBox(note("C7"), 0.05, 0.12), 0.02);
    // Heard on every merge: the tink is stopped quickly instead of ringing for a second.
    damp(b, 0.15, 0.04);
    reverb(b, 0.1, 0.5, 0.1);
    return b;
}

Buffer continueSound(Rng&) {
    Buffer b;
    mixInto(b, musicBox(note("G5"), 0.15, 0.5), 0.0);
    mixInto(b, electricPiano(note("G4"), 0.15, 0.3), 0.0);
    mixInto(b, musicBox(note("C6"), 0.4, 0.5), 0.15);
    mixInto(b, electricPiano(note("C5"), 0.4, 0.3), 0.15);
    reverb(b, 0.5, 0.4, 0.2);
    return b;
}

Buffer spawn(Rng&) {
    Buffer b = tone(
        0.12, Wave::Sine, [](double t) { return expSweep(900, 1300, t, 0.02); },
        [](double t) { return strike(t, 0.002, 0.03); });
    reverb(b, 0.1, 0.5, 0.07);
    return b;
}

Buffer spawnElm(Rng& rng) {
    // Something magic appears: a pop, then a quick pentatonic glissando up with shimmer.
    Buffer b = tone(
        0.15, Wave::Sine, [](double t) { return expSweep(250, 600, t, 0.04); },
        [](double t) { return 0.7 * strike(t, 0.002, 0.045); });
    const char* notes[] = {"C6", "D6", "E6", "G6", "A6", "C7"};
    for (int i = 0; i < 6; ++i)
        mixInto(b, musicBox(note(notes[i]), 0.1, 0.3 + 0.03 * i), 0.04 + 0.035 * i);
    mixInto(b,
            noise(
                0.7, rng, Mode::High, [](double) { return 7500.0; }, 0.7,
                [](double t) {
                    return 0.09 * strike(t, 0.08, 0.18) * (0.5 + 0.5 * std::sin(kTwoPi * 17.0 * t));
                }),
            0.05);
    reverb(b, 0.55, 0.4, 0.25);
    return b;
}

Buffer nomoremoves(Rng& rng) {
    // "Uh-oh": two soft flute notes stepping down a fourth, the second bending a little lower.
    Buffer b;
    mixInto(b, softLead(note("G5"), 0.16, 0.6, rng), 0.0);
    Buffer second = softLead(note("D5"), 0.42, 0.6, rng);
    // Bend down by resampling the tail slowly (a falling sigh).
    Buffer bent(second.size());
    double pos = 0.0;
    for (std::size_t i = 0; i < bent.size(); ++i) {
        const auto k = static_cast<std::size_t>(pos);
        if (k + 1 >= second.size()) break;
        const double frac = pos - static_cast<double>(k);
        bent[i] = static_cast<float>(second[k] * (1.0 - frac) + second[k + 1] * frac);
        pos += 1.0 - 0.06 * smooth(toSeconds(i), 0.2, 0.5);
    }
    mixInto(b, bent, 0.22);
    mixInto(b, marimba(note("G3"), 0.2, 0.45), 0.0);
    mixInto(b, marimba(note("D3"), 0.3, 0.45), 0.22);
    reverb(b, 0.5, 0.5, 0.2);
    return b;
}

Buffer nomoremoves2(Rng& rng) {
    // "Ta-da!": a short brass pickup on G, then a bright C major with a music-box sparkle.
    Buffer b;
    for (const char* n : {"G4", "B4", "D5"})
        mixInto(b, brass(note(n), 0.1, 0.45), 0.0);
    for (const char* n : {"C5", "E5", "G5", "C6"})
        mixInto(b, brass(note(n), 0.55, 0.42), 0.14);
    mixInto(b, bass(note("C3"), 0.55, 0.5), 0.14);
    for (int i = 0; i < 4; ++i)
        mixInto(b, musicBox(note(i % 2 ? "G6" : "C7"), 0.1, 0.2), 0.2 + 0.07 * i);
    mixInto(b, hat(0.25, true, rng), 0.14);
    reverb(b, 0.55, 0.4, 0.22);
    return b;
}

Buffer rewardBubble(Rng& rng) {
    Buffer b(toSamples(0.9));
    for (int i = 0; i < 9; ++i) {
        const double at = 0.06 + 0.08 * i + 0.03 * rng.uniform();
        const double f0 = 400.0 + 500.0 * rng.uniform();
        mixInto(b,
                tone(
                    0.08, Wave::Sine, [=](double t) { return expSweep(f0, f0 * 1.9, t, 0.035); },
                    [](double t) { return strike(t, 0.002, 0.025); }),
                at, 0.5 + 0.3 * rng.uniform());
    }
    reverb(b, 0.4, 0.5, 0.15);
    return b;
}

Buffer rewardCar(Rng&) {
    // "Beep beep": a two-tone car horn, a short tap and a longer press.
    Buffer b;
    mixInto(b, horn(0.13, {note("F#4"), note("A#4")}, 0.5, 0.008), 0.0);
    mixInto(b, horn(0.3, {note("F#4"), note("A#4")}, 0.5, 0.008), 0.22);
    reverb(b, 0.35, 0.5, 0.12);
    return b;
}

Buffer airBrake(Rng& rng, double seconds) {
    Buffer hiss = noise(
        seconds, rng, Mode::Band, [](double t) { return expSweep(3000, 4200, t, 0.2); }, 1.3,
        [=](double t) { return 0.35 * strike(t, 0.01, seconds * 0.35); });
    lowpassInPlace(hiss, 8000.0);
    return hiss;
}

Buffer rewardSchoolbus(Rng& rng) {
    // A school bus pulls in: a friendly lower double honk, then the air brakes sigh.
    Buffer b;
    mixInto(b, horn(0.18, {note("D4"), note("F#4")}, 0.35, 0.012), 0.0);
    mixInto(b, horn(0.36, {note("D4"), note("F#4")}, 0.35, 0.012), 0.28);
    mixInto(b, airBrake(rng, 0.55), 0.85);
    reverb(b, 0.4, 0.5, 0.12);
    return b;
}

Buffer rewardTruck(Rng& rng) {
    // An air horn chord over a diesel rumble.
    Buffer b;
    Buffer rumble = noise(
        1.3, rng, Mode::Low, [](double) { return 160.0; }, 0.9,
        [](double t) {
            return 0.9 * smooth(t, 0.0, 0.15) * (1.0 - smooth(t, 1.0, 1.3)) *
                   (0.6 + 0.4 * std::sin(kTwoPi * 22.0 * t));
        });
    mixAt(b, rumble, 0);
    Buffer air = horn(0.85, {note("F#3"), note("A#3"), note("C#4")}, 0.7, 0.04);
    mixInto(b, air, 0.08, 1.0);
    reverb(b, 0.45, 0.5, 0.14);
    return b;
}

Buffer siren(double seconds, double (*pitch)(double)) {
    Buffer b(toSamples(seconds));
    // The square starts three quarters in, so its fundamental adds to the triangle's instead of cancelling
    // it.
    Oscillator o1, o2(0.75);
    Svf hp, lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double f = pitch(t);
        const double x = 0.6 * o1.triangle(f) + 0.4 * o2.square(f, 0.5);
        const float y = lp.lowpass(hp.highpass(static_cast<float>(x), 400.0), 3500.0, 0.8);
        b[i] = static_cast<float>(y * smooth(t, 0.0, 0.06) * (1.0 - smooth(t, seconds - 0.15, seconds)));
    }
    softClip(b, 1.4);
    return b;
}

Buffer rewardPolice(Rng&) {
    // A quick "woo-woo" wail: two sweeps up and down between about 650 and 1350 Hz.
    Buffer b = siren(1.8, [](double t) {
        const double cycle = std::fmod(t, 0.9) / 0.9;
        const double shape = cycle < 0.45 ? smooth(cycle, 0.0, 0.45) : 1.0 - smooth(cycle, 0.45, 1.0);
        return 650.0 + 700.0 * shape;
    });
    echo(b, 0.11, 0.2, 0.15, 3000.0);
    return b;
}

Buffer rewardAmbulance(Rng&) {
    // A European hi-lo "nee-naw": about 960 and 740 Hz, alternating every 0.45 s.
    Buffer b = siren(1.85, [](double t) {
        const double phase = std::fmod(t, 0.9);
        const double toHigh = smooth(phase, 0.0, 0.015) * (1.0 - smooth(phase, 0.45, 0.465));
        return 740.0 + (960.0 - 740.0) * toHigh;
    });
    echo(b, 0.11, 0.2, 0.15, 3000.0);
    return b;
}

Buffer rewardTractor(Rng& rng) {
    // A tractor chugs in: single-cylinder putt-putts, picking up speed, with a rattle on top.
    const double len = 1.7;
    Buffer b(toSamples(len));
    double t = 0.02;
    int k = 0;
    while (t < len - 0.12) {
        const double rate = 5.5 + 3.0 * smooth(t, 0.0, 0.9) - 1.0 * smooth(t, 1.1, 1.6);
        const double accent = (k % 2 == 0) ? 1.0 : 0.75;
        Buffer pop = tone(
            0.12, Wave::Sine, [](double u) { return 55.0 + 45.0 * std::exp(-u / 0.02); },
            [](double u) { return strike(u, 0.002, 0.035); });
        mixAt(pop,
              noise(
                  0.1, rng, Mode::Low, [](double) { return 700.0; }, 0.9,
                  [](double u) { return 0.9 * strike(u, 0.001, 0.02); }),
              0);
        mixInto(b, pop, t, accent * (0.85 + 0.15 * rng.uniform()));
        t += 1.0 / rate;
        ++k;
    }
    mixAt(b,
          noise(
              len, rng, Mode::Band, [](double) { return 2500.0; }, 2.0,
              [=](double u) {
                  return 0.08 * smooth(u, 0.0, 0.2) * (1.0 - smooth(u, len - 0.2, len)) *
                         (0.5 + 0.5 * std::sin(kTwoPi * 31.0 * u));
              }),
          0);
    fadeOut(b, 0.15);
    reverb(b, 0.35, 0.5, 0.1);
    return b;
}

Buffer rewardIcecream(Rng&) {
    // An ice-cream van's chime: a music-box tune of our own, with the speaker's warble.
    const char* tune[] = {"G5", "C6", "E6", "C6", "D6", "F6", "E6", "D6", "C6", "E6", "G6", "A6", "G6"};
    const double step = 0.15;
    Buffer b;
    for (int i = 0; i < 13; ++i) {
        const double len = i == 12 ? 0.35 : step;
        mixInto(b, musicBox(note(tune[i]), len, 0.5), step * i);
        mixInto(b, musicBox(note(tune[i]) * 2.0, len, 0.12), step * i);
    }
    mixInto(b, electricPiano(note("C5"), 0.35, 0.35), step * 12);
    mixInto(b, electricPiano(note("E5"), 0.35, 0.3), step * 12);
    // The tinny loudspeaker: a warble (slow pitch wobble by resampling) and a narrow band.
    Buffer warbled(b.size());
    double pos = 0.0;
    for (std::size_t i = 0; i < warbled.size(); ++i) {
        const auto k = static_cast<std::size_t>(pos);
        if (k + 1 >= b.size()) break;
        const double frac = pos - static_cast<double>(k);
        warbled[i] = static_cast<float>(b[k] * (1.0 - frac) + b[k + 1] * frac);
        pos += 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * toSeconds(i));
    }
    highpassInPlace(warbled, 350.0);
    lowpassInPlace(warbled, 6500.0);
    damp(warbled, 2.25, 0.12);
    reverb(warbled, 0.35, 0.5, 0.15);
    return warbled;
}

Buffer rewardSolar(Rng&) {
    // Sunlight charging up: a glassy sine riser with a shimmer, then a bright major-seventh chord.
    Buffer b = tone(
        1.0, Wave::Sine, [](double t) { return expSweep(300, 1200, t, 0.6); },
        [](double t) {
            return 0.35 * smooth(t, 0.0, 0.5) * (1.0 - smooth(t, 0.55, 0.75)) *
                   (0.7 + 0.3 * std::sin(kTwoPi * 12.0 * t));
        });
    const char* chord[] = {"C6", "E6", "G6", "B6"};
    for (int i = 0; i < 4; ++i) {
        mixInto(b, musicBox(note(chord[i]), 0.5, 0.35), 0.45 + 0.08 * i);
        mixInto(b, electricPiano(note(chord[i]) / 2.0, 0.5, 0.2), 0.45 + 0.08 * i);
    }
    reverb(b, 0.6, 0.35, 0.25);
    return b;
}

Buffer rewardWindpower(Rng& rng) {
    // A gust of wind and the turbines turning: swelling band-passed noise with a blade "whoom".
    const double len = 2.1;
    Buffer b = noise(
        len, rng, Mode::Band, [](double t) { return 600.0 + 500.0 * std::sin(kTwoPi * 0.7 * t); }, 1.2,
        [=](double t) { return 0.7 * smooth(t, 0.0, 0.6) * (1.0 - smooth(t, 1.4, len)); }, true);
    mixAt(b,
          noise(
              len, rng, Mode::Band, [](double) { return 320.0; }, 2.0,
              [=](double t) {
                  const double whoom = 0.5 + 0.5 * std::sin(kTwoPi * 1.7 * t - kPi / 2);
                  return 1.1 * whoom * whoom * smooth(t, 0.2, 0.8) * (1.0 - smooth(t, 1.5, len));
              },
              true),
          0);
    mixAt(b,
          tone(
              len, Wave::Sine, [](double) { return 110.0; },
              [=](double t) { return 0.12 * smooth(t, 0.4, 1.2) * (1.0 - smooth(t, 1.5, len)); }),
          0);
    reverb(b, 0.5, 0.5, 0.12);
    return b;
}

Buffer chirp(double f0, double f1, double seconds) {
    return tone(
        seconds, Wave::Sine,
        [=](double t) { return expSweep(f0, f1, t, seconds) * (1.0 + 0.03 * std::sin(kTwoPi * 60.0 * t)); },
        [=](double t) { return std::sin(kPi * t / seconds); });
}

Buffer rewardTree(Rng& rng) {
    // Trees spring up: two wooden pops, a rustle of leaves and a bird's chirps.
    Buffer b;
    mixInto(b, marimba(note("G5"), 0.1, 0.5), 0.0);
    mixInto(b, marimba(note("C6"), 0.2, 0.5), 0.08);
    // Rustle: many tiny grains of bright noise with a random, fading density.
    const double len = 1.0;
    Buffer rustle(toSamples(len));
    Svf leaves;
    double gate = 0.0;
    for (std::size_t i = 0; i < rustle.size(); ++i) {
        const double t = toSeconds(i);
        if (rng.chance(0.004)) gate = 0.4 + 0.6 * rng.uniform();
        gate *= 0.9985;
        const double env = smooth(t, 0.0, 0.08) * (1.0 - smooth(t, 0.5, len));
        rustle[i] = static_cast<float>(0.3 * env * gate *
                                       leaves.bandpass(static_cast<float>(rng.bipolar()), 4500.0, 1.2));
    }
    mixInto(b, rustle, 0.05);
    mixInto(b, chirp(3200, 4300, 0.06), 0.38, 0.4);
    mixInto(b, chirp(3400, 4600, 0.05), 0.47, 0.35);
    mixInto(b, chirp(4200, 3300, 0.09), 0.56, 0.35);
    reverb(b, 0.5, 0.5, 0.15);
    return b;
}

Buffer rewardBusstop(Rng&) {
    // The bus stop bell: "ding-ding".
    Buffer b;
    mixInto(b, bell(note("D6"), 0.2, 0.6), 0.0);
    mixInto(b, bell(note("D6"), 0.4, 0.55), 0.24);
    reverb(b, 0.45, 0.5, 0.15);
    return b;
}

Buffer rewardShip(Rng&) {
    // A ship's horn: one long deep blast that blooms in and echoes round the harbour.
    const double held = 1.3, len = held + 0.4;
    Buffer b(toSamples(len));
    Oscillator o1, o2(0.4), o3(0.7);
    Svf lp, body;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double bloom = 1.0 - 0.025 * std::exp(-t / 0.08);
        const double f = note("G2") * bloom;
        const double raw = 0.5 * o1.saw(f) + 0.4 * o2.saw(f * 1.004) + 0.35 * o3.square(f * 2.0, 0.45);
        const double env = smooth(t, 0.0, 0.15) * (1.0 - smooth(t, held, held + 0.35));
        const float shaped = lp.lowpass(static_cast<float>(raw), 700.0 + 500.0 * smooth(t, 0.0, 0.3), 0.9);
        const float formant = body.bandpass(static_cast<float>(raw), 420.0, 2.0);
        b[i] = static_cast<float>(env * (shaped + 0.5 * formant));
    }
    softClip(b, 1.2);
    echo(b, 0.34, 0.25, 0.3, 1500.0);
    reverb(b, 0.6, 0.6, 0.25);
    return b;
}

Buffer rewardStreetlamp(Rng& rng) {
    // Three lamps come on one after another: a switch click and a glassy ping each, over a faint hum.
    Buffer b;
    const char* pings[] = {"E6", "G6", "C7"};
    for (int i = 0; i < 3; ++i) {
        const double at = 0.2 * i;
        mixInto(b,
                noise(
                    0.01, rng, Mode::Band, [](double) { return 3000.0; }, 1.5,
                    [](double t) { return 0.6 * std::exp(-t / 0.0015); }),
                at);
        mixInto(b, musicBox(note(pings[i]), 0.15, 0.45), at + 0.015);
        mixInto(b, electricPiano(note(pings[i]) / 2.0, 0.15, 0.2), at + 0.015);
    }
    const double len = 1.2;
    Buffer hum(toSamples(len));
    for (std::size_t i = 0; i < hum.size(); ++i) {
        const double t = toSeconds(i);
        const double x = std::sin(kTwoPi * 120.0 * t) + 0.5 * std::sin(kTwoPi * 240.0 * t) +
                         0.25 * std::sin(kTwoPi * 360.0 * t);
        hum[i] = static_cast<float>(0.06 * x * smooth(t, 0.0, 0.3) * (1.0 - smooth(t, 0.8, len)));
    }
    mixAt(b, hum, 0);
    reverb(b, 0.5, 0.4, 0.18);
    return b;
}

Buffer fireworks(Rng& rng) {
    // A rocket whistles up, bursts with a boom, and the sparks crackle as they fall.
    const double launch = 0.6;
    Buffer b = tone(
        launch, Wave::Sine, [](double t) { return expSweep(900, 2400, t, 0.6); },
        [](double t) { return 0.3 * smooth(t, 0.0, 0.4) * (1.0 - smooth(t, 0.55, 0.6)); });
    mixAt(b,
          noise(
              launch, rng, Mode::Band, [](double t) { return expSweep(2000, 5000, t, 0.6); }, 1.5,
              [](double t) { return 0.2 * smooth(t, 0.0, 0.5) * (1.0 - smooth(t, 0.55, 0.6)); }),
          0);
    const double boomAt = 0.62;
    Buffer boom = noise(
        1.2, rng, Mode::Low, [](double t) { return expSweep(1500, 250, t, 0.4); }, 0.8,
        [](double t) { return strike(t, 0.003, 0.25); });
    mixAt(boom,
          tone(
              0.8, Wave::Sine, [](double t) { return 40.0 + 50.0 * std::exp(-t / 0.05); },
              [](double t) { return 0.9 * strike(t, 0.002, 0.2); }),
          0);
    mixInto(b, boom, boomAt);
    // Crackles: sparse short clicks that thin out as the sparks fade.
    for (double t = boomAt + 0.2; t < 2.4;) {
        const double fade = 1.0 - smooth(t, boomAt + 0.3, 2.4);
        mixInto(b,
                noise(
                    0.006, rng, Mode::High, [](double) { return 4000.0; }, 0.8,
                    [](double u) { return std::exp(-u / 0.0012); }),
                t, 0.6 * fade * (0.4 + 0.6 * rng.uniform()));
        t += 0.01 + 0.05 * rng.uniform() / std::max(0.2, fade);
    }
    echo(b, 0.23, 0.25, 0.25, 2500.0);
    reverb(b, 0.6, 0.5, 0.2);
    return b;
}

constexpr EffectRecipe kRecipes[] = {
    {"muted", 0.0, muted},
    {"button", 0.0, button},
    {"popup", 0.0, popup},
    {"drop", 0.0, drop},
    {"restore", 0.0, restore},
    {"line_clear", 0.0, lineClear},
    {"upgrade_begin", -0.5, upgradeBegin},
    {"upgrade_end", 0.0, upgradeEnd},
    {"upgrade", 0.0, upgrade},
    {"upgrade_big_end", 0.5, upgradeBigEnd},
    {"upgrade_big", 0.0, upgradeBig},
    {"levelup", 0.0, levelup},
    {"gameover", -0.5, gameover},
    {"gameclear", 0.0, gameclear},
    {"move", -1.5, move},
    {"merge", 0.0, merge},
    {"continue", 0.0, continueSound},
    {"spawn", 0.0, spawn},
    {"spawn_elm", 0.0, spawnElm},
    {"newrecord", 0.0, newrecord},
    {"nomoremoves", 0.0, nomoremoves},
    {"nomoremoves2", 0.0, nomoremoves2},
    {"reward_bubble", 0.0, rewardBubble},
    {"reward_car", -1.0, rewardCar},
    {"reward_busstop", 0.0, rewardBusstop},
    {"reward_schoolbus", -1.0, rewardSchoolbus},
    {"reward_truck", -1.0, rewardTruck},
    {"reward_police", -1.5, rewardPolice},
    {"reward_ambulance", -1.5, rewardAmbulance},
    {"reward_tractor", 0.0, rewardTractor},
    {"reward_icecream", -0.5, rewardIcecream},
    {"reward_solar", 0.0, rewardSolar},
    {"reward_windpower", -0.5, rewardWindpower},
    {"reward_tree", 0.0, rewardTree},
    {"reward_ship", -1.0, rewardShip},
    {"reward_streetlamp", 0.0, rewardStreetlamp},
    {"fireworks", 0.0, fireworks},
};

} // namespace

std::span<const EffectRecipe> effectRecipes() {
    return kRecipes;
}

Buffer renderEffect(const EffectRecipe& recipe) {
    Rng rng(seedFrom(recipe.stem));
    Buffer b = recipe.render(rng);
    if (recipe.stem == snd::kSilentStem) return b;
    highpassInPlace(b, 30.0);
    // Every recipe rings out in its buffer (reverb() and echo() leave room for their tails): end the
    // file where what is left lies 40 dB below the loudest moment, so it stops in its own decay.
    trimTail(b, -40.0, 0.02);
    // Stay clear of both ends of the allowed duration, so encoder padding cannot push a file out.
    // A recipe that rings longer is cut here, and the resource test of the tails reports it.
    const double maxSeconds = snd::kEffectMaxSeconds - 0.1;
    if (toSeconds(b.size()) > maxSeconds) {
        b.resize(toSamples(maxSeconds));
        fadeOut(b, 0.1);
    }
    if (toSeconds(b.size()) < snd::kEffectMinSeconds + 0.03)
        b.resize(toSamples(snd::kEffectMinSeconds + 0.03), 0.0f);
    fadeIn(b, 0.001);
    fadeOut(b, 0.005);
    // The encoder may add a fraction of a dB to peaks, so aim 1 dB below the ceiling.
    normaliseRmsPeak(b, snd::kEffectRmsPeakTargetDb + recipe.levelOffsetDb, snd::kEffectPeakCeilingDb - 1.0);
    return b;
}

} // namespace soundgen
