/*
 * Applies a swept phaser in place to the first two channels. For each sample, process advances one
 * oscillator, turns it into an allpass coefficient and sends each channel through its own chain
 * with that coefficient, feeding the chain's output back into the next input. The setters only
 * store values; process glides to them and decides when the effect starts, fades or rests.
 */
#include "Phaser.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float lfoHz = 0.3f;
constexpr float lowestHz = 300.0f;
constexpr float sweepHz = 2700.0f;
constexpr float maximumFeedback = 0.9f; // more would ring without end
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void Phaser::prepare (double rate)
{
    sampleRate = rate;
    lfoIncrement = rate > 0.0 ? twoPi * lfoHz / (float) rate : 0.0f;
    mixNow.prepare (rate);
    feedbackNow.prepare (rate);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    fillSamples = (int) std::lround (fillSeconds * rate);
    reset();
}

void Phaser::reset() noexcept
{
    states.fill (0.0f);
    lastOutputL = lastOutputR = 0.0f;
    lfoPhase = 0.0f;
    fade.reset();
    filled = 0;
}

void Phaser::setFeedback (float amount) noexcept
{
    feedback = juce::jlimit (0.0f, maximumFeedback, juce::jlimit (0.0f, 100.0f, amount) / 50.0f * 0.5f);
}

void Phaser::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

void Phaser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0)
        return;

    const bool on = mix > 0.0f;
    if (on && fade.isAtRest())
    {
        reset(); // after a pause the stages would ring with what they held
        mixNow.setTargetAndSnap (mix);
        feedbackNow.setTargetAndSnap (feedback);
    }
    fade.setOn (on);

    if (fade.isAtRest())
        return;

    if (on)
        mixNow.setTarget (mix); // fading out, the phaser keeps the mix it had
    feedbackNow.setTarget (feedback);
    const bool settled = fade.isFull() && mixNow.isSettled() && feedbackNow.isSettled();

    const float fs = (float) sampleRate;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    auto runChannel = [] (float x, float a, float g, float wet, float* s, float& lastOutput) noexcept {
        // The feedback is the chain's output one sample earlier. Allpass stages have a gain of 1
        // at all frequencies, so the loop gain is g itself and must stay below 1.
        float v = x + lastOutput * g;
        for (int stage = 0; stage < numStages; ++stage)
        {
            const float y = v * a + s[stage];
            s[stage] = v - y * a;
            v = y;
        }
        lastOutput = v;
        return (1.0f - wet) * x + wet * v;
    };

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        // A sine of −1, 0 and 1 gives 300, 1650 and 3000 Hz; after a reset the sweep starts from
        // the middle.
        const float fa = lowestHz + sweepHz * (std::sin (lfoPhase) + 1.0f) * 0.5f;
        // The tangent grows without bound towards half the sample rate. The 0.45 limit takes
        // effect only at sample rates below about 6.7 kHz. At 48 kHz a corner of 300 Hz gives t ≈
        // 0.0196 and a ≈ −0.96.
        const float t = std::tan (juce::MathConstants<float>::pi * juce::jmin (fa, 0.45f * fs) / fs);
        const float a = (t - 1.0f) / (t + 1.0f);

        float g = feedbackNow.getCurrent(), wet = mixNow.getCurrent();
        if (! settled)
        {
            g = feedbackNow.next();
            wet = fade.next (filled >= fillSamples) * mixNow.next();
            filled = juce::jmin (filled + 1, fillSamples);
        }

        left[n] = runChannel (dspmath::finiteOrZero (left[n]), a, g, wet, states.data(), lastOutputL);
        // states holds the left channel's six stages first, then the right's.
        if (right != nullptr)
            right[n] = runChannel (dspmath::finiteOrZero (right[n]), a, g, wet, states.data() + numStages, lastOutputR);
    }
}
