// Synth.cpp — implementation of the DSP building blocks declared in Synth.h.
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace soundgen {

// Supplies the sample-level parts that sounds are built from (random numbers, oscillators,
// envelopes, filters, reverb and echo), then the whole-buffer tools that mix, fade, trim and level
// the result. Oscillators, filters and noise keep their state in the object and move on one sample
// per call, so an instance serves one signal and must be called in sample order; the envelopes
// depend only on the time passed in. Levelling measures a buffer, scales it and limits its peaks,
// in repeated passes because limiting lowers the loudness just set.
std::size_t toSamples(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return static_cast<std::size_t>(std::llround(seconds * kSampleRate));
}

double toSeconds(std::size_t samples) {
    return static_cast<double>(samples) / kSampleRate;
}

double midiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

double gainToDb(double gain) {
    // The floor joins the curve without a jump, as a gain of 1e-12 is exactly -240 dB; zero
    // therefore gives a finite level.
    return gain > 1e-12 ? 20.0 * std::log10(gain) : -240.0;
}

std::uint64_t seedFrom(std::string_view name) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : name) {
        // The unsigned cast keeps the hash the same whether char is signed or not; a sign-extended
        // byte would flip the upper bits.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

// Spreads one seed over the whole state. splitmix maps distinct counters to distinct words, so the
// state cannot be all zeros, a state next() could never leave.
Rng::Rng(std::uint64_t seed) {
    for (auto& s : _s)
        s = splitmix(seed);
}

std::uint64_t Rng::next() {
    // The result is taken from the state before the update. The XORs below each build on the
    // previous ones, so reordering them changes every sound that draws random numbers.
    const std::uint64_t result = rotl(_s[1] * 5, 7) * 9;
    const std::uint64_t t = _s[1] << 17;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = rotl(_s[3], 45);
    return result;
}

double Rng::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53: the
    // result lies in [0, 1) and never reaches 1.
    return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::bipolar() {
    return uniform() * 2.0 - 1.0;
}

int Rng::range(int lo, int hi) {
    // Both ends are included. An empty or single-value range returns without drawing, so it does
    // not advance the sequence.
    if (hi <= lo) return lo;
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(next() % span);
}

bool Rng::chance(double probability) {
    return uniform() < probability;
}

namespace {
// Residual that turns a naive discontinuity into a band-limited step (two-sample polynomial).
double polyBlep(double t, double dt) {
    // t is the phase since the jump and dt the phase step. The correction runs from -1 to 0 in the
    // sample after the jump and from 0 to +1 in the one before. A saw, naively +1 then -1 at the
    // wrap, thus meets at 0 from both sides.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

float Oscillator::next(Wave wave, double hz, double pulseWidth) {
    // Staying under half a cycle per sample keeps the two correction zones of polyBlep from
    // overlapping. A negative frequency holds the phase still.
    const double dt = std::clamp(hz / kSampleRate, 0.0, 0.49);
    const double p = _phase;
    double v = 0.0;
    switch (wave) {
    case Wave::Sine:
        v = std::sin(kTwoPi * p);
        break;
    case Wave::Triangle:
        // Runs from -1 at phase 0 to +1 at 0.5 and back. It has corners but no jumps, so it needs
        // no step correction.
        v = 1.0 - 4.0 * std::fabs(p - 0.5);
        break;
    case Wave::Saw:
        v = 2.0 * p - 1.0 - polyBlep(p, dt);
        break;
    case Wave::Square: {
        v = p < pulseWidth ? 1.0 : -1.0;
        v += polyBlep(p, dt);
        // q is the phase measured from the falling edge: with a width of 0.5, p = 0.5 gives q = 0.
        // The correction is subtracted there because this edge goes down.
        double q = p + 1.0 - pulseWidth;
        q -= std::floor(q);
        v -= polyBlep(q, dt);
        break;
    }
    }
    _phase += dt;
    _phase -= std::floor(_phase);
    return static_cast<float>(v);
}

float PinkNoise::next(Rng& rng) {
    const double white = rng.bipolar();
    // Three leaky integrators, from slow to fast, overlap so that their sum falls by roughly 3 dB
    // per octave.
    _b0 = 0.99765 * _b0 + white * 0.0990460;
    _b1 = 0.96300 * _b1 + white * 0.2965164;
    _b2 = 0.57000 * _b2 + white * 1.0526913;
    return static_cast<float>((_b0 + _b1 + _b2 + white * 0.1848) * 0.25);
}

double Adsr::at(double t, double gate) const {
    if (t < 0.0) return 0.0;
    auto held = [this](double u) {
        if (u < attack) return attack > 0 ? u / attack : 1.0;
        u -= attack;
        if (u < decay) return 1.0 - (1.0 - sustain) * (decay > 0 ? u / decay : 1.0);
        return sustain;
    };
    if (t < gate) return held(t);
    // The release starts from the level actually reached, not from sustain, so a short note does
    // not jump. With an attack of 0.045 s and a gate of 0.03 s it starts at 0.67, and halfway
    // through the release it is a quarter of that.
    const double level = held(gate);
    const double u = t - gate;
    if (release <= 0.0 || u >= release) return 0.0;
    // Exponential-looking release that still reaches zero at `release`.
    const double x = 1.0 - u / release;
    return level * x * x;
}

double strike(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    // An attack of 0 never gets to this division, and the decay below starts at exactly 1, where
    // the ramp ends.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

double expSweep(double f0, double f1, double t, double seconds) {
    if (t <= 0.0) return f0;
    if (t >= seconds) return f1;
    // Equal times give equal frequency ratios: halfway from 200 to 800 Hz is 400 Hz, not 500. Both
    // ends must be non-zero and of the same sign.
    return f0 * std::pow(f1 / f0, t / seconds);
}

double ramp(double a, double b, double t, double seconds) {
    if (t <= 0.0) return a;
    if (t >= seconds) return b;
    return a + (b - a) * t / seconds;
}

double smooth(double t, double t0, double t1) {
    if (t <= t0) return 0.0;
    if (t >= t1) return 1.0;
    const double x = (t - t0) / (t1 - t0);
    // The slope is zero at both ends, so a modulation faded in this way starts and settles without
    // a kink. When t0 equals t1 the tests above make it a plain step.
    return x * x * (3.0 - 2.0 * x);
}

Svf::Out Svf::process(float x, double cutoffHz, double q) {
    // tan() grows without bound towards half the sample rate, so the cutoff stops short of it.
    // Coefficients are worked out anew on each call, which lets callers sweep the cutoff per
    // sample.
    const double fc = std::clamp(cutoffHz, 10.0, kSampleRate * 0.45);
    const double g = std::tan(kPi * fc / kSampleRate);
    const double k = 1.0 / std::max(q, 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    // Solves the two integrators together for this sample, so the feedback has no one-sample delay
    // and the tuning holds at high cutoffs.
    const double v3 = x - _ic2;
    const double v1 = a1 * _ic1 + a2 * v3;
    const double v2 = _ic2 + a2 * _ic1 + a3 * v3;
    // The trapezoidal update needs the old state on the right-hand side, so both outputs must be
    // computed before either state changes.
    _ic1 = 2.0 * v1 - _ic1;
    _ic2 = 2.0 * v2 - _ic2;
    const double low = v2;
    const double band = v1;
    const double high = x - k * v1 - v2;
    return {static_cast<float>(low), static_cast<float>(band), static_cast<float>(high)};
}

float OnePole::lowpass(float x, double cutoffHz) {
    // The coefficient stays between 0 and 1 for the clamped range, so the state moves towards the
    // input without overshooting.
    const double a = 1.0 - std::exp(-kTwoPi * std::clamp(cutoffHz, 1.0, kSampleRate * 0.45) / kSampleRate);
    _z += a * (x - _z);
    return static_cast<float>(_z);
}

namespace {
// Delay lengths in samples. The uneven values keep the echoes from coinciding; the longest comb
// must stay last, because reverbRingSeconds() reads that entry.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassTuning[4] = {556, 441, 341, 225};

double combFeedback(double roomSize) {
    // Gives 0.7 to 0.98. It must stay below 1 or the combs would never die away. The reverb and
    // its ring estimate both use it, so they agree.
    return 0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0);
}

// Passes round a feedback loop of gain g until it is 60 dB down.
double loopsToSilence(double g) {
    // 60 dB is a factor of 1000, hence the 3: g = 0.5 needs 9.97 passes. A gain outside 0 to 1 has
    // no such decay time and gives 0.
    return g > 0.0 && g < 1.0 ? 3.0 / -std::log10(g) : 0.0;
}
} // namespace

Reverb::Reverb(double roomSize, double damping) {
    for (int i = 0; i < 8; ++i)
        _combs[i].line.assign(kCombTuning[i], 0.0f);
    for (int i = 0; i < 4; ++i)
        _allPasses[i].line.assign(kAllPassTuning[i], 0.0f);
    _feedback = static_cast<float>(combFeedback(roomSize));
    _damp = static_cast<float>(0.4 * std::clamp(damping, 0.0, 1.0));
}

float Reverb::process(float x) {
    const float input = x * 0.015f;
    float out = 0.0f;
    for (auto& c : _combs) {
        // The oldest sample is read before its slot is overwritten, which makes the delay exactly
        // the line's length.
        const float y = c.line[c.pos];
        // A lowpass inside the loop, with unit gain at DC: high frequencies lose more on each
        // pass, while the lows decay by the feedback alone.
        c.store = y * (1.0f - _damp) + c.store * _damp;
        c.line[c.pos] = input + c.store * _feedback;
        if (++c.pos >= c.line.size()) c.pos = 0;
        out += y;
    }
    for (auto& a : _allPasses) {
        const float b = a.line[a.pos];
        // The incoming value has to be stored before out is replaced, since the next stage takes
        // the new out as its input.
        a.line[a.pos] = out + b * 0.5f;
        out = b - out;
        if (++a.pos >= a.line.size()) a.pos = 0;
    }
    // Freeverb's wet scale (3) so that `wet` = 1 is roughly as loud as the dry signal.
    return out * 3.0f;
}

double reverbRingSeconds(double roomSize) {
    // The longest comb decides; damping only shortens the high end. The all-passes add their own lines.
    const double allPasses = kAllPassTuning[0] + kAllPassTuning[1] + kAllPassTuning[2] + kAllPassTuning[3];
    // For a room size of 0.5 the feedback is 0.84: 39.6 passes of 1617 samples plus 1563 for the
    // all-passes, about 65,600 samples.
    return (loopsToSilence(combFeedback(roomSize)) * kCombTuning[7] + allPasses) / kSampleRate;
}

double echoRingSeconds(double delaySeconds, double feedback) {
    // The extra delay covers the first repeat, which comes before any feedback. With 0.2 s and 0.5
    // this is 10 + 1 delays, or 2.2 s.
    return (std::ceil(loopsToSilence(feedback)) + 1.0) * delaySeconds;
}

// The buffer keeps its length, so a tail running past the end is lost; append silence first if it
// should ring out.
void applyReverb(Buffer& b, double roomSize, double damping, double wet, double dry) {
    Reverb r(roomSize, damping);
    for (auto& s : b)
        s = static_cast<float>(dry * s + wet * r.process(s));
}

void applyEcho(Buffer& b, double delaySeconds, double feedback, double wet, double toneHz) {
    const std::size_t d = std::max<std::size_t>(1, toSamples(delaySeconds));
    std::vector<float> line(d, 0.0f);
    std::size_t pos = 0;
    OnePole tone;
    for (auto& s : b) {
        const float delayed = line[pos];
        // Stores the dry sample, before the echo is added to it below; otherwise the repeats would
        // be fed back twice. With wet 0.4 and feedback 0.5 the repeats start at 0.4, 0.2, 0.1,
        // each after the first also darkened by the filter.
        line[pos] = s + tone.lowpass(delayed, toneHz) * static_cast<float>(feedback);
        if (++pos >= d) pos = 0;
        s += static_cast<float>(wet) * delayed;
    }
}

void mixAt(Buffer& dst, const Buffer& src, std::size_t offset, double gain) {
    // The destination grows to fit but never shrinks. The source must be a different buffer, as
    // growing it would move the end of the loop below.
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
    const auto g = static_cast<float>(gain);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[offset + i] += g * src[i];
}

void mixInto(Buffer& dst, const Buffer& src, double atSeconds, double gain) {
    mixAt(dst, src, toSamples(atSeconds), gain);
}

void scale(Buffer& b, double gain) {
    const auto g = static_cast<float>(gain);
    for (auto& s : b)
        s *= g;
}

void fadeIn(Buffer& b, double seconds) {
    const std::size_t n = std::min(b.size(), toSamples(seconds));
    for (std::size_t i = 0; i < n; ++i)
        b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / n));
}

void fadeOut(Buffer& b, double seconds) {
    const std::size_t n = std::min(b.size(), toSamples(seconds));
    const std::size_t start = b.size() - n;
    // Counting from i + 1 puts the last sample at exactly zero: over four samples the gains are
    // 0.85, 0.5, 0.15 and 0.
    for (std::size_t i = 0; i < n; ++i)
        b[start + i] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * (i + 1) / n));
}

void highpassInPlace(Buffer& b, double hz) {
    Svf f;
    for (auto& s : b)
        s = f.highpass(s, hz);
}

void lowpassInPlace(Buffer& b, double hz) {
    Svf f;
    for (auto& s : b)
        s = f.lowpass(s, hz);
}

namespace {
// Mean square of the loudest `seconds`-long window (plain average) and of the last `seconds`.
double loudestMeanSquare(const Buffer& b, double seconds) {
    const std::size_t window = std::min(b.size(), std::max<std::size_t>(1, toSamples(seconds)));
    double sum = 0.0, loudest = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        sum += static_cast<double>(b[i]) * b[i];
        if (i >= window) sum -= static_cast<double>(b[i - window]) * b[i - window];
        // Only full windows count. The window was cut to the buffer's length above, so a shorter
        // sound still gets one.
        if (i + 1 >= window) loudest = std::max(loudest, sum / static_cast<double>(window));
    }
    return loudest;
}

double lastMeanSquare(const Buffer& b, double seconds) {
    const std::size_t n = std::min(b.size(), std::max<std::size_t>(1, toSamples(seconds)));
    double sum = 0.0;
    for (std::size_t i = b.size() - n; i < b.size(); ++i)
        sum += static_cast<double>(b[i]) * b[i];
    return n ? sum / static_cast<double>(n) : 0.0;
}
} // namespace

void trimTail(Buffer& b, double thresholdDb, double keepSeconds) {
    // The threshold is relative to the loudest 50 ms, so the cut does not depend on the overall
    // level. For a silent buffer it is 0, no sample is below it, and nothing is trimmed.
    const auto threshold = static_cast<float>(std::sqrt(loudestMeanSquare(b, 0.05)) * dbToGain(thresholdDb));
    std::size_t last = b.size();
    while (last > 0 && std::fabs(b[last - 1]) < threshold)
        --last;
    const std::size_t keep = std::min(b.size(), last + toSamples(keepSeconds));
    b.resize(keep);
    // The fade covers the kept margin after the last sample above the threshold. If the sound runs
    // to the end of the buffer, there is no margin and the fade falls on the sound itself.
    fadeOut(b, std::min(keepSeconds, toSeconds(b.size())));
}

double tailBelowLoudestDb(const Buffer& b, double tailSeconds, double loudestSeconds) {
    if (b.empty()) return 0.0;
    // Mean squares are powers, hence 10 and not 20. The floor keeps a silent tail finite.
    return 10.0 * std::log10(std::max(loudestMeanSquare(b, loudestSeconds), 1e-30) /
                             std::max(lastMeanSquare(b, tailSeconds), 1e-30));
}

Levels measure(const Buffer& b, double windowSeconds) {
    double peak = 0.0;
    double total = 0.0;
    // Running mean square with a `windowSeconds` time constant, as `sox stats` keeps it.
    const double a = 1.0 - std::exp(-1.0 / std::max(1.0, windowSeconds * kSampleRate));
    double running = 0.0;
    double best = 0.0;
    for (float s : b) {
        const double sq = static_cast<double>(s) * s;
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
        total += sq;
        // Starts from zero, so brief sounds read lower than their plain RMS: a steady level held
        // for one time constant reaches 63 % of its power, about 2 dB short.
        running += a * (sq - running);
        best = std::max(best, running);
    }
    Levels l;
    l.peakDb = gainToDb(peak);
    l.rmsDb = b.empty() ? -240.0 : gainToDb(std::sqrt(total / static_cast<double>(b.size())));
    l.rmsPeakDb = gainToDb(std::sqrt(best));
    return l;
}

void limitPeaks(Buffer& b, double ceilingDb, double lookaheadSeconds, double releaseSeconds) {
    const double ceiling = dbToGain(ceilingDb);
    const std::size_t n = b.size();
    const std::size_t look = std::max<std::size_t>(1, toSamples(lookaheadSeconds));
    // Gain each sample needs on its own.
    std::vector<double> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::fabs(b[i]);
        need[i] = a > ceiling ? ceiling / a : 1.0;
    }
    // Minimum over the next `look` samples, so the gain is already down when a peak arrives.
    std::vector<double> ahead(n);
    std::deque<std::size_t> window;
    for (std::size_t k = n + look; k-- > 0;) {
        if (k < n) {
            // A later sample that needs no more reduction than this one can no longer be the
            // minimum. Dropping it keeps the smallest need at the front, and the whole scan
            // linear.
            while (!window.empty() && need[window.back()] >= need[k])
                window.pop_back();
            window.push_back(k);
        }
        while (!window.empty() && window.front() > k + look)
            window.pop_front();
        if (k < n) ahead[k] = window.empty() ? 1.0 : need[window.front()];
    }
    // Slow release: the gain may fall at once but rises back gradually.
    const double rel = 1.0 - std::exp(-1.0 / std::max(1.0, releaseSeconds * kSampleRate));
    double g = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Never exceeds the look-ahead minimum, which the averaging below relies on.
        g = std::min(ahead[i], g + (1.0 - g) * rel);
        ahead[i] = g;
    }
    // Average over the previous `look` samples: a smooth ramp that still stays below every need.
    // Before the first sample the gain is taken as the first one, so an opening peak is caught too.
    if (n == 0) return;
    std::vector<double> history(look, ahead[0]);
    double sum = ahead[0] * static_cast<double>(look);
    for (std::size_t i = 0; i < n; ++i) {
        // Swaps the value from `look` samples ago for the current one. With look = 4 and a peak
        // needing 0.5 at sample 100, the gains from sample 96 on are 0.875, 0.75, 0.625, 0.5 and
        // 0.5, so the ramp is complete in time.
        sum += ahead[i] - history[i % look];
        history[i % look] = ahead[i];
        // The cap absorbs rounding in the running sum, which could otherwise lift the gain
        // slightly above 1.
        b[i] = static_cast<float>(b[i] * std::min(sum / static_cast<double>(look), 1.0));
    }
}

namespace {
void normalise(Buffer& b, double targetDb, double ceilingDb, bool windowed) {
    for (int pass = 0; pass < 6; ++pass) {
        const Levels l = measure(b);
        const double current = windowed ? l.rmsPeakDb : l.rmsDb;
        // Silence has no level to correct; without this exit it would be given an enormous gain.
        if (current < -200.0) return;
        const double correction = targetDb - current;
        if (std::fabs(correction) < 0.05 && l.peakDb <= ceilingDb + 1e-6) return;
        scale(b, dbToGain(correction));
        // From -20 to a target of -13 dB the gain is 7 dB, so a peak at -6 lands at +1 and is
        // limited. That costs loudness, which the next pass makes up. The ceiling wins if both
        // cannot be met, and the 0.05 dB margin leaves room for rounding.
        if (measure(b).peakDb > ceilingDb) limitPeaks(b, ceilingDb - 0.05);
    }
    // Whatever happened above, never leave a sample over the ceiling.
    if (measure(b).peakDb > ceilingDb) limitPeaks(b, ceilingDb - 0.05);
}
} // namespace

void normaliseRmsPeak(Buffer& b, double rmsPeakDb, double ceilingDb) {
    normalise(b, rmsPeakDb, ceilingDb, true);
}

void normaliseRms(Buffer& b, double rmsDb, double ceilingDb) {
    normalise(b, rmsDb, ceilingDb, false);
}

} // namespace soundgen
