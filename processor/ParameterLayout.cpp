/*
 * Builds the full parameter set of the plugin: identifiers, display names, ranges, defaults and
 * order. Small helpers append one parameter each (a Stage effect takes two) to a list, which is
 * finally moved into the layout that the processor hands to its value tree state. The processor
 * then looks up raw values by the same identifiers, so a parameter it reads must be added here
 * first. Choices reach the audio code as plain indices, which ties the order of their names to the
 * code that interprets them.
 */
#include "PluginProcessor.h"
#include "SwitchParameter.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Start, end and default are in the parameter's own unit (percent, dB, Hz), not normalised. An
// interval of 0 leaves the value continuous; 1 makes it snap to whole numbers.
void addFloat (Params& params, const juce::String& id, const juce::String& name,
               float start, float end, float defaultValue, float interval = 0.0f)
{
    params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                   juce::NormalisableRange<float> (start, end, interval),
                                                                   defaultValue));
}

// The audio code reads a switch as a float and compares it with 0.5.
void addBool (Params& params, const juce::String& id, const juce::String& name, bool defaultValue)
{
    params.push_back (std::make_unique<SwitchParameter> (juce::ParameterID { id, 0 }, name, defaultValue));
}

// The value is the zero-based position in choices, and saved state holds that number. Reordering
// or inserting names would make old sessions select another entry.
void addChoice (Params& params, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
}

// A Stage effect: its switch, then its amount.
void addStageEffect (Params& params, const juce::String& onId, const juce::String& amountId,
                     const juce::String& name, float defaultAmount)
{
    // Starts switched off, so a high default amount has no effect until the user turns it on.
    // "Stage Spooky" yields the names "Stage Spooky" and "Stage Spooky Amount".
    addBool (params, onId, name, false);
    addFloat (params, amountId, name + " Amount", 0.0f, 100.0f, defaultAmount);
}
} // namespace

// The order here is the order hosts see.
Layout VelmorAudioProcessor::createParameterLayout()
{
    using namespace ParamIDs;
    // Owns the parameters until the return statement moves them out.
    Params p;

    addFloat (p, controlGateAmount, "Control Gate", 0.0f, 100.0f, 0.0f);
    addBool (p, controlGateMode, "Control Gate Mode", false);
    addFloat (p, controlCompressorMacro, "Control Compressor", 0.0f, 100.0f, 0.0f);
    // Runs to 200, twice the range of the other amounts here.
    addFloat (p, controlColorAmount, "Control Color", 0.0f, 200.0f, 0.0f);
    // Seven names for the indices 0 to 6, the range the processor clamps to before it sets the
    // compressor curve.
    addChoice (p, controlCompressorCurve, "Control Compressor Curve",
               { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" }, 0);
    addFloat (p, controlDeesserAmount, "Control De-esser", 0.0f, 100.0f, 0.0f);
    addFloat (p, controlDeesserFreq, "Control De-esser Frequency", 2000.0f, 12000.0f, 5200.0f);
    addBool (p, controlDeesserListen, "Control De-esser Listen", false);
    addFloat (p, controlGainDb, "Control Gain", -24.0f, 24.0f, 0.0f);
    // Module switches start on while their amounts start at 0, so turning up a control is enough
    // to hear it.
    addBool (p, controlActive, "Control Active", true);

    addFloat (p, globalInputGainDb, "Input Gain", -12.0f, 12.0f, 0.0f);
    addFloat (p, globalOutputGainDb, "Output Gain", -12.0f, 12.0f, 0.0f);
    addBool (p, globalVoiceMute, "Voice Mute", false);

    addFloat (p, characterLowGain, "Character Low", -12.0f, 12.0f, 0.0f);
    addFloat (p, characterMidGain, "Character Mid", -12.0f, 12.0f, 0.0f);
    addFloat (p, characterHighGain, "Character High", -12.0f, 12.0f, 0.0f);

    // The Air block sits between Character's gains and its cuts; moving it would change the order
    // hosts see.
    addFloat (p, airMid, "Air Mid", 0.0f, 100.0f, 0.0f);
    addFloat (p, airHigh, "Air High", 0.0f, 100.0f, 0.0f);
    addFloat (p, airOtherMid, "Air Other Mid", 0.0f, 100.0f, 0.0f);
    addFloat (p, airOtherHigh, "Air Other High", 0.0f, 100.0f, 0.0f);
    addBool (p, airSlotB, "Air B Active", false);
    addBool (p, airActive, "Air Active", true);
    addFloat (p, airGainDb, "Air Trim", -24.0f, 24.0f, 0.0f);

    // The cuts are positions from 0 to 1, not frequencies, and their defaults lie at opposite
    // ends.
    addFloat (p, characterLowCut, "Character Low Cut", 0.0f, 1.0f, 0.0f);
    addFloat (p, characterHighCut, "Character High Cut", 0.0f, 1.0f, 1.0f);
    addFloat (p, characterGainDb, "Character Gain", -24.0f, 24.0f, 0.0f);
    addBool (p, characterActive, "Character Active", true);
    addChoice (p, characterEqCurve, "Character EQ Curve",
               { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" }, 0);

    addFloat (p, atmosphereReverbAmount, "Atmosphere Reverb", 0.0f, 100.0f, 0.0f);
    addFloat (p, atmosphereReverbDecay, "Atmosphere Reverb Decay", 0.1f, 10.0f, 1.8f);
    // The index selects a voicing of damping, width and tone; the decay time is a separate
    // parameter.
    addChoice (p, atmosphereReverbCurve, "Atmosphere Reverb Curve",
               { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom", "Glass Air",
                 "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape", "Whisper Space", "Cathedral" }, 0);
    addBool (p, atmosphereReverbOn, "Atmosphere Reverb On", true);
    addFloat (p, atmosphereGainDb, "Atmosphere Gain", -24.0f, 24.0f, 0.0f);
    addBool (p, atmosphereActive, "Atmosphere Active", true);
    addFloat (p, atmosphereLowCut, "Atmosphere Low Cut", 0.0f, 1.0f, 0.0f);
    addFloat (p, atmosphereHighCut, "Atmosphere High Cut", 0.0f, 1.0f, 1.0f);
    addFloat (p, atmosphereReverbDucking, "Atmosphere Reverb Ducking", 0.0f, 100.0f, 0.0f);
    // The tempo divides 60000 to give the length of a beat in ms, so the lower limit also keeps
    // that division away from zero. With the rates below, delays span 62.5 ms (240 BPM, 1/16) to
    // 3000 ms (40 BPM, 1/2).
    addFloat (p, atmosphereBpm, "Atmosphere BPM", 40.0f, 240.0f, 120.0f);
    addFloat (p, atmosphereDelayAmount, "Atmosphere Delay", 0.0f, 100.0f, 0.0f);
    // The order must match the processor's table of beats per division. The default, index 2, is
    // 1/8 or half a beat: 250 ms at 120 BPM.
    addChoice (p, atmosphereDelayRate, "Atmosphere Delay Rate", { "1/2", "1/4", "1/8", "1/16" }, 2);
    addBool (p, atmosphereDelayStereo, "Atmosphere Delay Stereo", false);
    addBool (p, atmosphereDelayOn, "Atmosphere Delay On", true);
    addFloat (p, atmosphereDelayDucking, "Atmosphere Delay Ducking", 0.0f, 100.0f, 0.0f);

    addFloat (p, powerAmount, "Power Amount", 0.0f, 100.0f, 0.0f);
    addBool (p, powerPostAtmosphere, "Power Post Atmosphere", false);
    addFloat (p, powerGainDb, "Power Gain", -24.0f, 24.0f, 0.0f);
    addBool (p, powerActive, "Power Active", true);
    // Indices 1 and 2 run units of their own; 3, 4 and 5 select saturator voicings 1, 2 and 3, and
    // index 0 uses voicing 0.
    addChoice (p, powerPresetType, "Power Preset Type",
               { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" }, 0);
    addFloat (p, powerIntensity, "Power Intensity", 0.0f, 100.0f, 0.0f);

    addFloat (p, motionAmount, "Motion Amount", 0.0f, 100.0f, 0.0f);
    addFloat (p, motionIntensity, "Motion Intensity", 0.0f, 100.0f, 0.0f);
    addBool (p, motionBusMix, "Motion Bus Mix", false);
    addFloat (p, motionGainDb, "Motion Gain", -24.0f, 24.0f, 0.0f);
    addBool (p, motionActive, "Motion Active", true);
    // Each index picks a different effect in the Motion stage, so a new name needs a case there
    // too.
    addChoice (p, motionPresetType, "Motion Preset Type", { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" }, 0);

    addStageEffect (p, stageMegaphoneOn, stageMegaphoneAmount, "Stage Megaphone", 100.0f);
    addStageEffect (p, stageTelephoneOn, stageTelephoneAmount, "Stage Telephone", 100.0f);
    addStageEffect (p, stageSuperReverbOn, stageSuperReverbAmount, "Stage Super Reverb", 100.0f);
    addStageEffect (p, stagePitchStereoOn, stagePitchStereoAmount, "Stage Pitch Stereo", 100.0f);
    addStageEffect (p, stageChipmunkOn, stageChipmunkAmount, "Stage Chipmunk", 50.0f);
    addStageEffect (p, stageSpookyOn, stageSpookyAmount, "Stage Spooky", 100.0f);
    // For this effect and the next, 50 is the neutral middle: no formant shift, only the octave of
    // pitch.
    addStageEffect (p, stageMaleToFemaleOn, stageMaleToFemaleAmount, "Stage Male to Female", 50.0f);
    addStageEffect (p, stageFemaleToMaleOn, stageFemaleToMaleAmount, "Stage Female to Male", 50.0f);

    // Starts at 1 because identifier and name both carry the number as it is.
    for (int m = 1; m <= numMacros; ++m)
        addBool (p, macroOn (m), "Macro " + juce::String (m), false);

    addBool (p, instrumentOn, "Instrument", false);
    addFloat (p, instrumentReverbMix, "Instrument Reverb Mix", 0.0f, 100.0f, 20.0f);
    addFloat (p, instrumentVolume, "Instrument Volume", -12.0f, 12.0f, 0.0f);
    addFloat (p, instrumentPreampGain, "Instrument Preamp Gain", 0.0f, 100.0f, 0.0f);
    addFloat (p, instrumentPreampBass, "Instrument Preamp Bass", -12.0f, 12.0f, 0.0f);
    addFloat (p, instrumentPreampMid, "Instrument Preamp Mid", -12.0f, 12.0f, 0.0f);
    addFloat (p, instrumentPreampTreble, "Instrument Preamp Treble", -12.0f, 12.0f, 0.0f);
    addFloat (p, instrumentPreampLevel, "Instrument Preamp Level", -12.0f, 12.0f, 0.0f);
    // A whole-number float, not a choice: hosts show the category index as a number.
    addFloat (p, instrumentEqCategory, "Instrument EQ Category", 0.0f, 5.0f, 0.0f, 1.0f);
    // These two switch sections within the instrument channel, which itself starts off.
    addBool (p, instrumentEqActive, "Instrument EQ Active", true);
    addBool (p, instrumentPreampActive, "Instrument Preamp Active", true);
    // The identifier counts from 0 and the name from 1: band 0 appears as "Instrument EQ Band 1
    // Gain".
    for (int band = 0; band < numInstrumentEqBands; ++band)
        addFloat (p, instrumentEqBandGain (band), "Instrument EQ Band " + juce::String (band + 1) + " Gain", -12.0f, 12.0f, 0.0f);
    // Nine names for the indices 0 to 8, matching the clamp in the instrument stage.
    addChoice (p, instrumentReverbAlgorithm, "Instrument Reverb Algorithm",
               { "Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi" }, 0);
    addFloat (p, instrumentReverbDecay, "Instrument Reverb Decay", 0.0f, 100.0f, 50.0f);
    addFloat (p, instrumentReverbParam1, "Instrument Reverb Param 1", 0.0f, 100.0f, 50.0f);
    addFloat (p, instrumentReverbParam2, "Instrument Reverb Param 2", 0.0f, 100.0f, 50.0f);
    addFloat (p, instrumentReverbParam3, "Instrument Reverb Param 3", 0.0f, 100.0f, 50.0f);

    // Twelve semitones upwards from C, so the index is the distance from C: F# is 6.
    addChoice (p, pitcherKey, "Zirla Key", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 0);
    addChoice (p, pitcherScale, "Zirla Scale", { "Chromatic", "Major", "Natural Minor" }, 0);
    addFloat (p, pitcherRetuneSpeed, "Zirla Retune Speed", 0.0f, 100.0f, 72.0f);
    addBool (p, pitcherActive, "Zirla Active", true);
    // Full correction by default, with the module on and the chromatic scale selected.
    addFloat (p, pitcherCorrectionAmount, "Zirla Correction Amount", 0.0f, 100.0f, 100.0f);

    // The iterator constructor of the layout moves the pointers out, so the layout owns the
    // parameters and the list keeps only empty ones.
    return { p.begin(), p.end() };
}
