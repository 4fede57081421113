// Synth.h — the DSP building blocks of soundgen: a seeded random source, band-limited oscillators,
// envelopes, filters, echo and reverb, mixing helpers and loudness measurement/normalisation.
// Everything is deterministic: no clock, no global state, randomness only from an explicit Rng.
// Depends on the C++ standard library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// Mono PCM, floating point, nominal range [-1, 1].
using Buffer = std::vector<float>;

// Number of samples in `seconds` at kSampleRate (never negative).
std::size_t toSamples(double seconds);
// Seconds of `samples` samples.
double toSeconds(std::size_t samples);
// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz); fractional notes allowed.
double midiToHz(double note);
double dbToGain(double db);
double gainToDb(double gain);

// A stable 64-bit seed from a name (FNV-1a), so every sound has its own fixed random stream.
std::uint64_t seedFrom(std::string_view name);

// xoshiro256** seeded through splitmix64: the same seed gives the same stream on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    std::uint64_t next();
    // Uniform real in [0, 1).
    double uniform();
    // Uniform real in [-1, 1).
    double bipolar();
    // Uniform integer in [lo, hi].
    int range(int lo, int hi);
    bool chance(double probability);

private:
    std::uint64_t _s[4];
};

enum class Wave { Sine, Triangle, Saw, Square };

// Phase-accumulating oscillator; the frequency may change on every sample (pitch sweeps, vibrato).
// Saw and square are band-limited with polyBLEP so high notes do not alias.
class Oscillator {
public:
    explicit Oscillator(double phase = 0.0) : _phase(phase) {}
    float next(Wave wave, double hz, double pulseWidth = 0.5);
    float sine(double hz) { return next(Wave::Sine, hz); }
    float triangle(double hz) { return next(Wave::Triangle, hz); }
    float saw(double hz) { return next(Wave::Saw, hz); }
    float square(double hz, double pulseWidth = 0.5) { return next(Wave::Square, hz, pulseWidth); }
    double phase() const { return _phase; }

private:
    double _phase; // in cycles, [0, 1)
};

// Pink-ish noise (Paul Kellet's economy filter over white noise).
class PinkNoise {
public:
    float next(Rng& rng);

private:
    double _b0 = 0, _b1 = 0, _b2 = 0;
};

// Attack-decay-sustain-release envelope; `gate` is how long the note is held.
struct Adsr {
    double attack;
    double decay;
    double sustain;
    double release;
    double at(double t, double gate) const;
    // Time after which the envelope is silent.
    double length(double gate) const { return gate + release; }
};

// Linear attack then exponential decay with time constant `tau` (a struck or plucked sound).
double strike(double t, double attack, double tau);
// Exponential glide from f0 to f1 over `seconds`, holding f1 afterwards (pitch sweeps).
double expSweep(double f0, double f1, double t, double seconds);
// Linear interpolation from a to b as t goes 0..seconds, clamped.
double ramp(double a, double b, double t, double seconds);
// Smoothstep 0..1 over [t0, t1].
double smooth(double t, double t0, double t1);

// Topology-preserving state-variable filter (Simper's form): stable under per-sample cutoff changes.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out process(float x, double cutoffHz, double q);
    float lowpass(float x, double cutoffHz, double q = 0.707) { return process(x, cutoffHz, q).low; }
    float bandpass(float x, double cutoffHz, double q) { return process(x, cutoffHz, q).band; }
    float highpass(float x, double cutoffHz, double q = 0.707) { return process(x, cutoffHz, q).high; }

private:
    double _ic1 = 0, _ic2 = 0;
};

// One-pole smoothing filter; cheap lowpass/highpass for tone shaping and DC removal.
class OnePole {
public:
    float lowpass(float x, double cutoffHz);
    float highpass(float x, double cutoffHz) { return x - lowpass(x, cutoffHz); }

private:
    double _z = 0;
};

// Mono Freeverb (Jezar's eight combs and four all-passes), tuned for kSampleRate.
class Reverb {
public:
    Reverb(double roomSize, double damping);
    float process(float x);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t pos = 0;
    };
    Comb _combs[8];
    AllPass _allPasses[4];
    float _feedback;
    float _damp;
};

// Adds `wet` of the reverb of `b` to it in place (the buffer keeps its length: leave room for the tail).
void applyReverb(Buffer& b, double roomSize, double damping, double wet, double dry = 1.0);
// Feedback echo with a lowpass in the loop, in place.
void applyEcho(Buffer& b, double delaySeconds, double feedback, double wet, double toneHz = 4000.0);
// Seconds the reverb of `roomSize` (or the echo) takes to fall 60 dB once its input has stopped.
double reverbRingSeconds(double roomSize);
double echoRingSeconds(double delaySeconds, double feedback);

// Adds `src` × gain into `dst` starting at `atSeconds`, growing `dst` when needed.
void mixInto(Buffer& dst, const Buffer& src, double atSeconds, double gain = 1.0);
// Equal to mixInto with a sample offset.
void mixAt(Buffer& dst, const Buffer& src, std::size_t offset, double gain = 1.0);
void scale(Buffer& b, double gain);
// Raised-cosine fades at the ends.
void fadeIn(Buffer& b, double seconds);
void fadeOut(Buffer& b, double seconds);
// Removes DC and sub-sonic rumble (second-order highpass at `hz`).
void highpassInPlace(Buffer& b, double hz);
void lowpassInPlace(Buffer& b, double hz);
// Drops the trailing samples quieter than `thresholdDb` below the loudest 50 ms (RMS), keeping
// `keepSeconds` after them, faded out.
void trimTail(Buffer& b, double thresholdDb, double keepSeconds);

struct Levels {
    double peakDb;    // largest absolute sample
    double rmsDb;     // RMS of the whole buffer
    double rmsPeakDb; // loudest running RMS with a 50 ms time constant (sox stats' "RMS Pk")
};
Levels measure(const Buffer& b, double windowSeconds = 0.05);
// How far (dB) the RMS of the last `tailSeconds` lies below the loudest `loudestSeconds` window.
double tailBelowLoudestDb(const Buffer& b, double tailSeconds, double loudestSeconds);

// Lookahead peak limiter: no sample ends above `ceilingDb`, with smooth gain changes (no clicks).
void limitPeaks(Buffer& b, double ceilingDb, double lookaheadSeconds = 0.003, double releaseSeconds = 0.08);
// Scales so that the loudest 50 ms RMS window hits `rmsPeakDb`, limiting peaks to `ceilingDb`.
void normaliseRmsPeak(Buffer& b, double rmsPeakDb, double ceilingDb);
// Scales so that the whole-buffer RMS hits `rmsDb`, limiting peaks to `ceilingDb`.
void normaliseRms(Buffer& b, double rmsDb, double ceilingDb);

} // namespace soundgen
