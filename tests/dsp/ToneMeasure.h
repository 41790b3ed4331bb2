#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>

// Steady-state tone measurements for the instrument channel's tests.
namespace velmor::test::tone
{
// Amplitude of the component at a frequency over [start, start + length) of one channel.
inline double amplitudeAt (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                           int start, int length)
{
    std::complex<double> sum;
    const auto* x = buffer.getReadPointer (channel);
    for (int i = 0; i < length; ++i)
        sum += (double) x[start + i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * (start + i) / sampleRate);
    return 2.0 * std::abs (sum) / length;
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
}

// Runs a unit over a buffer in blocks of a given size, in place.
template <typename Process>
void inBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, buffer.getNumSamples() - start));
        process (block);
    }
}

// A steady cosine through a unit in 256-sample blocks, change applied to it before the block 188 blocks in:
// the largest sample-to-sample step in the 2400 samples from the change, against the larger of the steady
// stretches before the change and at the end. A setting that glides reads near 1, one that jumps far above.
template <typename Unit, typename Change>
float stepAcrossChange (Unit& unit, double frequency, double sampleRate, Change&& change)
{
    constexpr int block = 256, changeAt = 188 * block, length = changeAt + 40 * block, settle = 2400;
    juce::AudioBuffer<float> audio (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, 0.3f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * frequency * (i - changeAt) / sampleRate));

    inBlocks (audio, block, [&, start = 0] (juce::AudioBuffer<float>& b) mutable
    {
        if (start == changeAt)
            change (unit);
        unit.process (b);
        start += b.getNumSamples();
    });

    const auto* x = audio.getReadPointer (0);
    auto largestStep = [x] (int from, int to)
    {
        float step = 0.0f;
        for (int n = std::max (from, 1); n < to; ++n)
            step = std::max (step, std::abs (x[n] - x[n - 1]));
        return step;
    };
    const float steady = std::max (largestStep (changeAt - 4 * settle, changeAt), largestStep (length - 2 * settle, length));
    return largestStep (changeAt, changeAt + settle) / steady;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace velmor::test::tone
