#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"

// Control de-esser: once per block, the band-passed peak of the mono mix over a threshold becomes a
// smoothed cut of that band on the first two channels. Listen mode outputs the band it listens to.
class DeEsser
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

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
    double sampleRate = 44100.0;
    float amount = 50.0f;
    float frequencyHz = 5200.0f;
    bool listen = false;
    dspmath::IirFilter detectorFilter;
    std::array<dspmath::IirFilter, 2> cutFilters;
    std::array<dspmath::IirFilter, 2> listenFilters;
    float reductionDb = 0.0f;

    // Copies would share the coefficient objects with the original.
    JUCE_DECLARE_NON_COPYABLE (DeEsser)
};
