// Instruments.cpp — the note and drum voices declared in Instruments.h.
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {
// Struck voices decay faster the higher they are, as real bars, tines and strings do.
double pitchDecay(double hz, double tauAt220) {
    return tauAt220 * std::sqrt(220.0 / std::max(hz, 20.0));
}

// A fixed-frequency sinusoid advanced by complex rotation: no sin() per sample, renormalised now and
// then so rounding cannot make it grow or shrink.
class Phasor {
public:
    explicit Phasor(double hz)
        : _c(std::cos(kTwoPi * hz / kSampleRate)), _s(std::sin(kTwoPi * hz / kSampleRate)) {}
    // sin of the current phase; then advances one sample.
    double next() {
        const double v = _im;
        const double re = _re * _c - _im * _s;
        _im = _re * _s + _im * _c;
        _re = re;
        if (++_count == 4096) {
            _count = 0;
            const double n = 1.0 / std::sqrt(_re * _re + _im * _im);
            _re *= n;
            _im *= n;
        }
        return v;
    }
    double cosine() const { return _re; }

private:
    double _c, _s;
    double _re = 1.0, _im = 0.0;
    int _count = 0;
};

// strike() computed by recursion: a linear attack, then a multiply per sample for the decay.
class StrikeEnvelope {
public:
    StrikeEnvelope(double attack, double tau)
        : _attackSamples(std::max(1.0, attack * kSampleRate)), _k(std::exp(-1.0 / (tau * kSampleRate))) {}
    double next() {
        if (_n < _attackSamples) return ++_n / _attackSamples;
        const double v = _level;
        _level *= _k;
        return v;
    }

private:
    double _attackSamples;
    double _k;
    double _n = 0.0;
    double _level = 1.0;
};

// A release tail that cuts a ringing note `release` seconds after its key is let go.
double keyRelease(double t, double gate, double release) {
    if (t <= gate) return 1.0;
    const double u = (t - gate) / release;
    return u >= 1.0 ? 0.0 : (1.0 - u) * (1.0 - u);
}
} // namespace

Buffer electricPiano(double hz, double seconds, double velocity) {
    const double release = 0.25;
    Buffer b(toSamples(seconds + release));
    StrikeEnvelope env(0.003, pitchDecay(hz, 1.6));
    // FM index: a bright knock at the start that settles to a mellow tone.
    StrikeEnvelope knock(0.0, 0.18);
    Phasor modulator(hz);
    // A faint tine an octave and a fifth up, gone in a few tens of milliseconds.
    Phasor tine(hz * 3.0);
    StrikeEnvelope tineEnv(0.0, 0.03);
    const double tineLevel = hz * 3.0 < 9000.0 ? 0.12 : 0.0;
    double phase = 0.0;
    const double dt = hz / kSampleRate;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double index = velocity * (1.1 * knock.next() + 0.25);
        const double carrier = std::sin(kTwoPi * phase + index * modulator.next());
        phase += dt;
        phase -= std::floor(phase);
        const double v = carrier + tineLevel * tine.next() * tineEnv.next();
        b[i] = static_cast<float>(velocity * env.next() * keyRelease(t, seconds, release) * v);
    }
    return b;
}

Buffer marimba(double hz, double seconds, double velocity) {
    const double release = 0.12;
    const double length = std::min(seconds, pitchDecay(hz, 0.9) * 3.0) + release;
    Buffer b(toSamples(length));
    const double tau = pitchDecay(hz, 0.45);
    // A tuned bar: the fundamental, the bar's fourth partial (3.93) and a faint ninth (9.2).
    Phasor p1(hz), p2(hz * 3.93), p3(hz * 9.2);
    StrikeEnvelope e1(0.002, tau), e2(0.001, tau * 0.18), e3(0.001, 0.012);
    const double a2 = hz * 3.93 < 12000.0 ? 0.3 : 0.0;
    const double a3 = hz * 9.2 < 14000.0 ? 0.08 : 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double v = p1.next() * e1.next() + a2 * p2.next() * e2.next() + a3 * p3.next() * e3.next();
        b[i] = static_cast<float>(velocity * v * keyRelease(t, length - release, release));
    }
    return b;
}

Buffer musicBox(double hz, double seconds, double velocity) {
    const double length = std::max(seconds, 0.2) + pitchDecay(hz, 1.4) * 2.5;
    Buffer b(toSamples(length));
    const double tau = pitchDecay(hz, 1.2);
    // A struck steel tine: its inharmonic partials ring for shorter and shorter times.
    static constexpr double kRatios[4] = {1.0, 2.76, 5.40, 8.93};
    static constexpr double kAmps[4] = {1.0, 0.28, 0.12, 0.05};
    static constexpr double kTaus[4] = {1.0, 0.3, 0.12, 0.06};
    std::vector<Phasor> partials;
    std::vector<StrikeEnvelope> envs;
    std::vector<double> amps;
    for (int p = 0; p < 4; ++p) {
        if (hz * kRatios[p] > 15000.0) continue;
        partials.emplace_back(hz * kRatios[p]);
        envs.emplace_back(0.0015, tau * kTaus[p]);
        amps.push_back(kAmps[p]);
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        double v = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p)
            v += amps[p] * partials[p].next() * envs[p].next();
        b[i] = static_cast<float>(velocity * v);
    }
    fadeOut(b, 0.05);
    return b;
}

Buffer bell(double hz, double seconds, double velocity) {
    const double length = std::max(seconds, 0.3) + 1.2;
    Buffer b(toSamples(length));
    static constexpr double kRatios[6] = {1.0, 2.0, 2.4, 3.0, 4.2, 5.4};
    static constexpr double kAmps[6] = {1.0, 0.5, 0.35, 0.25, 0.15, 0.08};
    static constexpr double kTaus[6] = {0.9, 0.5, 0.35, 0.25, 0.12, 0.07};
    std::vector<Phasor> partials;
    std::vector<StrikeEnvelope> envs;
    std::vector<double> amps;
    for (int p = 0; p < 6; ++p) {
        if (hz * kRatios[p] > 15000.0) continue;
        partials.emplace_back(hz * kRatios[p]);
        envs.emplace_back(0.001, kTaus[p]);
        amps.push_back(kAmps[p]);
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        double v = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p)
            v += amps[p] * partials[p].next() * envs[p].next();
        b[i] = static_cast<float>(velocity * v * 0.5);
    }
    fadeOut(b, 0.1);
    return b;
}

Buffer pluck(double hz, double seconds, double velocity, Rng& rng, double brightness) {
    // Karplus–Strong: a noise burst circulating in a delay line with an averaging loop filter.
    const double release = 0.08;
    Buffer b(toSamples(seconds + release));
    const double period = static_cast<double>(kSampleRate) / hz - 0.5;
    const std::size_t lineLength = static_cast<std::size_t>(period) + 4;
    std::vector<double> line(lineLength, 0.0);
    // Excitation: one period of smoothed noise; a darker burst gives a softer, rounder string.
    OnePole colour, colour2;
    const double cutoff = 600.0 + 6000.0 * brightness;
    for (std::size_t i = 0; i < lineLength; ++i)
        line[i] = colour2.lowpass(colour.lowpass(static_cast<float>(rng.bipolar()), cutoff), cutoff);
    // Two passes of smoothing leave a small burst; bring it back to unit amplitude. Most of its energy is
    // in upper harmonics that the loop filter removes within a few periods, hence the gain of 3 below.
    double burstPeak = 1e-9;
    for (double v : line)
        burstPeak = std::max(burstPeak, std::fabs(v));
    for (double& v : line)
        v /= burstPeak;
    double mean = 0.0;
    for (double v : line)
        mean += v;
    mean /= static_cast<double>(lineLength);
    for (double& v : line)
        v -= mean;
    // Decay per pass tuned so that a note rings for about its pitch-dependent time.
    const double ringSeconds = pitchDecay(hz, 1.4);
    const double loss = std::pow(0.001, 1.0 / (ringSeconds * hz));
    std::vector<double> out(b.size() + lineLength, 0.0);
    for (std::size_t i = 0; i < lineLength; ++i)
        out[i] = line[i];
    for (std::size_t n = lineLength; n < out.size(); ++n) {
        const double pos = static_cast<double>(n) - period;
        const auto i0 = static_cast<std::size_t>(pos);
        const double frac = pos - static_cast<double>(i0);
        const double d0 = out[i0] * (1.0 - frac) + out[i0 + 1] * frac;
        const double dm = i0 > 0 ? out[i0 - 1] * (1.0 - frac) + out[i0] * frac : d0;
        out[n] = loss * 0.5 * (d0 + dm);
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        b[i] = static_cast<float>(3.0 * velocity * out[i] * keyRelease(t, seconds, release));
    }
    fadeIn(b, 0.002);
    return b;
}

Buffer softLead(double hz, double seconds, double velocity, Rng& rng) {
    const Adsr env{0.045, 0.12, 0.78, 0.14};
    Buffer b(toSamples(env.length(seconds)));
    Oscillator o;
    Svf breath;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        // Vibrato fades in after the attack, as a player's would.
        const double vib = 1.0 + 0.0035 * smooth(t, 0.18, 0.45) * std::sin(kTwoPi * 5.2 * t);
        const double f = hz * vib;
        const double ph = o.phase();
        o.sine(f);
        // Harmonics 2 to 4 from the angle-sum identities: two trigonometric calls instead of four.
        const double s1 = std::sin(kTwoPi * ph), c1 = std::cos(kTwoPi * ph);
        const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * s1 * s1;
        const double s3 = s1 * c2 + c1 * s2, s4 = 2.0 * s2 * c2;
        const double tone = s1 + 0.22 * s2 + 0.07 * s3 + 0.025 * s4;
        const double noise = breath.bandpass(static_cast<float>(rng.bipolar()), hz * 2.0, 2.5);
        const double chiff = 1.0 + 1.5 * std::exp(-t / 0.03);
        b[i] = static_cast<float>(velocity * env.at(t, seconds) * (0.8 * tone + 0.09 * chiff * noise));
    }
    return b;
}

Buffer brass(double hz, double seconds, double velocity) {
    const Adsr env{0.025, 0.12, 0.8, 0.12};
    const Adsr filterEnv{0.04, 0.25, 0.45, 0.15};
    Buffer b(toSamples(env.length(seconds)));
    Oscillator a(0.0), c(0.37), sub(0.11);
    Svf lp, lp2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        // A small scoop up to pitch at the start of the note, then a late vibrato.
        const double scoop = std::pow(2.0, -0.3 / 12.0 * std::exp(-t / 0.025));
        const double vib = 1.0 + 0.004 * smooth(t, 0.2, 0.5) * std::sin(kTwoPi * 5.5 * t);
        const double f = hz * scoop * vib;
        const double raw = 0.5 * a.saw(f * 1.0035) + 0.5 * c.saw(f * 0.9965) + 0.25 * sub.square(f * 0.5);
        const double cut = hz * (1.2 + 5.0 * velocity * filterEnv.at(t, seconds));
        const float y = lp2.lowpass(lp.lowpass(static_cast<float>(raw), cut, 0.8), cut * 1.5, 0.6);
        b[i] = static_cast<float>(velocity * env.at(t, seconds) * y);
    }
    return b;
}

Buffer pad(double hz, double seconds, double velocity) {
    const Adsr env{0.35, 0.4, 0.8, 0.6};
    Buffer b(toSamples(env.length(seconds)));
    Oscillator o1(0.0), o2(0.31), o3(0.67);
    Svf lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double raw = o1.saw(hz * 0.996) + o2.saw(hz * 1.004) + 0.6 * o3.triangle(hz * 2.0);
        const float y = lp.lowpass(static_cast<float>(raw), std::min(1400.0, hz * 5.0), 0.6);
        b[i] = static_cast<float>(velocity * 0.4 * env.at(t, seconds) * y);
    }
    return b;
}

Buffer bass(double hz, double seconds, double velocity) {
    const double release = 0.07;
    Buffer b(toSamples(seconds + release));
    Oscillator s, tri, saw;
    Svf lp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double body = s.sine(hz) + 0.35 * tri.triangle(hz);
        const double edge = lp.lowpass(saw.saw(hz), hz * (2.0 + 4.0 * std::exp(-t / 0.06)), 0.7);
        const double env =
            (0.55 + 0.45 * std::exp(-t / 0.25)) * std::min(1.0, t / 0.006) * keyRelease(t, seconds, release);
        b[i] = static_cast<float>(velocity * env * (0.75 * body + 0.3 * edge));
    }
    return b;
}

Buffer kick(double velocity) {
    Buffer b(toSamples(0.45));
    Oscillator o;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double f = 48.0 + 80.0 * std::exp(-t / 0.035);
        const double body = o.sine(f) * strike(t, 0.002, 0.16);
        const double click = std::sin(kTwoPi * 1200.0 * t) * std::exp(-t / 0.004) * 0.15;
        b[i] = static_cast<float>(velocity * (body + click));
    }
    fadeOut(b, 0.05);
    return b;
}

Buffer rim(double velocity, Rng& rng) {
    Buffer b(toSamples(0.12));
    Svf bp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        const double tone = std::sin(kTwoPi * 820.0 * t) * std::exp(-t / 0.018);
        const double noise =
            bp.bandpass(static_cast<float>(rng.bipolar()), 2200.0, 2.0) * std::exp(-t / 0.012);
        b[i] = static_cast<float>(velocity * (0.6 * tone + 0.9 * noise));
    }
    fadeOut(b, 0.02);
    return b;
}

Buffer shaker(double velocity, Rng& rng) {
    Buffer b(toSamples(0.1));
    Svf hp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        // Beads rattle in: a soft swell over a few milliseconds before the fall.
        const double env = t < 0.012 ? t / 0.012 : std::exp(-(t - 0.012) / 0.028);
        b[i] = static_cast<float>(velocity * 0.7 * env *
                                  hp.highpass(static_cast<float>(rng.bipolar()), 5500.0, 0.8));
    }
    fadeOut(b, 0.02);
    return b;
}

Buffer hat(double velocity, bool open, Rng& rng) {
    const double tau = open ? 0.14 : 0.022;
    Buffer b(toSamples(open ? 0.6 : 0.12));
    Svf hp;
    Oscillator m1, m2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        // Noise plus two clangorous squares, the classic metallic recipe.
        const double metal = 0.3 * m1.square(5400.0) + 0.3 * m2.square(7900.0);
        const double x = 0.7 * rng.bipolar() + metal;
        b[i] = static_cast<float>(velocity * 0.6 * strike(t, 0.001, tau) *
                                  hp.highpass(static_cast<float>(x), 7000.0));
    }
    fadeOut(b, 0.03);
    return b;
}

Buffer snap(double velocity, Rng& rng) {
    Buffer b(toSamples(0.25));
    Svf bp;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = toSeconds(i);
        // Three quick bursts and a short tail: a soft finger snap / clap.
        double env = std::exp(-t / 0.06) * 0.5;
        for (double at : {0.0, 0.009, 0.018})
            if (t >= at) env += std::exp(-(t - at) / 0.004);
        b[i] = static_cast<float>(velocity * 0.6 * env *
                                  bp.bandpass(static_cast<float>(rng.bipolar()), 1600.0, 1.4));
    }
    fadeOut(b, 0.04);
    return b;
}

} // namespace soundgen
