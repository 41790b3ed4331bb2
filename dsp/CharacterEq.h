#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Character voicing EQ. Stores its settings and passes audio unchanged until its filters land.
class CharacterEq
{
public:
    void prepare (double rate) { sampleRate = rate; reset(); }
    void reset() {}

    // Each setter answers whether the value changed (the chain asks for a new linear-phase filter then).
    bool setVoicing (int index)      { return update (voicingIndex, index); }
    bool setLowGain (float dB)       { return update (lowGainDb, dB); }
    bool setMidGain (float dB)       { return update (midGainDb, dB); }
    bool setHighGain (float dB)      { return update (highGainDb, dB); }
    bool setLowCut (float knob)      { return update (lowCutKnob, knob); }
    bool setHighCut (float knob)     { return update (highCutKnob, knob); }

    void process (juce::AudioBuffer<float>&) noexcept {}

private:
    static bool update (int& stored, int value)
    {
        if (stored == value)
            return false;
        stored = value;
        return true;
    }

    static bool update (float& stored, float value)
    {
        if (juce::approximatelyEqual (stored, value))
            return false;
        stored = value;
        return true;
    }

    double sampleRate = 44100.0;
    int voicingIndex = 0;
    float lowGainDb = 0.0f, midGainDb = 0.0f, highGainDb = 0.0f, lowCutKnob = 0.0f, highCutKnob = 1.0f;
};
