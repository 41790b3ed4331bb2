#include "common/TestHelpers.h"
#include "dsp/ToneMeasure.h"

#include <cmath>

using namespace velmor::test;

// The processor's own wiring of its units: which fixed settings a unit gets, which parameter drives
// which unit, with which sign and scale, and when a change arrives. Each test compares the processor
// with a unit set up here from the numbers of the module's description.
namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

using Settings = std::initializer_list<std::pair<const char*, float>>;

// Control, Zirla, Character, Motion and the Atmosphere sends off: the rest of the chain is a pure delay of
// the reported latency, so only the stage under test shapes the voice.
std::unique_ptr<VelmorAudioProcessor> makeQuietProcessor (Settings settings)
{
    auto processor = makeProcessor();
    for (const auto& [id, value] : Settings { { "control_active", 0.0f }, { "character_active", 0.0f },
                                              { "pitcher_active", 0.0f }, { "motion_active", 0.0f },
                                              { "atmosphere_reverb_on", 0.0f }, { "atmosphere_delay_on", 0.0f } })
        setParameter (*processor, id, value);
    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);
    processor->prepareToPlay (fs, blockSize);
    return processor;
}

// A voiced test signal: a 140 Hz harmonic series (falling like a sawtooth) whose level swells and dips,
// with a breath of noise, slightly different on the two channels.
juce::AudioBuffer<float> voiceLike (int numSamples, float amplitude)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    juce::Random random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / fs;
        double harmonics = 0.0;
        for (int h = 1; h <= 40; ++h)
            harmonics += std::sin (juce::MathConstants<double>::twoPi * 140.0 * h * t) / h;
        const double swell = 0.55 + 0.45 * std::sin (juce::MathConstants<double>::twoPi * 1.3 * t);
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, i, amplitude * (float) (swell * harmonics * (ch == 0 ? 0.5 : 0.45))
                                         + 0.01f * amplitude * (random.nextFloat() - 0.5f));
    }
    return signal;
}

// The input as the stage under test receives it: later by the chain's latency.
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int samples)
{
    juce::AudioBuffer<float> out (2, input.getNumSamples());
    out.clear();
    for (int ch = 0; ch < 2; ++ch)
        out.copyFrom (ch, samples, input, ch, 0, input.getNumSamples() - samples);
    return out;
}

template <typename Process>
juce::AudioBuffer<float> inBlocks (juce::AudioBuffer<float> buffer, Process&& process)
{
    velmor::test::tone::inBlocks (buffer, blockSize, process);
    return buffer;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int from = 0)
{
    return juce::jmax (buffer.getMagnitude (0, from, buffer.getNumSamples() - from),
                       buffer.getMagnitude (1, from, buffer.getNumSamples() - from));
}

class ProcessorWiring : public SettingsTest {};
} // namespace

// Band 0 follows air_mid and band 1 air_high, each with the fixed settings of its row (high-pass, Q,
// threshold, ratio, boost, attack, release).
TEST_F (ProcessorWiring, AirBandsFollowTheirTable)
{
    auto processor = makeQuietProcessor ({ { "air_mid", 80.0f }, { "air_high", 60.0f } });
    const auto input = voiceLike ((int) fs, 0.1f);
    const auto output = render (*processor, input, blockSize);
    ASSERT_LT (peakOf (output), 0.5f); // the limiter stays out of it

    const auto expectedWith = [&] (float band0, float band1)
    {
        AirExciter air;
        air.prepare (fs);
        air.configureBand (0, 2100.0f, 0.32f, -31.4f, 2.7f, 12.65f, 2.5f, 100.0f);
        air.configureBand (1, 8550.0f, 0.64f, -41.0f, 4.6f, 20.5f, 2.5f, 100.0f);
        air.reset();
        return inBlocks (delayed (input, processor->getLatencySamples()), [&] (juce::AudioBuffer<float>& block)
        {
            air.setBandTargetAmount (0, band0);
            air.setBandTargetAmount (1, band1);
            air.process (block);
        });
    };

    const auto dry = delayed (input, processor->getLatencySamples());
    const float added = maxDifference (output, dry);
    EXPECT_GT (added, 0.01f);
    EXPECT_LT (maxDifference (output, expectedWith (0.8f, 0.6f)), 1.0e-3f * added);
    // The knobs on the wrong bands give a clearly different voice.
    EXPECT_GT (maxDifference (output, expectedWith (0.6f, 0.8f)), 0.1f * added);
}

// Presets 0, 3, 4 and 5 drive the saturator with their factor pairs (k = intensity/50 × factor, at least
// 0.2; mix = amount/100), 1 the telephone filter, 2 the widener; the Power gain follows every one.
TEST_F (ProcessorWiring, PowerPresetsDriveTheirUnits)
{
    constexpr float amount = 70.0f, intensity = 60.0f, gainDb = -6.0f;
    const float gain = std::pow (10.0f, gainDb / 20.0f);
    const auto input = voiceLike ((int) fs / 2, 0.4f);

    struct Row { int preset; float positiveFactor, negativeFactor; };
    const Row saturating[] = { { 0, 2.0f, 1.7f }, { 3, 1.5f, 1.425f }, { 4, 4.0f, 2.8f }, { 5, 2.8f, 2.24f } };

    std::vector<juce::AudioBuffer<float>> outputs;
    const auto run = [&] (int preset)
    {
        auto processor = makeQuietProcessor ({ { "power_preset_type", (float) preset }, { "power_amount", amount },
                                               { "power_intensity", intensity }, { "power_gain_db", gainDb } });
        return std::make_pair (render (*processor, input, blockSize), processor->getLatencySamples());
    };

    for (const auto& row : saturating)
    {
        SCOPED_TRACE ("preset " + std::to_string (row.preset));
        const auto [output, latency] = run (row.preset);
        const float drive = intensity / 50.0f, mix = amount / 100.0f;
        const double kPositive = juce::jmax (0.2f, drive * row.positiveFactor);
        const double kNegative = juce::jmax (0.2f, drive * row.negativeFactor);

        auto expected = delayed (input, latency);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                const double x = expected.getSample (ch, i);
                const double k = x >= 0.0 ? kPositive : kNegative;
                expected.setSample (ch, i, gain * (float) ((1.0 - mix) * x + mix * std::tanh (k * x) / std::tanh (k)));
            }

        EXPECT_LT (maxDifference (output, expected), 1.0e-4f);
        outputs.push_back (output);
    }

    {
        SCOPED_TRACE ("preset 1, Telephone");
        const auto [output, latency] = run (1);
        LoFiVoiceFilter telephone;
        telephone.prepare (fs);
        telephone.setTelephone();
        auto expected = inBlocks (delayed (input, latency), [&] (juce::AudioBuffer<float>& block)
        {
            telephone.setEnabled (true);
            telephone.setMix (amount);
            telephone.setAmount (intensity);
            telephone.process (block);
            block.applyGain (gain);
        });
        EXPECT_LT (maxDifference (output, expected), 1.0e-5f);
        outputs.push_back (output);
    }

    {
        SCOPED_TRACE ("preset 2, Stage Width");
        const auto [output, latency] = run (2);
        StereoWidener widener;
        widener.prepare (fs);
        auto expected = inBlocks (delayed (input, latency), [&] (juce::AudioBuffer<float>& block)
        {
            widener.setEnabled (true);
            widener.setMix (amount);
            widener.setDepth (intensity);
            widener.process (block);
            block.applyGain (gain);
        });
        EXPECT_LT (maxDifference (output, expected), 1.0e-5f);
        outputs.push_back (output);
    }

    // Six presets, six different voices.
    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
            EXPECT_GT (maxDifference (outputs[a], outputs[b]), 1.0e-3f) << a << " and " << b;
}

// Male to female lifts the pitch an octave and shifts the formants by (amount − 50)/50 × 12 semitones;
// female to male lowers the pitch an octave and shifts them the other way, −(amount − 50)/50 × 12.
TEST_F (ProcessorWiring, StageShiftersMoveTheFormantsBySignAndScale)
{
    struct Row { const char* on; const char* amountId; float amount, pitchSemitones, formantSemitones; };
    const Row rows[] = {
        { "stage_male_to_female_on", "stage_male_to_female_amount", 0.0f, 12.0f, -12.0f },
        { "stage_male_to_female_on", "stage_male_to_female_amount", 75.0f, 12.0f, 6.0f },
        { "stage_male_to_female_on", "stage_male_to_female_amount", 100.0f, 12.0f, 12.0f },
        { "stage_female_to_male_on", "stage_female_to_male_amount", 0.0f, -12.0f, 12.0f },
        { "stage_female_to_male_on", "stage_female_to_male_amount", 25.0f, -12.0f, 6.0f },
        { "stage_female_to_male_on", "stage_female_to_male_amount", 100.0f, -12.0f, -12.0f },
    };

    const auto input = voiceLike ((int) fs, 0.2f);
    const int settled = (int) fs / 2;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.amountId) + " " + juce::String (row.amount));
        auto processor = makeQuietProcessor ({ { row.on, 1.0f }, { row.amountId, row.amount } });
        const auto output = render (*processor, input, blockSize);

        const auto expectedWith = [&] (float formantSemitones)
        {
            SpectralVoiceShifter shifter;
            shifter.prepare (fs);
            return inBlocks (delayed (input, processor->getLatencySamples()), [&] (juce::AudioBuffer<float>& block)
            {
                shifter.setPitchSemitones (row.pitchSemitones);
                shifter.setFormantSemitones (formantSemitones);
                shifter.setMix (100.0f);
                shifter.process (block);
            });
        };

        const float level = peakOf (output, settled);
        ASSERT_GT (level, 0.01f);
        EXPECT_LT (maxDifference (output, expectedWith (row.formantSemitones), settled), 1.0e-3f * level);
        // The opposite sign is a clearly different voice.
        EXPECT_GT (maxDifference (output, expectedWith (-row.formantSemitones), settled), 0.05f * level);
    }
}

// A control change starts acting in the block it arrives in: the gain is on its way there by the end of
// that block, and has arrived, exactly, once its glide is over.
TEST_F (ProcessorWiring, MidiControlChangesActInTheirOwnBlock)
{
    writeSettingsFile ("midiBindings.json",
                       R"([ { "type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 20, "paramID": "global_output_gain_db", "padIndex": -1 },
                            { "type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 21, "paramID": "global_voice_mute", "padIndex": -1 } ])");
    auto processor = makeQuietProcessor ({});
    const int latency = processor->getLatencySamples();

    struct Step { int controller, value; float expectedGain; };
    const Step steps[] = {
        { -1, 0, 1.0f },                                 // nothing sent
        { 20, 0, std::pow (10.0f, -12.0f / 20.0f) },      // output gain to its bottom, −12 dB
        { 20, 127, std::pow (10.0f, 12.0f / 20.0f) },     // and to its top
        { 21, 127, 0.0f },                               // voice mute on
        { 21, 0, std::pow (10.0f, 12.0f / 20.0f) },       // and off
    };

    constexpr int warmUp = 10, blocksPerStep = 3; // a glide is over within two blocks
    const int numBlocks = warmUp + blocksPerStep * (int) std::size (steps);
    const auto input = voiceLike (numBlocks * blockSize, 0.05f);
    auto output = input;

    // The gain that fits the end of a block best.
    auto gainAtTheEndOf = [&] (int b)
    {
        double product = 0.0, power = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int at = (b + 1) * blockSize - 48; at < (b + 1) * blockSize; ++at)
            {
                product += (double) output.getSample (ch, at) * input.getSample (ch, at - latency);
                power += (double) input.getSample (ch, at - latency) * input.getSample (ch, at - latency);
            }
        return (float) (product / power);
    };

    float previousGain = 1.0f;
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        const int step = (b - warmUp) / blocksPerStep, blockOfStep = (b - warmUp) % blocksPerStep;
        if (b >= warmUp && blockOfStep == 0 && steps[step].controller >= 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, steps[step].controller, steps[step].value), 300);

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        processor->processBlock (block, midi);

        if (b < warmUp)
            continue;

        SCOPED_TRACE ("step " + std::to_string (step));
        const float expected = steps[step].expectedGain;
        if (blockOfStep == 0 && expected != previousGain)
        {
            const float moved = (gainAtTheEndOf (b) - previousGain) / (expected - previousGain);
            EXPECT_GT (moved, 0.25f) << "the gain had not left " << previousGain << " by the end of the block";
        }

        if (blockOfStep == blocksPerStep - 1)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const int at = b * blockSize + i;
                    ASSERT_NEAR (output.getSample (ch, at), expected * input.getSample (ch, at - latency), 1.0e-6f)
                        << "sample " << i << " of the block";
                }
            previousGain = expected;
        }
    }
}

// In studio mode a Character knob change is heard once the equaliser's 100 ms timer has rebuilt the
// linear-phase filter, not in the block of the change and not before the timer has run.
TEST_F (ProcessorWiring, CharacterKnobReachesTheStudioFilterAfterItsTimer)
{
    auto processor = makeProcessor();
    for (const auto& [id, value] : Settings { { "control_active", 0.0f }, { "pitcher_active", 0.0f },
                                              { "motion_active", 0.0f }, { "atmosphere_reverb_on", 0.0f },
                                              { "atmosphere_delay_on", 0.0f } })
        setParameter (*processor, id, value);
    processor->setQualityMode (1);
    processor->prepareToPlay (fs, blockSize);

    // 5 kHz is the centre of the high band of the first voicing: +12 dB there gives +12 dB.
    constexpr double toneHz = 5000.0;
    constexpr float amplitude = 0.05f;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    // The tone's level over the next few blocks, in dB against its input.
    const auto levelDb = [&] (int blocks)
    {
        juce::AudioBuffer<float> played (2, blocks * blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            fillSine (block, toneHz, fs, amplitude, position);
            position += blockSize;
            processor->processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                played.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }
        return velmor::test::tone::toDb (velmor::test::tone::amplitudeAt (played, 0, toneHz, fs, 0, played.getNumSamples())
                                         / amplitude);
    };

    levelDb (50); // the filter's own latency and settling
    EXPECT_NEAR (levelDb (10), 0.0, 0.1);

    setParameter (*processor, "character_high_gain", 12.0f);
    EXPECT_NEAR (levelDb (20), 0.0, 0.1) << "no rebuild before the timer has run";

    pumpMessages (150); // one timer period, and some
    double reached = 0.0;
    for (int attempt = 0; attempt < 100 && std::abs (reached - 12.0) > 0.3; ++attempt)
    {
        reached = levelDb (5);
        pumpMessages (5); // the convolution prepares the new filter on its own thread
    }
    EXPECT_NEAR (reached, 12.0, 0.3);
}
