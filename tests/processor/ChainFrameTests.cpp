/*
 * Runs a complete VelmorAudioProcessor through processBlock and compares its output with the known
 * input. The helpers build a processor whose modules are off, so that output sample i should equal
 * input sample i minus the reported latency; routing, metering, mute and bypass are then read
 * straight from the samples. Where modules are switched on and reshape the sound, the delay is
 * found by correlation instead. Parameters are set before prepareToPlay when they belong to the
 * starting state, and after it when the change itself is under test.
 */
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
// Works in place, so the block holds the output afterwards. The MIDI buffer is local; a test that
// looks at MIDI has to call processBlock itself.
void process (VelmorAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// Zirla's delay line follows the sung pitch and is not part of the reported latency; it stays off wherever
// a test measures delay.
void switchOffZirla (VelmorAudioProcessor& processor)
{
    setParameter (processor, "pitcher_active", 0.0f);
}

// Control, Zirla and Character off: the chain is a pure delay of the reported latency, so routing shows
// sample for sample.
std::unique_ptr<VelmorAudioProcessor> makeTransparentProcessor (juce::AudioProcessor::WrapperType wrapper, int blockSize)
{
    auto processor = makeProcessor (wrapper);
    setParameter (*processor, "control_active", 0.0f);
    setParameter (*processor, "character_active", 0.0f);
    switchOffZirla (*processor);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

// The channels differ in level, frequency and phase, so a swapped, copied or mixed channel cannot
// pass for the right one. Their peaks add up to at most 0.75, which keeps any mix below full
// scale.
juce::AudioBuffer<float> twoTones (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        input.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
        input.setSample (1, i, 0.25f * (float) std::sin (0.013 * i + 1.0));
    }
    return input;
}
} // namespace

class ChainFrame : public SettingsTest {};

TEST_F (ChainFrame, MidiBufferIsEmptiedEveryBlock)
{
    auto processor = makeTransparentProcessor (juce::AudioProcessor::wrapperType_VST3, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 64), 10);
    processor->processBlock (block, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (ChainFrame, StandaloneRoutesTheVoiceByItsInputSource)
{
    const int n = 2048;
    const auto input = twoTones (n);

    // Each row holds the gains from both inputs to both outputs. For source 2, l = 0.4 and r = 0.2
    // must give 0.5 * 0.4 + 0.5 * 0.2 = 0.3 on both sides.
    struct Case { int source; float leftFromL, leftFromR, rightFromL, rightFromR; };
    const Case cases[] = {
        { 0, 1, 0, 1, 0 },
        { 1, 0, 1, 0, 1 },
        { 2, 0.5f, 0.5f, 0.5f, 0.5f },
        { 3, 0, 0, 0, 0 },
        { 9, 1, 0, 0, 1 },  // not a source: channels stay as they are
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps the previous source's samples out of the delay line.
        auto processor = makeTransparentProcessor (juce::AudioProcessor::wrapperType_Standalone, 256);
        processor->inputSource = c.source;
        const int delay = processor->getLatencySamples();
        const auto output = render (*processor, input, 256);

        // Output before the delay has no input sample to compare with. The loop checks nothing
        // once the delay reaches n, so n must stay above the latency. Since 256 is not a multiple
        // of 7, the checked positions shift from block to block.
        for (int i = delay; i < n; i += 7)
        {
            const float l = input.getSample (0, i - delay), r = input.getSample (1, i - delay);
            ASSERT_NEAR (output.getSample (0, i), c.leftFromL * l + c.leftFromR * r, 1.0e-6f) << c.source << " @" << i;
            ASSERT_NEAR (output.getSample (1, i), c.rightFromL * l + c.rightFromR * r, 1.0e-6f) << c.source << " @" << i;
        }

        // The tones are still in the buffer handed in, so a reading at the floor shows that the
        // input meter sits after the routing.
        if (c.source == 3)
            EXPECT_EQ (processor->inputLevelDb.load(), -100.0f);
    }
}

TEST_F (ChainFrame, PluginPassesTheHostInputAsItArrives)
{
    auto processor = makeTransparentProcessor (juce::AudioProcessor::wrapperType_VST3, 128);
    // In the standalone this value silences both channels, so a plugin that obeyed it would fail
    // the comparison below.
    processor->inputSource = 3; // the source is a standalone setting only
    const auto input = twoTones (1024);
    const int delay = processor->getLatencySamples();
    const auto output = render (*processor, input, 128);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = delay; i < 1024; ++i)
            ASSERT_FLOAT_EQ (output.getSample (ch, i), input.getSample (ch, i - delay));
}

TEST_F (ChainFrame, MetersAndGains)
{
    auto processor = makeTransparentProcessor (juce::AudioProcessor::wrapperType_VST3, 512);
    EXPECT_EQ (processor->inputLevelDb.load(), -100.0f);
    EXPECT_EQ (processor->outputLevelDb.load(), -100.0f);

    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 4; ++i)
    {
        fillSine (block, 1000.0, 48000.0, 0.5f, i * 512);
        process (*processor, block);
    }
    // A sine of amplitude 0.5 peaks at 20 * log10 (0.5) = -6.02 dB. At 48 samples per period, each
    // block of 512 contains whole periods and so reaches its peak.
    EXPECT_NEAR (processor->inputLevelDb.load(), -6.02f, 0.05f);
    EXPECT_NEAR (processor->outputLevelDb.load(), -6.02f, 0.05f);

    setParameter (*processor, "global_input_gain_db", 6.0f);
    setParameter (*processor, "global_output_gain_db", -12.0f);
    for (int i = 0; i < 4; ++i)
    {
        fillSine (block, 1000.0, 48000.0, 0.5f, i * 512);
        process (*processor, block);
    }
    // The input meter includes the input gain: -6.02 + 6 = -0.02 dB. The output meter sees both
    // gains: -0.02 - 12 = -12.02 dB.
    EXPECT_NEAR (processor->inputLevelDb.load(), -0.02f, 0.05f);
    EXPECT_NEAR (processor->outputLevelDb.load(), -12.02f, 0.05f);

    // Meters keep their last values across a release and a new preparation.
    const float kept = processor->outputLevelDb.load();
    processor->releaseResources();
    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor->outputLevelDb.load(), kept);
}

// The mute fades the voice out over 10 ms instead of cutting it, then silences the chain.
TEST_F (ChainFrame, VoiceMuteSilencesTheChain)
{
    auto processor = makeTransparentProcessor (juce::AudioProcessor::wrapperType_Standalone, 256);
    // Set after prepareToPlay, so the chain starts open and the fade falls into the first blocks.
    setParameter (*processor, "global_voice_mute", 1.0f);
    juce::AudioBuffer<float> block (2, 256);

    fillSine (block, 440.0, 48000.0, 0.8f);
    process (*processor, block);
    // The chain is a pure delay here, so this also needs a latency below 64 samples; otherwise
    // nothing would have come out yet.
    EXPECT_GT (block.getMagnitude (0, 0, 64), 0.1f); // on its way down, not cut
    for (int b = 1; b < 3; ++b)
    {
        fillSine (block, 440.0, 48000.0, 0.8f, b * 256);
        process (*processor, block);
    }
    // 10 ms at 48 kHz is 480 samples, which ends inside the second block. The third block, samples
    // 512 to 767, must therefore be exactly zero.
    EXPECT_EQ (block.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, 256), 0.0f);
    EXPECT_EQ (processor->outputLevelDb.load(), -100.0f);
    // The input meter is read ahead of the mute: 0.8 is about -1.9 dB, even though the output is
    // silent.
    EXPECT_GT (processor->inputLevelDb.load(), -3.0f);
}

// Voice-band noise: a host lines paths up by the delay of what it hears, not by an impulse peak (an IIR
// half-band filter's peak lags its low-frequency delay).
juce::AudioBuffer<float> voiceBandNoise (int numSamples)
{
    juce::AudioBuffer<float> noise (2, numSamples);
    juce::Random random (99);
    float a = 0.0f, b = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        // Two one-pole low-passes in series; at 48 kHz each has its corner near 1.7 kHz. The fixed
        // seed gives the same noise on every run.
        a += 0.2f * ((random.nextFloat() * 2.0f - 1.0f) - a);
        b += 0.2f * (a - b);
        noise.setSample (0, i, b);
        noise.setSample (1, i, b);
    }
    return noise;
}

// Returns the lag at which the output's first channel best matches the input. The output must be
// at least as long as the input. The score is signed, so an inverted output does not match at its
// true delay.
int delayByCorrelation (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int maxLag)
{
    int best = 0;
    double bestScore = -1.0e30;
    // Keeps i + lag inside the output and gives every lag the same number of products, so the
    // scores are comparable. With 12000 samples and a maxLag of 2500, n is 9500 and the last index
    // read is 11999.
    const int n = input.getNumSamples() - maxLag;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (int i = 0; i < n; ++i)
            score += (double) input.getSample (0, i) * output.getSample (0, i + lag);
        // The strict comparison keeps the smallest lag on a tie, so a silent output yields 0.
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Whatever is switched on or off, the audio comes out exactly as late as the reported latency says.
TEST_F (ChainFrame, DelayEqualsReportedLatencyInEveryMode)
{
    const auto noise = voiceBandNoise (12000);
    for (double rate : { 44100.0, 48000.0 })
        for (int quality : { 0, 1 })
            for (bool gateMode : { false, true })
                for (bool controlOn : { false, true })
                    for (bool characterOn : { false, true })
                    {
                        auto processor = makeProcessor();
                        processor->setQualityMode (quality);
                        setParameter (*processor, "control_gate_mode", gateMode ? 1.0f : 0.0f);
                        setParameter (*processor, "control_active", controlOn ? 1.0f : 0.0f);
                        setParameter (*processor, "character_active", characterOn ? 1.0f : 0.0f);
                        switchOffZirla (*processor);
                        processor->prepareToPlay (rate, 128);

                        const auto output = render (*processor, noise, 128);
                        // A latency above 2500 could not be found by the search; maxLag has to
                        // grow with it.
                        EXPECT_EQ (delayByCorrelation (noise, output, 2500), processor->getLatencySamples())
                            << rate << " Hz, studio " << quality << ", AI " << gateMode
                            << ", Control " << controlOn << ", Character " << characterOn;
                    }
}

TEST_F (ChainFrame, BypassedPathsAreExactDelays)
{
    for (int quality : { 0, 1 })
    {
        auto processor = makeProcessor();
        processor->setQualityMode (quality);
        // The AI gate stays selected while Control is off, so the bypassed path must match the
        // latency reported for that combination.
        setParameter (*processor, "control_gate_mode", 1.0f);
        setParameter (*processor, "control_active", 0.0f);
        setParameter (*processor, "character_active", 0.0f);
        switchOffZirla (*processor);
        processor->prepareToPlay (48000.0, 128);

        juce::AudioBuffer<float> input (2, 4096);
        fillImpulse (input, 100, 0.5f);
        const auto output = render (*processor, input, 128);
        // With the modules off an impulse stays a single sample, so its peak position gives the
        // delay directly.
        EXPECT_EQ (peakIndex (output, 0) - 100, processor->getLatencySamples()) << quality;
        // Reading the second channel at the first channel's peak checks unity gain and equal delay
        // on both sides.
        EXPECT_FLOAT_EQ (output.getSample (1, peakIndex (output, 0)), 0.5f);
    }
}

TEST_F (ChainFrame, BlocksLongerThanPreparedAreSliced)
{
    const auto input = twoTones (1000);

    auto sliced = makeProcessor();
    sliced->prepareToPlay (48000.0, 64);
    // Processing overwrites the buffer, so the input is copied and stays intact for the reference
    // run.
    auto whole = input;
    process (*sliced, whole); // 1000 samples into a processor prepared for 64

    auto reference = makeProcessor();
    reference->prepareToPlay (48000.0, 64);
    const auto expected = render (*reference, input, 64);

    // 1000 samples make 15 slices of 64 and one of 40. Equality is exact, so the slicing must not
    // change even the rounding.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (whole.getSample (ch, i), expected.getSample (ch, i)) << ch << " @" << i;
}

TEST_F (ChainFrame, OddBlocksAndLifecycle)
{
    auto processor = makeProcessor();
    processor->releaseResources(); // before any preparation: harmless

    juce::AudioBuffer<float> unprepared (2, 32);
    fillSine (unprepared, 100.0, 48000.0, 0.5f);
    process (*processor, unprepared); // no crash before preparation

    // Prepared for zero samples, so every non-empty block below is longer than announced.
    processor->prepareToPlay (44100.0, 0);
    for (int size : { 0, 1, 17, 1, 300 })
    {
        juce::AudioBuffer<float> block (2, size);
        fillSine (block, 300.0, 44100.0, 0.5f);
        process (*processor, block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
    }

    processor->releaseResources();
    processor->prepareToPlay (96000.0, 2048);
    juce::AudioBuffer<float> block (2, 2048);
    fillSine (block, 300.0, 96000.0, 0.5f);
    process (*processor, block);
    // The sine peaks at -6.02 dB, so the chain at its default settings may lose just under 1 dB.
    // This is the first block after a new preparation at another rate.
    EXPECT_GT (processor->outputLevelDb.load(), -7.0f);
}

TEST (PeakLevel, Rules)
{
    juce::AudioBuffer<float> none (0, 16);
    EXPECT_EQ (getPeakLevelDb (none), -100.0f);

    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    EXPECT_EQ (getPeakLevelDb (buffer), -100.0f);
    // A negative sample in the second channel: the level uses the absolute value and covers both
    // channels.
    buffer.setSample (1, 3, -0.5f);
    EXPECT_NEAR (getPeakLevelDb (buffer), -6.0206f, 1.0e-3f);
    buffer.setSample (0, 0, 1.0e-7f);
    EXPECT_NEAR (getPeakLevelDb (buffer), -6.0206f, 1.0e-3f);
    buffer.clear();
    // 1.0e-7 is -140 dB, which is raised to the floor of -100 dB.
    buffer.setSample (0, 0, 1.0e-7f);
    EXPECT_EQ (getPeakLevelDb (buffer), -100.0f);
}
