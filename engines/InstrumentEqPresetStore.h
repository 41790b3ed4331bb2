#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The user's instrument-EQ presets ("instrumentEqPresets.json") and, per instrument category,
// the band gains last used with it ("instrumentEqLastUsed.json"). Categories are matched by
// name, exactly; the store does not check them against the category table.

constexpr int numInstrumentEqPresetBands = 7;
// The user keeps at most this many instrument-EQ presets, all categories together.
constexpr int maxInstrumentEqPresets = 30;

using InstrumentEqGains = std::array<float, numInstrumentEqPresetBands>;

struct InstrumentEqPreset
{
    juce::String name;
    juce::String category;
    InstrumentEqGains bands {};   // dB, bands 1 to 7
};

juce::File getInstrumentEqPresetsFile();
juce::File getInstrumentEqLastUsedFile();

// An object with "name", "category" and "bands" (seven numbers), in this order.
juce::var eqPresetToVar (const InstrumentEqPreset& preset);
// Never fails: "Untitled", no category and 0 dB bands where the value gives nothing.
InstrumentEqPreset eqPresetFromVar (const juce::var& value);

// Every stored preset in file order, unfiltered; empty when there is no usable file.
std::vector<InstrumentEqPreset> loadInstrumentEqPresets();
// Rewrites the file with exactly these presets, in this order.
void saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets);

// Re-read-then-change edits, so presets another instance saved meanwhile are kept. Adding is
// refused (false, nothing written) when the stored list already holds maxInstrumentEqPresets;
// storedPresets receives the list as stored afterwards.
bool addInstrumentEqPreset (const InstrumentEqPreset& preset, std::vector<InstrumentEqPreset>& storedPresets);
// Removes the first stored preset equal to this one (name, category and every band).
std::vector<InstrumentEqPreset> removeInstrumentEqPreset (const InstrumentEqPreset& preset);

// The gains stored for the category; zeros where nothing is stored.
InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName);
// Stores the gains of one category, keeping every other category's entry.
void saveInstrumentEqLastUsed (const juce::String& categoryName, const InstrumentEqGains& gains);
