#pragma once

#include "GainRamp.h"
#include "InstrumentEq.h"
#include "InstrumentEqCategories.h"
#include "InstrumentPreamp.h"
#include "InstrumentReverb.h"
#include "SidechainDucker.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The standalone program's instrument channel: preamp, ducking by the voice, category EQ and a reverb on a
// copy, blended with the dry instrument, scaled by a volume and added to the output. Its switches cross-fade
// (the channel itself fades in and out; a unit switched in from rest starts clean), and volume and mix glide.
class InstrumentChannel
{
public:
    static constexpr int numEqCategories = 6;
    static constexpr double switchFadeSeconds = 0.01;

    InstrumentChannel() { mixRamp.setTargetAndSnap (0.0f); }

    void prepare (double rate, int blockSize);
    void reset();

    // Switched off, the channel fades out and then rests with its units as they were; switched on from rest,
    // they start from silence instead of replaying what they held (Shimmer's shifter rings included).
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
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
    float getReverbMix() const noexcept { return mixRamp.getTarget(); }
    float getVolume() const noexcept { return volumeRamp.getTarget(); }
    const InstrumentEq& getEq() const noexcept { return eq; }
    const InstrumentReverb& getReverb() const noexcept { return reverb; }
    const SidechainDucker& getDucker() const noexcept { return ducker; }

private:
    void processSlice (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                       juce::AudioBuffer<float>& output, int start, int numSamples) noexcept;
    void startFromRest (const juce::AudioBuffer<float>& key, int numSamples) noexcept;
    // Runs a switched unit on audio: not at all at rest, in place when fully in, else cross-faded with its input.
    template <typename Unit>
    void processSwitched (SwitchFade& unitFade, juce::AudioBuffer<float>& audio, Unit&& unit) noexcept;
    void addToOutput (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet,
                      juce::AudioBuffer<float>& output, int start, int channels, int numSamples, bool fading) noexcept;

    InstrumentPreamp preamp;
    SidechainDucker ducker;
    InstrumentEq eq;
    InstrumentReverb reverb;
    juce::AudioBuffer<float> reverbBuffer, switchBuffer, fadeWeights;
    bool on = false;
    bool eqActive = true;
    bool preampActive = true;
    int category = 0;
    // The channel's own fade, the preamp's and the EQ's, and the two gains of the sum.
    SwitchFade fade, preampFade, eqFade;
    GainRamp mixRamp, volumeRamp;
    int duckerPrimeSamples = 0, duckerListenSamples = 0, listened = 0;
    bool fresh = true; // nothing played since preparation: the first sound is no switch
};
