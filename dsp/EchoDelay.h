#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

#include "DspMath.h"

// Atmosphere delay: a fully wet stereo echo with a band-limited feedback path and a ping-pong mode.
class EchoDelay
{
public:
    // Two beats at the slowest tempo (40 BPM), the longest echo the controls can ask for.
    static constexpr double maxEchoSeconds = 3.0;
    static constexpr int guardSamples = 4;

    EchoDelay();

    void prepare (double rate);
    void reset();

    void setDelayMs (float milliseconds);
    void setPingPong (bool shouldPingPong) noexcept { pingPong = shouldPingPong; }

    // Replaces channels 0 and 1 by the echo; a one-channel buffer gets the right output.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getDelaySamples() const noexcept { return delay; }
    int getLineSize() const noexcept { return (int) lineA.size(); }

private:
    std::vector<float> lineA, lineB;
    int writePositionA = 0;
    int writePositionB = 0;
    int delay = 0;
    double sampleRate = 44100.0;
    bool pingPong = false;
    dspmath::IirFilter highPassA, highPassB, lowPassA, lowPassB;

    // Copies would share the filters' coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (EchoDelay)
};
