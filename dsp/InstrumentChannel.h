#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The standalone program's instrument channel. Adds nothing until its units land.
class InstrumentChannel
{
public:
    void prepare (double rate, int) { sampleRate = rate; reset(); }
    void reset() {}
    void setOn (bool) {}
    void setEqActive (bool) {}
    void setPreampActive (bool) {}
    void setEqCategory (int) {}
    void setEqBandGain (int, float) {}
    void setReverbMix (float) {}
    void setVolume (float) {}
    void setPreampDrive (float) {}
    void setPreampBass (float) {}
    void setPreampMid (float) {}
    void setPreampTreble (float) {}
    void setPreampLevel (float) {}
    void setReverbAlgorithm (int) {}
    void setReverbDecay (float) {}
    void setReverbParam1 (float) {}
    void setReverbParam2 (float) {}
    void setReverbParam3 (float) {}
    void process (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&, juce::AudioBuffer<float>&, int) noexcept {}

    static constexpr int numEqCategories = 6;

private:
    double sampleRate = 44100.0;
};
