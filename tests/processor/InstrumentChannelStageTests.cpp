#include "common/TestHelpers.h"

#include "dsp/AllocationCounter.h"
#include "dsp/ToneMeasure.h"

#include <cmath>

using namespace velmor::test;

namespace
{
constexpr double fs = 48000.0;

void process (VelmorAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// The voice modules off, so the voice reaches the instrument step as it came in.
std::unique_ptr<VelmorAudioProcessor> makeInstrumentProcessor (juce::AudioProcessor::WrapperType wrapper,
                                                                int voiceSource, int blockSize = 512)
{
    auto processor = makeProcessor (wrapper);
    for (const char* id : { "control_active", "character_active", "pitcher_active", "power_active", "motion_active",
                            "air_active", "atmosphere_reverb_on", "atmosphere_delay_on" })
        setParameter (*processor, id, 0.0f);
    processor->setInputSource (voiceSource);
    processor->setInstrumentSource (1); // the instrument on the second input
    setParameter (*processor, "instrument_on", 1.0f);
    setParameter (*processor, "instrument_reverb_mix", 0.0f);
    processor->prepareToPlay (fs, blockSize);
    return processor;
}

// Voice on input 1, instrument on input 2.
juce::AudioBuffer<float> voiceAndInstrument (int length, float voiceAmplitude, double voiceHz, float instrumentAmplitude,
                                             double instrumentHz)
{
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / fs;
        input.setSample (0, i, voiceAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * voiceHz * t));
        input.setSample (1, i, instrumentAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * instrumentHz * t));
    }
    return input;
}
} // namespace

class InstrumentChannelStage : public SettingsTest {};

// In the standalone program the instrument input is added to both output channels at mix 0 and 0 dB; off, it
// adds nothing.
TEST_F (InstrumentChannelStage, StandaloneAddsTheInstrument)
{
    const int length = 24000;
    const auto input = voiceAndInstrument (length, 0.0f, 1000.0, 0.25f, 440.0);

    auto processor = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_Standalone, 3);
    auto out = render (*processor, input, 512);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (tone::amplitudeAt (out, ch, 440.0, fs, length / 2, length / 2), 0.25, 0.003) << ch;

    setParameter (*processor, "instrument_on", 0.0f);
    out = render (*processor, input, 512);
    EXPECT_LT (out.getMagnitude (0, length / 2, length / 2), 1.0e-4f);
}

// In the plug-in the instrument channel never runs: switching it on changes nothing.
TEST_F (InstrumentChannelStage, PluginNeverRunsTheInstrument)
{
    const int length = 8192;
    const auto input = voiceAndInstrument (length, 0.3f, 1000.0, 0.25f, 440.0);
    auto on = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_VST3, 0);
    auto off = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_VST3, 0);
    setParameter (*off, "instrument_on", 0.0f);
    const auto a = render (*on, input, 512);
    const auto b = render (*off, input, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
}

// A loud voice lowers the instrument by the fixed 65 % depth; the voice itself passes.
TEST_F (InstrumentChannelStage, VoiceDucksTheInstrument)
{
    const int length = 48000;
    const auto input = voiceAndInstrument (length, 0.7f, 1000.0, 0.25f, 300.0);
    auto processor = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_Standalone, 0);
    const auto out = render (*processor, input, 512);
    const int start = length / 2;
    EXPECT_NEAR (tone::amplitudeAt (out, 0, 300.0, fs, start, length - start), 0.25 * 0.35, 0.004);
    EXPECT_NEAR (tone::amplitudeAt (out, 0, 1000.0, fs, start, length - start), 0.7, 0.01);
}

// Every reverb algorithm, settings moving between blocks, blocks of 1, 17, 512 and longer than prepared:
// processBlock allocates nothing and the output stays finite.
TEST_F (InstrumentChannelStage, ProcessBlockAllocatesNothingAndStaysFinite)
{
    auto processor = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_Standalone, 0);
    setParameter (*processor, "instrument_reverb_mix", 60.0f);
    setParameter (*processor, "instrument_preamp_gain", 70.0f);
    setParameter (*processor, "instrument_eq_category", 4.0f);
    setParameter (*processor, "instrument_eq_band3_gain", 12.0f);

    for (int algorithm = 0; algorithm < 9; ++algorithm)
    {
        setParameter (*processor, "instrument_reverb_algorithm", (float) algorithm);
        for (int block : { 1, 17, 512, 2048 })
        {
            auto buffer = voiceAndInstrument (block, 0.5f, 700.0, 1.0f, 110.0);
            setParameter (*processor, "instrument_reverb_decay", (float) (block % 100));
            setParameter (*processor, "instrument_reverb_param3", (float) ((block * 7) % 100));
            setParameter (*processor, "instrument_eq_category", (float) (block % 6));
            for (int pass = 0; pass < 2; ++pass)
            {
                ScopedAllocationCounter allocations;
                process (*processor, buffer);
                EXPECT_EQ (allocations.get(), 0) << "algorithm " << algorithm << ", block " << block;
            }
            EXPECT_TRUE (tone::allFinite (buffer)) << "algorithm " << algorithm << ", block " << block;
        }
    }
}

// Switched on again after a pause, the instrument reverb (Shimmer's shifter included) starts from silence
// instead of replaying the tail it held when it stopped.
TEST_F (InstrumentChannelStage, ResumedReverbDoesNotReplayOldAudio)
{
    auto processor = makeInstrumentProcessor (juce::AudioProcessor::wrapperType_Standalone, 3);
    setParameter (*processor, "instrument_reverb_algorithm", 4.0f); // Shimmer
    setParameter (*processor, "instrument_reverb_mix", 100.0f);
    setParameter (*processor, "instrument_reverb_decay", 100.0f);

    render (*processor, voiceAndInstrument (48000, 0.0f, 1000.0, 0.5f, 330.0), 512);

    setParameter (*processor, "instrument_on", 0.0f);
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    render (*processor, silence, 512);

    setParameter (*processor, "instrument_on", 1.0f);
    const auto resumed = render (*processor, silence, 512);
    EXPECT_LT (resumed.getMagnitude (0, 0, resumed.getNumSamples()), 1.0e-6f);
    EXPECT_LT (resumed.getMagnitude (1, 0, resumed.getNumSamples()), 1.0e-6f);
}
