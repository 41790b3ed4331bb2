#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace velmor::test::tone
