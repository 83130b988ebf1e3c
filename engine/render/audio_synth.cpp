/*
 * Computes a clip's samples from its style, frequency and length. synthesise clamps the numbers,
 * hands a zeroed array of doubles to the wave function of the style, and lets toPcm scale the
 * result to a common peak. The wave functions write into that array by reference, so one of them
 * can also shorten it. Tone, siren and engine close their loops by tuning notes to whole cycles,
 * noise by blending its end into its start.
 */
#include "engine/render/audio_synth.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace hp {
namespace {

constexpr double kTau = 2 * std::numbers::pi;

bool named(std::string_view name, std::string_view word) {
    // Only `name` is lowered, so `word` must be lower case already. It matches anywhere in the
    // name: "PoliceSiren2" contains "siren".
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

// A frequency nudged so that a whole number of cycles (a multiple of `multiple`) fits.
double wholeCycles(double f, size_t n, int rate, int multiple = 1) {
    double seconds = static_cast<double>(n) / rate;
    // For 447 Hz over 0.1 s, 44.7 cycles round to 45, giving 450 Hz; with `multiple` 2 they become
    // 44, giving 440 Hz. The floor of 1 keeps a low note in a short clip from rounding to no
    // cycles at all.
    double cycles = std::max(1.0, std::round(f * seconds / multiple)) * multiple;
    return cycles / seconds;
}

std::vector<int16_t> toPcm(const std::vector<double>& x) {
    // The tiny starting peak avoids a division by zero for an all-zero wave, which stays silent.
    double peak = 1e-9;
    for (double v : x) peak = std::max(peak, std::abs(v));
    double gain = 0.8 / peak;  // every clip peaks at the same level; sources set loudness
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(x[i] * gain, -1.0, 1.0) * 32767));
    return out;
}

void addNote(std::vector<double>& x, size_t start, size_t len, double f, double amp, int rate,
             double decay) {
    // Adds to what is there, so notes can overlap, and cuts a note off at the end of the clip. The
    // 4 ms rise and 10 ms fall keep its edges from clicking; `decay` is the exponential rate per
    // second.
    for (size_t i = 0; i < len && start + i < x.size(); ++i) {
        double t = static_cast<double>(i) / rate;
        double fadeIn = std::min(1.0, t / 0.004);
        double fadeOut = std::min(1.0, static_cast<double>(len - i) / (0.01 * rate));
        double env = fadeIn * fadeOut * std::exp(-t * decay);
        x[start + i] += amp * env * (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t));
    }
}

// One style's wave, before it is scaled to 16 bits: `x` comes zeroed with the clip's samples.
struct Wave {
    // A reference, so passing Wave by value still changes the caller's samples, including their
    // number.
    std::vector<double>& x;
    double f;
    int rate;
    size_t n() const { return x.size(); }
    double t(size_t i) const { return static_cast<double>(i) / rate; }
};

void toneWave(Wave w) {
    double g = wholeCycles(w.f, w.n(), w.rate);
    for (size_t i = 0; i < w.n(); ++i)
        w.x[i] = std::sin(kTau * g * w.t(i)) + 0.15 * std::sin(kTau * 2 * g * w.t(i));
}

void clickWave(Wave w) {
    double g = std::max(w.f, 1200.0);
    // The decay leaves about 1.5% of the level after 30 ms, and the 0.8 ms rise softens the start.
    for (size_t i = 0; i < w.n(); ++i)
        w.x[i] =
            std::sin(kTau * g * w.t(i)) * std::exp(-w.t(i) * 140) * std::min(1.0, w.t(i) / 0.0008);
}

// Hi-lo: each half holds whole cycles of its note.
void sirenWave(Wave w) {
    const size_t n = w.n(), half = n / 2;
    double lo = wholeCycles(w.f, half, w.rate), hi = wholeCycles(w.f * 4 / 3, n - half, w.rate);
    for (size_t i = 0; i < n; ++i) {
        double g = i < half ? lo : hi;
        // The phase restarts at zero for the second half. As the first half ends on a whole cycle,
        // the switch of note makes no jump. With f at 600 the notes are near 600 and 800 Hz.
        double ph = kTau * g * w.t(i < half ? i : i - half);
        w.x[i] = std::sin(ph) + 0.33 * std::sin(3 * ph) + 0.2 * std::sin(5 * ph);
    }
}

// I-V-vi-IV, four arpeggiated eighths a chord, with a soft bass per chord.
void musicWave(Wave w) {
    // Semitones above the root `f`. The melody plays them an octave up and the bass an octave
    // down, so a 220 Hz root starts with 440 Hz over 110 Hz.
    const double chords[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    const int steps = 32;
    // Rounds down, so up to 31 samples at the end stay silent: 176400 samples make 32 steps of
    // 5512 and leave 16.
    size_t step = w.n() / steps;
    auto semi = [&](double s) { return w.f * std::pow(2.0, s / 12.0); };
    for (int s = 0; s < steps; ++s) {
        const double* chord = chords[(s / 8) % 4];
        const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        double note = semi(chord[pattern[s % 8]] + 12);
        addNote(w.x, static_cast<size_t>(s) * step, step, note, 0.35, w.rate, 6);
        if (s % 8 == 0)
            addNote(w.x, static_cast<size_t>(s) * step, step * 8, semi(chord[0] - 12), 0.5, w.rate,
                    1.2);
    }
}

// Fixed seed: the same clip sounds the same every run.
struct WhiteNoise {
    std::mt19937 engine{7};
    std::uniform_real_distribution<double> white{-1, 1};
    double operator()() { return white(engine); }
};

// Low-passed noise, cross-faded with its own start so the loop has no seam.
void noiseWave(Wave w) {
    WhiteNoise white;
    const size_t n = w.n();
    double lp = 0;
    for (size_t i = 0; i < n; ++i) w.x[i] = lp += 0.25 * (white() - lp);
    size_t fade = std::min(n / 4, static_cast<size_t>(0.05 * w.rate));
    // Sample 0 becomes the old sample n - fade, which directly followed the last one kept, so the
    // wrap is continuous. The blended tail is then cut off: one second at 44100 Hz loses 2205
    // samples and ends up 50 ms short.
    for (size_t i = 0; i < fade; ++i) {
        double a = static_cast<double>(i) / fade;
        w.x[i] = a * w.x[i] + (1 - a) * w.x[n - fade + i];
    }
    w.x.resize(n - fade);
}

void crashWave(Wave w) {
    WhiteNoise white;
    double lp = 0;
    for (size_t i = 0; i < w.n(); ++i) {
        const double t = w.t(i);
        // A larger step than in noiseWave lets more high frequencies through. The 55 Hz thump dies
        // away twice as fast as the noise.
        lp += 0.45 * (white() - lp);
        double env = std::exp(-t * 7) * std::min(1.0, t / 0.002);
        w.x[i] = lp * env + 0.8 * std::sin(kTau * 55 * t) * std::exp(-t * 14);
    }
}

void chimeWave(Wave w) {
    // The first note gets 80 ms and the second, a fourth higher, gets the rest. A clip of 80 ms or
    // less has only the first.
    size_t first = std::min(w.n(), static_cast<size_t>(0.08 * w.rate));
    addNote(w.x, 0, first, w.f, 0.7, w.rate, 8);
    addNote(w.x, first, w.n() - first, w.f * 4 / 3, 1.0, w.rate, 5);
}

// Harmonics of a firing note plus a half-speed rumble: an even number of cycles so the rumble
// closes the loop too.
void engineWave(Wave w) {
    double g = wholeCycles(w.f, w.n(), w.rate, 2);
    for (size_t i = 0; i < w.n(); ++i) {
        double ph = kTau * g * w.t(i);
        double v = 0;
        for (int k = 1; k <= 8; ++k) v += std::sin(k * ph + 0.7 * k) / k;
        // The half-speed sine swings the harmonics' level between 0.5 and 1 and is also added as a
        // tone of its own.
        w.x[i] = v * (0.75 + 0.25 * std::sin(ph / 2)) + 0.35 * std::sin(ph / 2);
    }
}

void wave(SynthStyle style, Wave w) {
    // A style without a case here would leave the samples at zero, so the clip would be silent.
    switch (style) {
        case SynthStyle::tone:
            return toneWave(w);
        case SynthStyle::click:
            return clickWave(w);
        case SynthStyle::siren:
            return sirenWave(w);
        case SynthStyle::music:
            return musicWave(w);
        case SynthStyle::noise:
            return noiseWave(w);
        case SynthStyle::crash:
            return crashWave(w);
        case SynthStyle::chime:
            return chimeWave(w);
        case SynthStyle::engine:
            return engineWave(w);
    }
}

}  // namespace

SynthStyle synthStyle(ClipKind kind, std::string_view name, float duration) {
    switch (kind) {
        case ClipKind::engine:
            return SynthStyle::engine;
        case ClipKind::chime:
            return SynthStyle::chime;
        case ClipKind::noise:
            return named(name, "crash") ? SynthStyle::crash : SynthStyle::noise;
        case ClipKind::tone:
        // File clips come here when their file could not be loaded, and are then chosen by name
        // like tones.
        case ClipKind::file:
            break;
    }
    // The order decides between several matches: "music_click" is music. Length is tested last, so
    // a 50 ms clip named "siren" remains a siren.
    if (named(name, "siren")) return SynthStyle::siren;
    if (named(name, "music")) return SynthStyle::music;
    if (named(name, "click") || duration < 0.06f) return SynthStyle::click;
    return SynthStyle::tone;
}

std::vector<int16_t> synthesise(SynthStyle style, float frequency, float duration, int rate) {
    // Tested for finiteness first, because clamp would let NaN through. An infinite duration
    // therefore becomes 1 s, not 30.
    double f =
        std::clamp(std::isfinite(frequency) ? static_cast<double>(frequency) : 440.0, 20.0, 8000.0);
    double d =
        std::clamp(std::isfinite(duration) ? static_cast<double>(duration) : 1.0, 0.01, 30.0);
    const auto n = static_cast<size_t>(std::max(1.0, std::round(d * rate)));
    std::vector<double> x(n, 0.0);
    wave(style, Wave{x, f, rate});
    return toPcm(x);
}

}  // namespace hp
