#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "InstrumentBiquad.h"

struct InstrumentEqBand
{
    InstrumentBiquad filter;
    float frequency = 1000.0f;
    float q = 0.7f;
    int type = 0; // 0 peak, 1 low shelf, 2 high shelf
    float gain = 0.0f; // dB
    bool enabled = false;
    bool dirty = true;
    bool running = false; // enabled, or still gliding to flat after it was switched off
};

// Seven bands whose frequency, Q and type come from the instrument category; coefficients are rebuilt lazily
// at the next block, only for running bands whose settings changed, and glide there. A band switched on
// starts flat and glides to its shape; one switched off glides to flat before it stops.
class InstrumentEq
{
public:
    static constexpr int numBands = 7;

    void prepare (double rate);
    // Clean states; the settings in place and those set before the next block are taken at once.
    void reset();

    void setBandGain (int band, float gainDb) noexcept;
    void setBandEnabled (int band, bool enabled) noexcept;
    void setBand (int band, float frequency, float q, int type) noexcept;
    void updateBand (int band) noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    const InstrumentEqBand& getBand (int band) const noexcept { return bands[(size_t) band]; }

private:
    static bool isBandIndex (int band) noexcept { return band >= 0 && band < numBands; }
    dspmath::Biquad designBand (const InstrumentEqBand& band) const noexcept;

    std::array<InstrumentEqBand, numBands> bands;
    double sampleRate = 44100.0;
    bool fresh = true; // nothing played since the last reset: nothing to glide from
};
