#pragma once

#include "InstrumentEq.h"
#include "InstrumentEqCategories.h"
#include "InstrumentPreamp.h"
#include "InstrumentReverb.h"
#include "SidechainDucker.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The standalone program's instrument channel: preamp, ducking by the voice, category EQ and a reverb on a
// copy, blended with the dry instrument, scaled by a volume and added to the output.
class InstrumentChannel
{
public:
    static constexpr int numEqCategories = 6;

    InstrumentChannel() = default;

    void prepare (double rate, int blockSize);
    void reset();

    // Switched on again after a pause, the reverb (Shimmer's shifter rings included) starts from silence
    // instead of replaying what it held when it stopped.
    void setOn (bool shouldBeOn) noexcept
    {
        if (shouldBeOn && ! on)
            reverb.reset();
        on = shouldBeOn;
    }
    void setEqActive (bool active) noexcept { eqActive = active; }
    void setPreampActive (bool active) noexcept { preampActive = active; }
    void setEqCategory (int index) noexcept;
    void applyEqCategory() noexcept;
    void setEqBandGain (int band, float gainDb) noexcept { eq.setBandGain (band, gainDb); }

    void setPreampDrive (float amount) noexcept { preamp.setDrive (amount); }
    void setPreampBass (float dB) noexcept { preamp.setBass (dB); }
    void setPreampMid (float dB) noexcept { preamp.setMid (dB); }
    void setPreampTreble (float dB) noexcept { preamp.setTreble (dB); }
    void setPreampLevel (float dB) noexcept { preamp.setLevel (dB); }

    void setVolume (float dB) noexcept;
    void setReverbMix (float percent) noexcept;

    void setReverbAlgorithm (int algorithm) { reverb.setAlgorithm (algorithm); }
    void setReverbDecay (float value) { reverb.setDecay (value); }
    void setReverbParam1 (float value) { reverb.setParam1 (value); }
    void setReverbParam2 (float value) { reverb.setParam2 (value); }
    void setReverbParam3 (float value) { reverb.setParam3 (value); }

    // Runs the instrument (in place) over numSamples and adds it to the output; the key is the voice, which
    // may be the output block itself.
    void process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                  juce::AudioBuffer<float>& output, int numSamples) noexcept;

    bool isOn() const noexcept { return on; }
    int getEqCategory() const noexcept { return category; }
    float getReverbMix() const noexcept { return reverbMix; }
    float getVolume() const noexcept { return volume; }
    const InstrumentEq& getEq() const noexcept { return eq; }
    const InstrumentReverb& getReverb() const noexcept { return reverb; }
    const SidechainDucker& getDucker() const noexcept { return ducker; }

private:
    void processSlice (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                       juce::AudioBuffer<float>& output, int start, int numSamples) noexcept;

    InstrumentPreamp preamp;
    SidechainDucker ducker;
    InstrumentEq eq;
    InstrumentReverb reverb;
    juce::AudioBuffer<float> reverbBuffer;
    bool on = false;
    bool eqActive = true;
    bool preampActive = true;
    int category = 0;
    float reverbMix = 0.0f;
    float volume = 1.0f;
};
