#include "common/TestHelpers.h"

#include "dsp/AllocationCounter.h"
#include "dsp/ClickMeasure.h"

#include <cmath>

using namespace velmor::test;

namespace
{
// Control, Zirla and Character off (the chain is then a pure delay of the reported latency), both
// Atmosphere sends off unless a test switches them on.
std::unique_ptr<VelmorAudioProcessor> makeQuietProcessor (double rate, int blockSize)
{
    auto processor = makeProcessor();
    // The switches are written before prepareToPlay, so the processor is prepared with these
    // stages already off. Tests that need a send turn it on afterwards, on the prepared processor.
    setParameter (*processor, "control_active", 0.0f);
    setParameter (*processor, "character_active", 0.0f);
    setParameter (*processor, "pitcher_active", 0.0f);
    setParameter (*processor, "atmosphere_reverb_on", 0.0f);
    setParameter (*processor, "atmosphere_delay_on", 0.0f);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

void process (VelmorAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// A send switched on fades in over 10 ms; silence meanwhile leaves the reverb and the echo empty.
void waitOutTheSendFades (VelmorAudioProcessor& processor, double rate)
{
    juce::AudioBuffer<float> silence (2, (int) (0.02 * rate));
    silence.clear();
    render (processor, silence, 512);
}

// The fixed seed gives the same burst on each call, so two runs can be compared with each other.
// Left and right draw separate values between -amplitude and +amplitude, and everything after
// burstLength is silence. burstLength must not exceed numSamples.
juce::AudioBuffer<float> noiseBurst (int numSamples, int burstLength, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::Random random (7);
    for (int i = 0; i < burstLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

} // namespace

class AtmosphereStage : public SettingsTest {};

// The echo arrives exactly 60000/BPM × beats ms after the voice, rounded to samples; two beats at 40 BPM are
// held in full.
TEST_F (AtmosphereStage, EchoTimeFollowsTempoAndDivision)
{
    const float beats[] = { 2.0f, 1.0f, 0.5f, 0.25f };
    for (double rate : { 44100.0, 48000.0 })
        for (float bpm : { 40.0f, 97.0f, 120.0f, 240.0f })
            for (int division = 0; division < 4; ++division)
            {
                const int expected = (int) std::lround ((float) rate * (60000.0f / bpm * beats[division] * 0.001f));
                auto processor = makeQuietProcessor (rate, 512);
                setParameter (*processor, "atmosphere_delay_on", 1.0f);
                setParameter (*processor, "atmosphere_delay_amount", 100.0f);
                setParameter (*processor, "atmosphere_bpm", bpm);
                setParameter (*processor, "atmosphere_delay_rate", (float) division);
                waitOutTheSendFades (*processor, rate);

                const int latency = processor->getLatencySamples();
                juce::AudioBuffer<float> input (2, latency + expected + 256);
                fillImpulse (input, 0, 0.5f);
                const auto output = render (*processor, input, 512);

                int echo = -1;
                for (int i = latency + 1; i < output.getNumSamples() && echo < 0; ++i)
                    if (output.getSample (0, i) != 0.0f || output.getSample (1, i) != 0.0f)
                        echo = i;

                EXPECT_FLOAT_EQ (output.getSample (0, latency), 0.5f);
                EXPECT_EQ (echo - latency, expected) << rate << " Hz, " << bpm << " BPM, division " << division;
            }

    EXPECT_EQ ((int) std::lround (48000.0f * (60000.0f / 120.0f * 0.5f * 0.001f)), 12000); // 120 BPM 1/8 = 250 ms
}

// A send or the whole module switched off fades to silence (10 ms, one block here), but the reverb and echo keep
// ringing out at the current amounts; the module gain stops applying once the module is off.
TEST_F (AtmosphereStage, TailsRingOutAfterSwitchingOff)
{
    const double rate = 48000.0;
    const int block = 480, burst = 14400, length = 96000;

    auto run = [&] (const char* switchId)
    {
        auto processor = makeQuietProcessor (rate, block);
        setParameter (*processor, "atmosphere_reverb_on", 1.0f);
        setParameter (*processor, "atmosphere_delay_on", 1.0f);
        setParameter (*processor, "atmosphere_reverb_amount", 100.0f);
        setParameter (*processor, "atmosphere_delay_amount", 100.0f);
        setParameter (*processor, "atmosphere_gain_db", -12.0f);

        // The meters in the block of the switch, which still holds the end of the burst, and in the block after
        // it, once the switched sends have faded out.
        auto signal = noiseBurst (length, burst, 0.3f);
        struct Meters { float reverbIn, reverbOut, delayIn, delayOut; };
        std::pair<Meters, Meters> meters {};

        for (int start = 0; start < length; start += block)
        {
            if (start == burst && switchId != nullptr)
                for (const juce::String id : juce::StringArray::fromTokens (switchId, ",", ""))
                    setParameter (*processor, id, 0.0f);

            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, block);
            process (*processor, view);

            if (start == burst || start == burst + block)
                (start == burst ? meters.first : meters.second) = {
                    processor->reverbSendInputLevelDb.load(), processor->reverbSendOutputLevelDb.load(),
                    processor->delaySendInputLevelDb.load(), processor->delaySendOutputLevelDb.load()
                };
        }
        return std::make_pair (signal, meters);
    };

    const auto [reverbOff, reverbOffMeters] = run ("atmosphere_reverb_on");
    EXPECT_EQ (reverbOffMeters.second.reverbIn, -100.0f);
    EXPECT_GT (reverbOffMeters.first.reverbOut, -60.0f);
    EXPECT_GT (reverbOffMeters.first.delayIn, -60.0f); // the delay still hears the reverb return

    const auto [delayOff, delayOffMeters] = run ("atmosphere_delay_on");
    EXPECT_EQ (delayOffMeters.second.delayIn, -100.0f);
    EXPECT_GT (delayOffMeters.first.delayOut, -60.0f);
    EXPECT_GT (delayOffMeters.first.reverbIn, -60.0f);

    const auto [moduleOff, moduleOffMeters] = run ("atmosphere_active");
    EXPECT_EQ (moduleOffMeters.second.reverbIn, -100.0f);
    EXPECT_EQ (moduleOffMeters.second.delayIn, -100.0f);
    EXPECT_GT (moduleOffMeters.first.reverbOut, -60.0f);

    const auto [bothOff, bothOffMeters] = run ("atmosphere_reverb_on,atmosphere_delay_on");

    // After the switch the input is silent: all that sounds is the tails, decaying.
    const int after = burst + 4800, window = 9600;
    for (const auto* tail : { &reverbOff, &delayOff, &moduleOff })
    {
        EXPECT_GT (energy (*tail, after, window), 1.0e-4);
        EXPECT_GT (energy (*tail, after, window), 2.0 * energy (*tail, length - window, window));
    }

    // Same tails with and without the module: only the module gain (−12 dB) tells them apart.
    const double gainRatio = std::pow (10.0, 12.0 / 10.0);
    EXPECT_NEAR (energy (moduleOff, after, window) / energy (bothOff, after, window), gainRatio, 0.01 * gainRatio);
}

TEST_F (AtmosphereStage, SendMetersAndAmountZero)
{
    auto processor = makeQuietProcessor (48000.0, 512);
    setParameter (*processor, "atmosphere_reverb_on", 1.0f);
    setParameter (*processor, "atmosphere_delay_on", 1.0f);

    const int n = 48000;
    juce::AudioBuffer<float> input (2, n);
    fillSine (input, 1000.0, 48000.0, 0.5f);
    const auto output = render (*processor, input, 512);

    EXPECT_NEAR (processor->reverbSendInputLevelDb.load(), -6.02f, 0.05f);
    EXPECT_NEAR (processor->delaySendInputLevelDb.load(), -6.02f, 0.05f); // voice plus a return at amount 0
    EXPECT_GT (processor->reverbSendOutputLevelDb.load(), -40.0f);
    EXPECT_GT (processor->delaySendOutputLevelDb.load(), -40.0f);
    EXPECT_EQ (processor->reverbDucker.duckGainDb.load(), 0.0f); // ducking 0
    EXPECT_EQ (processor->delayDucker.duckGainDb.load(), 0.0f);

    // Fed and metered, but at amount 0 nothing is added to the voice.
    const int latency = processor->getLatencySamples();
    for (int i = latency; i < n; i += 3)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i - latency)) << i;

    // Switched off, the send fades out within the first block.
    setParameter (*processor, "atmosphere_reverb_on", 0.0f);
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 2; ++i)
    {
        fillSine (block, 1000.0, 48000.0, 0.5f, n + 512 * i);
        process (*processor, block);
    }
    EXPECT_EQ (processor->reverbSendInputLevelDb.load(), -100.0f);
    EXPECT_GT (processor->reverbSendOutputLevelDb.load(), -60.0f);
}

// The reverb ducker listens to the voice; the delay ducker to the voice with the reverb return.
TEST_F (AtmosphereStage, DuckersPublishTheirGains)
{
    auto processor = makeQuietProcessor (48000.0, 480);
    setParameter (*processor, "atmosphere_reverb_on", 1.0f);
    setParameter (*processor, "atmosphere_delay_on", 1.0f);
    setParameter (*processor, "atmosphere_reverb_ducking", 100.0f);
    setParameter (*processor, "atmosphere_delay_ducking", 50.0f);

    // A steady −6 dB key (a constant passes the transparent chain unchanged).
    juce::AudioBuffer<float> block (2, 480);
    // 40 blocks of 480 samples are 0.4 s of steady level, time for both duckers to settle before
    // their gains are read.
    for (int i = 0; i < 40; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, 480);
        process (*processor, block);
    }
    // A gain of 0 has no finite value in decibels; the published figure stops at -24.
    EXPECT_NEAR (processor->reverbDucker.duckGainDb.load(), -24.0f, 0.01f); // depth 1 at −6 dB: gain 0
    EXPECT_NEAR (processor->delayDucker.duckGainDb.load(), -6.02f, 0.05f);  // depth 0.5: gain 0.5

    // Silence: the duckers let go within a second.
    for (int i = 0; i < 100; ++i)
    {
        // The block must be cleared on each pass because processing leaves the tails in it.
        // Otherwise they would return as voice and hold the duckers down.
        block.clear();
        process (*processor, block);
    }
    EXPECT_GT (processor->reverbDucker.duckGainDb.load(), -0.1f);
    EXPECT_GT (processor->delayDucker.duckGainDb.load(), -0.1f);
}

TEST_F (AtmosphereStage, CutKnobsShapeBothSends)
{
    // Builds a new processor for each knob position, so no tail or filter state carries over. The
    // rendered audio is dropped: the result is the pair of output meters, reverb first and delay
    // second.
    auto measure = [] (float lowCut, float highCut)
    {
        auto processor = makeQuietProcessor (48000.0, 512);
        setParameter (*processor, "atmosphere_reverb_on", 1.0f);
        setParameter (*processor, "atmosphere_delay_on", 1.0f);
        setParameter (*processor, "atmosphere_low_cut", lowCut);
        setParameter (*processor, "atmosphere_high_cut", highCut);
        juce::AudioBuffer<float> input (2, 24000);
        fillSine (input, 1000.0, 48000.0, 0.5f);
        render (*processor, input, 512);
        return std::make_pair (processor->reverbSendOutputLevelDb.load(), processor->delaySendOutputLevelDb.load());
    };

    // With both knobs out of the way the 1 kHz tone passes; this is the level the other two are
    // measured against. A drop of 40 dB means a hundredth of the amplitude.
    const auto open = measure (0.0f, 1.0f);
    const auto lowCut = measure (1.0f, 1.0f);   // 20 kHz high-pass
    const auto highCut = measure (0.0f, 0.0f);  // 20 Hz low-pass
    EXPECT_LT (lowCut.first, open.first - 40.0f);
    EXPECT_LT (lowCut.second, open.second - 40.0f);
    EXPECT_LT (highCut.first, open.first - 40.0f);
    EXPECT_LT (highCut.second, open.second - 40.0f);
}

// The decay knob and the curve reach the reverb: a longer decay keeps more energy late in the tail, and the
// curves' low-passes take the top off.
TEST_F (AtmosphereStage, DecayAndCurveVoiceTheReverb)
{
    auto tail = [] (float decay, int curve)
    {
        auto processor = makeQuietProcessor (48000.0, 512);
        setParameter (*processor, "atmosphere_reverb_on", 1.0f);
        setParameter (*processor, "atmosphere_reverb_amount", 100.0f);
        setParameter (*processor, "atmosphere_reverb_decay", decay);
        setParameter (*processor, "atmosphere_reverb_curve", (float) curve);
        waitOutTheSendFades (*processor, 48000.0);
        juce::AudioBuffer<float> input (2, 72000);
        fillImpulse (input, 0, 0.5f);
        return render (*processor, input, 512);
    };

    const auto shortTail = tail (0.5f, 5), longTail = tail (5.0f, 5);
    EXPECT_GT (energy (longTail, 48000, 24000), 1000.0 * energy (shortTail, 48000, 24000));

    // High-frequency share of the tail: "Quick Bloom" has no low-pass, "Old Tape" cuts at 3 kHz.
    auto highShare = [] (const juce::AudioBuffer<float>& buffer)
    {
        double difference = 0.0, total = 0.0;
        for (int i = 2001; i < 24000; ++i)
        {
            const double d = buffer.getSample (0, i) - buffer.getSample (0, i - 1);
            difference += d * d;
            total += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        return difference / total;
    };
    EXPECT_GT (highShare (tail (1.8f, 5)), 2.0 * highShare (tail (1.8f, 11)));
}

// The stage's switches and amounts moved while a steady tone plays leave no click: the module gain glides,
// also when the module goes off, the returns' amounts glide, a send's switch fades what it feeds, and a new
// echo time crossfades. No 4 ms around the move (and the echo of it) is brighter than the steady output
// before and after by more than 1 dB; taken at once, each of these makes 7 to 40 dB.
TEST_F (AtmosphereStage, SwitchesAndAmountsMoveWithoutAClick)
{
    struct Case
    {
        const char* id;
        float from, to;
        std::vector<std::pair<const char*, float>> extra;
    };
    const std::pair<const char*, float> echoing[] = { { "atmosphere_delay_on", 1.0f }, { "atmosphere_delay_amount", 100.0f } };
    const Case cases[] = {
        { "atmosphere_gain_db", -12.0f, 6.0f, {} },
        { "atmosphere_active", 1.0f, 0.0f,
          { { "atmosphere_gain_db", -12.0f }, { "atmosphere_delay_on", 1.0f }, { "atmosphere_delay_amount", 60.0f } } },
        { "atmosphere_reverb_amount", 0.0f, 100.0f, { { "atmosphere_reverb_on", 1.0f } } },
        { "atmosphere_delay_amount", 0.0f, 100.0f, { { "atmosphere_delay_on", 1.0f } } },
        { "stage_super_reverb_amount", 0.0f, 100.0f, { { "stage_super_reverb_on", 1.0f } } },
        { "atmosphere_delay_on", 1.0f, 0.0f, { { "atmosphere_delay_amount", 100.0f } } },
        { "stage_super_reverb_on", 0.0f, 1.0f, { { "stage_super_reverb_amount", 100.0f } } },
        { "atmosphere_delay_rate", 2.0f, 0.0f, { std::begin (echoing), std::end (echoing) } },
        { "atmosphere_delay_stereo", 0.0f, 1.0f, { std::begin (echoing), std::end (echoing) } },
    };

    constexpr double rate = 48000.0;
    constexpr int block = 128, moveAt = 48000, length = 3 * 48000;
    for (const auto& c : cases)
    {
        auto processor = makeQuietProcessor (rate, block);
        // 1/16 at 120 BPM: what the move does to the echo comes back within 125 ms.
        setParameter (*processor, "atmosphere_delay_rate", 3.0f);
        for (const auto& [id, value] : c.extra)
            setParameter (*processor, id, value);
        setParameter (*processor, c.id, c.from);

        juce::AudioBuffer<float> signal (2, length);
        fillSine (signal, 220.0, rate, 0.25f);
        for (int start = 0; start < length; start += block)
        {
            if (start == moveAt)
                setParameter (*processor, c.id, c.to);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, block);
            process (*processor, view);
        }

        const double burst = velmor::test::clicks::burstDb (signal, moveAt - 24000, moveAt - 480, moveAt + 24000,
                                                            length - 24000);
        EXPECT_LT (burst, 1.0) << c.id << " from " << c.from << " to " << c.to;
    }
}

// Switches on many optional stages at once, then changes settings before each block, so that
// recalculation triggered by a change also falls inside the counted call.
TEST_F (AtmosphereStage, ProcessBlockDoesNotAllocate)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 512);

    const std::pair<const char*, float> settings[] = {
        { "atmosphere_reverb_on", 1.0f }, { "atmosphere_delay_on", 1.0f }, { "atmosphere_reverb_amount", 60.0f },
        { "atmosphere_delay_amount", 50.0f }, { "atmosphere_reverb_ducking", 40.0f }, { "atmosphere_delay_ducking", 70.0f },
        { "stage_super_reverb_on", 1.0f }, { "stage_spooky_on", 1.0f }, { "stage_megaphone_on", 1.0f },
        { "stage_telephone_on", 1.0f }, { "stage_male_to_female_on", 1.0f }, { "motion_bus_mix", 1.0f },
        { "motion_amount", 50.0f }, { "power_amount", 50.0f }, { "power_intensity", 50.0f },
    };
    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // 28 rounds visit the 14 curves twice and the four delay rates seven times. Stereo alternates
    // each round and the power position every second one, so their four combinations all occur.
    // The module is off in rounds 6, 13, 20 and 27, which covers switching it both ways.
    for (int round = 0; round < 28; ++round)
    {
        // Parameter changes notify listeners and may allocate; only the processing is counted.
        setParameter (*processor, "atmosphere_reverb_curve", (float) (round % 14));
        setParameter (*processor, "atmosphere_reverb_decay", 0.5f + 0.3f * (float) round);
        // The cuts move towards each other and cross at round 14, so later rounds run with the low
        // cut knob above the high cut.
        setParameter (*processor, "atmosphere_low_cut", (float) round / 28.0f);
        setParameter (*processor, "atmosphere_high_cut", 1.0f - (float) round / 28.0f);
        setParameter (*processor, "atmosphere_delay_rate", (float) (round % 4));
        setParameter (*processor, "atmosphere_bpm", 40.0f + 7.0f * (float) round);
        setParameter (*processor, "atmosphere_delay_stereo", (float) (round % 2));
        setParameter (*processor, "power_preset_type", (float) (round % 6));
        setParameter (*processor, "power_post_atmosphere", (float) ((round / 2) % 2));
        setParameter (*processor, "motion_preset_type", (float) (round % 4));
        setParameter (*processor, "atmosphere_active", round % 7 == 6 ? 0.0f : 1.0f);
        fillSine (block, 300.0, 44100.0, 0.5f, round * 512);

        // Created after the parameter changes so that they stay outside the count. get() is
        // evaluated before any failure message is built, so the message's own string is not
        // counted.
        ScopedAllocationCounter allocations;
        processor->processBlock (block, midi);
        ASSERT_EQ (allocations.get(), 0) << "round " << round;
    }
}
