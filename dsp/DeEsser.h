#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"
#include "SwitchFade.h"

// Control de-esser: once per block, the band-passed peak of the mono mix over a threshold becomes a
// smoothed cut of that band on the first two channels. Listen mode outputs the band it listens to.
class DeEsser
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Listen mode fades in and out over this time.
    static constexpr double listenFadeSeconds = 0.01;

    DeEsser();

    void prepare (double rate);
    void reset();

    void setAmount (float newAmount);
    void setFrequency (float frequency);
    void setListen (bool on);

    void updateDetectorFilter();
    void updateListenFilters();
    void updateCutFilter (float reduction);

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getAmount() const noexcept { return amount; }
    float getFrequency() const noexcept { return frequencyHz; }
    bool isListening() const noexcept { return listen; }
    float getReductionDb() const noexcept { return reductionDb; }

    // The coefficient objects the filters run on: detector, cut, listen. Redesigns write into them.
    std::array<const Coefficients*, 3> getCoefficientObjects() const noexcept
    {
        return { detectorFilter.coefficients.get(), cutFilters[0].coefficients.get(),
                 listenFilters[0].coefficients.get() };
    }

private:
    void detect (const juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    float amount = 50.0f;
    float frequencyHz = 5200.0f;
    bool listen = false;
    dspmath::IirFilter detectorFilter;
    std::array<dspmath::IirFilter, 2> cutFilters;
    std::array<dspmath::IirFilter, 2> listenFilters;
    float reductionDb = 0.0f;
    SwitchFade listenFade; // 0 de-essing, 1 listening

    // Copies would share the coefficient objects with the original.
    JUCE_DECLARE_NON_COPYABLE (DeEsser)
};
