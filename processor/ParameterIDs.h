/*
 * Holds the identifier strings under which parameters are registered in the layout and looked up
 * by the processor. The same strings key the values in saved state, so changing the text of one
 * cuts existing sessions off from that parameter. Most are constants grouped by module; the
 * numbered macro and equaliser parameters get theirs from small functions, which the layout loops
 * call with the matching counts.
 */
#pragma once

#include <juce_core/juce_core.h>

// Every subsystem names a parameter through these constants, never through literal text.
namespace ParamIDs
{
// Control
inline const juce::String controlGateAmount      { "control_gate_amount" };
// On replaces the gate expander with the denoiser. It also adds the denoiser's latency to what the
// host is told, once the denoiser is ready.
inline const juce::String controlGateMode        { "control_gate_mode" };
inline const juce::String controlCompressorMacro { "control_compressor_macro" };
inline const juce::String controlColorAmount     { "control_color_amount" };
// Stored as an index into the curve names of the layout, as are the other curve, preset, rate, key
// and scale parameters.
inline const juce::String controlCompressorCurve { "control_compressor_curve" };
inline const juce::String controlDeesserAmount   { "control_deesser_amount" };
inline const juce::String controlDeesserFreq     { "control_deesser_freq" };
inline const juce::String controlDeesserListen   { "control_deesser_listen" };
inline const juce::String controlGainDb          { "control_gain_db" };
// Off, the stage plays its input delayed by the same latency, so the switch does not move the
// audio in time.
inline const juce::String controlActive          { "control_active" };

// Global
inline const juce::String globalInputGainDb  { "global_input_gain_db" };
inline const juce::String globalOutputGainDb { "global_output_gain_db" };
// Silences the voice, its effects and the instrument; the soundboard is mixed in afterwards and
// stays audible.
inline const juce::String globalVoiceMute    { "global_voice_mute" };

// Character
inline const juce::String characterLowGain  { "character_low_gain" };
inline const juce::String characterMidGain  { "character_mid_gain" };
inline const juce::String characterHighGain { "character_high_gain" };
inline const juce::String characterLowCut   { "character_low_cut" };
inline const juce::String characterHighCut  { "character_high_cut" };
inline const juce::String characterGainDb   { "character_gain_db" };
inline const juce::String characterActive   { "character_active" };
inline const juce::String characterEqCurve  { "character_eq_curve" };

// Atmosphere
inline const juce::String atmosphereReverbAmount  { "atmosphere_reverb_amount" };
inline const juce::String atmosphereReverbDecay   { "atmosphere_reverb_decay" };
inline const juce::String atmosphereReverbCurve   { "atmosphere_reverb_curve" };
inline const juce::String atmosphereReverbOn      { "atmosphere_reverb_on" };
inline const juce::String atmosphereGainDb        { "atmosphere_gain_db" };
// Off feeds silence to reverb and delay but keeps both running, so their tails ring out.
inline const juce::String atmosphereActive        { "atmosphere_active" };
// One pair of cuts serves both the reverb and the delay return.
inline const juce::String atmosphereLowCut        { "atmosphere_low_cut" };
inline const juce::String atmosphereHighCut       { "atmosphere_high_cut" };
inline const juce::String atmosphereReverbDucking { "atmosphere_reverb_ducking" };
inline const juce::String atmosphereBpm           { "atmosphere_bpm" };
inline const juce::String atmosphereDelayAmount   { "atmosphere_delay_amount" };
inline const juce::String atmosphereDelayRate     { "atmosphere_delay_rate" };
inline const juce::String atmosphereDelayStereo   { "atmosphere_delay_stereo" };
inline const juce::String atmosphereDelayOn       { "atmosphere_delay_on" };
inline const juce::String atmosphereDelayDucking  { "atmosphere_delay_ducking" };

// Power
inline const juce::String powerAmount        { "power_amount" };
// Moves the single Power pass from before Air to after Atmosphere.
inline const juce::String powerPostAtmosphere { "power_post_atmosphere" };
inline const juce::String powerGainDb        { "power_gain_db" };
inline const juce::String powerActive        { "power_active" };
inline const juce::String powerPresetType    { "power_preset_type" };
inline const juce::String powerIntensity     { "power_intensity" };

// Motion
inline const juce::String motionAmount     { "motion_amount" };
inline const juce::String motionIntensity  { "motion_intensity" };
// On, the effect runs fully wet and is added to the unchanged voice, with the motion amount as its
// level.
inline const juce::String motionBusMix     { "motion_bus_mix" };
inline const juce::String motionGainDb     { "motion_gain_db" };
inline const juce::String motionActive     { "motion_active" };
inline const juce::String motionPresetType { "motion_preset_type" };

// Stage
inline const juce::String stageMegaphoneOn          { "stage_megaphone_on" };
inline const juce::String stageMegaphoneAmount      { "stage_megaphone_amount" };
inline const juce::String stageTelephoneOn          { "stage_telephone_on" };
inline const juce::String stageTelephoneAmount      { "stage_telephone_amount" };
inline const juce::String stageSuperReverbOn        { "stage_super_reverb_on" };
inline const juce::String stageSuperReverbAmount    { "stage_super_reverb_amount" };
inline const juce::String stagePitchStereoOn        { "stage_pitch_stereo_on" };
inline const juce::String stagePitchStereoAmount    { "stage_pitch_stereo_amount" };
inline const juce::String stageChipmunkOn           { "stage_chipmunk_on" };
inline const juce::String stageChipmunkAmount       { "stage_chipmunk_amount" };
inline const juce::String stageSpookyOn             { "stage_spooky_on" };
// Used twice: as the mix of the shifter and as the level of the reverb return.
inline const juce::String stageSpookyAmount         { "stage_spooky_amount" };
inline const juce::String stageMaleToFemaleOn       { "stage_male_to_female_on" };
// Sets the formant shift, not the mix: 0, 50 and 100 give -12, 0 and +12 semitones. The pitch
// shift stays at +12.
inline const juce::String stageMaleToFemaleAmount   { "stage_male_to_female_amount" };
inline const juce::String stageFemaleToMaleOn       { "stage_female_to_male_on" };
// Mirrors the one above: 0, 50 and 100 give +12, 0 and -12 semitones of formant shift, with the
// pitch fixed at -12.
inline const juce::String stageFemaleToMaleAmount   { "stage_female_to_male_amount" };

// Macro switches
constexpr int numMacros = 12;
// Macros count from 1, so valid numbers run from 1 to numMacros: macroOn (3) gives "macro_3_on".
// The number is not checked.
inline juce::String macroOn (int macroNumber) { return "macro_" + juce::String (macroNumber) + "_on"; }

// Instrument
inline const juce::String instrumentOn             { "instrument_on" };
inline const juce::String instrumentReverbMix      { "instrument_reverb_mix" };
inline const juce::String instrumentVolume         { "instrument_volume" };
inline const juce::String instrumentPreampGain     { "instrument_preamp_gain" };
inline const juce::String instrumentPreampBass     { "instrument_preamp_bass" };
inline const juce::String instrumentPreampMid      { "instrument_preamp_mid" };
inline const juce::String instrumentPreampTreble   { "instrument_preamp_treble" };
inline const juce::String instrumentPreampLevel    { "instrument_preamp_level" };
inline const juce::String instrumentEqCategory     { "instrument_eq_category" };
inline const juce::String instrumentEqActive       { "instrument_eq_active" };
inline const juce::String instrumentPreampActive   { "instrument_preamp_active" };
constexpr int numInstrumentEqBands = 7;
// Bands count from 0, unlike macros: the first is "instrument_eq_band0_gain" and the last
// "instrument_eq_band6_gain".
inline juce::String instrumentEqBandGain (int band) { return "instrument_eq_band" + juce::String (band) + "_gain"; }
inline const juce::String instrumentReverbAlgorithm { "instrument_reverb_algorithm" };
inline const juce::String instrumentReverbDecay     { "instrument_reverb_decay" };
inline const juce::String instrumentReverbParam1    { "instrument_reverb_param1" };
inline const juce::String instrumentReverbParam2    { "instrument_reverb_param2" };
inline const juce::String instrumentReverbParam3    { "instrument_reverb_param3" };

// Air
inline const juce::String airMid       { "air_mid" };
inline const juce::String airHigh      { "air_high" };
inline const juce::String airOtherMid  { "air_other_mid" };
inline const juce::String airOtherHigh { "air_other_high" };
inline const juce::String airSlotB     { "air_slot_b" };
// Off sets both band targets to 0, so the added air fades out instead of stopping at once, and the
// trim is skipped.
inline const juce::String airActive    { "air_active" };
inline const juce::String airGainDb    { "air_gain_db" };

// Zirla
inline const juce::String pitcherKey              { "pitcher_key" };
inline const juce::String pitcherScale            { "pitcher_scale" };
inline const juce::String pitcherRetuneSpeed      { "pitcher_retune_speed" };
inline const juce::String pitcherActive           { "pitcher_active" };
inline const juce::String pitcherCorrectionAmount { "pitcher_correction_amount" };
} // namespace ParamIDs
