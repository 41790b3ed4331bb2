#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>

// Small helpers every unit shares: levels, one-pole smoothing and filter redesigns that do not allocate.
namespace dspmath
{
constexpr float silenceDb = -100.0f;

// g dB as a factor; exactly 0 at or below −100 dB.
inline float dbToGain (float dB) noexcept
{
    return dB <= silenceDb ? 0.0f : std::pow (10.0f, dB * 0.05f);
}

// Linear magnitude in dB with a −100 dB floor.
inline float gainToDb (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (silenceDb, 20.0f * std::log10 (gain)) : silenceDb;
}

// Level of a sample pair: max(|L|, |R|) in dB.
inline float pairLevelDb (float left, float right) noexcept
{
    return gainToDb (juce::jmax (std::abs (left), std::abs (right)));
}

// Coefficient c of the one-pole step y ← t + c·(y − t) for a time constant in seconds.
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return seconds > 0.0 && sampleRate > 0.0 ? static_cast<float> (std::exp (-1.0 / (seconds * sampleRate))) : 0.0f;
}

inline void onePoleStep (float& y, float target, float coefficient) noexcept
{
    y = target + coefficient * (y - target);
}

// Design frequencies above this make unstable biquads at low rates.
inline double clampDesignFrequency (double frequency, double sampleRate) noexcept
{
    return juce::jlimit (1.0, 0.45 * sampleRate, frequency);
}

// Filter redesigns on the audio thread: assign the framework's IIR::ArrayCoefficients into an existing
// coefficient object (*coefficients = ArrayCoefficients<float>::makePeakFilter (...)). The numbers are the
// same as a freshly made object, and the storage is reused, so nothing is allocated.
using Biquad = std::array<float, 6>; // b0, b1, b2, a0, a1, a2 as ArrayCoefficients returns them

// Gain factor for a peak filter: a factor of 0 would divide by zero in its design, so it floors at −100 dB.
inline float peakGainFactor (float dB) noexcept
{
    return std::pow (10.0f, juce::jmax (silenceDb, dB) * 0.05f);
}

inline Biquad makePeak (double sampleRate, double frequency, float q, float gainDb) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q, peakGainFactor (gainDb));
}

inline Biquad makeHighPass (double sampleRate, double frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate));
}

inline Biquad makeLowPass (double sampleRate, double frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate));
}

// |H(f)| of a biquad, computed as the framework's Coefficients::getMagnitudeForFrequency does for the same
// numbers (normalised by a0 in float), but without a coefficient object, so it is usable on any thread.
inline double biquadMagnitude (const Biquad& c, double frequency, double sampleRate) noexcept
{
    const float a0Inv = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    const auto numerator = (double) (c[0] * a0Inv) + (double) (c[1] * a0Inv) * z1 + (double) (c[2] * a0Inv) * z2;
    const auto denominator = 1.0 + (double) (c[4] * a0Inv) * z1 + (double) (c[5] * a0Inv) * z2;
    return std::abs (numerator / denominator);
}
} // namespace dspmath
