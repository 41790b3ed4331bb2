#include "dsp/PitchDetector.h"
#include "dsp/PitchTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmor::test::pitch;

namespace
{
struct Detector
{
    explicit Detector (double rate) : sampleRate (rate) { detector.prepare (rate); }

    void push (const std::vector<float>& signal, int from = 0, int count = -1)
    {
        const int end = count < 0 ? (int) signal.size() : from + count;
        for (int n = from; n < end; ++n)
            detector.pushSample (signal[(size_t) n]);
    }

    // One analysis the way the corrector runs it: the tracker first, the full search when it fails.
    PitchEstimate analyse()
    {
        if (detector.isTracking())
        {
            auto [locked, estimate] = detector.trackPeriod();
            if (locked)
                return estimate;
        }
        auto estimate = detector.yinSearch (0.18f);
        detector.setTracking (estimate.found, estimate.periodSamples / (float) detector.getDecimation());
        return estimate;
    }

    double frequencyOf (const PitchEstimate& e) const { return sampleRate / e.periodSamples; }

    double sampleRate;
    PitchDetector detector;
};
} // namespace

// Harmonic tones across the voice range: the full search and then the tracker land within a few cents.
TEST (PitchDetector, FindsHarmonicTonesWithinCents)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const double frequency : { 80.0, 110.0, 150.0, 220.0, 330.0, 440.0, 620.0, 800.0, 1000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz rate, " << frequency << " Hz tone");
            Detector d (rate);
            const auto tone = harmonicTone (frequency, rate, (int) (0.4 * rate));
            const int firstAnalysis = (int) (0.2 * rate);
            d.push (tone, 0, firstAnalysis);

            const auto full = d.detector.yinSearch (0.18f);
            ASSERT_TRUE (full.found);
            EXPECT_NEAR (cents (d.frequencyOf (full), frequency), 0.0, 1.0);
            EXPECT_GT (full.confidence, 0.9f);
            d.detector.setTracking (true, full.periodSamples / (float) d.detector.getDecimation());

            for (int hop = 0; hop < 10; ++hop)
            {
                d.push (tone, firstAnalysis + hop * 128, 128);
                const auto [locked, tracked] = d.detector.trackPeriod();
                ASSERT_TRUE (locked) << "hop " << hop;
                EXPECT_NEAR (cents (d.frequencyOf (tracked), frequency), 0.0, 1.5) << "hop " << hop;
                EXPECT_GT (tracked.confidence, 0.9f);
            }
        }
    }
}

TEST (PitchDetector, PureSineAt220HzGivesItsPeriod)
{
    Detector d (44100.0);
    d.push (sine (220.0, 44100.0, 8192));
    const auto e = d.detector.yinSearch (0.18f);
    ASSERT_TRUE (e.found);
    EXPECT_NEAR (e.periodSamples, 44100.0 / 220.0, 0.05);
    EXPECT_GT (e.confidence, 0.98f);
}

// Rates with no full-rate refinement (one decimation step, or more than 30) still find the pitch.
TEST (PitchDetector, FindsPitchAtUnusualRates)
{
    for (const double rate : { 16000.0, 22050.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz rate");
        Detector d (rate);
        d.push (harmonicTone (220.0, rate, (int) (0.2 * rate)));
        const auto e = d.analyse();
        ASSERT_TRUE (e.found);
        EXPECT_NEAR (cents (d.frequencyOf (e), 220.0), 0.0, 2.0);
    }
}

TEST (PitchDetector, NothingBeforeTheAnalysisWindowIsFull)
{
    Detector d (44100.0);
    const auto tone = harmonicTone (220.0, 44100.0, 4410);
    // 344 decimated samples at a decimation of 4 need 1376 input samples.
    d.push (tone, 0, 1375);
    EXPECT_FALSE (d.detector.yinSearch (0.18f).found);
    d.detector.setTracking (true, 50.0f);
    EXPECT_FALSE (d.detector.trackPeriod().first);
    d.push (tone, 1375, 1);
    EXPECT_TRUE (d.detector.yinSearch (0.18f).found);
}

TEST (PitchDetector, SilenceHasNoPitchAndDropsTracking)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        Detector d (rate);
        d.push (harmonicTone (200.0, rate, (int) (0.2 * rate)));
        ASSERT_TRUE (d.analyse().found);
        ASSERT_TRUE (d.detector.isTracking());

        d.push (std::vector<float> ((size_t) (0.1 * rate), 0.0f));
        EXPECT_FALSE (d.detector.trackPeriod().first);
        EXPECT_FALSE (d.detector.isTracking());
        EXPECT_FALSE (d.detector.yinSearch (0.18f).found);
    }
}

// Unvoiced noise never passes as a voiced estimate (found with the corrector's confidence of 0.55).
TEST (PitchDetector, WhiteNoiseIsUnvoiced)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        Detector d (rate);
        const auto noise = whiteNoise ((int) (2.0 * rate), 7u);
        const int first = (int) (0.05 * rate);
        d.push (noise, 0, first);
        for (int n = first; n + 128 <= (int) noise.size(); n += 128)
        {
            d.push (noise, n, 128);
            const auto e = d.analyse();
            EXPECT_FALSE (e.found && e.confidence >= 0.55f) << "at sample " << n << ", " << d.frequencyOf (e) << " Hz";
        }
    }
}

// A glide of one octave per second: the tracker follows it with no octave error.
TEST (PitchDetector, TracksAGlide)
{
    const double rate = 48000.0;
    const int length = (int) (1.2 * rate);
    std::vector<float> glide ((size_t) length);
    double phase = 0.0;
    auto frequencyAt = [rate] (double n) { return 150.0 * std::exp2 (n / rate); };
    for (int n = 0; n < length; ++n)
    {
        double v = 0.0;
        for (int k = 1; k <= 4; ++k)
            v += std::sin (k * phase) / k;
        glide[(size_t) n] = (float) (0.3 * v);
        phase += twoPi * frequencyAt (n) / rate;
    }

    Detector d (rate);
    const int first = (int) (0.05 * rate);
    d.push (glide, 0, first);
    int trackedHops = 0;
    for (int n = first; n + 128 <= length; n += 128)
    {
        d.push (glide, n, 128);
        const bool wasTracking = d.detector.isTracking();
        const auto e = d.analyse();
        ASSERT_TRUE (e.found) << "at sample " << n;
        // The refinement compares the newest 512 samples with those a period earlier: compare with the
        // pitch in the middle of that span.
        const double expected = frequencyAt (n + 128 - 0.5 * (512.0 + e.periodSamples));
        EXPECT_NEAR (cents (d.frequencyOf (e), expected), 0.0, 8.0) << "at sample " << n;
        trackedHops += wasTracking ? 1 : 0;
    }
    EXPECT_GT (trackedHops, 400);
}

// The voice jumps up an octave: the tracker's half-period guard follows it instead of holding the old period.
TEST (PitchDetector, TrackerFollowsAnOctaveJumpUp)
{
    const double rate = 44100.0;
    Detector d (rate);
    d.push (harmonicTone (110.0, rate, (int) (0.2 * rate), 3));
    ASSERT_NEAR (cents (d.frequencyOf (d.analyse()), 110.0), 0.0, 2.0);
    ASSERT_TRUE (d.detector.isTracking());

    const auto higher = harmonicTone (220.0, rate, (int) (0.1 * rate), 3);
    d.push (higher, 0, 2048);
    const auto [locked, e] = d.detector.trackPeriod();
    ASSERT_TRUE (locked);
    EXPECT_NEAR (cents (d.frequencyOf (e), 220.0), 0.0, 1.0);
}

// Pushing a block at a time gives the very estimates of pushing sample by sample, whatever the block size
// and wherever a block ends in the decimation's phase, for one channel and for the mean of two.
TEST (PitchDetector, BlocksGiveTheSampleBySampleEstimates)
{
    struct Case { double rate; int blockSize; bool stereo; };
    const Case cases[] = { { 48000.0, 1, false },   { 48000.0, 7, true },     { 48000.0, 128, false },
                           { 48000.0, 128, true },  { 48000.0, 1000, false }, { 48000.0, 1000, true },
                           { 96000.0, 7, false },   { 96000.0, 1000, true },  { 22050.0, 7, true },
                           { 44100.0, 1, true } };
    // Blocks of 7, and of 1000 at 96 kHz (decimation 9), end at every phase of the decimation.
    constexpr int hop = 250;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.blockSize << (c.stereo ? ", stereo" : ", mono"));
        // A voiced stretch, a noisy one, silence and voice again, with the right channel unlike the left.
        const int part = (int) (0.15 * c.rate);
        auto left = harmonicTone (180.0, c.rate, part);
        auto right = harmonicTone (181.0, c.rate, part, 3);
        for (auto* channel : { &left, &right })
        {
            const auto noise = whiteNoise (part, channel == &left ? 3u : 4u);
            channel->insert (channel->end(), noise.begin(), noise.end());
            channel->insert (channel->end(), (size_t) part / 2, 0.0f);
        }
        const auto voiceLeft = harmonicTone (240.0, c.rate, part);
        const auto voiceRight = harmonicTone (120.0, c.rate, part, 2);
        left.insert (left.end(), voiceLeft.begin(), voiceLeft.end());
        right.insert (right.end(), voiceRight.begin(), voiceRight.end());

        Detector bySample (c.rate), byBlock (c.rate);
        const int length = (int) left.size();
        int hops = 0, voiced = 0, sinceAnalysis = 0;
        for (int start = 0; start < length; start += c.blockSize)
        {
            const int count = std::min (c.blockSize, length - start);
            for (int n = start; n < start + count; ++n)
                bySample.detector.pushSample (c.stereo ? (left[(size_t) n] + right[(size_t) n]) * 0.5f : left[(size_t) n]);
            byBlock.detector.pushBlock (left.data() + start, c.stereo ? right.data() + start : nullptr, count);

            // An analysis about every hop, after whole blocks.
            sinceAnalysis += count;
            if (sinceAnalysis < hop)
                continue;
            sinceAnalysis = 0;
            const auto expected = bySample.analyse();
            const auto actual = byBlock.analyse();
            ASSERT_EQ (actual.found, expected.found) << "at sample " << start + count;
            ASSERT_EQ (actual.periodSamples, expected.periodSamples) << "at sample " << start + count;
            ASSERT_EQ (actual.confidence, expected.confidence) << "at sample " << start + count;
            ASSERT_EQ (byBlock.detector.isTracking(), bySample.detector.isTracking());
            ++hops;
            voiced += expected.found ? 1 : 0;
        }
        // Both voiced and unvoiced analyses were compared.
        EXPECT_GT (voiced, hops / 4);
        EXPECT_LT (voiced, hops);
    }
}
