/*
 * Builds test waveforms and measures the pitch, level and smoothness of a processed signal. The
 * generators return a new vector; the measurements read a raw pointer over a given range without
 * bounds checks, so the caller must keep that range inside the buffer. Nothing is kept between
 * calls. peakFrequencyNear works by calling lineMagnitude once per candidate frequency.
 */
#pragma once

#include <cmath>
#include <random>
#include <vector>

// Generated signals and pitch measurements shared by the pitch detector and corrector tests.
namespace velmor::test::pitch
{
constexpr double twoPi = 6.283185307179586;

// Positive when frequency is the higher one: 880 against 440 gives 1200, one octave. Both must be
// above zero.
inline double cents (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

// Fundamental plus harmonics falling off as 1/k, peak around 0.5.
inline std::vector<float> harmonicTone (double frequency, double sampleRate, int numSamples, int harmonics = 5)
{
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        double v = 0.0;
        // No harmonic is dropped at half the sample rate, so harmonics · frequency must stay below
        // it or the upper ones alias: 5 kHz at 48 kHz puts k = 5 at 25 kHz.
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin (twoPi * k * frequency * n / sampleRate) / k;
        out[(size_t) n] = (float) (0.3 * v);
    }
    return out;
}

inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        out[(size_t) n] = amplitude * (float) std::sin (twoPi * frequency * n / sampleRate);
    return out;
}

inline std::vector<float> whiteNoise (int numSamples, unsigned seed, float amplitude = 0.3f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);
    for (auto& v : out)
        v = uniform (generator);
    return out;
}

// Mean frequency over [start, start + length) from linearly interpolated upward zero crossings.
inline double zeroCrossingFrequency (const float* x, int start, int length, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int n = start + 1; n < start + length; ++n)
    {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            // Samples −0.25 and 0.75 give −0.25 / −1.0 = 0.25, a crossing a quarter of the way
            // past n − 1. The test above keeps the divisor below zero.
            const double t = (n - 1) + x[n - 1] / (double) (x[n - 1] - x[n]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // Crossings enclose one period fewer than their count: 5 of them over 400 samples at 48 kHz
    // give 4 · 48000 / 400 = 480 Hz.
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Largest sample-to-sample step over [start, end).
inline float largestStep (const float* x, int start, int end)
{
    float step = 0.0f;
    for (int n = std::max (start, 1); n < end; ++n)
        step = std::max (step, std::abs (x[n] - x[n - 1]));
    return step;
}
} // namespace velmor::test::pitch

namespace velmor::test::pitch
{
// |DFT| of x[start, start + length) at one frequency, Hann-windowed.
inline double lineMagnitude (const float* x, int start, int length, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    const double step = twoPi * frequency / sampleRate;
    for (int n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * n / (length - 1));
        re += w * x[start + n] * std::cos (step * n);
        im -= w * x[start + n] * std::sin (step * n);
    }
    // A Hann window sums to about length / 2, so this scaling makes a sine of amplitude A read
    // about A.
    return 2.0 * std::sqrt (re * re + im * im) / (0.5 * length);
}

// Frequency of the strongest line within [guess·2^(lowCents/1200), guess·2^(highCents/1200)]: a scan in
// 0.25-cent steps refined by a parabola through the three best.
inline double peakFrequencyNear (const float* x, int start, int length, double sampleRate, double guess,
                                 double lowCents, double highCents)
{
    constexpr double stepCents = 0.25;
    const int steps = (int) std::lround ((highCents - lowCents) / stepCents);
    std::vector<double> magnitudes ((size_t) steps + 1);
    int best = 0;
    for (int s = 0; s <= steps; ++s)
    {
        const double f = guess * std::pow (2.0, (lowCents + s * stepCents) / 1200.0);
        magnitudes[(size_t) s] = lineMagnitude (x, start, length, f, sampleRate);
        if (magnitudes[(size_t) s] > magnitudes[(size_t) best])
            best = s;
    }
    double offset = 0.0;
    if (best > 0 && best < steps)
    {
        const double a = magnitudes[(size_t) best - 1], b = magnitudes[(size_t) best], c = magnitudes[(size_t) best + 1];
        const double curvature = a - 2.0 * b + c;
        // With a = 0.8, b = 1.0 and c = 0.9 the curvature is −0.3 and the offset +0.17 of a step,
        // towards the larger neighbour.
        if (curvature < 0.0)
            offset = 0.5 * (a - c) / curvature;
    }
    return guess * std::pow (2.0, (lowCents + (best + offset) * stepCents) / 1200.0);
}
} // namespace velmor::test::pitch
