// Composer.cpp — how the four tracks are written and played. A track is a form of sections (intro,
// verse A, bridge B, outro) over fixed eight-bar progressions in a major key; the melody of each
// section is drawn from a seeded random walk that lands on chord tones on strong beats and on long
// notes, repeats its opening rhythm and contour, and cadences on the tonic (A) or the fifth (B).
#include "Composer.h"

#include "Instruments.h"
#include "SoundList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

namespace {

namespace snd = slidetown::sounds;

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kStepsPerBar = 16; // sixteenth notes in a 4/4 bar

enum class Lead { Marimba, Flute, MusicBox, Pluck };
enum class Comp { PianoCharleston, PluckArpeggio, PianoOffbeat, MarimbaBroken };
enum class BassLine { RootFifth, Calm, Pulse, Walk };
enum class Drums { Backbeat, HalfTime, Bouncy, Bossa };
enum class Part { Intro, A, B, Outro };

struct Plan {
    double bpm;
    int tonic;                // MIDI number of the key's tonic in octave 4 (C4 = 60)
    std::array<int, 8> verse; // chord roots as scale degrees (0 = I), one chord per bar
    std::array<int, 8> bridge;
    bool sevenths; // colour the chords with diatonic sevenths
    Lead leadA, leadB;
    Comp comp;
    BassLine bass;
    Drums drums;
    std::vector<Part> form;
    int introBars;
};

// The four tracks: one family (92–104 BPM, the same voices), different keys, progressions, grooves.
Plan planFor(int number) {
    using enum Part;
    switch (number) {
    case 1: // C major, I–V–vi–IV; marimba and flute over a Charleston piano
        return {.bpm = 100,
                .tonic = 60,
                .verse = {0, 4, 5, 3, 0, 4, 3, 0},
                .bridge = {3, 4, 2, 5, 1, 4, 0, 4},
                .sevenths = false,
                .leadA = Lead::Marimba,
                .leadB = Lead::Flute,
                .comp = Comp::PianoCharleston,
                .bass = BassLine::RootFifth,
                .drums = Drums::Backbeat,
                .form = {Intro, A, B, A, Outro},
                .introBars = 4};
    case 2: // F major with sevenths, I–vi–ii–V; flute and music box over plucked arpeggios, half-time
        return {.bpm = 92,
                .tonic = 65,
                .verse = {0, 5, 1, 4, 0, 5, 3, 4},
                .bridge = {3, 0, 3, 4, 5, 2, 3, 4},
                .sevenths = true,
                .leadA = Lead::Flute,
                .leadB = Lead::MusicBox,
                .comp = Comp::PluckArpeggio,
                .bass = BassLine::Calm,
                .drums = Drums::HalfTime,
                .form = {Intro, A, B, A, Outro},
                .introBars = 2};
    case 3: // G major, I–IV–I–V; plucked lead and marimba over off-beat piano, bouncy
        return {.bpm = 104,
                .tonic = 67,
                .verse = {0, 3, 0, 4, 5, 3, 4, 0},
                .bridge = {3, 4, 2, 5, 3, 1, 4, 4},
                .sevenths = false,
                .leadA = Lead::Pluck,
                .leadB = Lead::Marimba,
                .comp = Comp::PianoOffbeat,
                .bass = BassLine::Pulse,
                .drums = Drums::Bouncy,
                .form = {Intro, A, B, A, B, Outro},
                .introBars = 4};
    default: // D major with sevenths, I–IV–I–V / vi–IV–ii–V; flute and music box over broken marimba
        return {.bpm = 96,
                .tonic = 62,
                .verse = {0, 3, 0, 4, 5, 3, 1, 4},
                .bridge = {3, 4, 2, 5, 3, 1, 4, 4},
                .sevenths = true,
                .leadA = Lead::Flute,
                .leadB = Lead::MusicBox,
                .comp = Comp::MarimbaBroken,
                .bass = BassLine::Walk,
                .drums = Drums::Bossa,
                .form = {Intro, A, A, B, A, Outro},
                .introBars = 4};
    }
}

// A pitch as a diatonic index from the tonic (0 = tonic, 7 = the octave above) in a given octave base.
int scaleToMidi(int tonicMidi, int index) {
    const int octave = index >= 0 ? index / 7 : -((-index + 6) / 7);
    const int degree = index - octave * 7;
    return tonicMidi + 12 * octave + kMajor[degree];
}

int mod7(int v) {
    return ((v % 7) + 7) % 7;
}

bool isChordTone(int index, int root, bool seventh) {
    const int d = mod7(index - root);
    return d == 0 || d == 2 || d == 4 || (seventh && d == 6);
}

// A note on the sixteenth-note grid of the whole track.
struct Event {
    int step;
    int length;
    int midi;
    double velocity;
};

// The rhythm of two bars of melody: 'x' starts a note, '-' holds it, '.' is a rest.
constexpr std::string_view kPhraseRhythms[] = {
    "x---x---x---x---x-----------x---", "x-x-x---x---x---x-------x-------",
    "x-----x-x---x---x---x---x-------", "....x---x-x-x---x-----x-x-------",
    "x---x-x-x---x-x-x-------x---x---", "x-----x-----x---x-x-x---x-------",
};
constexpr std::string_view kCadenceRhythms[] = {
    "x---x---x---x---x---------------",
    "x-x-x---x-----x-x---------------",
    "x-----x-x---x---x---------------",
};

struct RhythmNote {
    int start;
    int length;
};

std::vector<RhythmNote> parseRhythm(std::string_view pattern) {
    std::vector<RhythmNote> notes;
    for (int i = 0; i < static_cast<int>(pattern.size()); ++i) {
        if (pattern[i] != 'x') continue;
        int len = 1;
        while (i + len < static_cast<int>(pattern.size()) && pattern[i + len] == '-')
            ++len;
        notes.push_back({i, len});
    }
    return notes;
}

// Melody pitches are diatonic indices around the track's melody tonic, kept inside a comfortable range.
struct MelodyRange {
    int tonicMidi;
    int lowMidi = 65;
    int highMidi = 84;
    bool contains(int index) const {
        const int m = scaleToMidi(tonicMidi, index);
        return m >= lowMidi && m <= highMidi;
    }
    // The diatonic index nearest the middle of the range, where a tune likes to sit.
    int centre() const {
        int best = 0;
        for (int i = -14; i <= 14; ++i)
            if (std::abs(scaleToMidi(tonicMidi, i) - (lowMidi + highMidi) / 2) <
                std::abs(scaleToMidi(tonicMidi, best) - (lowMidi + highMidi) / 2))
                best = i;
        return best;
    }
};

// Picks one of `candidates` with probability proportional to its weight.
int pickWeighted(const std::vector<std::pair<int, double>>& candidates, Rng& rng) {
    double total = 0.0;
    for (const auto& c : candidates)
        total += c.second;
    double r = rng.uniform() * total;
    for (const auto& c : candidates) {
        if (r < c.second) return c.first;
        r -= c.second;
    }
    return candidates.back().first;
}

// How much a melody note is worth choosing: small steps, the phrase's direction, the middle of the range.
double moveWeight(int from, int to, int direction, int centre) {
    static constexpr double kByDistance[5] = {0.5, 3.0, 2.2, 1.0, 0.4};
    const int d = std::abs(to - from);
    if (d > 4) return 0.0;
    double w = kByDistance[d];
    if (d > 0 && (to > from) == (direction > 0)) w *= 1.8;
    // Drifting far from the centre gets less and less likely.
    if (std::abs(to - centre) > 4 && std::abs(to - centre) > std::abs(from - centre)) w *= 0.25;
    return w;
}

// Writes an eight-bar melody over `chords`, starting at step 0, ending on scale degree `cadence`
// (0 = tonic, 4 = fifth) in the octave nearest to where the tune has got to.
std::vector<Event> writeMelody(const std::array<int, 8>& chords, bool sevenths, const MelodyRange& range,
                               int cadence, Rng& rng) {
    const auto opening = parseRhythm(kPhraseRhythms[rng.range(0, 5)]);
    const auto answer = parseRhythm(kPhraseRhythms[rng.range(0, 5)]);
    const auto close = parseRhythm(kCadenceRhythms[rng.range(0, 2)]);
    const int centre = range.centre();
    std::vector<Event> out;
    std::vector<int> openingSteps; // the contour of the opening, reused in bars 5–6

    // Strong beats and long notes take a chord tone; the others move by step and may pass between them.
    auto choose = [&](int from, int root, bool harmonic, int direction, int repeats) {
        std::vector<std::pair<int, double>> candidates;
        for (int to = from - 4; to <= from + 4; ++to) {
            if (!range.contains(to)) continue;
            if (harmonic && !isChordTone(to, root, sevenths)) continue;
            if (!harmonic && std::abs(to - from) > 2) continue;
            double w = moveWeight(from, to, direction, centre);
            if (to == from && repeats >= 1) w *= 0.2;
            if (w > 0.0) candidates.push_back({to, w});
        }
        return candidates.empty() ? from : pickWeighted(candidates, rng);
    };
    auto fit = [&](int index, int root, int direction) {
        for (int d = 0; d < 7; ++d) {
            const int a = index + (direction >= 0 ? d : -d), b = index - (direction >= 0 ? d : -d);
            if (isChordTone(a, root, sevenths) && range.contains(a)) return a;
            if (isChordTone(b, root, sevenths) && range.contains(b)) return b;
        }
        return index;
    };

    int prev = fit(centre, chords[0], 1);
    int repeats = 0;
    for (int phrase = 0; phrase < 4; ++phrase) {
        const auto& rhythm = phrase == 3 ? close : (phrase == 1 ? answer : opening);
        const int firstBar = phrase * 2;
        for (std::size_t k = 0; k < rhythm.size(); ++k) {
            const RhythmNote& n = rhythm[k];
            const int root = chords[firstBar + n.start / kStepsPerBar];
            const bool harmonic = n.start % 8 == 0 || n.length >= 4;
            // Arch shape: up over the first bar of a phrase, down over the second.
            const int direction = n.start < kStepsPerBar ? 1 : -1;
            // The cadence note in the octave nearest the tune's last note.
            int target = cadence;
            for (int o : {-14, -7, 7, 14})
                if (range.contains(cadence + o) && std::abs(cadence + o - prev) < std::abs(target - prev))
                    target = cadence + o;
            int index;
            if (phrase == 0 && k == 0) {
                index = prev;
            } else if (phrase == 2 && k < openingSteps.size()) {
                // Bars 5–6 echo the opening's contour, refitted to their own chords where it matters.
                index = prev + openingSteps[k];
                if (k == 0) index = fit(prev, root, 1);
                if (harmonic && !isChordTone(index, root, sevenths))
                    index = fit(index, root, openingSteps[k]);
                if (!range.contains(index)) index = choose(prev, root, harmonic, -openingSteps[k], repeats);
            } else if (phrase == 3 && k + 1 == rhythm.size()) {
                index = target;
            } else if (phrase == 3 && k + 2 == rhythm.size()) {
                // Approach the cadence by step from the side the tune is on.
                index = target + (prev >= target ? 1 : -1);
            } else {
                index = choose(prev, root, harmonic, direction, repeats);
            }
            if (phrase == 0) openingSteps.push_back(k == 0 ? 0 : index - prev);
            repeats = index == prev ? repeats + 1 : 0;
            const double accent = n.start % 8 == 0 ? 1.0 : (n.start % 4 == 0 ? 0.9 : 0.8);
            out.push_back({firstBar * kStepsPerBar + n.start, n.length, scaleToMidi(range.tonicMidi, index),
                           accent * (0.9 + 0.1 * rng.uniform())});
            prev = index;
        }
    }
    return out;
}

// Chord tones as MIDI numbers, voiced near the previous voicing (smooth voice leading).
std::vector<int> voiceChord(int tonic, int root, bool seventh, const std::vector<int>& previous) {
    std::vector<int> tones;
    for (int d : {0, 2, 4})
        tones.push_back(scaleToMidi(tonic, root + d));
    if (seventh) tones.push_back(scaleToMidi(tonic, root + 6));
    std::vector<int> best;
    int bestCost = 1 << 30;
    const std::size_t n = tones.size();
    for (std::size_t inv = 0; inv < n; ++inv) {
        for (int shift : {-24, -12, 0, 12}) {
            std::vector<int> v;
            for (std::size_t i = 0; i < n; ++i) {
                int m = tones[(inv + i) % n] + shift;
                while (!v.empty() && m <= v.back())
                    m += 12;
                v.push_back(m);
            }
            if (v.front() < 52 || v.back() > 77) continue;
            int cost = 0;
            if (previous.empty()) {
                cost = std::abs((v.front() + v.back()) / 2 - 64);
            } else {
                for (std::size_t i = 0; i < n; ++i)
                    cost += std::abs(v[i] - previous[std::min(i, previous.size() - 1)]);
            }
            if (cost < bestCost) bestCost = cost, best = v;
        }
    }
    return best.empty() ? tones : best;
}

int bassRoot(int tonic, int degree) {
    int m = scaleToMidi(tonic, degree);
    while (m > 50)
        m -= 12;
    while (m < 38)
        m += 12;
    return m;
}

struct Bars {
    int first;
    int count;
    Part part;
    int index; // how many sections of this part came before
};

class TrackWriter {
public:
    TrackWriter(int number, const Plan& plan)
        : _plan(plan), _rng(seedFrom("music_track") + static_cast<std::uint64_t>(number) * 7919),
          _step(60.0 / plan.bpm / 4.0) {}

    // Writes the tunes and lays out the sections; call once before render() or score().
    void compose();
    Buffer render();
    // The plan, chords and tunes in words, to read what the composer wrote.
    std::string score() const;

private:
    double at(int step) const { return step * _step; }
    double seconds(int steps) const { return steps * _step; }
    const std::array<int, 8>& chordsOf(Part p) const { return p == Part::B ? _plan.bridge : _plan.verse; }
    int chordAt(Part p, int barInSection) const {
        if (p == Part::Outro) {
            // The outro walks the verse's first bars and lands on the tonic for its last bar.
            return barInSection == 3 ? 0 : _plan.verse[barInSection];
        }
        return chordsOf(p)[barInSection % 8];
    }

    void writeLead(Buffer& bus, Buffer& doubleBus, const Bars& s);
    void writeComp(Buffer& bus, const Bars& s);
    void writeBass(Buffer& bus, const Bars& s);
    void writeDrums(Buffer& bus, const Bars& s);
    void playLead(Buffer& bus, Lead voice, const Event& e);

    Plan _plan;
    Rng _rng;
    double _step;
    std::vector<Event> _melodyA, _melodyB;
    std::vector<Bars> _sections;
    int _bars = 0;
    std::vector<int> _voicing;
};

void TrackWriter::playLead(Buffer& bus, Lead voice, const Event& e) {
    const double hz = midiToHz(e.midi);
    const double len = seconds(e.length) * 0.92;
    const double v = e.velocity;
    switch (voice) {
    case Lead::Marimba:
        mixInto(bus, marimba(hz, len, 0.55 * v), at(e.step));
        break;
    case Lead::Flute:
        mixInto(bus, softLead(hz, len, 0.5 * v, _rng), at(e.step));
        break;
    case Lead::MusicBox:
        mixInto(bus, musicBox(hz, len, 0.45 * v), at(e.step));
        break;
    case Lead::Pluck:
        mixInto(bus, pluck(hz, len, 0.8 * v, _rng, 0.45), at(e.step));
        break;
    }
}

void TrackWriter::writeLead(Buffer& bus, Buffer& doubleBus, const Bars& s) {
    const int origin = s.first * kStepsPerBar;
    if (s.part == Part::Intro) return;
    if (s.part == Part::Outro) {
        // The opening two bars of the tune, then one long tonic: a soft landing that leads back round.
        for (const Event& e : _melodyA) {
            if (e.step >= 2 * kStepsPerBar) break;
            Event o = e;
            o.step += origin;
            playLead(bus, _plan.leadA, o);
        }
        const int tonicMidi = scaleToMidi(_plan.tonic + 12, 0) - (_plan.tonic + 12 > 74 ? 12 : 0);
        playLead(bus, _plan.leadA, {origin + 3 * kStepsPerBar, kStepsPerBar, tonicMidi, 0.85});
        return;
    }
    const auto& melody = s.part == Part::A ? _melodyA : _melodyB;
    const Lead voice = s.part == Part::A ? _plan.leadA : _plan.leadB;
    for (const Event& e : melody) {
        Event o = e;
        o.step += origin;
        playLead(bus, voice, o);
        // The second time round, a music box doubles the tune an octave up, quietly.
        if (s.index > 0 && s.part == Part::A)
            mixInto(doubleBus, musicBox(midiToHz(e.midi + 12), seconds(e.length) * 0.9, 0.16 * e.velocity),
                    at(o.step));
    }
}

void TrackWriter::writeComp(Buffer& bus, const Bars& s) {
    for (int b = 0; b < s.count; ++b) {
        const int degree = chordAt(s.part, b);
        const bool seventh = _plan.sevenths;
        _voicing = voiceChord(_plan.tonic, degree, seventh, _voicing);
        const int bar = (s.first + b) * kStepsPerBar;
        const bool last = s.part == Part::Outro && b == s.count - 1;
        auto chord = [&](int step, int length, double velocity) {
            for (int m : _voicing)
                mixInto(bus, electricPiano(midiToHz(m), seconds(length), velocity), at(bar + step));
        };
        if (last) {
            chord(0, kStepsPerBar, 0.3);
            continue;
        }
        switch (_plan.comp) {
        case Comp::PianoCharleston:
            chord(0, 6, 0.24);
            chord(6, 2, 0.18);
            chord(8, 8, 0.21);
            break;
        case Comp::PluckArpeggio: {
            chord(0, kStepsPerBar, 0.13);
            static constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 1};
            for (int k = 0; k < 8; ++k) {
                const int m = _voicing[kOrder[k] % _voicing.size()] + 12;
                mixInto(bus, pluck(midiToHz(m), seconds(2), 0.55 * (k % 2 ? 0.8 : 1.0), _rng, 0.35),
                        at(bar + 2 * k));
            }
            break;
        }
        case Comp::PianoOffbeat:
            chord(0, 2, 0.2);
            for (int k : {2, 6, 10, 14})
                chord(k, 2, 0.24);
            break;
        case Comp::MarimbaBroken: {
            chord(0, kStepsPerBar, 0.12);
            static constexpr int kOrder[8] = {0, 2, 1, 3, 0, 2, 1, 2};
            for (int k = 0; k < 8; ++k) {
                const int m = _voicing[kOrder[k] % _voicing.size()];
                mixInto(bus, marimba(midiToHz(m), seconds(2), 0.34 * (k % 2 ? 0.8 : 1.0)), at(bar + 2 * k));
            }
            break;
        }
        }
    }
}

void TrackWriter::writeBass(Buffer& bus, const Bars& s) {
    for (int b = 0; b < s.count; ++b) {
        const int degree = chordAt(s.part, b);
        const bool lastBar = b == s.count - 1;
        const int nextDegree =
            lastBar ? (s.part == Part::Outro ? 0 : _plan.verse[0]) : chordAt(s.part, b + 1);
        const int root = bassRoot(_plan.tonic, degree);
        // Diatonic third and fifth above the root (minor or major, perfect on every chord we use).
        const int interval3 = scaleToMidi(_plan.tonic, degree + 2) - scaleToMidi(_plan.tonic, degree);
        const int interval5 = scaleToMidi(_plan.tonic, degree + 4) - scaleToMidi(_plan.tonic, degree);
        const int third = root + interval3;
        const int five = root + interval5;
        const int next = bassRoot(_plan.tonic, nextDegree);
        // Lead into the next chord from a semitone below or a whole tone above.
        const int approach = next == root ? five : next + (next > root ? -1 : 2);
        const int bar = (s.first + b) * kStepsPerBar;
        auto play = [&](int step, int length, int midi, double v) {
            mixInto(bus, bass(midiToHz(midi), seconds(length) * 0.9, v), at(bar + step));
        };
        if (s.part == Part::Outro && lastBar) {
            play(0, kStepsPerBar, root, 0.55);
            continue;
        }
        switch (_plan.bass) {
        case BassLine::RootFifth:
            play(0, 6, root, 0.6);
            play(6, 2, root, 0.45);
            play(8, 4, five, 0.5);
            play(12, 4, s.part == Part::Intro && b < 2 ? five : approach, 0.45);
            break;
        case BassLine::Calm:
            play(0, 6, root, 0.6);
            play(6, 2, root, 0.4);
            play(8, 6, five - 12 >= 36 ? five - 12 : five, 0.5);
            play(14, 2, approach, 0.4);
            break;
        case BassLine::Pulse: {
            const int line[8] = {root, root, root + 12, root, five, root, root + 12, approach};
            for (int k = 0; k < 8; ++k)
                play(2 * k, 2, line[k], k % 2 ? 0.42 : 0.55);
            break;
        }
        case BassLine::Walk:
            play(0, 4, root, 0.6);
            play(4, 4, third, 0.48);
            play(8, 4, five, 0.5);
            play(12, 4, approach, 0.45);
            break;
        }
    }
}

void TrackWriter::writeDrums(Buffer& bus, const Bars& s) {
    for (int b = 0; b < s.count; ++b) {
        const int bar = (s.first + b) * kStepsPerBar;
        const bool fill = b == s.count - 1 && s.part != Part::Outro;
        const bool intro = s.part == Part::Intro;
        const bool outroEnd = s.part == Part::Outro && b == s.count - 1;
        auto hit = [&](const Buffer& sound, int step, double gain) {
            mixInto(bus, sound, at(bar + step), gain);
        };
        auto human = [&]() { return 0.88 + 0.12 * _rng.uniform(); };
        if (outroEnd) {
            hit(kick(0.5), 0, 1.0);
            hit(shaker(0.3, _rng), 0, 1.0);
            continue;
        }
        // Light percussion everywhere: shakers or hats on the eighths, accented off the beat.
        for (int k = 0; k < 8; ++k) {
            const double accent = k % 2 ? 1.0 : 0.65;
            if (_plan.drums == Drums::Bouncy)
                hit(hat(0.22 * accent * human(), false, _rng), 2 * k, 1.0);
            else
                hit(shaker(0.3 * accent * human(), _rng), 2 * k, 1.0);
        }
        if (_plan.drums == Drums::HalfTime && !intro)
            for (int k = 0; k < 8; ++k)
                hit(shaker(0.12 * human(), _rng), 2 * k + 1, 1.0);
        if (intro && b < s.count / 2) continue;
        switch (_plan.drums) {
        case Drums::Backbeat:
            hit(kick(0.55), 0, 1.0);
            hit(kick(0.5), 8, 1.0);
            if (!intro) {
                hit(rim(0.4 * human(), _rng), 4, 1.0);
                hit(rim(0.4 * human(), _rng), 12, 1.0);
            }
            if (fill) hit(rim(0.3, _rng), 14, 1.0);
            break;
        case Drums::HalfTime:
            hit(kick(0.55), 0, 1.0);
            if (b % 2) hit(kick(0.4), 10, 1.0);
            if (!intro) hit(snap(0.45 * human(), _rng), 8, 1.0);
            break;
        case Drums::Bouncy:
            hit(kick(0.55), 0, 1.0);
            hit(kick(0.4), 6, 1.0);
            hit(kick(0.5), 8, 1.0);
            if (!intro) {
                hit(rim(0.38 * human(), _rng), 4, 1.0);
                hit(rim(0.38 * human(), _rng), 12, 1.0);
            }
            break;
        case Drums::Bossa:
            hit(kick(0.5), 0, 1.0);
            hit(kick(0.4), 6, 1.0);
            hit(kick(0.5), 8, 1.0);
            if (!intro)
                for (int k : {0, 6, 12})
                    hit(rim(0.32 * human(), _rng), k + (b % 2 ? 2 : 0), 1.0);
            break;
        }
        if (fill) hit(hat(0.25, true, _rng), 14, 1.0);
    }
}

void TrackWriter::compose() {
    const MelodyRange range{_plan.tonic + 12 > 74 ? _plan.tonic : _plan.tonic + 12};
    // Verse tunes cadence on the tonic; bridge tunes end on the fifth, a half cadence back to the verse.
    _melodyA = writeMelody(_plan.verse, _plan.sevenths, range, 0, _rng);
    _melodyB = writeMelody(_plan.bridge, _plan.sevenths, range, 4, _rng);
    _sections.clear();
    _bars = 0;
    int seenA = 0, seenB = 0;
    for (Part p : _plan.form) {
        const int count = p == Part::Intro ? _plan.introBars : p == Part::Outro ? 4 : 8;
        const int index = p == Part::A ? seenA++ : p == Part::B ? seenB++ : 0;
        _sections.push_back({_bars, count, p, index});
        _bars += count;
    }
}

std::string TrackWriter::score() const {
    static constexpr const char* kNames[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                               "F#", "G",  "Ab", "A",  "Bb", "B"};
    static constexpr const char* kRoman[7] = {"I", "ii", "iii", "IV", "V", "vi", "vii"};
    auto name = [](int midi) { return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 1); };
    std::string out = "tempo " + std::to_string(static_cast<int>(_plan.bpm)) + " BPM, key " +
                      kNames[_plan.tonic % 12] + " major, " + std::to_string(_bars) + " bars, " +
                      std::to_string(at(_bars * kStepsPerBar)) + " s of music\n";
    for (const Bars& s : _sections) {
        static constexpr const char* kPart[4] = {"intro", "A", "B", "outro"};
        out += std::string(kPart[static_cast<int>(s.part)]) + " (bars " + std::to_string(s.first + 1) + "-" +
               std::to_string(s.first + s.count) + "):";
        for (int b = 0; b < s.count; ++b)
            out += std::string(" ") + kRoman[chordAt(s.part, b)];
        out += "\n";
    }
    for (int m = 0; m < 2; ++m) {
        out += m == 0 ? "tune A:" : "tune B:";
        const auto& melody = m == 0 ? _melodyA : _melodyB;
        int bar = -1;
        for (const Event& e : melody) {
            if (e.step / kStepsPerBar != bar) {
                bar = e.step / kStepsPerBar;
                out += " |";
            }
            out += " " + name(e.midi) + "/" + std::to_string(e.length);
        }
        out += " |\n";
    }
    return out;
}

Buffer TrackWriter::render() {
    const double music = at(_bars * kStepsPerBar);
    const double total = music + 2.2;
    const std::size_t length = toSamples(total);

    Buffer lead(length), doubled(length), comp(length), low(length), drums(length);
    for (const Bars& s : _sections) {
        writeLead(lead, doubled, s);
        writeComp(comp, s);
        writeBass(low, s);
        writeDrums(drums, s);
    }
    // A dotted-eighth echo on the tune, and a room on everything but the bass.
    applyEcho(lead, seconds(3), 0.25, 0.18, 3500.0);
    Buffer mix(length, 0.0f);
    mixAt(mix, lead, 0, 1.0);
    mixAt(mix, doubled, 0, 1.0);
    mixAt(mix, comp, 0, 0.55);
    mixAt(mix, drums, 0, 0.55);
    Buffer send(length, 0.0f);
    mixAt(send, lead, 0, 1.0);
    mixAt(send, doubled, 0, 1.0);
    mixAt(send, comp, 0, 0.55);
    mixAt(send, drums, 0, 0.3);
    Reverb room(0.72, 0.45);
    for (auto& s : send)
        s = room.process(s);
    mixAt(mix, send, 0, 0.22);
    lowpassInPlace(low, 900.0);
    mixAt(mix, low, 0, 0.8);
    highpassInPlace(mix, 35.0);
    mix.resize(length);
    fadeOut(mix, 1.6);
    fadeIn(mix, 0.005);
    normaliseRms(mix, snd::kMusicRmsTargetDb, snd::kMusicPeakCeilingDb - 1.0);
    return mix;
}

} // namespace

Buffer composeTrack(int number) {
    TrackWriter writer(number, planFor(number));
    writer.compose();
    return writer.render();
}

std::string describeTrack(int number) {
    TrackWriter writer(number, planFor(number));
    writer.compose();
    return writer.score();
}

} // namespace soundgen
