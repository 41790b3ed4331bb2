#pragma once

#include "MasterPreset.h"

// The 48 factory master presets in nine categories, built once per process on first use and never
// stored. The list is shared and read-only; it lives until the process ends.
const std::vector<MasterPreset>& getFactoryPresets();

// Appends the 48 factory presets to a list, in menu order.
void buildFactoryPresets (std::vector<MasterPreset>& list);

// Appends one factory preset: its name, category, four module-preset indexes and the values of
// the 30 master-preset parameters in list order (switches as booleans, the delay rate as its
// choice index). isUser is false and the author empty.
void makeFactoryPreset (std::vector<MasterPreset>& list, const juce::String& name, const juce::String& category,
                        int controlPresetIndex, int characterPresetIndex, int atmospherePresetIndex, int powerPresetIndex,
                        float compressorMacro, float colorAmount, float deesserAmount, float deesserFreq, float controlGainDb,
                        float characterLowGain, float characterMidGain, float characterHighGain, float characterLowCut,
                        float characterHighCut, float characterGainDb,
                        float reverbAmount, float reverbDecay, bool reverbOn, float atmosphereGainDb, float atmosphereLowCut,
                        float atmosphereHighCut, float reverbDucking, float delayAmount, int delayRate, bool delayStereo,
                        bool delayOn, float delayDucking,
                        float powerAmount, bool powerPostAtmosphere, float powerGainDb, float powerIntensity,
                        float motionAmount, float motionIntensity, bool motionBusMix);
