#include "dsp/LinearPhaseEqualizer.h"

#include "AllocationCounter.h"
#include "common/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int latency = LinearPhaseEqualizer::latencySamples;

double toDb (double gain) { return 20.0 * std::log10 (gain); }

struct Setting
{
    int voicing;
    float lowDb, midDb, highDb, lowCutKnob, highCutKnob;
};

void apply (CharacterEq& eq, const Setting& s)
{
    eq.setVoicing (s.voicing);
    eq.setLowGain (s.lowDb);
    eq.setMidGain (s.midDb);
    eq.setHighGain (s.highDb);
    eq.setLowCut (s.lowCutKnob);
    eq.setHighCut (s.highCutKnob);
}

// A Character EQ and its studio-mode equaliser, driven as the processor drives them.
struct Studio
{
    Studio (double rate, int block, Setting setting = { 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f })
        : fs (rate), blockSize (block)
    {
        eq.prepare (fs);
        apply (eq, setting);
        studio.setSource (eq);
        studio.prepare (fs, blockSize);
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            studio.process (part);
        }
    }

    void runSilence (int numSamples)
    {
        juce::AudioBuffer<float> silence (2, numSamples);
        silence.clear();
        run (silence);
    }

    juce::AudioBuffer<float> impulseResponse (int length = 2048)
    {
        runSilence (2 * LinearPhaseEqualizer::numTaps); // flush the previous input
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        run (buffer);
        return buffer;
    }

    // Lets the timer serve the pending request, then runs audio in real time until the convolution's loader
    // thread has built the new filter and its crossfade has finished. Answers how long the request waited.
    int serveRebuild()
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (studio.isRebuildRequested() && juce::Time::getMillisecondCounter() - start < 2000)
            velmor::test::pumpMessages (5);
        const auto waited = (int) (juce::Time::getMillisecondCounter() - start);

        for (int i = 0; i < 40; ++i)
        {
            runSilence ((int) fs / 100);
            juce::Thread::sleep (10);
        }
        return waited;
    }

    double fs;
    int blockSize;
    CharacterEq eq;
    LinearPhaseEqualizer studio;
};

double firMagnitudeDb (const juce::AudioBuffer<float>& response, int channel, double f, double fs)
{
    std::complex<double> sum;
    for (int n = 0; n < response.getNumSamples(); ++n)
        sum += (double) response.getSample (channel, n) * std::polar (1.0, -2.0 * pi * f * n / fs);
    return toDb (std::abs (sum));
}

double maxAsymmetry (const juce::AudioBuffer<float>& response, int channel)
{
    double worst = 0.0;
    for (int k = 1; k <= latency; ++k)
        worst = std::max (worst, (double) std::abs (response.getSample (channel, latency - k)
                                                    - response.getSample (channel, latency + k)));
    return worst;
}

int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace

// The reported latency is the real one: from the first block on, at any rate and block size, also for
// blocks longer than announced and after a second preparation at another rate.
TEST (LinearPhaseEqualizer, FlatImpulseLandsExactlyAtTheLatency)
{
    struct Row
    {
        double fs;
        int block;
    };
    for (const auto& row : { Row { 44100.0, 512 }, Row { 48000.0, 1 }, Row { 96000.0, 17 }, Row { 48000.0, 2048 },
                             Row { 8000.0, 64 } })
    {
        Studio s (row.fs, row.block);
        EXPECT_EQ (s.studio.getLatencySamples(), 511);

        const auto response = s.impulseResponse();
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (peakIndex (response, ch), latency) << row.fs << " Hz, block " << row.block;
            EXPECT_LT (maxAsymmetry (response, ch), 1e-5);
            EXPECT_LT (response.getMagnitude (ch, LinearPhaseEqualizer::numTaps, 2048 - LinearPhaseEqualizer::numTaps),
                       1e-5f);
        }
    }

    // Blocks longer than the announced size, and a new preparation at another rate.
    Studio s (48000.0, 64);
    s.blockSize = 1000;
    EXPECT_EQ (peakIndex (s.impulseResponse(), 0), latency);
    s.studio.prepare (96000.0, 128);
    s.blockSize = 128;
    EXPECT_EQ (peakIndex (s.impulseResponse(), 1), latency);
}

// Each channel gets the FIR of the IIR design: same magnitude where 1023 taps resolve it, symmetric taps.
TEST (LinearPhaseEqualizer, MagnitudeFollowsTheCharacterEq)
{
    const Setting settings[] = {
        { 2, 6.0f, -6.0f, 9.0f, 0.0f, 1.0f },
        { 4, -12.0f, 12.0f, -12.0f, 0.3f, 0.9f },
        { 6, 3.0f, 8.0f, 12.0f, 0.1f, 1.0f },
        { 7, 12.0f, -12.0f, 6.0f, 0.0f, 0.8f },
        { 5, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f },
    };

    for (const auto& setting : settings)
    {
        Studio s (48000.0, 256, setting);
        const auto response = s.impulseResponse();

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT (maxAsymmetry (response, ch), 1e-5) << "voicing " << setting.voicing;
            for (double f = 500.0; f < 19000.0; f *= 1.25)
            {
                const double target = toDb (s.eq.getMagnitudeAt (f));
                EXPECT_NEAR (firMagnitudeDb (response, ch, f, s.fs), target, f < 1000.0 ? 0.15 : 0.05)
                    << "voicing " << setting.voicing << " at " << f << " Hz";
            }
        }
    }
}

// Changes reach the filter only through the flag and the timer; the audio thread never waits for them.
TEST (LinearPhaseEqualizer, RebuildsFromTheFlagOnTheTimer)
{
    Studio s (48000.0, 480);
    s.serveRebuild(); // the request left by prepare
    EXPECT_FALSE (s.studio.isRebuildRequested());
    EXPECT_NEAR (firMagnitudeDb (s.impulseResponse(), 0, 1000.0, s.fs), 0.0, 0.1);

    // Voicing 0 puts the mid band at 1 kHz: +12 dB there. Without a request nothing follows it.
    s.eq.setMidGain (12.0f);
    s.serveRebuild();
    EXPECT_NEAR (firMagnitudeDb (s.impulseResponse(), 0, 1000.0, s.fs), 0.0, 0.1);

    // Several changes and requests between two ticks: the filter follows the last values.
    s.eq.setMidGain (-6.0f);
    s.studio.requestRebuild();
    s.eq.setMidGain (12.0f);
    s.studio.requestRebuild();
    EXPECT_TRUE (s.studio.isRebuildRequested());
    EXPECT_NEAR (firMagnitudeDb (s.impulseResponse(), 0, 1000.0, s.fs), 0.0, 0.1); // not yet

    const int waited = s.serveRebuild();
    EXPECT_LT (waited, 1000); // served by a 100 ms timer
    const auto response = s.impulseResponse();
    EXPECT_NEAR (firMagnitudeDb (response, 0, 1000.0, s.fs), 12.0, 0.2);
    EXPECT_NEAR (firMagnitudeDb (response, 1, 1000.0, s.fs), 12.0, 0.2);
    EXPECT_EQ (peakIndex (response, 0), latency);
}

// A rebuild while a sine plays: the new filter fades in, the waveform never jumps.
TEST (LinearPhaseEqualizer, RebuildFadesInWithoutClicks)
{
    Studio s (48000.0, 480);
    s.serveRebuild();

    constexpr double f = 1000.0;
    constexpr float amplitude = 0.2f;
    const int block = 480;
    juce::AudioBuffer<float> buffer (2, block);
    double biggestStep = 0.0, peak = 0.0, lastSample = 0.0;
    int position = 0;
    float finalPeak = 0.0f;

    for (int b = 0; b < 100; ++b) // one second of audio, in real time
    {
        if (b == 30)
        {
            s.eq.setMidGain (12.0f);
            s.studio.requestRebuild();
        }
        for (int i = 0; i < block; ++i, ++position)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * f * position / s.fs));
        s.studio.process (buffer);

        for (int i = 0; i < block; ++i)
        {
            const double y = buffer.getSample (0, i);
            if (b > 2)
                biggestStep = std::max (biggestStep, std::abs (y - lastSample));
            peak = std::max (peak, std::abs (y));
            lastSample = y;
        }
        finalPeak = buffer.getMagnitude (0, 0, block);
        velmor::test::pumpMessages (10);
    }

    // +12 dB arrived, and no step was larger than a sine of the largest amplitude makes.
    EXPECT_NEAR (toDb (finalPeak / amplitude), 12.0, 0.3);
    EXPECT_LT (biggestStep, 1.05 * peak * 2.0 * std::sin (pi * f / s.fs));
}

TEST (LinearPhaseEqualizer, ExtremeSettingsGiveFiniteOutput)
{
    const Setting settings[] = {
        { 7, 12.0f, 12.0f, 12.0f, 0.0f, 1.0f },
        { 1, -12.0f, -12.0f, -12.0f, 1.0f, 0.0f }, // crossed cuts: next to nothing passes
        { 6, 1000.0f, -1000.0f, 1000.0f, -3.0f, 3.0f },
    };
    for (double fs : { 8000.0, 48000.0, 192000.0 })
        for (const auto& setting : settings)
        {
            Studio s (fs, 128, setting);
            juce::AudioBuffer<float> buffer (2, 4096);
            for (int i = 0; i < 4096; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, (i * 7919 % 200) / 100.0f - 1.0f);
            s.run (buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4096; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)) && std::abs (buffer.getSample (ch, i)) < 100.0f)
                        << fs << " Hz, voicing " << setting.voicing;
        }
}

// Mono works, channels beyond the second are left alone, and nothing runs before prepare.
TEST (LinearPhaseEqualizer, ChannelLayouts)
{
    CharacterEq eq;
    LinearPhaseEqualizer unprepared;
    unprepared.setSource (eq);
    juce::AudioBuffer<float> untouched (2, 64);
    untouched.clear();
    untouched.setSample (0, 0, 1.0f);
    unprepared.process (untouched);
    EXPECT_EQ (untouched.getSample (0, 0), 1.0f);

    Studio s (48000.0, 256);
    juce::AudioBuffer<float> mono (1, 1024), three (3, 1024);
    mono.clear();
    three.clear();
    mono.setSample (0, 0, 1.0f);
    for (int ch = 0; ch < 3; ++ch)
        three.setSample (ch, 0, 1.0f);
    s.run (mono);
    EXPECT_EQ (peakIndex (mono, 0), latency);
    s.studio.reset();
    s.run (three);
    EXPECT_EQ (peakIndex (three, 1), latency);
    EXPECT_EQ (three.getSample (2, 0), 1.0f);
    EXPECT_EQ (three.getMagnitude (2, 1, 1023), 0.0f);
}

// What runs on the audio thread (Character setters and filters, taking over a new design, the convolution)
// neither allocates nor frees.
TEST (LinearPhaseEqualizer, AudioThreadWorkDoesNotAllocate)
{
    Studio s (48000.0, 256);
    s.serveRebuild();
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();

    s.eq.setHighGain (5.0f);
    s.studio.requestRebuild();
    while (s.studio.isRebuildRequested())
        velmor::test::pumpMessages (5); // a new design now waits in the hand-over slot

    for (int round = 0; round < 20; ++round)
    {
        {
            ScopedAllocationCounter allocations;
            s.eq.setVoicing (round % 8);
            s.eq.setLowGain ((float) round - 10.0f);
            s.eq.setLowCut ((float) round / 20.0f);
            s.eq.setHighCut (1.0f - (float) round / 40.0f);
            s.eq.process (buffer);
            s.studio.process (buffer); // the first round takes over the new design
            EXPECT_EQ (allocations.get(), 0) << "round " << round;
        }
        juce::Thread::sleep (10); // let the loader install the new engine: the crossfade runs in later rounds
    }
}
