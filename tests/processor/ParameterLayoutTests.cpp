/*
 * Pins the processor's public parameter list by comparing it with a hand-written table. The table
 * is built as plain rows, partly literal and partly generated in loops, and the first test walks
 * it beside the live parameters by position, so order counts as much as content. Two further tests
 * check the text shown for a few defaults and the whole-number snapping of a stepped float. Each
 * test makes its own processor, so a value changed in one cannot reach another.
 */
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
// Selects which parameter class a row must have and which checks run on it. A stepped float such
// as instrument_eq_category still counts as Float, not Choice.
enum class Kind { Float, Bool, Choice };

// One expected parameter. Start, end and interval are compared only for Float rows, and the
// choices only for Choice rows. The other kinds fill these fields just to complete the aggregate.
struct Row
{
    juce::String id;
    juce::String name;
    Kind kind;
    float start, end, interval;
    float defaultValue;           // plain value; a choice's default index
    juce::StringArray choices;
};

// The interval comes last and defaults to 0, which means a continuous range without snapping, so
// only stepped floats need to pass it.
Row floatRow (juce::String id, juce::String name, float start, float end, float def, float interval = 0.0f)
{
    return { id, name, Kind::Float, start, end, interval, def, {} };
}
// The default is stored as 1 or 0, which is also the normalised value of a bool parameter, so the
// test can compare it without converting.
Row boolRow (juce::String id, juce::String name, bool def) { return { id, name, Kind::Bool, 0, 1, 1, def ? 1.0f : 0.0f, {} }; }
// The end is the last index, not the number of choices: seven names give a range of 0 to 6. The
// default is an index into the same list.
Row choiceRow (juce::String id, juce::String name, juce::StringArray choices, int def)
{
    return { id, name, Kind::Choice, 0, (float) (choices.size() - 1), 1, (float) def, choices };
}

// Returns the rows in the order the processor must register its parameters. A row added, removed
// or moved here shifts every later comparison, so the table and the processor have to change
// together.
std::vector<Row> expectedLayout()
{
    // The literal part holds 55 rows. The loops and pushes below append 16 stage, 12 macro and 28
    // instrument and pitcher rows, 111 in all.
    std::vector<Row> rows {
        floatRow ("control_gate_amount", "Control Gate", 0, 100, 0),
        boolRow ("control_gate_mode", "Control Gate Mode", false),
        floatRow ("control_compressor_macro", "Control Compressor", 0, 100, 0),
        floatRow ("control_color_amount", "Control Color", 0, 200, 0),
        choiceRow ("control_compressor_curve", "Control Compressor Curve",
                   { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" }, 0),
        floatRow ("control_deesser_amount", "Control De-esser", 0, 100, 0),
        floatRow ("control_deesser_freq", "Control De-esser Frequency", 2000, 12000, 5200),
        boolRow ("control_deesser_listen", "Control De-esser Listen", false),
        floatRow ("control_gain_db", "Control Gain", -24, 24, 0),
        boolRow ("control_active", "Control Active", true),
        floatRow ("global_input_gain_db", "Input Gain", -12, 12, 0),
        floatRow ("global_output_gain_db", "Output Gain", -12, 12, 0),
        boolRow ("global_voice_mute", "Voice Mute", false),
        floatRow ("character_low_gain", "Character Low", -12, 12, 0),
        floatRow ("character_mid_gain", "Character Mid", -12, 12, 0),
        floatRow ("character_high_gain", "Character High", -12, 12, 0),
        floatRow ("air_mid", "Air Mid", 0, 100, 0),
        floatRow ("air_high", "Air High", 0, 100, 0),
        floatRow ("air_other_mid", "Air Other Mid", 0, 100, 0),
        floatRow ("air_other_high", "Air Other High", 0, 100, 0),
        boolRow ("air_slot_b", "Air B Active", false),
        boolRow ("air_active", "Air Active", true),
        floatRow ("air_gain_db", "Air Trim", -24, 24, 0),
        floatRow ("character_low_cut", "Character Low Cut", 0, 1, 0),
        floatRow ("character_high_cut", "Character High Cut", 0, 1, 1),
        floatRow ("character_gain_db", "Character Gain", -24, 24, 0),
        boolRow ("character_active", "Character Active", true),
        choiceRow ("character_eq_curve", "Character EQ Curve",
                   { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" }, 0),
        floatRow ("atmosphere_reverb_amount", "Atmosphere Reverb", 0, 100, 0),
        floatRow ("atmosphere_reverb_decay", "Atmosphere Reverb Decay", 0.1f, 10, 1.8f),
        choiceRow ("atmosphere_reverb_curve", "Atmosphere Reverb Curve",
                   { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom", "Glass Air",
                     "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape", "Whisper Space", "Cathedral" }, 0),
        boolRow ("atmosphere_reverb_on", "Atmosphere Reverb On", true),
        floatRow ("atmosphere_gain_db", "Atmosphere Gain", -24, 24, 0),
        boolRow ("atmosphere_active", "Atmosphere Active", true),
        floatRow ("atmosphere_low_cut", "Atmosphere Low Cut", 0, 1, 0),
        floatRow ("atmosphere_high_cut", "Atmosphere High Cut", 0, 1, 1),
        floatRow ("atmosphere_reverb_ducking", "Atmosphere Reverb Ducking", 0, 100, 0),
        floatRow ("atmosphere_bpm", "Atmosphere BPM", 40, 240, 120),
        floatRow ("atmosphere_delay_amount", "Atmosphere Delay", 0, 100, 0),
        choiceRow ("atmosphere_delay_rate", "Atmosphere Delay Rate", { "1/2", "1/4", "1/8", "1/16" }, 2),
        boolRow ("atmosphere_delay_stereo", "Atmosphere Delay Stereo", false),
        boolRow ("atmosphere_delay_on", "Atmosphere Delay On", true),
        floatRow ("atmosphere_delay_ducking", "Atmosphere Delay Ducking", 0, 100, 0),
        floatRow ("power_amount", "Power Amount", 0, 100, 0),
        boolRow ("power_post_atmosphere", "Power Post Atmosphere", false),
        floatRow ("power_gain_db", "Power Gain", -24, 24, 0),
        boolRow ("power_active", "Power Active", true),
        choiceRow ("power_preset_type", "Power Preset Type",
                   { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" }, 0),
        floatRow ("power_intensity", "Power Intensity", 0, 100, 0),
        floatRow ("motion_amount", "Motion Amount", 0, 100, 0),
        floatRow ("motion_intensity", "Motion Intensity", 0, 100, 0),
        boolRow ("motion_bus_mix", "Motion Bus Mix", false),
        floatRow ("motion_gain_db", "Motion Gain", -24, 24, 0),
        boolRow ("motion_active", "Motion Active", true),
        choiceRow ("motion_preset_type", "Motion Preset Type", { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" }, 0),
    };

    // Each pair is an id fragment and a display name. The position in this array also picks the
    // entry in stageDefaults, so both must be reordered or extended together, along with the fixed
    // count of 8 in the loop.
    const std::pair<const char*, const char*> stage[] = {
        { "megaphone", "Megaphone" }, { "telephone", "Telephone" }, { "super_reverb", "Super Reverb" },
        { "pitch_stereo", "Pitch Stereo" }, { "chipmunk", "Chipmunk" }, { "spooky", "Spooky" },
        { "male_to_female", "Male to Female" }, { "female_to_male", "Female to Male" } };
    const float stageDefaults[] = { 100, 100, 100, 100, 50, 100, 50, 50 };
    

    // Each stage gives two neighbouring rows, the switch before its amount. At i = 4 these are
    // stage_chipmunk_on, named "Stage Chipmunk" and off, then stage_chipmunk_amount, named "Stage
    // Chipmunk Amount" with default 50.
    for (size_t i = 0; i < 8; ++i)
    {
        const juce::String id = juce::String ("stage_") + stage[i].first;
        const juce::String name = juce::String ("Stage ") + stage[i].second;
        rows.push_back (boolRow (id + "_on", name, false));
        rows.push_back (floatRow (id + "_amount", name + " Amount", 0, 100, stageDefaults[i]));
    }

    // Macro ids count from 1, unlike the equaliser band ids further down, so they run from
    // macro_1_on to macro_12_on.
    for (int m = 1; m <= 12; ++m)
        rows.push_back (boolRow ("macro_" + juce::String (m) + "_on", "Macro " + juce::String (m), false));

    rows.push_back (boolRow ("instrument_on", "Instrument", false));
    rows.push_back (floatRow ("instrument_reverb_mix", "Instrument Reverb Mix", 0, 100, 20));
    rows.push_back (floatRow ("instrument_volume", "Instrument Volume", -12, 12, 0));
    rows.push_back (floatRow ("instrument_preamp_gain", "Instrument Preamp Gain", 0, 100, 0));
    rows.push_back (floatRow ("instrument_preamp_bass", "Instrument Preamp Bass", -12, 12, 0));
    rows.push_back (floatRow ("instrument_preamp_mid", "Instrument Preamp Mid", -12, 12, 0));
    rows.push_back (floatRow ("instrument_preamp_treble", "Instrument Preamp Treble", -12, 12, 0));
    rows.push_back (floatRow ("instrument_preamp_level", "Instrument Preamp Level", -12, 12, 0));
    // The trailing 1 is the interval: a float limited to the six whole values 0 to 5.
    rows.push_back (floatRow ("instrument_eq_category", "Instrument EQ Category", 0, 5, 0, 1));
    rows.push_back (boolRow ("instrument_eq_active", "Instrument EQ Active", true));
    rows.push_back (boolRow ("instrument_preamp_active", "Instrument Preamp Active", true));
    // Ids count from 0 and display names from 1: instrument_eq_band0_gain is shown as "Instrument
    // EQ Band 1 Gain".
    for (int b = 0; b < 7; ++b)
        rows.push_back (floatRow ("instrument_eq_band" + juce::String (b) + "_gain",
                                  "Instrument EQ Band " + juce::String (b + 1) + " Gain", -12, 12, 0));
    rows.push_back (choiceRow ("instrument_reverb_algorithm", "Instrument Reverb Algorithm",
                               { "Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi" }, 0));
    rows.push_back (floatRow ("instrument_reverb_decay", "Instrument Reverb Decay", 0, 100, 50));
    rows.push_back (floatRow ("instrument_reverb_param1", "Instrument Reverb Param 1", 0, 100, 50));
    rows.push_back (floatRow ("instrument_reverb_param2", "Instrument Reverb Param 2", 0, 100, 50));
    rows.push_back (floatRow ("instrument_reverb_param3", "Instrument Reverb Param 3", 0, 100, 50));
    // The ids begin with pitcher_ while the display names say Zirla. The two are compared
    // separately, so a new display name must not touch the id.
    rows.push_back (choiceRow ("pitcher_key", "Zirla Key", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0));
    rows.push_back (choiceRow ("pitcher_scale", "Zirla Scale", { "Chromatic", "Major", "Natural Minor" }, 0));
    rows.push_back (floatRow ("pitcher_retune_speed", "Zirla Retune Speed", 0, 100, 72));
    rows.push_back (boolRow ("pitcher_active", "Zirla Active", true));
    rows.push_back (floatRow ("pitcher_correction_amount", "Zirla Correction Amount", 0, 100, 100));
    return rows;
}
} // namespace

// Checks both lengths first, then each pair of row and parameter: the properties common to all
// kinds, then those of its kind, then the value a fresh processor holds.
TEST (ParameterLayout, MatchesTheTableInOrder)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameters();
    const auto rows = expectedLayout();
    // These two are assertions rather than expectations because the loop indexes both lists with
    // one counter. With unequal lengths it would read past the shorter one.
    ASSERT_EQ (rows.size(), 111u);
    ASSERT_EQ (params.size(), 111);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // Adds the position, counted from 1, and the id to each failure message inside the loop,
        // since the checks themselves don't say which row they belong to.
        SCOPED_TRACE (("#" + juce::String ((int) i + 1) + " " + row.id).toStdString());
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        // A failed assertion leaves the whole test, not just this row, which keeps the null
        // pointer from being used below.
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (row.id));
        EXPECT_EQ (ranged->getName (100), juce::String (row.name));
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->getLabel().isEmpty());

        const auto& range = ranged->getNormalisableRange();
        switch (row.kind)
        {
            case Kind::Float:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (range.start, row.start);
                EXPECT_FLOAT_EQ (range.end, row.end);
                EXPECT_FLOAT_EQ (range.interval, row.interval);
                EXPECT_FLOAT_EQ (range.skew, 1.0f);
                // The parameter reports its default normalised, so it is converted back to plain
                // units: 5200 in 2000 to 12000 is held as 0.32. Neighbouring floats near 5200 lie
                // about 0.0005 apart, so there the tolerance demands an exact match.
                EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue, 1.0e-5f);
                break;
            case Kind::Bool:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                EXPECT_FLOAT_EQ (ranged->getDefaultValue(), row.defaultValue);
                break;
            case Kind::Choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, row.choices);
                // The normalised default goes back to an index and is rounded to absorb float
                // error. For the delay rate, index 2 of 0 to 3 is held as 2/3 and returns as 2.
                EXPECT_EQ (juce::roundToInt (choice->convertFrom0to1 (ranged->getDefaultValue())), (int) row.defaultValue);
                break;
            }
        }

        // Fresh processors hold the defaults in their raw values too.
        EXPECT_NEAR (getParameter (*processor, row.id), row.defaultValue, 1.0e-5f);
    }
}

// Checks the text for one choice and several floats on an untouched processor, so a changed
// default fails here as well as a changed format.
TEST (ParameterLayout, DefaultsAsHostsShowThem)
{
    auto processor = makeProcessor();
    // The lookup gives null for an unknown id and the result is used at once, so only ids that
    // exist in the layout may be passed.
    auto text = [&] (const char* id) { return processor->apvts.getParameter (id)->getCurrentValueAsText(); };
    EXPECT_EQ (text ("atmosphere_delay_rate"), "1/8");
    // Floats are bare numbers in the framework's default format: no unit, seven decimals.
    EXPECT_EQ (text ("atmosphere_reverb_decay"), "1.8000000");
    EXPECT_EQ (text ("control_deesser_freq"), "5200.0000000");
    EXPECT_EQ (text ("atmosphere_bpm"), "120.0000000");
    EXPECT_EQ (text ("pitcher_retune_speed"), "72.0000000");
}

// Sets normalised values between the steps and beyond both ends, then checks that the plain value
// read back is whole and within 0 to 5.
TEST (ParameterLayout, InstrumentEqCategoryIsAlwaysAWholeNumber)
{
    auto processor = makeProcessor();
    auto* category = processor->apvts.getParameter ("instrument_eq_category");

    // Over a range of 5, 0.09 is 0.45 and belongs to step 0, while 0.11 is 0.55 and belongs to
    // step 1. The last two, -3 and 7, lie outside the normalised range and must still end within
    // the limits.
    for (float normalised : { 0.0f, 0.09f, 0.11f, 0.5f, 0.77f, 0.95f, 1.0f, -3.0f, 7.0f })
    {
        category->setValueNotifyingHost (normalised);
        const float plain = getParameter (*processor, "instrument_eq_category");
        EXPECT_FLOAT_EQ (plain, std::round (plain)) << normalised;
        EXPECT_GE (plain, 0.0f);
        EXPECT_LE (plain, 5.0f);
    }
}
