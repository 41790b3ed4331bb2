#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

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

// A non-finite sample would stick in any envelope or filter state it reaches; it counts as silence.
inline float finiteOrZero (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

// Gain factor for a peaking filter: a factor of 0 gives NaN coefficients, so it stops at −100 dB.
inline float peakFilterGainFactor (float dB) noexcept
{
    return juce::jmax (dbToGain (dB), 1.0e-5f);
}

// Filter redesigns on the audio thread: assign the framework's IIR::ArrayCoefficients into an existing
// coefficient object (*coefficients = ArrayCoefficients<float>::makePeakFilter (...)). The numbers are the
// same as a freshly made object, and the storage is reused, so nothing is allocated.
} // namespace dspmath
