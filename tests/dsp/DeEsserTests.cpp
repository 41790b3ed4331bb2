#include "dsp/DeEsser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 88200.0; // the de-esser runs on the 2x oversampled block
constexpr int blockSize = 512;

struct Tone
{
    double frequency;
    float amplitude;
};

// A sum of tones on every channel, continuous from block to block.
class ToneSource
{
public:
    ToneSource (std::initializer_list<Tone> tonesToPlay, int numChannels = 2)
        : tones (tonesToPlay), channels (numChannels)
    {
    }

    void setTones (std::initializer_list<Tone> newTones) { tones = newTones; }

    juce::AudioBuffer<float> next (int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            double x = 0.0;
            for (const auto& t : tones)
                x += t.amplitude * std::sin (juce::MathConstants<double>::twoPi * t.frequency * (double) (position + i) / rate);
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, static_cast<float> (x));
        }
        position += numSamples;
        return buffer;
    }

    // Processes `blocks` blocks; returns the last block's output.
    juce::AudioBuffer<float> run (DeEsser& deEsser, int blocks)
    {
        juce::AudioBuffer<float> block;
        for (int b = 0; b < blocks; ++b)
        {
            block = next();
            deEsser.process (block);
        }
        return block;
    }

private:
    std::vector<Tone> tones;
    int channels;
    juce::int64 position = 0;
};

// Amplitude of one frequency in a channel of a block: least-squares fit of a sine and a cosine.
float amplitudeAt (const juce::AudioBuffer<float>& block, int channel, double frequency)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        const double s = std::sin (phase), c = std::cos (phase), y = block.getSample (channel, i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return static_cast<float> (std::sqrt (a * a + b * b));
}

float toDb (float gain) { return 20.0f * std::log10 (gain); }

// Magnitude of the bilinear band-pass prototype prewarped at f0.
float bandPassDb (double frequency, double f0, double q)
{
    const double w = std::tan (juce::MathConstants<double>::pi * frequency / rate)
                     / std::tan (juce::MathConstants<double>::pi * f0 / rate);
    return static_cast<float> (20.0 * std::log10 ((w / q) / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q))));
}

void setUp (DeEsser& deEsser, float amount, float frequency = 5200.0f)
{
    deEsser.prepare (rate);
    deEsser.setAmount (amount);
    deEsser.setFrequency (frequency);
}
} // namespace

TEST (DeEsser, CutsTheSibilantBandAndSparesTheVowelBand)
{
    struct Case
    {
        float amount;
        Tone tone;
        float reductionDb, outputChangeDb;
    };
    // Steady tones, detection and cut at 5200 Hz: the reduction is 0.6 dB per dB over −12 − 0.18·amount,
    // at most 0.14·amount dB; at the centre the cut takes exactly that, at 500 Hz almost nothing.
    const Case cases[] {
        { 100.0f, { 5200.0, 0.5f }, 14.0f, -14.0f },  { 50.0f, { 5200.0, 0.5f }, 7.0f, -7.0f },
        { 50.0f, { 5200.0, 0.1f }, 0.6f, -0.6f },     { 0.0f, { 5200.0, 1.0f }, 0.0f, 0.0f },
        { 100.0f, { 500.0, 0.5f }, 0.0f, 0.0f },      { 100.0f, { 500.0, 1.0f }, 2.165f, -0.005f },
    };

    for (const auto& c : cases)
    {
        DeEsser deEsser;
        setUp (deEsser, c.amount);
        const auto out = ToneSource ({ c.tone }).run (deEsser, 60);

        EXPECT_NEAR (deEsser.getReductionDb(), c.reductionDb, 0.02f) << "amount " << c.amount << ", " << c.tone.frequency;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (toDb (amplitudeAt (out, ch, c.tone.frequency) / c.tone.amplitude), c.outputChangeDb, 0.02f)
                << "amount " << c.amount << ", " << c.tone.frequency << " Hz, channel " << ch;
    }
}

TEST (DeEsser, BurstOverAVowelIsCutThenReleasedBlockByBlock)
{
    DeEsser deEsser;
    setUp (deEsser, 100.0f);
    const Tone vowel { 500.0, 0.5f }, burst { 5200.0, 1.0f };
    ToneSource source ({ vowel });
    source.run (deEsser, 20);
    EXPECT_NEAR (deEsser.getReductionDb(), 0.0f, 1.0e-3f);

    // The burst peaks at 0 dB in the band: target min(0.6·30, 14) = 14 dB, 30 % of the way per block.
    source.setTones ({ vowel, burst });
    juce::AudioBuffer<float> block;
    for (int b = 1; b <= 13; ++b)
    {
        block = source.run (deEsser, 1);
        EXPECT_NEAR (deEsser.getReductionDb(), 14.0f * (1.0f - std::pow (0.7f, (float) b)), 2.0e-3f) << "block " << b;
    }
    EXPECT_GT (deEsser.getReductionDb(), 0.99f * 14.0f);

    // The last block was cut with the reduction reached in it; the vowel only loses the skirt of the peak.
    EXPECT_NEAR (toDb (amplitudeAt (block, 0, burst.frequency) / burst.amplitude), -deEsser.getReductionDb(), 0.05f);
    EXPECT_NEAR (toDb (amplitudeAt (block, 0, vowel.frequency) / vowel.amplitude), -0.048f, 0.02f);

    // Back to the vowel alone: once the band has stopped ringing, the reduction falls by 30 % per block.
    source.setTones ({ vowel });
    source.run (deEsser, 1);
    for (int b = 0; b < 5; ++b)
    {
        const float before = deEsser.getReductionDb();
        source.run (deEsser, 1);
        EXPECT_NEAR (deEsser.getReductionDb(), 0.7f * before, 1.0e-4f);
    }
}

TEST (DeEsser, ListenModeOutputsTheDetectionBandAndKeepsTheReduction)
{
    DeEsser deEsser;
    setUp (deEsser, 100.0f, 4000.0f);
    ToneSource ({ { 4000.0, 1.0f } }).run (deEsser, 20);
    const float reduction = deEsser.getReductionDb();
    ASSERT_GT (reduction, 13.9f);

    deEsser.setListen (true);
    for (double ratio : { 0.5, 0.8, 1.0, 1.25, 2.0 })
    {
        const double f = 4000.0 * ratio;
        const auto out = ToneSource ({ { f, 0.5f } }).run (deEsser, 20);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (toDb (amplitudeAt (out, ch, f) / 0.5f), bandPassDb (f, 4000.0, 4.0), 0.02f)
                << f << " Hz, channel " << ch;
    }
    EXPECT_EQ (deEsser.getReductionDb(), reduction);

    // Off again: de-essing goes on from the reduction it had (a reset would start again from 0).
    deEsser.setListen (false);
    ToneSource quiet ({ { 500.0, 0.1f } });
    quiet.run (deEsser, 1);
    EXPECT_GT (deEsser.getReductionDb(), 0.7f * reduction - 1.0e-3f);
    const float resumed = deEsser.getReductionDb();
    quiet.run (deEsser, 1);
    EXPECT_NEAR (deEsser.getReductionDb(), 0.7f * resumed, 1.0e-3f);
}

TEST (DeEsser, MonoMixAveragesAllChannelsAndCutsOnlyTheFirstTwo)
{
    // One channel: the mono value is the channel itself.
    DeEsser mono;
    setUp (mono, 100.0f);
    const auto monoOut = ToneSource ({ { 5200.0, 0.5f } }, 1).run (mono, 60);
    EXPECT_NEAR (mono.getReductionDb(), 14.0f, 0.02f);
    EXPECT_NEAR (toDb (amplitudeAt (monoOut, 0, 5200.0) / 0.5f), -14.0f, 0.02f);

    // Three channels with the tone only on the third: the mix is a third of it (−9.54 dB), and the third
    // channel passes uncut.
    DeEsser wide;
    setUp (wide, 100.0f);
    ToneSource source ({ { 5200.0, 1.0f } }, 1);
    juce::AudioBuffer<float> block (3, blockSize);
    for (int b = 0; b < 60; ++b)
    {
        const auto tone = source.next();
        block.clear();
        block.copyFrom (2, 0, tone, 0, 0, blockSize);
        wide.process (block);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.getSample (2, i), tone.getSample (0, i));
    }
    EXPECT_NEAR (wide.getReductionDb(), 0.6f * (-9.542f + 30.0f), 0.02f);

    juce::AudioBuffer<float> empty;
    wide.process (empty);
    juce::AudioBuffer<float> noSamples (2, 0);
    wide.process (noSamples);
}

TEST (DeEsser, FrequencyIsClampedAndRedesignsReuseTheCoefficientObjects)
{
    DeEsser deEsser;
    setUp (deEsser, 100.0f);
    const auto objects = deEsser.getCoefficientObjects();
    std::array<const float*, 3> storage;
    for (size_t i = 0; i < objects.size(); ++i)
        storage[i] = objects[i]->getRawCoefficients();

    deEsser.setFrequency (1000.0f);
    EXPECT_EQ (deEsser.getFrequency(), 2000.0f);
    deEsser.setFrequency (30000.0f);
    EXPECT_EQ (deEsser.getFrequency(), 12000.0f);

    // Blocks of odd sizes, each redesigning the cut filter, frequency changes and a new rate.
    ToneSource source ({ { 9000.0, 1.0f } });
    for (int size : { 1, 17, 2048, 512 })
    {
        auto block = source.next (size);
        deEsser.process (block);
        deEsser.setFrequency (3000.0f + (float) size);
    }
    deEsser.prepare (96000.0);
    auto block = source.next();
    deEsser.process (block);

    const auto after = deEsser.getCoefficientObjects();
    for (size_t i = 0; i < objects.size(); ++i)
    {
        EXPECT_EQ (after[i], objects[i]);
        EXPECT_EQ (after[i]->getRawCoefficients(), storage[i]);
        EXPECT_EQ (after[i]->getFilterOrder(), 2u);
    }
}

TEST (DeEsser, StaysStableAtLowRatesAndHugeReductions)
{
    // At 16 kHz a 12 kHz design frequency is above Nyquist; it is designed at 0.45·rate instead.
    DeEsser deEsser;
    deEsser.prepare (16000.0);
    deEsser.setAmount (100.0f);
    deEsser.setFrequency (12000.0f);

    juce::Random random (9);
    for (bool listen : { false, true })
    {
        deEsser.setListen (listen);
        juce::AudioBuffer<float> block (2, 256);
        for (int b = 0; b < 200; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            deEsser.process (block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    ASSERT_LT (std::abs (block.getSample (ch, i)), 10.0f) << (listen ? "listen" : "cut");
        }
    }

    // A reduction of 100 dB or more would make a gain factor of 0 and NaN coefficients.
    for (float reduction : { 100.0f, 300.0f })
    {
        deEsser.updateCutFilter (reduction);
        const auto* cut = deEsser.getCoefficientObjects()[1];
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE (std::isfinite (cut->getRawCoefficients()[i])) << reduction;
    }
}

TEST (DeEsser, NonFiniteInputDoesNotStickInTheFilters)
{
    DeEsser deEsser;
    setUp (deEsser, 100.0f);
    ToneSource source ({ { 5200.0, 0.5f } });
    auto block = source.next();
    block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    block.setSample (1, 20, std::numeric_limits<float>::infinity());
    deEsser.process (block);

    const auto out = source.run (deEsser, 40);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    EXPECT_NEAR (deEsser.getReductionDb(), 14.0f, 0.02f);
    EXPECT_NEAR (toDb (amplitudeAt (out, 0, 5200.0) / 0.5f), -14.0f, 0.02f);
}

// Listen mode fades in over the de-essed voice and back out instead of cutting between them: across either
// switch no step stands out of a steady tone in the band.
TEST (DeEsser, ListeningFadesInAndOut)
{
    for (const bool listenFirst : { false, true })
    {
        DeEsser deEsser;
        setUp (deEsser, 50.0f);
        deEsser.setListen (listenFirst);
        ToneSource source ({ { 1000.0, 0.5f } });
        const auto last = source.run (deEsser, 40);

        // The last block before the switch and the two after it.
        deEsser.setListen (! listenFirst);
        juce::AudioBuffer<float> around (2, 3 * blockSize);
        for (int b = 0; b < 3; ++b)
        {
            const auto block = b == 0 ? last : source.run (deEsser, 1);
            for (int ch = 0; ch < 2; ++ch)
                around.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }
        const auto after = source.run (deEsser, 1);

        // The steps around the switch against the settled output's, or the tone's own.
        auto largestStep = [] (const juce::AudioBuffer<float>& b)
        {
            float largest = 0.0f;
            for (int i = 1; i < b.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
            return largest;
        };
        const float toneStep = 0.5f * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate);
        EXPECT_LT (largestStep (around), 1.05f * std::max (largestStep (after), toneStep))
            << (listenFirst ? "listen off" : "listen on");
    }
}
