#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// What a click or a zipper adds to a low tone: the energy above 4 kHz, which the tone itself does not have.
namespace velmor::test::highband
{
// Channels 0 and 1 through an 8th-order Butterworth high-pass at 4 kHz, in double precision: a 220 Hz tone
// comes out 200 dB down.
inline juce::AudioBuffer<double> aboveFourKilohertz (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr double qs[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };
    juce::AudioBuffer<double> out (2, audio.getNumSamples());
    const double w0 = juce::MathConstants<double>::twoPi * 4000.0 / sampleRate;
    for (int ch = 0; ch < 2; ++ch)
    {
        const int source = juce::jmin (ch, audio.getNumChannels() - 1);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            out.setSample (ch, i, audio.getSample (source, i));

        for (const double q : qs)
        {
            const double alpha = std::sin (w0) / (2.0 * q), c = std::cos (w0), a0 = 1.0 + alpha;
            const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = b0;
            const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
            double z1 = 0.0, z2 = 0.0;
            auto* x = out.getWritePointer (ch);
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const double y = b0 * x[i] + z1;
                z1 = b1 * x[i] - a1 * y + z2;
                z2 = b2 * x[i] - a2 * y;
                x[i] = y;
            }
        }
    }
    return out;
}

// Sum of squares over channels 0 and 1 (or channel 0 alone), never exactly 0.
template <typename Sample>
double energy (const juce::AudioBuffer<Sample>& audio, int start, int length)
{
    double sum = 1.0e-30;
    for (int ch = 0; ch < juce::jmin (2, audio.getNumChannels()); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) audio.getSample (ch, i) * (double) audio.getSample (ch, i);
    return sum;
}

inline double toDb (double energyRatio) { return 10.0 * std::log10 (energyRatio); }
} // namespace velmor::test::highband
