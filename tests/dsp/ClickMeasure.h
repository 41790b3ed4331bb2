#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// What a click or a zipper adds to a steady tone, measured where the tone has little: the energy of the
// second difference (a +12 dB per octave tilt) in 4 ms windows at 48 kHz, over all channels, against each
// window's whole energy. A steady tone gives the same share at any level or phase, so a level that changes
// smoothly does not count; a step of the output, which is broadband, does.
namespace velmor::test::clicks
{
inline double loudestTiltedShare (const juce::AudioBuffer<float>& audio, int from, int to)
{
    constexpr int window = 192, hop = 48;
    double loudest = 0.0;
    for (int start = std::max (2, from); start + window <= to; start += hop)
    {
        double tiltedEnergy = 0.0, energy = 1.0e-30;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const float* x = audio.getReadPointer (ch);
            for (int i = start; i < start + window; ++i)
            {
                const double tilted = (double) x[i] - 2.0 * x[i - 1] + x[i - 2];
                tiltedEnergy += tilted * tilted;
                energy += (double) x[i] * x[i];
            }
        }
        loudest = std::max (loudest, tiltedEnergy / energy);
    }
    return loudest;
}

// The loudest share around a change against the loudest of the steady stretches before and after it, in dB.
inline double burstDb (const juce::AudioBuffer<float>& audio, int steadyBeforeFrom, int aroundFrom, int aroundTo,
                       int steadyAfterFrom)
{
    const double steady = std::max (loudestTiltedShare (audio, steadyBeforeFrom, aroundFrom),
                                    loudestTiltedShare (audio, steadyAfterFrom, audio.getNumSamples()));
    return 10.0 * std::log10 (loudestTiltedShare (audio, aroundFrom, aroundTo) / steady);
}
} // namespace velmor::test::clicks
