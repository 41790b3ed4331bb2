#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"

// Band-limited voice with a presence peak and optional drive: Power "Telephone", Stage megaphone and
// telephone. Channels 0 and 1 only.
class LoFiVoiceFilter
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    LoFiVoiceFilter();

    void prepare (double rate);
    void reset() noexcept;

    void setEnabled (bool on) noexcept { enabled = on; }
    void setMix (float amount) noexcept;     // 0 … 100
    // 0 … 100 → peak gain 0 … 2 × the voicing's maximum; the peak is redesigned only when its gain changes.
    void setAmount (float newAmount) noexcept;

    void setTelephone() noexcept;
    void setMegaphone() noexcept;

    // Designs all three filters into their existing coefficient objects; filter states stay.
    void updateFilters() noexcept;

    float applyDrive (float x) const noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    bool isSteep() const noexcept { return steep; }
    float getPeakGainDb() const noexcept { return peakGainDb; }
    float getDrive() const noexcept { return drive; }
    float getMix() const noexcept { return mix; }
    // The coefficient objects the filters run on: high-pass, low-pass, peak.
    std::array<const Coefficients*, 3> getCoefficientObjects() const noexcept
    {
        return { filters[0].coefficients.get(), filters[4].coefficients.get(), filters[8].coefficients.get() };
    }

private:
    void updatePeakFilter() noexcept;

    double sampleRate = 44100.0;
    bool enabled = false;
    float mix = 1.0f;
    float amount = 1.0f;
    bool steep = false;
    float highPassHz = 500.0f;
    float lowPassHz = 3000.0f;
    float drive = 3.0f;
    float driveNormaliser = 1.0f / std::tanh (3.0f); // 1 / tanh(drive): full scale stays full scale
    float peakHz = 2445.0f;
    float maximumPeakGainDb = 0.0f;
    float peakGainDb = 0.0f;
    float peakQ = 2.0f;
    // High-pass L1, R1, L2, R2; low-pass L1, R1, L2, R2; peak L, R. Each group shares one coefficient object.
    std::array<dspmath::IirFilter, 10> filters;

    // Copies would share the coefficient objects with the original.
    JUCE_DECLARE_NON_COPYABLE (LoFiVoiceFilter)
};
