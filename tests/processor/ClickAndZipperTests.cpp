#include "common/HighBand.h"
#include "common/TestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

// What a user hears when a switch flips or a knob moves through a bound controller, on a steady 220 Hz
// tone: the energy above 4 kHz. A tone has none, so what the chain adds up there is its own colour at rest,
// or a click or a step.
using namespace velmor::test;
using highband::toDb;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 128;
constexpr double toneHz = 220.0;

const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
const auto standalone = juce::AudioProcessor::wrapperType_Standalone;

struct Setting
{
    const char* id;
    float value;
};

using Settings = std::vector<Setting>;

void apply (VelmorAudioProcessor& processor, const Settings& settings)
{
    for (const auto& s : settings)
        setParameter (processor, s.id, s.value);
}

// The tone through a prepared processor in whole blocks; beforeBlock (the block's first sample) sends what a
// controller would between blocks.
template <typename BeforeBlock>
juce::AudioBuffer<float> play (VelmorAudioProcessor& processor, float amplitude, int length, BeforeBlock&& beforeBlock)
{
    juce::AudioBuffer<float> audio (2, length);
    fillSine (audio, toneHz, fs, amplitude);
    juce::MidiBuffer midi;
    for (int start = 0; start + blockSize <= length; start += blockSize)
    {
        beforeBlock (start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, blockSize);
        processor.processBlock (block, midi);
    }
    processor.releaseResources();
    return audio;
}

//==============================================================================
// Switches: the chain with most modules working, the switch flipped 1 s in, as a controller does between
// blocks. The burst is the loudest 4 ms above 4 kHz around the switch against the loudest of the steady
// state before and after it.
const Settings liveChain {
    { "control_compressor_macro", 50.0f }, { "control_color_amount", 100.0f }, { "control_deesser_amount", 50.0f },
    { "character_low_gain", 3.0f }, { "character_mid_gain", -3.0f }, { "character_high_gain", 4.0f },
    { "character_eq_curve", 2.0f },
    { "power_amount", 50.0f }, { "power_intensity", 50.0f },
    { "air_mid", 40.0f }, { "air_high", 40.0f },
    { "motion_amount", 40.0f }, { "motion_intensity", 40.0f },
    { "atmosphere_reverb_amount", 20.0f }, { "atmosphere_delay_amount", 15.0f },
    { "control_gain_db", 2.0f }, { "character_gain_db", -1.0f }, { "power_gain_db", -2.0f }, { "air_gain_db", 1.0f },
    { "motion_gain_db", -1.5f }, { "atmosphere_gain_db", 1.5f },
};

struct SwitchCase
{
    const char* id;
    float from, to;
    juce::AudioProcessor::WrapperType shell = vst3;
    Settings extra = {};
};

// The voice's modules off, so that what the chain makes above 4 kHz is the instrument's: the live chain's own
// (about −57 dBc) would hide a click of it. Its reverb open and moving (high cut up, full vibrato), so that its
// steady state up there varies a little as a played instrument's does.
const Settings instrumentOn { { "instrument_on", 1.0f }, { "instrument_preamp_gain", 40.0f },
                              { "instrument_eq_band2_gain", 4.0f }, { "instrument_reverb_mix", 50.0f },
                              { "instrument_reverb_param2", 100.0f }, { "instrument_reverb_param3", 100.0f },
                              { "control_active", 0.0f }, { "pitcher_active", 0.0f }, { "character_active", 0.0f },
                              { "power_active", 0.0f }, { "air_active", 0.0f }, { "motion_active", 0.0f },
                              { "atmosphere_active", 0.0f } };

const SwitchCase switchCases[] = {
    { "control_active", 1, 0 },
    { "control_gate_mode", 0, 1 },
    { "control_compressor_curve", 0, 5 },
    { "control_compressor_curve", 5, 2 },
    { "control_deesser_listen", 0, 1 },
    { "control_deesser_listen", 1, 0 },
    { "pitcher_active", 1, 0 },
    { "pitcher_active", 0, 1 },
    { "pitcher_key", 0, 3, vst3, { { "pitcher_scale", 1.0f } } },
    { "pitcher_scale", 0, 2 },
    { "character_active", 1, 0 },
    { "character_eq_curve", 2, 7 },
    { "character_eq_curve", 7, 4 },
    { "power_active", 1, 0 },
    { "power_active", 0, 1 },
    { "power_post_atmosphere", 0, 1 },
    { "power_post_atmosphere", 1, 0 },
    { "power_preset_type", 0, 4 },
    { "power_preset_type", 0, 1 },
    { "power_preset_type", 1, 2 },
    { "air_active", 1, 0 },
    { "stage_male_to_female_on", 0, 1 },
    { "stage_female_to_male_on", 0, 1 },
    { "stage_spooky_on", 0, 1 },
    { "stage_megaphone_on", 0, 1 },
    { "stage_megaphone_on", 1, 0 },
    { "stage_telephone_on", 0, 1 },
    { "stage_super_reverb_on", 0, 1 },
    { "motion_active", 1, 0 },
    { "motion_active", 0, 1 },
    { "motion_preset_type", 0, 2 },
    { "motion_preset_type", 2, 3 },
    { "motion_preset_type", 3, 1 },
    { "motion_bus_mix", 0, 1 },
    { "motion_bus_mix", 1, 0 },
    { "atmosphere_active", 1, 0, vst3, { { "atmosphere_delay_rate", 3.0f } } }, // 1/16: the echo returns in the window
    { "atmosphere_reverb_on", 1, 0 },
    { "atmosphere_reverb_curve", 0, 6 },
    { "atmosphere_delay_on", 1, 0, vst3, { { "atmosphere_delay_rate", 3.0f } } },
    { "atmosphere_delay_rate", 2, 0 },
    { "atmosphere_delay_stereo", 0, 1, vst3, { { "atmosphere_delay_rate", 3.0f } } },
    { "global_voice_mute", 0, 1 },
    { "global_voice_mute", 1, 0 },
    { "instrument_on", 0, 1, standalone, instrumentOn },
    { "instrument_on", 1, 0, standalone, instrumentOn },
    { "instrument_preamp_active", 1, 0, standalone, instrumentOn },
    { "instrument_eq_active", 1, 0, standalone, instrumentOn },
    { "instrument_eq_category", 0, 2, standalone, instrumentOn },
    { "instrument_reverb_algorithm", 0, 4, standalone, instrumentOn },
};

struct Burst
{
    double burstDb;    // the loudest 4 ms around the switch, against the steady state
    double steadyDb;   // the steady state above 4 kHz, against the tone
};

Burst measureSwitch (const SwitchCase& c)
{
    auto processor = makeProcessor (c.shell);
    apply (*processor, liveChain);
    apply (*processor, c.extra);
    setParameter (*processor, c.id, c.from);
    processor->prepareToPlay (fs, blockSize);

    const int switchAt = (int) fs, length = 2 * (int) fs;
    const auto out = play (*processor, 0.25f, length, [&] (int start) // −12 dBFS
    {
        if (start == switchAt)
            setParameter (*processor, c.id, c.to);
    });

    const auto high = highband::aboveFourKilohertz (out, fs);
    constexpr int window = 192, hop = 48;
    auto loudest = [&high] (int from, int to)
    {
        double e = 0.0;
        for (int start = from; start + window <= to; start += hop)
            e = std::max (e, highband::energy (high, start, window));
        return e;
    };

    const double steady = std::max (loudest (switchAt - 24000, switchAt - 960), loudest (length - 24000, length));
    // From the window centred on the switch on: the windows before it are the steady state again.
    const double around = loudest (switchAt - window / 2, switchAt + 9600);
    return { toDb (around / steady), toDb (steady / highband::energy (out, switchAt - 24000, 24000) * 24000.0 / window) };
}

//==============================================================================
// Knobs: a controller swept from 0 to 127 over 1 s (128 steps) on a −18 dBFS tone, each step a parameter
// change between blocks. Each 20 ms window's energy above 4 kHz against the whole window's.
struct SweepCase
{
    const char* id;
    juce::AudioProcessor::WrapperType shell = vst3;
    Settings extra = {};
};

const Settings instrumentPlays { { "instrument_on", 1.0f } };

const SweepCase sweepCases[] = {
    { "global_input_gain_db" },
    { "global_output_gain_db" },
    { "control_gate_amount" },
    { "control_compressor_macro" },
    { "control_color_amount", vst3, { { "control_compressor_macro", 50.0f } } },
    { "control_deesser_amount" },
    { "control_deesser_freq", vst3, { { "control_deesser_amount", 100.0f } } },
    { "control_gain_db" },
    { "pitcher_retune_speed", vst3, { { "pitcher_scale", 1.0f }, { "pitcher_key", 1.0f } } },
    { "pitcher_correction_amount", vst3, { { "pitcher_scale", 1.0f }, { "pitcher_key", 1.0f } } },
    { "character_low_gain" },
    { "character_mid_gain" },
    { "character_high_gain" },
    { "character_low_cut" },
    { "character_high_cut" },
    { "character_gain_db" },
    { "power_amount", vst3, { { "power_intensity", 50.0f } } },
    { "power_intensity", vst3, { { "power_amount", 100.0f } } },
    { "power_gain_db" },
    { "air_mid" },
    { "air_high" },
    { "air_gain_db" },
    { "stage_megaphone_amount", vst3, { { "stage_megaphone_on", 1.0f } } },
    { "stage_telephone_amount", vst3, { { "stage_telephone_on", 1.0f } } },
    { "stage_super_reverb_amount", vst3, { { "stage_super_reverb_on", 1.0f } } },
    { "stage_spooky_amount", vst3, { { "stage_spooky_on", 1.0f } } },
    { "stage_male_to_female_amount", vst3, { { "stage_male_to_female_on", 1.0f } } },
    { "stage_female_to_male_amount", vst3, { { "stage_female_to_male_on", 1.0f } } },
    { "motion_amount", vst3, { { "motion_intensity", 50.0f } } },
    { "motion_intensity", vst3, { { "motion_amount", 50.0f } } },
    { "motion_gain_db" },
    { "atmosphere_reverb_amount" },
    { "atmosphere_reverb_decay", vst3, { { "atmosphere_reverb_amount", 50.0f } } },
    { "atmosphere_low_cut", vst3, { { "atmosphere_reverb_amount", 50.0f }, { "atmosphere_delay_amount", 50.0f } } },
    { "atmosphere_high_cut", vst3, { { "atmosphere_reverb_amount", 50.0f }, { "atmosphere_delay_amount", 50.0f } } },
    { "atmosphere_reverb_ducking", vst3, { { "atmosphere_reverb_amount", 50.0f } } },
    { "atmosphere_delay_amount" },
    { "atmosphere_bpm", vst3, { { "atmosphere_delay_amount", 50.0f } } },
    { "atmosphere_delay_ducking", vst3, { { "atmosphere_delay_amount", 50.0f } } },
    { "atmosphere_gain_db" },
    { "instrument_volume", standalone, instrumentPlays },
    { "instrument_reverb_mix", standalone, instrumentPlays },
    { "instrument_preamp_gain", standalone, instrumentPlays },
    { "instrument_preamp_bass", standalone, instrumentPlays },
    { "instrument_preamp_mid", standalone, instrumentPlays },
    { "instrument_preamp_treble", standalone, instrumentPlays },
    { "instrument_preamp_level", standalone, instrumentPlays },
    { "instrument_eq_band0_gain", standalone, instrumentPlays },
    { "instrument_eq_band3_gain", standalone, instrumentPlays },
    { "instrument_eq_band6_gain", standalone, instrumentPlays },
    { "instrument_reverb_decay", standalone, instrumentPlays },
    { "instrument_reverb_param1", standalone, instrumentPlays },
    { "instrument_reverb_param2", standalone, instrumentPlays },
    { "instrument_reverb_param3", standalone, instrumentPlays },
};

constexpr int settleSamples = 24000; // the tone's own start and the reverbs' build-up
constexpr int sweepSamples = (int) fs;
constexpr int sweepWindow = 960;

// Each 20 ms window of the sweep, in dBc. normalised < 0 sweeps; otherwise the knob stays there.
std::vector<double> highBandWindows (const SweepCase& c, float normalised)
{
    auto processor = makeProcessor (c.shell);
    apply (*processor, c.extra);
    auto* parameter = processor->apvts.getParameter (c.id);
    const bool sweeping = normalised < 0.0f;
    parameter->setValueNotifyingHost (sweeping ? 0.0f : normalised);
    processor->prepareToPlay (fs, blockSize);

    int step = 0;
    const auto out = play (*processor, 0.125f, settleSamples + sweepSamples + blockSize, [&] (int start) // −18 dBFS
    {
        // The controller's steps arrive every 1/128 s; each reaches the next block.
        if (sweeping)
            while (step < 128 && settleSamples + step * sweepSamples / 128 <= start)
                parameter->setValueNotifyingHost ((float) step++ / 127.0f);
    });

    const auto high = highband::aboveFourKilohertz (out, fs);
    std::vector<double> windows;
    for (int start = settleSamples; start + sweepWindow <= settleSamples + sweepSamples; start += sweepWindow)
        windows.push_back (toDb (highband::energy (high, start, sweepWindow) / highband::energy (out, start, sweepWindow)));
    return windows;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

class ClickAndZipper : public SettingsTest {};
} // namespace

TEST_F (ClickAndZipper, EverySwitchOfTheAudioPathFlipsWithoutAClick)
{
    for (const auto& c : switchCases)
    {
        const auto b = measureSwitch (c);
        std::printf ("switch %-28s %5.1f -> %5.1f  burst %+6.1f dB  (steady %6.1f dBc)\n", c.id, c.from, c.to,
                     b.burstDb, b.steadyDb);
        EXPECT_LT (b.burstDb, 0.0) << c.id << " from " << c.from << " to " << c.to;
    }
}

TEST_F (ClickAndZipper, EveryKnobOfTheAudioPathMovesWithoutSteps)
{
    for (const auto& c : sweepCases)
    {
        const auto swept = highBandWindows (c, -1.0f);

        // What the stage makes up there by itself with the knob resting at nine points of its travel. A window
        // of the sweep is held to the more of the two resting levels around the knob's place in it.
        std::vector<double> rest;
        for (int k = 0; k <= 8; ++k)
            rest.push_back (median (highBandWindows (c, (float) k / 8.0f)));

        std::vector<double> overMedianBar;
        double worstDb = -300.0, worstOver = -300.0, restAtWorst = 0.0, worstAt = 0.0;
        for (size_t i = 0; i < swept.size(); ++i)
        {
            const double place = 8.0 * ((double) i + 0.5) / (double) swept.size();
            const double resting = std::max (rest[(size_t) std::floor (place)], rest[(size_t) std::ceil (place)]);
            overMedianBar.push_back (swept[i] - std::max (-90.0, resting + 10.0));
            const double over = swept[i] - std::max (-80.0, resting + 10.0);
            if (over > worstOver)
            {
                worstOver = over;
                worstDb = swept[i];
                restAtWorst = resting;
                worstAt = place / 8.0;
            }
        }

        std::printf ("sweep %-28s median %7.1f dBc  worst %7.1f dBc at %.2f s (resting %7.1f dBc)\n", c.id,
                     median (swept), worstDb, worstAt, restAtWorst);
        EXPECT_LT (median (overMedianBar), 0.0) << c.id << ": median " << median (swept) << " dBc";
        EXPECT_LT (worstOver, 0.0) << c.id << ": worst window " << worstDb << " dBc, resting " << restAtWorst << " dBc";
    }
}
