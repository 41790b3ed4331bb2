#pragma once

#include "bench/VoiceLikeSignal.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Holding a unit's block form to its sample-by-sample reference form on the benchmark's own signal.
namespace velmor::test::forms
{
struct Stereo
{
    std::vector<float> left, right;
};

// The benchmark's voice-like take, scaled; every `poisonEvery` samples (0: never) a NaN, an infinity or a
// huge value in turn, so that the non-finite handling is compared too.
inline Stereo voice (double rate, double seconds, float gain = 1.0f, int poisonEvery = 0)
{
    const int total = static_cast<int> (seconds * rate);
    VoiceLikeSignal source (rate);
    juce::AudioBuffer<float> block (2, 512);
    Stereo take;
    for (int start = 0; start < total; start += 512)
    {
        const int n = std::min (512, total - start);
        source.render (block, n);
        for (int i = 0; i < n; ++i)
        {
            take.left.push_back (gain * block.getSample (0, i));
            take.right.push_back (gain * block.getSample (1, i));
        }
    }

    if (poisonEvery > 0)
    {
        const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 3.0e38f };
        for (size_t i = (size_t) poisonEvery, k = 0; i < take.left.size(); i += (size_t) poisonEvery, ++k)
            (k % 2 == 0 ? take.left : take.right)[i] = poisons[k % 4];
    }
    return take;
}

// Energy of the difference under the energy of the reference, in dB; −400 when they are identical
// (zeros of either sign count as equal), +400 when only one of them is not finite somewhere.
inline double differenceDb (const std::vector<float>& reference, const std::vector<float>& output)
{
    if (reference.size() != output.size())
        return 400.0;

    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        if (std::isfinite (reference[i]) != std::isfinite (output[i]))
            return 400.0;
        if (! std::isfinite (reference[i]) || reference[i] == output[i])
            continue;
        const double d = (double) reference[i] - (double) output[i];
        error += d * d;
    }
    for (float x : reference)
        if (std::isfinite (x))
            energy += (double) x * x;

    if (error == 0.0)
        return -400.0;
    return 10.0 * std::log10 (error / std::max (energy, 1.0e-30));
}

inline double differenceDb (const Stereo& reference, const Stereo& output)
{
    return std::max (differenceDb (reference.left, output.left), differenceDb (reference.right, output.right));
}

} // namespace velmor::test::forms
