#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

#include "DspMath.h"

// One dynamic high band of the Air exciter: the high-passed input, boosted while quiet and less so when
// loud (an upward compressor on the boost), faded in only above a noise floor and scaled by its knob.
struct AirBand
{
    float frequencyHz = 3000.0f;
    float q = 0.5f;
    float thresholdDb = -38.0f;
    float ratio = 4.0f;
    float boostDb = 0.0f;
    float attackMs = 2.5f;
    float releaseMs = 100.0f;
    float targetAmount = 0.0f;
    float amount = 0.0f;
    float envelope = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    std::array<dspmath::IirFilter, 2> highPass;
};

// Air module: two parallel dynamic high bands added to the voice.
class AirExciter
{
public:
    static constexpr int numBands = 2;

    AirExciter();

    // Stores the rate (44100 Hz when not positive) and the knob smoothing; the bands are configured after.
    void prepare (double rate);
    // Fixed settings of one band at the prepared rate: its high-pass and its follower coefficients.
    void configureBand (int band, float frequencyHz, float q, float thresholdDb, float ratio, float boostDb,
                        float attackMs, float releaseMs);
    void reset() noexcept;

    // Knob target of a band, 0 … 1.
    void setBandTargetAmount (int band, float target) noexcept;

    // Channels 0 and 1 (or channel 0 alone) in place: levels, gains and the dB conversions over stretches
    // of samples at once, only the recurrences sample by sample; the same result as processSampleBySample.
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    // The same, one sample at a time: the reference form the block form is held to.
    void processSampleBySample (juce::AudioBuffer<float>& buffer) noexcept;

    const AirBand& getBand (int band) const noexcept { return bands[(size_t) band]; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isIdle() const noexcept { return idle; }

private:
    // Whether the knobs have settled at zero (nothing to add); wakes a resting exciter when they have not.
    bool startBlock() noexcept;

    double sampleRate = 44100.0;
    std::array<AirBand, numBands> bands;
    float amountSmoothing = 0.01f;
    bool idle = true;

    JUCE_DECLARE_NON_COPYABLE (AirExciter)
};
