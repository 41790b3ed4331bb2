#pragma once

#include <juce_core/juce_core.h>

// The per-user settings folder that every instance shares, the one way every store file is
// written and read, and the processor's one-value settings files.

// "<application data>/Velmor Audio/VELMOR", or an empty File when the system names no
// application-data folder: then no store is read or written and everything keeps its defaults.
juce::File getSettingsFolder();
juce::File getSettingsFolderWithin (const juce::File& applicationDataFolder);
// A store file inside the settings folder; empty when the folder is.
juce::File getSettingsFile (const juce::String& fileName);

// Loads a store; false (and text untouched) when the path is empty, missing or a folder.
bool readStoreFile (const juce::File& file, juce::String& text);
// Loads a store's raw bytes, for parsers that must not trust the text; false (bytes untouched)
// when the path is empty, missing, a folder or larger than maxBytes.
bool readStoreFileData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);
// Rewrites a store whole through a temporary file, creating its folder first. False when nothing
// could be written; the old file then stays as it was.
bool writeStoreFile (const juce::File& file, const juce::String& text);
// The same for a file the user chose outside the settings folder: its folder is not created.
bool writeChosenFile (const juce::File& file, const juce::String& text);

juce::File getGlobalHotkeysSettingsFile();
juce::File getLaunchMasterPresetSettingsFile();
juce::File getQualityModeSettingsFile();
juce::File getInputSourceSettingsFile();
juce::File getInstrumentSourceSettingsFile();
// Base address of the update service; overrides the one the build was configured with.
juce::File getUpdateServiceSettingsFile();

bool readGlobalHotkeysSetting();
int readQualityModeSetting();
int readInputSourceSetting();
int readInstrumentSourceSetting();
juce::String readLaunchMasterPresetSetting();
// The trimmed text of "updateService.settings"; empty when there is none.
juce::String readUpdateServiceSetting();
void writeLaunchMasterPresetSetting (const juce::String& presetName);

namespace InputSource
{
    enum { left = 0, right = 1, both = 2, none = 3, maxValue = 3 };
}

// The readers' rule for an integer setting: anything outside 0 … maxValue (negatives too) is 0.
int sanitiseIntSetting (int value, int maxValue) noexcept;

// The integer a setting's text starts with (after white space, with an optional sign), 0 when it
// starts with none. Digits beyond the int range saturate instead of wrapping.
int parseLeadingInt (const juce::String& text) noexcept;
