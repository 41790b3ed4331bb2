#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// A gain that glides to each new target instead of jumping to it, so that a knob moved in steps (a
// controller, a macro, a host's automation) reaches the audio as ramps and not as a zipper. Settled, it costs
// what a plain gain does.
class GainRamp
{
public:
    static constexpr double defaultRampSeconds = 0.02;

    void prepare (double sampleRate, double rampSeconds = defaultRampSeconds) noexcept
    {
        rampSamples = std::max (1, (int) (rampSeconds * sampleRate + 0.5));
        snap();
    }

    // The ramp restarts only on a real change, so a target set again every block does not slow it down.
    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;
        target = newTarget;
        remaining = rampSamples;
        step = (target - current) / (float) rampSamples;
    }

    // Straight to the target: the first block after a preparation, or a path that was not heard.
    void snap() noexcept
    {
        current = target;
        remaining = 0;
    }

    void setTargetAndSnap (float newTarget) noexcept
    {
        target = newTarget;
        snap();
    }

    bool isSettled() const noexcept { return remaining == 0; }
    float getTarget() const noexcept { return target; }
    float getCurrent() const noexcept { return current; }

    // The gain for the next sample.
    float next() noexcept
    {
        if (remaining > 0 && --remaining == 0)
            current = target;
        else if (remaining > 0)
            current += step;
        return current;
    }

    // The next n gains, n ≤ the length of gains.
    void fill (float* gains, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            gains[i] = next();
    }

    // channels [0, numChannels) of block *= the gain; numChannels −1 for all of them.
    void apply (juce::AudioBuffer<float>& block, int numChannels = -1) noexcept
    {
        const int channels = numChannels < 0 ? block.getNumChannels() : std::min (numChannels, block.getNumChannels());
        if (isSettled())
        {
            if (current != 1.0f)
                for (int ch = 0; ch < channels; ++ch)
                    block.applyGain (ch, 0, block.getNumSamples(), current);
            return;
        }

        forEachChunk (block.getNumSamples(), [&] (int start, int n, const float* gains)
        {
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (block.getWritePointer (ch, start), gains, n);
        });
    }

    // block += the gain · source, over the channels both have.
    void addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& source) noexcept
    {
        const int channels = std::min (block.getNumChannels(), source.getNumChannels());
        const int numSamples = std::min (block.getNumSamples(), source.getNumSamples());
        if (isSettled())
        {
            if (current != 0.0f)
                for (int ch = 0; ch < channels; ++ch)
                    block.addFrom (ch, 0, source, ch, 0, numSamples, current);
            return;
        }

        forEachChunk (numSamples, [&] (int start, int n, const float* gains)
        {
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::addWithMultiply (block.getWritePointer (ch, start),
                                                              source.getReadPointer (ch, start), gains, n);
        });
    }

private:
    template <typename Use>
    void forEachChunk (int numSamples, Use&& use) noexcept
    {
        constexpr int chunk = 64;
        float gains[chunk];
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            fill (gains, n);
            use (start, n, gains);
        }
    }

    float current = 1.0f, target = 1.0f, step = 0.0f;
    int remaining = 0, rampSamples = 1;
};
