#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

#include "DspMath.h"
#include "SwitchFade.h"

// Atmosphere delay: a fully wet stereo echo with a band-limited feedback path and a ping-pong mode. A new
// echo time crossfades from the old tap to the new one, and a mode change crossfades what the lines are fed,
// so neither clicks and the echoes keep their pitch; the lines keep what they hold. Until sound first reaches
// the lines after a reset they hold nothing, and a change takes effect at once.
class EchoDelay
{
public:
    // Two beats at the slowest tempo (40 BPM), the longest echo the controls can ask for.
    static constexpr double maxEchoSeconds = 3.0;
    static constexpr int guardSamples = 4;
    static constexpr double tapFadeSeconds = 0.02;
    static constexpr double modeFadeSeconds = 0.01;

    EchoDelay();

    void prepare (double rate);
    void reset();

    void setDelayMs (float milliseconds);
    void setPingPong (bool shouldPingPong) noexcept;

    // Replaces channels 0 and 1 by the echo; a one-channel buffer gets the right output.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The echo time asked for, and the tap the echo is read from now (the old one while a crossfade runs).
    int getDelaySamples() const noexcept { return delay; }
    int getTapDelaySamples() const noexcept { return tapDelay; }
    int getLineSize() const noexcept { return (int) lineA.size(); }

private:
    std::vector<float> lineA, lineB;
    int writePositionA = 0;
    int writePositionB = 0;
    int delay = 0;
    int tapDelay = 1;
    int nextTapDelay = 1;
    double sampleRate = 44100.0;
    bool pingPong = false;
    bool heard = false;           // sound has reached the lines since the last reset
    bool lineBFiltered = true;    // line B's own filters ran on the last sample (they rest in ping-pong)
    SwitchFade tapFade;           // from tapDelay (0) to nextTapDelay (1)
    SwitchFade modeFade;          // from normal (0) to ping-pong (1)
    dspmath::IirFilter highPassA, highPassB, lowPassA, lowPassB;

    int clampedDelay (int samples) const noexcept;
    void startTapFadeIfNeeded() noexcept;
    void snapToSettings() noexcept;
    void processMoving (float* left, float* right, int numSamples) noexcept;

    // Copies would share the filters' coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (EchoDelay)
};
