#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstdint>

// A deterministic stand-in for a live voice: a glottal-pulse source with a slowly wandering pitch
// (100 to 250 Hz, with a little vibrato), three moving formants, syllables and pauses, breath noise
// and "s"-like hiss at some syllable onsets (so de-essers and exciters have something to act on).
// Written block by block, so the benchmark never holds the whole take in memory.
class VoiceLikeSignal
{
public:
    explicit VoiceLikeSignal (double sampleRate) : fs (sampleRate)
    {
        sibilance.set (6500.0, 3000.0, 0.5, fs);
    }

    // Writes the next samples to the first two channels of the buffer.
    void render (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = static_cast<double> (sampleIndex++) / fs;

            if (sampleIndex % formantUpdateInterval == 1)
                updateFormants (t);

            // Pitch 100 to 250 Hz: two slow sweeps and a 5.5 Hz vibrato.
            const double f0 = 175.0 + 55.0 * std::sin (twoPi * 0.21 * t) + 15.0 * std::sin (twoPi * 0.67 * t + 1.0);
            const double pitch = f0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t));
            glottalPhase += pitch / fs;
            glottalPhase -= std::floor (glottalPhase);

            // The derivative of the pulse is the excitation a mouth radiates.
            const double pulse = glottalPulse (glottalPhase);
            const double excitation = pulse - previousPulse;
            previousPulse = pulse;

            const double envelope = syllableEnvelope (t);
            const double breath = 0.02 * noise() * (0.3 + envelope);
            const double source = (excitation * 6.0 + breath) * envelope;

            double voiced = 0.1 * source; // the bright part the formants would roll off
            for (auto& f : formants)
                voiced += f.process (source);

            voiced += sibilance.process (noise() * fricativeEnvelope (t));

            const double room = 0.0005 * noise(); // a quiet noise floor under everything
            const float l = static_cast<float> (std::tanh (outputGain * voiced + room));
            const float r = static_cast<float> (std::tanh (outputGain * 0.92 * voiced + 0.0005 * noise()));
            left[i] = l;
            right[i] = r;
        }
    }

private:
    static constexpr double twoPi = juce::MathConstants<double>::twoPi;
    static constexpr int formantUpdateInterval = 32;
    static constexpr double outputGain = 0.7;

    struct Resonator
    {
        double a1 = 0.0, a2 = 0.0, gain = 0.0, y1 = 0.0, y2 = 0.0;

        void set (double frequency, double bandwidth, double level, double fs)
        {
            const double radius = std::exp (-juce::MathConstants<double>::pi * bandwidth / fs);
            a1 = 2.0 * radius * std::cos (twoPi * frequency / fs);
            a2 = -radius * radius;
            gain = level * (1.0 - radius);
        }

        double process (double x)
        {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Rosenberg pulse: opening over 40 % of the period, closing over 20 %, then closed.
    static double glottalPulse (double phase)
    {
        if (phase < 0.4)
            return 0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * phase / 0.4));
        if (phase < 0.6)
            return std::cos (juce::MathConstants<double>::halfPi * (phase - 0.4) / 0.2);
        return 0.0;
    }

    // About four syllables a second, with a short pause every 2.5 s.
    static double syllableEnvelope (double t)
    {
        const double phrase = std::fmod (t, 2.5);
        if (phrase > 2.1)
            return 0.0;

        const double syllable = std::sin (juce::MathConstants<double>::pi * std::fmod (t * 4.3, 1.0));
        const double stress = 0.6 + 0.4 * std::sin (twoPi * 0.9 * t) * std::sin (twoPi * 0.9 * t);
        return syllable * syllable * stress;
    }

    // Every third syllable starts with about 30 ms of hiss.
    static double fricativeEnvelope (double t)
    {
        if (std::fmod (t, 2.5) > 2.1)
            return 0.0;

        const double syllables = t * 4.3;
        const double position = std::fmod (syllables, 1.0);
        if (static_cast<long> (syllables) % 3 != 0 || position > 0.12)
            return 0.0;

        const double s = std::sin (juce::MathConstants<double>::pi * position / 0.12);
        return s * s;
    }

    // Formants glide between vowel-like positions.
    void updateFormants (double t)
    {
        const double m = 0.5 + 0.5 * std::sin (twoPi * 0.8 * t);
        const double n = 0.5 + 0.5 * std::sin (twoPi * 1.3 * t + 2.0);
        formants[0].set (300.0 + 500.0 * m, 80.0, 1.0, fs);
        formants[1].set (900.0 + 1300.0 * n, 120.0, 0.7, fs);
        formants[2].set (2500.0 + 500.0 * m * n, 180.0, 0.4, fs);
    }

    double noise()
    {
        noiseState = noiseState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double> (noiseState >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

    double fs;
    std::int64_t sampleIndex = 0;
    double glottalPhase = 0.0, previousPulse = 0.0;
    std::array<Resonator, 3> formants;
    Resonator sibilance;
    std::uint64_t noiseState = 0x5eed;
};
