#include "dsp/DelayLinePitchShifter.h"
#include "dsp/PitchCorrector.h"
#include "dsp/PitchTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace velmor::test::pitch;

#ifndef VELMOR_SANITIZED
 #define VELMOR_SANITIZED 0
#endif

// Counts heap allocations made by this test program while counting is on. Sanitizer builds keep their
// runtime's own operator new: nothing is replaced, and the count stays zero.
namespace
{
std::atomic<bool> countingAllocations { false };
std::atomic<int> allocationCount { 0 };
} // namespace

#if ! VELMOR_SANITIZED
void* operator new (std::size_t size)
{
    if (countingAllocations.load())
        ++allocationCount;
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
struct Settings
{
    int key = 0;
    int scale = 0;
    float retuneSpeed = 100.0f;
    float amount = 100.0f;
};

void apply (PitchCorrector& corrector, const Settings& s)
{
    corrector.setEnabled (true);
    corrector.setKey (s.key);
    corrector.setScale (s.scale);
    corrector.setRetuneSpeed (s.retuneSpeed);
    corrector.setCorrectionAmount (s.amount);
}

// Runs a signal through the corrector in blocks; the right channel (when there is one) carries the
// signal at half level so that the channels can be told apart.
std::vector<std::vector<float>> run (PitchCorrector& corrector, const std::vector<float>& signal, int blockSize,
                                     int channels = 1)
{
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (signal.size()));
    juce::AudioBuffer<float> block (channels, blockSize);
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, signal[start + (size_t) i] * (ch == 0 ? 1.0f : 0.5f));
        corrector.process (block);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                out[(size_t) ch][start + (size_t) i] = block.getSample (ch, i);
    }
    return out;
}

double outputCents (const std::vector<float>& out, double rate, double fromSeconds, double toSeconds, double reference)
{
    const int start = (int) (fromSeconds * rate);
    return cents (zeroCrossingFrequency (out.data(), start, (int) (toSeconds * rate) - start, rate), reference);
}

double noteFrequency (double pitchClass) { return 440.0 * std::exp2 ((pitchClass - 9.0) / 12.0); }
} // namespace

// A held tone 40 (or 30) cents sharp of A4 comes out on the nearest allowed note of the key and scale.
TEST (PitchCorrector, PullsASharpToneToTheNearestAllowedNote)
{
    struct Case
    {
        double rate;
        double centsSharp;
        int key, scale;
        double expected;
    };
    const Case cases[] = {
        { 44100.0, 40.0, 0, 0, 440.0 },           // chromatic
        { 48000.0, 40.0, 0, 0, 440.0 },
        { 44100.0, 30.0, 0, 1, 440.0 },           // C major holds A
        { 48000.0, 30.0, 0, 1, 440.0 },
        { 48000.0, 40.0, 7, 1, 440.0 },           // G major
        { 44100.0, 40.0, 3, 1, noteFrequency (10) }, // E-flat major has no A: up to B-flat
        { 48000.0, 40.0, 0, 2, noteFrequency (10) }, // C minor: B-flat
        { 44100.0, 40.0, 2, 2, 440.0 },           // D minor holds A
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, +" << c.centsSharp << " cents, key " << c.key
                                         << ", scale " << c.scale);
        PitchCorrector corrector;
        corrector.prepare (c.rate);
        apply (corrector, { c.key, c.scale, 100.0f, 100.0f });
        const auto out = run (corrector, sine (440.0 * std::exp2 (c.centsSharp / 1200.0), c.rate, (int) (1.0 * c.rate)), 512);
        EXPECT_NEAR (outputCents (out[0], c.rate, 0.2, 1.0, c.expected), 0.0, 1.0);
    }
}

TEST (PitchCorrector, CorrectionAmountScalesTheCorrection)
{
    const double rate = 48000.0;
    const double input = 440.0 * std::exp2 (40.0 / 1200.0);
    for (const float amount : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (testing::Message() << "amount " << amount);
        PitchCorrector corrector;
        corrector.prepare (rate);
        apply (corrector, { 0, 0, 100.0f, amount });
        const auto out = run (corrector, sine (input, rate, (int) rate), 256);
        EXPECT_NEAR (outputCents (out[0], rate, 0.2, 1.0, input), -40.0 * amount / 100.0, 0.2);
    }
}

// The retune speed sets the time constant (100 − speed)·1.5 ms; from 40 cents off, ±5 cents is reached
// after ln 8 time constants, counted from the first voiced analysis.
TEST (PitchCorrector, RetuneSpeedSetsTheTimeToReachTheNote)
{
    const double rate = 48000.0;
    const auto tone = sine (440.0 * std::exp2 (40.0 / 1200.0), rate, (int) (1.0 * rate));
    double previous = -1.0;

    for (const float speed : { 100.0f, 80.0f, 50.0f, 0.0f })
    {
        SCOPED_TRACE (testing::Message() << "speed " << speed);
        PitchCorrector corrector;
        corrector.prepare (rate);
        apply (corrector, { 0, 0, speed, 100.0f });
        const auto out = run (corrector, tone, 64)[0];

        // The correction in short windows; settled when every later window is within 5 cents.
        const int window = 960, step = 240;
        double settled = -1.0;
        for (int start = 0; start + window <= (int) out.size(); start += step)
        {
            const double off = cents (zeroCrossingFrequency (out.data(), start, window, rate), 440.0);
            if (std::abs (off) > 5.0)
                settled = -1.0;
            else if (settled < 0.0)
                settled = (start + window) / rate;
        }
        ASSERT_GT (settled, 0.0);

        // The first analysis with a full window comes after about 30 ms; a window is judged at its end.
        const double implied = 0.030 + window / rate + (100.0 - speed) * 0.0015 * std::log (8.0);
        EXPECT_NEAR (settled, implied, 0.015);
        EXPECT_GT (settled, previous);
        previous = settled;
    }
}

TEST (PitchCorrector, FastestRetuneReachesTheTargetAtTheFirstVoicedAnalysis)
{
    PitchCorrector corrector;
    corrector.prepare (44100.0);
    apply (corrector, { 0, 0, 100.0f, 100.0f });
    const auto tone = sine (440.0 * std::exp2 (30.0 / 1200.0), 44100.0, 44100);
    juce::AudioBuffer<float> block (1, PitchCorrector::hopLength);
    for (int hop = 0; hop * 128 + 128 <= (int) tone.size(); ++hop)
    {
        for (int i = 0; i < 128; ++i)
            block.setSample (0, i, tone[(size_t) (hop * 128 + i)]);
        corrector.process (block);
        if (corrector.getTargetNote() >= 0)
        {
            EXPECT_EQ (corrector.getTargetNote(), 9);
            EXPECT_NEAR (corrector.getCorrectionSemitones(), -0.3f, 0.01f);
            return;
        }
    }
    FAIL() << "never voiced";
}

// A pause shorter than 90 analyses keeps the held note; then it is let go and the correction returns
// to 0 with a 120 ms time constant.
TEST (PitchCorrector, PauseHoldsTheNoteThenLetsItGo)
{
    const double rate = 44100.0;
    PitchCorrector corrector;
    corrector.prepare (rate);
    apply (corrector, { 0, 0, 100.0f, 100.0f });
    run (corrector, sine (440.0 * std::exp2 (30.0 / 1200.0), rate, 128 * 100), 128);
    ASSERT_EQ (corrector.getTargetNote(), 9);
    ASSERT_NEAR (corrector.getCorrectionSemitones(), -0.3f, 0.01f);

    juce::AudioBuffer<float> silence (1, 128);
    int hops = 0;
    float before = corrector.getCorrectionSemitones();
    while (corrector.getTargetNote() >= 0 && hops < 200)
    {
        before = corrector.getCorrectionSemitones();
        silence.clear();
        corrector.process (silence);
        ++hops;
    }
    // The tone's tail stays in the analysis window for up to about 12 hops.
    EXPECT_GE (hops, 90);
    EXPECT_LE (hops, 90 + 12);
    const float decay = (float) std::exp (-(128000.0 / rate) / 120.0);
    EXPECT_NEAR (corrector.getCorrectionSemitones(), before * decay, 1.0e-5f);
    EXPECT_NEAR (before, -0.3f, 0.01f);
}

TEST (PitchCorrector, TargetNoteForKeyScaleAndSungPitch)
{
    struct Case
    {
        int key, scale;
        double sung;
        int target;
    };
    const Case cases[] = {
        { 0, 0, 9.3, 9 },   { 0, 0, 9.6, 10 },  { 5, 0, 0.2, 0 },   { 0, 0, 11.7, 0 },
        { 0, 1, 9.9, 9 },   { 0, 1, 10.4, 11 }, { 0, 1, 0.8, 0 },   { 0, 1, 6.6, 7 },
        { 2, 1, 2.6, 2 },   { 2, 1, 5.4, 6 },   { 2, 1, 0.3, 1 },   { 2, 1, 10.4, 11 },
        { 2, 2, 1.3, 2 },   { 2, 2, 6.2, 7 },   { 2, 2, 11.4, 0 },  { 9, 2, 8.4, 9 },
        { 11, 1, 0.4, 1 },  { 11, 2, 8.8, 9 },  { 2, 5, 6.2, 7 },   { 2, -1, 5.6, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "key " << c.key << ", scale " << c.scale << ", sung " << c.sung);
        PitchCorrector corrector;
        corrector.prepare (48000.0);
        corrector.setKey (c.key);
        corrector.setScale (c.scale);
        const float distance = corrector.chooseTargetNote ((float) noteFrequency (c.sung));
        EXPECT_EQ (corrector.getTargetNote(), c.target);
        EXPECT_NEAR (distance, PitchCorrector::semitoneDistance ((float) c.sung, (float) c.target), 1.0e-3f);
    }
}

TEST (PitchCorrector, HeldNoteChangesOnlyPastTheHysteresis)
{
    PitchCorrector corrector;
    corrector.prepare (44100.0);
    corrector.chooseTargetNote (440.0f);
    ASSERT_EQ (corrector.getTargetNote(), 9);

    EXPECT_NEAR (corrector.chooseTargetNote ((float) noteFrequency (9.51)), -0.51f, 1.0e-3f);
    EXPECT_EQ (corrector.getTargetNote(), 9);
    EXPECT_NEAR (corrector.chooseTargetNote ((float) noteFrequency (9.53)), 0.47f, 1.0e-3f);
    EXPECT_EQ (corrector.getTargetNote(), 10);
}

TEST (PitchCorrector, SemitoneDistanceIsCircular)
{
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneDistance (9.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneDistance (11.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneDistance (0.5f, 11.0f), -1.5f);
    EXPECT_FLOAT_EQ (PitchCorrector::semitoneDistance (0.0f, 6.0f), -6.0f);
}

// Analyses fall every 128 samples whatever the block size, so blocks of 1, 17 and 2048 give the same output.
TEST (PitchCorrector, OutputDoesNotDependOnBlockSize)
{
    const double rate = 44100.0;
    auto signal = harmonicTone (233.0, rate, (int) (0.6 * rate));
    const auto noise = whiteNoise ((int) (0.2 * rate), 3u);
    signal.insert (signal.end(), noise.begin(), noise.end());
    signal.insert (signal.end(), (size_t) (0.1 * rate), 0.0f);
    const auto tail = harmonicTone (311.0, rate, (int) (0.3 * rate));
    signal.insert (signal.end(), tail.begin(), tail.end());

    std::vector<std::vector<float>> reference;
    for (const int blockSize : { 128, 1, 17, 2048 })
    {
        SCOPED_TRACE (testing::Message() << "block size " << blockSize);
        PitchCorrector corrector;
        corrector.prepare (rate);
        apply (corrector, { 4, 1, 72.0f, 100.0f });
        const auto out = run (corrector, signal, blockSize, 2);
        for (const auto& channel : out)
            for (const float v : channel)
                ASSERT_TRUE (std::isfinite (v));
        if (reference.empty())
            reference = out;
        else
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t n = 0; n < signal.size(); ++n)
                    ASSERT_EQ (out[ch][n], reference[ch][n]) << "channel " << ch << ", sample " << n;
    }
}

// Both channels are shifted alike; a one-channel buffer is corrected on its own.
TEST (PitchCorrector, CorrectsEachChannelAndMonoBuffers)
{
    const double rate = 48000.0;
    const auto tone = sine (440.0 * std::exp2 (40.0 / 1200.0), rate, (int) rate);
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channels");
        PitchCorrector corrector;
        corrector.prepare (rate);
        apply (corrector, { 0, 0, 100.0f, 100.0f });
        const auto out = run (corrector, tone, 300, channels);
        for (const auto& channel : out)
            EXPECT_NEAR (outputCents (channel, rate, 0.2, 1.0, 440.0), 0.0, 5.0);
        if (channels == 2)
            for (size_t n = 0; n < tone.size(); ++n)
                ASSERT_NEAR (out[1][n], 0.5f * out[0][n], 1.0e-6f);
    }
}

// Only preparation allocates: processing, setters and the reset on switching on again do not.
TEST (PitchCorrector, ProcessingDoesNotAllocate)
{
    const double rate = 48000.0;
    PitchCorrector corrector;
    corrector.prepare (rate);
    apply (corrector, { 9, 2, 50.0f, 80.0f });

    const auto tone = harmonicTone (180.0, rate, 2048);
    const auto noise = whiteNoise (2048, 11u);
    juce::AudioBuffer<float> block (2, 2048);
    allocationCount = 0;
    countingAllocations = true;
    for (int round = 0; round < 40; ++round)
    {
        const auto& source = round % 5 == 4 ? noise : tone;
        for (int ch = 0; ch < 2; ++ch)
            std::copy (source.begin(), source.end(), block.getWritePointer (ch));
        corrector.setEnabled (round % 10 != 9);
        corrector.setKey (round % 12);
        corrector.setScale (round % 3);
        corrector.setRetuneSpeed ((float) (round * 3));
        corrector.setCorrectionAmount (100.0f);
        for (const int n : { 1, 17, 2048 - 18 })
        {
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            corrector.process (view);
        }
    }
    countingAllocations = false;
    EXPECT_EQ (allocationCount.load(), 0);
}

// Switching the module off and on again must not replay what was left in the delay line.
TEST (PitchCorrector, ReEnablingDoesNotReplayOldAudio)
{
    const double rate = 44100.0;
    PitchCorrector corrector;
    corrector.prepare (rate);
    apply (corrector, { 0, 0, 100.0f, 100.0f });
    run (corrector, sine (300.0, rate, 22050), 512);

    // Off for a while (it fades out over the silence), then on again.
    corrector.setEnabled (false);
    run (corrector, std::vector<float> (4096, 0.0f), 512);
    corrector.setEnabled (true);
    const auto out = run (corrector, std::vector<float> (4096, 0.0f), 512)[0];
    EXPECT_EQ (largestStep (out.data(), 0, 4096), 0.0f);
    for (const float v : out)
        ASSERT_EQ (v, 0.0f);
}

// Switched off or on while a voice sings, the corrector fades between the corrected and the plain voice
// (which lag each other by its delay) instead of cutting between them: no step stands out of the tone's own.
TEST (PitchCorrector, SwitchingFadesBetweenTheCorrectedAndThePlainVoice)
{
    const double rate = 48000.0;
    const auto tone = sine (207.0, rate, 48000); // a little flat of G#3, so that it is corrected
    const float toneStep = largestStep (tone.data(), 0, (int) tone.size());

    for (const bool switchOn : { false, true })
    {
        PitchCorrector corrector;
        corrector.prepare (rate);
        apply (corrector, { 0, 0, 100.0f, 100.0f });
        corrector.setEnabled (! switchOn);

        const int half = 24000;
        const auto first = run (corrector, std::vector<float> (tone.begin(), tone.begin() + half), 512)[0];
        corrector.setEnabled (switchOn);
        const auto second = run (corrector, std::vector<float> (tone.begin() + half, tone.end()), 512)[0];

        std::vector<float> around (first.end() - 512, first.end());
        around.insert (around.end(), second.begin(), second.begin() + 4800);
        EXPECT_LT (largestStep (around.data(), 0, (int) around.size()), 1.1f * toneStep) << (switchOn ? "on" : "off");
        EXPECT_EQ (corrector.isEnabled(), switchOn);
    }
}

// Splices jump whole periods at the best-matching point under a raised-cosine fade: on a pure tone
// the output's largest step is the input's scaled by the speed ratio and no more, so shifted down it
// stays below the input's own largest step.
TEST (DelayLinePitchShifter, SplicesMakeNoClicks)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const double frequency : { 110.0, 261.0, 440.0, 900.0 })
        {
            for (const double shiftCents : { -40.0, -100.0, 40.0, 100.0 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << frequency << " Hz tone, " << shiftCents << " cents");
                DelayLinePitchShifter shifter;
                shifter.prepare (rate);
                const float ratio = (float) std::exp2 (shiftCents / 1200.0);
                shifter.setTargetRatio (ratio);
                shifter.setTargetPeriod ((float) (rate / frequency));

                auto signal = sine (frequency, rate, (int) (2.0 * rate), 0.8f);
                const float inputStep = largestStep (signal.data(), 0, (int) signal.size());
                int jumps = 0;
                double lastDelay = 0.0;
                for (size_t n = 0; n < signal.size(); ++n)
                {
                    shifter.process (&signal[n], nullptr, 1);
                    if (n > 0 && std::abs (shifter.getReadDelay() - lastDelay) > 1.5)
                        ++jumps;
                    lastDelay = shifter.getReadDelay();
                }

                EXPECT_GE (jumps, 3);
                // Skip the start, where the line fills from silence.
                const int settled = (int) (0.05 * rate);
                const float bound = inputStep * ratio * 1.001f;
                EXPECT_LE (largestStep (signal.data(), settled, (int) signal.size()), bound);
                EXPECT_NEAR (cents (zeroCrossingFrequency (signal.data(), settled, (int) signal.size() - settled, rate), frequency),
                             shiftCents, 1.0);
            }
        }
    }
}

// The corrector on a harmonic tone: its splices add no step beyond the input's own.
TEST (PitchCorrector, CorrectionOfAHarmonicToneMakesNoClicks)
{
    const double rate = 48000.0;
    PitchCorrector corrector;
    corrector.prepare (rate);
    apply (corrector, { 0, 0, 100.0f, 100.0f });
    const auto tone = harmonicTone (noteFrequency (4.35), rate, (int) rate);
    const auto out = run (corrector, tone, 480)[0];
    const int settled = (int) (0.1 * rate);
    EXPECT_LE (largestStep (out.data(), settled, (int) out.size()), largestStep (tone.data(), 0, (int) tone.size()));
}
