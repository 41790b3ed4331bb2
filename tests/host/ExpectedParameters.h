/*
 * A compile-time table states, row by row, the identity, value type, plain range and plain default
 * expected of one plug-in parameter, and a small function turns a row's default into a position
 * between 0 and 1. Ranges and defaults stay in plain units such as 5200 or -12, so a row can be
 * read without arithmetic. The conversion works from the row alone and needs no plug-in instance.
 * It relies on two rules the table keeps: the end of a range lies above its start, and the default
 * lies within the range.
 */
#pragma once

#include <array>

// The plug-in's parameters as a host must see them, in the host's order. Kept here rather than
// taken from the processor so that a change of order, name, range or default fails loudly: hosts
// store automation and projects against these.
namespace velmor::host
{
// The kind has to be stated because the range can't tell it. character_low_cut and air_active both
// run from 0 to 1, yet the first is continuous and the second a switch; instrument_eq_category and
// power_preset_type both run from 0 to 5, one a whole number and the other a choice. Float comes
// first, so it is also what a zero-initialised row would hold.
enum class Kind { Float, WholeNumber, Switch, Choice };

// An aggregate with no constructor, so each row of the table fills the fields by position. Moving
// a field here changes the meaning of the rows, and the three floats at the end could trade places
// without a compile error.
struct ExpectedParameter
{
    // Points at a string literal, as the name does, so it lives as long as the program and nothing
    // has to free it. Compare the characters, not the pointers.
    const char* id;
    // Can't be derived from the id: instrument_eq_band0_gain counts from zero but is named Band 1,
    // and pitcher_key is named Zirla Key.
    const char* name;
    // Doesn't affect normalisedDefault, which treats switches and choices with the same formula as
    // continuous values.
    Kind kind;
    // The end is inclusive, so a choice with n items ends at n - 1: control_compressor_curve runs
    // from 0 to 6 and has seven items. The end must be greater than the start, because
    // normalisedDefault divides by their difference; a choice with a single item would run from 0
    // to 0 and give 0 / 0.
    float start, end; // plain range; a choice runs from item 0 to its last item
    // Given in the units of the range, not as a position from 0 to 1: atmosphere_delay_rate has 2,
    // its third item.
    float defaultValue; // plain value; a switch is 0 or 1, a choice its item index
};

// One-letter names keep the table's columns narrow. They are visible throughout velmor::host, and
// so also in a file that has a using directive for it, where another C or F at file scope would
// make the plain name ambiguous.
constexpr Kind F = Kind::Float, W = Kind::WholeNumber, B = Kind::Switch, C = Kind::Choice;

// The size is written out, so a row too many does not compile. A row too few does compile: the
// last element is then zero-initialised, with null id and name and an empty range. Change the
// number together with the rows. A row's place is its index from zero, so global_output_gain_db is
// at 11, and a row inserted before it moves it and those after it up by one. Being inline, the
// table is one object shared by the source files that include it.
inline constexpr std::array<ExpectedParameter, 111> expectedParameters { {
    { "control_gate_amount",         "Control Gate",                 F, 0, 100, 0 },
    { "control_gate_mode",           "Control Gate Mode",            B, 0, 1, 0 },
    { "control_compressor_macro",    "Control Compressor",           F, 0, 100, 0 },
    { "control_color_amount",        "Control Color",                F, 0, 200, 0 },
    { "control_compressor_curve",    "Control Compressor Curve",     C, 0, 6, 0 },
    { "control_deesser_amount",      "Control De-esser",             F, 0, 100, 0 },
    { "control_deesser_freq",        "Control De-esser Frequency",   F, 2000, 12000, 5200 },
    { "control_deesser_listen",      "Control De-esser Listen",      B, 0, 1, 0 },
    { "control_gain_db",             "Control Gain",                 F, -24, 24, 0 },
    { "control_active",              "Control Active",               B, 0, 1, 1 },
    { "global_input_gain_db",        "Input Gain",                   F, -12, 12, 0 },
    { "global_output_gain_db",       "Output Gain",                  F, -12, 12, 0 },
    { "global_voice_mute",           "Voice Mute",                   B, 0, 1, 0 },
    { "character_low_gain",          "Character Low",                F, -12, 12, 0 },
    { "character_mid_gain",          "Character Mid",                F, -12, 12, 0 },
    { "character_high_gain",         "Character High",               F, -12, 12, 0 },
    { "air_mid",                     "Air Mid",                      F, 0, 100, 0 },
    { "air_high",                    "Air High",                     F, 0, 100, 0 },
    { "air_other_mid",               "Air Other Mid",                F, 0, 100, 0 },
    { "air_other_high",              "Air Other High",               F, 0, 100, 0 },
    { "air_slot_b",                  "Air B Active",                 B, 0, 1, 0 },
    { "air_active",                  "Air Active",                   B, 0, 1, 1 },
    { "air_gain_db",                 "Air Trim",                     F, -24, 24, 0 },
    { "character_low_cut",           "Character Low Cut",            F, 0, 1, 0 },
    { "character_high_cut",          "Character High Cut",           F, 0, 1, 1 },
    { "character_gain_db",           "Character Gain",               F, -24, 24, 0 },
    { "character_active",            "Character Active",             B, 0, 1, 1 },
    { "character_eq_curve",          "Character EQ Curve",           C, 0, 7, 0 },
    { "atmosphere_reverb_amount",    "Atmosphere Reverb",            F, 0, 100, 0 },
    { "atmosphere_reverb_decay",     "Atmosphere Reverb Decay",      F, 0.1f, 10, 1.8f },
    { "atmosphere_reverb_curve",     "Atmosphere Reverb Curve",      C, 0, 13, 0 },
    { "atmosphere_reverb_on",        "Atmosphere Reverb On",         B, 0, 1, 1 },
    { "atmosphere_gain_db",          "Atmosphere Gain",              F, -24, 24, 0 },
    { "atmosphere_active",           "Atmosphere Active",            B, 0, 1, 1 },
    { "atmosphere_low_cut",          "Atmosphere Low Cut",           F, 0, 1, 0 },
    { "atmosphere_high_cut",         "Atmosphere High Cut",          F, 0, 1, 1 },
    { "atmosphere_reverb_ducking",   "Atmosphere Reverb Ducking",    F, 0, 100, 0 },
    { "atmosphere_bpm",              "Atmosphere BPM",               F, 40, 240, 120 },
    { "atmosphere_delay_amount",     "Atmosphere Delay",             F, 0, 100, 0 },
    { "atmosphere_delay_rate",       "Atmosphere Delay Rate",        C, 0, 3, 2 },
    { "atmosphere_delay_stereo",     "Atmosphere Delay Stereo",      B, 0, 1, 0 },
    { "atmosphere_delay_on",         "Atmosphere Delay On",          B, 0, 1, 1 },
    { "atmosphere_delay_ducking",    "Atmosphere Delay Ducking",     F, 0, 100, 0 },
    { "power_amount",                "Power Amount",                 F, 0, 100, 0 },
    { "power_post_atmosphere",       "Power Post Atmosphere",        B, 0, 1, 0 },
    { "power_gain_db",               "Power Gain",                   F, -24, 24, 0 },
    { "power_active",                "Power Active",                 B, 0, 1, 1 },
    { "power_preset_type",           "Power Preset Type",            C, 0, 5, 0 },
    { "power_intensity",             "Power Intensity",              F, 0, 100, 0 },
    { "motion_amount",               "Motion Amount",                F, 0, 100, 0 },
    { "motion_intensity",            "Motion Intensity",             F, 0, 100, 0 },
    { "motion_bus_mix",              "Motion Bus Mix",               B, 0, 1, 0 },
    { "motion_gain_db",              "Motion Gain",                  F, -24, 24, 0 },
    { "motion_active",               "Motion Active",                B, 0, 1, 1 },
    { "motion_preset_type",          "Motion Preset Type",           C, 0, 3, 0 },
    { "stage_megaphone_on",          "Stage Megaphone",              B, 0, 1, 0 },
    { "stage_megaphone_amount",      "Stage Megaphone Amount",       F, 0, 100, 100 },
    { "stage_telephone_on",          "Stage Telephone",              B, 0, 1, 0 },
    { "stage_telephone_amount",      "Stage Telephone Amount",       F, 0, 100, 100 },
    { "stage_super_reverb_on",       "Stage Super Reverb",           B, 0, 1, 0 },
    { "stage_super_reverb_amount",   "Stage Super Reverb Amount",    F, 0, 100, 100 },
    { "stage_pitch_stereo_on",       "Stage Pitch Stereo",           B, 0, 1, 0 },
    { "stage_pitch_stereo_amount",   "Stage Pitch Stereo Amount",    F, 0, 100, 100 },
    { "stage_chipmunk_on",           "Stage Chipmunk",               B, 0, 1, 0 },
    { "stage_chipmunk_amount",       "Stage Chipmunk Amount",        F, 0, 100, 50 },
    { "stage_spooky_on",             "Stage Spooky",                 B, 0, 1, 0 },
    { "stage_spooky_amount",         "Stage Spooky Amount",          F, 0, 100, 100 },
    { "stage_male_to_female_on",     "Stage Male to Female",         B, 0, 1, 0 },
    { "stage_male_to_female_amount", "Stage Male to Female Amount",  F, 0, 100, 50 },
    { "stage_female_to_male_on",     "Stage Female to Male",         B, 0, 1, 0 },
    { "stage_female_to_male_amount", "Stage Female to Male Amount",  F, 0, 100, 50 },
    { "macro_1_on",                  "Macro 1",                      B, 0, 1, 0 },
    { "macro_2_on",                  "Macro 2",                      B, 0, 1, 0 },
    { "macro_3_on",                  "Macro 3",                      B, 0, 1, 0 },
    { "macro_4_on",                  "Macro 4",                      B, 0, 1, 0 },
    { "macro_5_on",                  "Macro 5",                      B, 0, 1, 0 },
    { "macro_6_on",                  "Macro 6",                      B, 0, 1, 0 },
    { "macro_7_on",                  "Macro 7",                      B, 0, 1, 0 },
    { "macro_8_on",                  "Macro 8",                      B, 0, 1, 0 },
    { "macro_9_on",                  "Macro 9",                      B, 0, 1, 0 },
    { "macro_10_on",                 "Macro 10",                     B, 0, 1, 0 },
    { "macro_11_on",                 "Macro 11",                     B, 0, 1, 0 },
    { "macro_12_on",                 "Macro 12",                     B, 0, 1, 0 },
    { "instrument_on",               "Instrument",                   B, 0, 1, 0 },
    { "instrument_reverb_mix",       "Instrument Reverb Mix",        F, 0, 100, 20 },
    { "instrument_volume",           "Instrument Volume",            F, -12, 12, 0 },
    { "instrument_preamp_gain",      "Instrument Preamp Gain",       F, 0, 100, 0 },
    { "instrument_preamp_bass",      "Instrument Preamp Bass",       F, -12, 12, 0 },
    { "instrument_preamp_mid",       "Instrument Preamp Mid",        F, -12, 12, 0 },
    { "instrument_preamp_treble",    "Instrument Preamp Treble",     F, -12, 12, 0 },
    { "instrument_preamp_level",     "Instrument Preamp Level",      F, -12, 12, 0 },
    { "instrument_eq_category",      "Instrument EQ Category",       W, 0, 5, 0 },
    { "instrument_eq_active",        "Instrument EQ Active",         B, 0, 1, 1 },
    { "instrument_preamp_active",    "Instrument Preamp Active",     B, 0, 1, 1 },
    { "instrument_eq_band0_gain",    "Instrument EQ Band 1 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band1_gain",    "Instrument EQ Band 2 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band2_gain",    "Instrument EQ Band 3 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band3_gain",    "Instrument EQ Band 4 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band4_gain",    "Instrument EQ Band 5 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band5_gain",    "Instrument EQ Band 6 Gain",    F, -12, 12, 0 },
    { "instrument_eq_band6_gain",    "Instrument EQ Band 7 Gain",    F, -12, 12, 0 },
    { "instrument_reverb_algorithm", "Instrument Reverb Algorithm",  C, 0, 8, 0 },
    { "instrument_reverb_decay",     "Instrument Reverb Decay",      F, 0, 100, 50 },
    { "instrument_reverb_param1",    "Instrument Reverb Param 1",    F, 0, 100, 50 },
    { "instrument_reverb_param2",    "Instrument Reverb Param 2",    F, 0, 100, 50 },
    { "instrument_reverb_param3",    "Instrument Reverb Param 3",    F, 0, 100, 50 },
    { "pitcher_key",                 "Zirla Key",                    C, 0, 11, 0 },
    { "pitcher_scale",               "Zirla Scale",                  C, 0, 2, 0 },
    { "pitcher_retune_speed",        "Zirla Retune Speed",           F, 0, 100, 72 },
    { "pitcher_active",              "Zirla Active",                 B, 0, 1, 1 },
    { "pitcher_correction_amount",   "Zirla Correction Amount",      F, 0, 100, 100 },
} };

// Maps the range linearly: the start gives 0, the end 1. A parameter whose own range is skewed
// would put the same plain default at another position. There is no clamping, so a default outside
// its range would give a result outside 0 to 1.
inline float normalisedDefault (const ExpectedParameter& p)
{
    // For control_deesser_freq this is (5200 - 2000) / (12000 - 2000) = 0.32, and for a gain from
    // -12 to 12 with default 0 it is 12 / 24 = 0.5. Fractions such as 2 / 3 for
    // atmosphere_delay_rate are rounded to float, so compare the result with a tolerance.
    return (p.defaultValue - p.start) / (p.end - p.start);
}
} // namespace velmor::host
