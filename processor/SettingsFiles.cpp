/*
 * Builds paths under one per-user settings folder and reads and writes small text stores there. A
 * typed reader such as readQualityModeSetting gets its path from getSettingsFile, loads and trims
 * the text through readTrimmed, and for integers passes it to parseLeadingInt and then
 * sanitiseIntSetting. An empty File means that no folder is available, and the path, read and
 * write functions pass it on or refuse it. Nothing is cached, so each call goes back to the disk.
 */
#include "SettingsFiles.h"

juce::File getSettingsFolderWithin (const juce::File& applicationDataFolder)
{
    // An unnamed folder would resolve against the root of the current drive: use none instead.
    if (applicationDataFolder == juce::File() || applicationDataFolder.getFullPathName().isEmpty())
        return {};

    // Only composes the path; the folders are created in writeStoreFile, so reading a setting
    // leaves the disk unchanged.
    return applicationDataFolder.getChildFile ("Velmor Audio").getChildFile ("VELMOR");
}

juce::File getSettingsFolder()
{
    return getSettingsFolderWithin (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

juce::File getSettingsFile (const juce::String& fileName)
{
    const auto folder = getSettingsFolder();
    // Calling getChildFile on an empty File would give a non-empty path, which would slip past the
    // empty-File checks in the read and write functions.
    return folder == juce::File() ? juce::File() : folder.getChildFile (fileName);
}

bool readStoreFile (const juce::File& file, juce::String& text)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    text = file.loadFileAsString();
    return true;
}

bool readStoreFileData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    // The size is checked before loading, so an oversized file is never pulled into memory.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    // Loads into a local block first, so a read that fails partway leaves the caller's bytes as
    // they were.
    juce::MemoryBlock loaded;
    if (! file.loadFileAsData (loaded))
        return false;

    bytes = std::move (loaded);
    return true;
}

bool writeChosenFile (const juce::File& file, const juce::String& text)
{
    // The temporary-file swap would delete an empty folder standing in the file's place: leave it be.
    if (file == juce::File() || file.isDirectory())
        return false;

    // UTF-8 without a byte-order mark, CR LF line ends, through a temporary file in the same folder.
    return file.replaceWithText (text);
}

bool writeStoreFile (const juce::File& file, const juce::String& text)
{
    if (file == juce::File())
        return false;

    // The result is not checked here: if the folder can't be created, the write that follows fails
    // and returns false.
    file.getParentDirectory().createDirectory();
    return writeChosenFile (file, text);
}

juce::File getGlobalHotkeysSettingsFile()      { return getSettingsFile ("globalHotkeys.settings"); }
juce::File getLaunchMasterPresetSettingsFile() { return getSettingsFile ("launchMasterPreset.settings"); }
juce::File getQualityModeSettingsFile()        { return getSettingsFile ("qualityMode.settings"); }
juce::File getInputSourceSettingsFile()        { return getSettingsFile ("inputSource.settings"); }
juce::File getInstrumentSourceSettingsFile()   { return getSettingsFile ("instrumentSource.settings"); }
juce::File getUpdateServiceSettingsFile()      { return getSettingsFile ("updateService.settings"); }

int parseLeadingInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    // The framework's own parse overflows a signed int on long digit runs.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    // Gathered as a positive 64-bit number capped at 2147483648, one above the int maximum, so
    // that "-2147483648" still parses exactly. The cap also keeps value * 10 far inside 64 bits.
    juce::int64 value = 0;
    for (; p.isDigit(); ++p)
        value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}

int sanitiseIntSetting (int value, int maxValue) noexcept
{
    // One unsigned comparison covers both ends: with maxValue 3, −1 becomes 4294967295 and gives
    // 0, as 4 does, while 3 passes. maxValue must not be negative.
    return static_cast<unsigned int> (value) > static_cast<unsigned int> (maxValue) ? 0 : value;
}

namespace
{
juce::String readTrimmed (const juce::File& file)
{
    juce::String text;
    // A missing file reads as an empty string, which the integer readers turn into 0 and the
    // hotkeys switch into false.
    return readStoreFile (file, text) ? text.trim() : juce::String();
}

int readIntSetting (const juce::File& file, int maxValue)
{
    return sanitiseIntSetting (parseLeadingInt (readTrimmed (file)), maxValue);
}
} // namespace

// Only the exact text "1" counts as on; "01" or "true" reads as off.
bool readGlobalHotkeysSetting()                 { return readTrimmed (getGlobalHotkeysSettingsFile()) == "1"; }
int readQualityModeSetting()                    { return readIntSetting (getQualityModeSettingsFile(), 1); }
int readInputSourceSetting()                    { return readIntSetting (getInputSourceSettingsFile(), InputSource::maxValue); }
int readInstrumentSourceSetting()               { return readIntSetting (getInstrumentSourceSettingsFile(), InputSource::maxValue); }
juce::String readLaunchMasterPresetSetting()    { return readTrimmed (getLaunchMasterPresetSettingsFile()); }
juce::String readUpdateServiceSetting()         { return readTrimmed (getUpdateServiceSettingsFile()); }

void writeLaunchMasterPresetSetting (const juce::String& presetName)
{
    writeStoreFile (getLaunchMasterPresetSettingsFile(), presetName);
}
