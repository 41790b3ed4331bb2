#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"
#include "GainRamp.h"
#include "SwitchFade.h"

// Band-limited voice with a presence peak and optional drive: Power "Telephone", Stage megaphone and
// telephone. Channels 0 and 1 only.
//
// Enabled from rest, the filters start empty and the voice passes unchanged for fillSeconds (their start-up
// ringing), then the filtered voice fades in over switchFadeSeconds; at its first block after a preparation
// it starts with the audio, which is no switch. Disabled, it fades out over the same time while the filters
// run, then the filter rests. While it runs, a new mix glides over GainRamp's time, and so does a new peak
// gain, in dB, the peak redesigned every peakUpdateSamples.
class LoFiVoiceFilter
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    static constexpr double switchFadeSeconds = 0.01;
    static constexpr double fillSeconds = 0.005;
    static constexpr int peakUpdateSamples = 16;

    LoFiVoiceFilter();

    void prepare (double rate);
    // Empties the filters and rests; the next start fills and fades in.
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
    bool isFull() const noexcept { return fade.isFull(); }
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
    void designPeak (float gainDb) noexcept;
    void processMoving (juce::AudioBuffer<float>& buffer, int channels) noexcept;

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
    float peakGainDb = 0.0f; // the setting; the peak in use glides to it
    float peakQ = 2.0f;
    GainRamp mixNow, peakGainDbNow;
    int peakCountdown = peakUpdateSamples;
    SwitchFade fade;
    int filled = 0, fillSamples = 0;
    bool startsWithTheAudio = true;
    // High-pass L1, R1, L2, R2; low-pass L1, R1, L2, R2; peak L, R. Each group shares one coefficient object.
    std::array<dspmath::IirFilter, 10> filters;

    // Copies would share the coefficient objects with the original.
    JUCE_DECLARE_NON_COPYABLE (LoFiVoiceFilter)
};
