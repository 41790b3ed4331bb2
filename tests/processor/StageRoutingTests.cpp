#include "common/TestHelpers.h"

#include <cmath>

using namespace velmor::test;

namespace
{
// Control, Zirla and Character off: the chain is a pure delay of the reported latency. The Atmosphere sends
// are off as well, so only the stages under test shape the voice.
std::unique_ptr<VelmorAudioProcessor> makeQuietProcessor (int blockSize,
                                                          std::initializer_list<std::pair<const char*, float>> settings = {})
{
    auto processor = makeProcessor();
    setParameter (*processor, "control_active", 0.0f);
    setParameter (*processor, "character_active", 0.0f);
    setParameter (*processor, "pitcher_active", 0.0f);
    setParameter (*processor, "atmosphere_reverb_on", 0.0f);
    setParameter (*processor, "atmosphere_delay_on", 0.0f);
    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);
    processor->prepareToPlay (48000.0, blockSize);
    return processor;
}

juce::AudioBuffer<float> tones (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        input.setSample (0, i, 0.2f * (float) std::sin (0.031 * i));
        input.setSample (1, i, 0.15f * (float) std::sin (0.017 * i + 0.5));
    }
    return input;
}

void expectScaledDelay (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int delay,
                        float gain, const std::string& label)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = delay; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), gain * input.getSample (ch, i - delay), 1.0e-6f) << label << " @" << i;
}
} // namespace

class StageRouting : public SettingsTest {};

// The Power gain lands exactly once per block wherever the stage sits, also when it moves between blocks,
// and not at all while the stage is off.
TEST_F (StageRouting, PowerRunsOncePerBlock)
{
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    const auto input = tones (4096);

    for (int blockSize : { 1, 17, 512 })
        for (float post : { 0.0f, 1.0f })
        {
            auto processor = makeQuietProcessor (512, { { "power_gain_db", 6.0f }, { "power_post_atmosphere", post } });
            expectScaledDelay (render (*processor, input, blockSize), input, processor->getLatencySamples(), gain,
                               "block " + std::to_string (blockSize) + " post " + std::to_string (post));

            auto off = makeQuietProcessor (512, { { "power_gain_db", 6.0f }, { "power_post_atmosphere", post },
                                                  { "power_active", 0.0f } });
            expectScaledDelay (render (*off, input, blockSize), input, off->getLatencySamples(), 1.0f, "off");
        }

    // Moving the stage every block never runs it twice or skips it.
    auto processor = makeQuietProcessor (256, { { "power_gain_db", 6.0f } });
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < 4096; start += 256)
    {
        setParameter (*processor, "power_post_atmosphere", (float) ((start / 256) % 2));
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 256);
        processor->processBlock (block, midi);
    }
    expectScaledDelay (output, input, processor->getLatencySamples(), gain, "moving");
}

// Once moved, Power plays exactly as it does where it has been all along: its units at the new place start
// from rest and ring in, the gain lands once, and the spooky reverb hears the voice with or without it (the
// move happens in silence, so both processors start the voice from the same state).
TEST_F (StageRouting, PowerMovedPlaysAsAtItsNewPlace)
{
    constexpr int length = 49152, moveAt = 2048, voiceAt = 4096; // whole blocks
    auto input = tones (length);
    for (int ch = 0; ch < 2; ++ch)
    {
        input.clear (ch, 0, voiceAt);
        input.clear (ch, voiceAt + 9600, length - voiceAt - 9600);
    }

    for (float preset : { 0.0f, 1.0f })
        for (float to : { 1.0f, 0.0f })
        {
            const auto make = [&] (float post)
            {
                return makeQuietProcessor (256, { { "power_preset_type", preset }, { "power_amount", 80.0f },
                                                  { "power_intensity", 70.0f }, { "power_gain_db", 12.0f },
                                                  { "stage_spooky_on", 1.0f }, { "stage_spooky_amount", 100.0f },
                                                  { "power_post_atmosphere", post } });
            };
            auto moved = make (1.0f - to);
            auto output = input;
            juce::MidiBuffer midi;
            for (int start = 0; start < length; start += 256)
            {
                if (start == moveAt)
                    setParameter (*moved, "power_post_atmosphere", to);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 256);
                moved->processBlock (block, midi);
            }

            auto there = make (to);
            const auto expected = render (*there, input, 256);
            float largest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = voiceAt; i < length; ++i)
                    largest = juce::jmax (largest, std::abs (output.getSample (ch, i) - expected.getSample (ch, i)));
            EXPECT_LT (largest, 1.0e-5f) << "preset " << preset << (to > 0.5f ? ", after Atmosphere" : ", before Air");
        }
}

// Before Atmosphere the Power gain reaches the spooky send; after Atmosphere it does not (the spooky reverb's
// return is added later in the block either way).
TEST_F (StageRouting, PowerPlaceDecidesWhatTheSpookyReverbHears)
{
    auto tailEnergy = [] (float post)
    {
        auto processor = makeQuietProcessor (480, { { "power_gain_db", 12.0f }, { "power_post_atmosphere", post },
                                                    { "stage_spooky_on", 1.0f }, { "stage_spooky_amount", 100.0f } });
        auto input = tones (48000);
        input.clear (0, 9600, 48000 - 9600);
        input.clear (1, 9600, 48000 - 9600);
        const auto output = render (*processor, input, 480);
        return energy (output, 14400, 24000);
    };

    const double ratio = tailEnergy (0.0f) / tailEnergy (1.0f);
    const double expected = std::pow (10.0, 12.0 / 10.0);
    EXPECT_NEAR (ratio, expected, 0.1 * expected);
}

// Bus mix: dry voice + amount/100 × the unit's full-wet output, not a crossfade; then the Motion gain.
TEST_F (StageRouting, MotionBusMixAddsTheFullWetEffect)
{
    const auto input = tones (8192);

    for (int preset = 0; preset < 4; ++preset)
    {
        const std::pair<const char*, float> common[] = { { "motion_preset_type", (float) preset }, { "motion_intensity", 60.0f } };
        auto dryProcessor = makeQuietProcessor (256, { { "motion_active", 0.0f }, common[0], common[1] });
        auto wetProcessor = makeQuietProcessor (256, { { "motion_amount", 100.0f }, common[0], common[1] });
        const auto dry = render (*dryProcessor, input, 256);
        const auto wet = render (*wetProcessor, input, 256);

        for (float amount : { 0.0f, 40.0f, 100.0f })
        {
            auto busProcessor = makeQuietProcessor (256, { { "motion_bus_mix", 1.0f }, { "motion_amount", amount },
                                                           common[0], common[1] });
            const auto bus = render (*busProcessor, input, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 8192; ++i)
                    ASSERT_NEAR (bus.getSample (ch, i), dry.getSample (ch, i) + amount / 100.0f * wet.getSample (ch, i), 1.0e-5f)
                        << "preset " << preset << " amount " << amount << " @" << i;
        }
    }

    // Bus mix at amount 0: only the Motion gain; Motion off: not even that.
    auto gained = makeQuietProcessor (256, { { "motion_bus_mix", 1.0f }, { "motion_gain_db", -6.0f } });
    expectScaledDelay (render (*gained, input, 256), input, gained->getLatencySamples(), std::pow (10.0f, -0.3f), "gain");
    auto off = makeQuietProcessor (256, { { "motion_active", 0.0f }, { "motion_gain_db", -6.0f } });
    expectScaledDelay (render (*off, input, 256), input, off->getLatencySamples(), 1.0f, "off");
}

// Both Stage reverbs run every block: an effect switched off lets its tail fade at the current amount, and
// an amount of 0 hides a reverb that is still fed.
TEST_F (StageRouting, StageReverbTailsFadeAfterSwitchingOff)
{
    const auto input = tones (4800);
    auto silentReturn = makeQuietProcessor (480, { { "stage_super_reverb_on", 1.0f }, { "stage_super_reverb_amount", 0.0f } });
    expectScaledDelay (render (*silentReturn, input, 480), input, silentReturn->getLatencySamples(), 1.0f, "amount 0");

    for (const char* effect : { "stage_super_reverb", "stage_spooky" })
    {
        const juce::String on = juce::String (effect) + "_on", amount = juce::String (effect) + "_amount";
        auto processor = makeQuietProcessor (480, { { on.toRawUTF8(), 1.0f }, { amount.toRawUTF8(), 50.0f } });

        juce::AudioBuffer<float> signal (2, 48000);
        signal.clear();
        auto burst = tones (9600);
        signal.copyFrom (0, 0, burst, 0, 0, 9600);
        signal.copyFrom (1, 0, burst, 1, 0, 9600);

        juce::MidiBuffer midi;
        for (int start = 0; start < 48000; start += 480)
        {
            if (start == 9600)
                setParameter (*processor, on, 0.0f);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 480);
            processor->processBlock (block, midi);
        }

        const double early = energy (signal, 12000, 9600), late = energy (signal, 48000 - 9600, 9600);
        EXPECT_GT (early, 1.0e-4) << effect;
        EXPECT_GT (early, 2.0 * late) << effect;
    }
}

// Switched back on after a pause, a Motion unit starts from silence instead of replaying its old rings.
TEST_F (StageRouting, MotionResumesWithoutReplayingOldAudio)
{
    for (const float preset : { 0.0f, 1.0f, 2.0f })
    {
        auto processor = makeQuietProcessor (512, { { "motion_preset_type", preset }, { "motion_amount", 100.0f },
                                                    { "motion_intensity", 60.0f } });
        auto loud = tones (48000);
        render (*processor, loud, 512);

        setParameter (*processor, "motion_active", 0.0f);
        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        render (*processor, silence, 512);

        setParameter (*processor, "motion_active", 1.0f);
        const auto resumed = render (*processor, silence, 512);
        EXPECT_LT (resumed.getMagnitude (0, 0, 48000), 1.0e-6f) << "preset " << preset;
        EXPECT_LT (resumed.getMagnitude (1, 0, 48000), 1.0e-6f) << "preset " << preset;
    }
}
