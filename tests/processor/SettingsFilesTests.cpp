/*
 * Checks where the settings stores live, how their text is parsed and exactly what is written to
 * them. Each store is a small text file in one folder, so a test either plants raw content and
 * calls a reader, or calls a writer or processor setter and inspects the file. The processor takes
 * its starting values from these files when it is constructed, so planted content has to be in
 * place before makeProcessor runs. Several tests also depend on starting with no settings folder
 * at all.
 */
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
// A file that can't be loaded yields an empty block, so a missing store fails a comparison with
// non-empty bytes.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The length is passed explicitly because the loaded block has no terminating zero. Nothing is
// trimmed, so stray spaces stay visible to the caller.
juce::String textOf (const juce::File& file)
{
    const auto block = bytesOf (file);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}
} // namespace

class SettingsFiles : public SettingsTest {};

TEST_F (SettingsFiles, FolderIsInsideTheApplicationDataFolder)
{
    const auto folder = getSettingsFolder();
    EXPECT_EQ (folder.getFileName(), "VELMOR");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Velmor Audio");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    EXPECT_EQ (getQualityModeSettingsFile(), folder.getChildFile ("qualityMode.settings"));
}

TEST_F (SettingsFiles, WithoutAnApplicationDataFolderNoStoreIsTouched)
{
    // An empty File stands for the missing folder and must come back empty, not with the two
    // subfolder names appended.
    EXPECT_EQ (getSettingsFolderWithin (juce::File()), juce::File());
    // The non-empty start value shows that a failed read leaves the caller's string alone.
    juce::String text = "kept";
    EXPECT_FALSE (readStoreFile (juce::File(), text));
    EXPECT_EQ (text, "kept");
    EXPECT_FALSE (writeStoreFile (juce::File(), "1"));
    EXPECT_FALSE (writeChosenFile (juce::File(), "1"));
}

TEST_F (SettingsFiles, IntegerReaders)
{
    struct Case { const char* content; int quality, source; };
    // Leading whitespace and a plus sign are accepted, and reading stops at the first non-digit:
    // "3x" gives source 3. Sources outside 0 to 3 become 0, while quality accepts only 1, so the
    // same "3x" gives quality 0. Numbers too large for an int, such as 2147483649 (2^31 + 1), must
    // also give 0 and not wrap into the valid range.
    const Case cases[] = {
        { " 1\n", 1, 1 }, { "1", 1, 1 }, { "0", 0, 0 }, { "2", 0, 2 }, { "3", 0, 3 }, { "4", 0, 0 },
        { "-1", 0, 0 }, { "abc", 0, 0 }, { "", 0, 0 }, { "3x", 0, 3 }, { "+1", 1, 1 },
        { "99999999999", 0, 0 }, { "-2147483648", 0, 0 }, { "2147483649", 0, 0 },
        { "1000000000000000000000000000001", 0, 0 }, { "-0", 0, 0 }, { "\t2", 0, 2 },
    };

    for (const auto& c : cases)
    {
        writeSettingsFile ("qualityMode.settings", c.content);
        writeSettingsFile ("inputSource.settings", c.content);
        writeSettingsFile ("instrumentSource.settings", c.content);
        EXPECT_EQ (readQualityModeSetting(), c.quality) << "'" << c.content << "'";
        EXPECT_EQ (readInputSourceSetting(), c.source) << "'" << c.content << "'";
        EXPECT_EQ (readInstrumentSourceSetting(), c.source) << "'" << c.content << "'";
    }
}

TEST_F (SettingsFiles, HotkeysAndLaunchPresetReaders)
{
    struct Case { const char* content; bool on; };
    // The whole trimmed text must equal "1". It is not parsed as a number, which is why "01" is
    // off.
    const Case cases[] = { { "1", true }, { "1 ", true }, { "\r\n1\r\n", true }, { "true", false }, { "01", false },
                           { "0", false }, { "", false }, { "11", false } };
    for (const auto& c : cases)
    {
        writeSettingsFile ("globalHotkeys.settings", c.content);
        EXPECT_EQ (readGlobalHotkeysSetting(), c.on) << "'" << c.content << "'";
    }

    // Trimming happens on reading, not on writing: the file keeps all 14 characters and the reader
    // returns the inner 10.
    writeLaunchMasterPresetSetting ("  Warm Radio  ");
    EXPECT_EQ (textOf (getLaunchMasterPresetSettingsFile()), "  Warm Radio  ");
    EXPECT_EQ (readLaunchMasterPresetSetting(), "Warm Radio");
}

TEST_F (SettingsFiles, MissingOrFolderGivesDefaults)
{
    EXPECT_EQ (readQualityModeSetting(), 0);
    EXPECT_FALSE (readGlobalHotkeysSetting());
    EXPECT_TRUE (readLaunchMasterPresetSetting().isEmpty());

    // Asserted, because without real folders here the checks below would only repeat the
    // missing-file case.
    ASSERT_TRUE (getQualityModeSettingsFile().createDirectory());
    ASSERT_TRUE (getInputSourceSettingsFile().createDirectory());
    EXPECT_EQ (readQualityModeSetting(), 0);
    EXPECT_EQ (readInputSourceSetting(), 0);

    // A folder in the file's place cannot be replaced, but the mode still changes in memory.
    auto processor = makeProcessor();
    processor->setQualityMode (1);
    EXPECT_EQ (processor->qualityMode.load(), 1);
    EXPECT_TRUE (getQualityModeSettingsFile().isDirectory());
    processor->setInputSource (2);
    EXPECT_EQ (processor->inputSource.load(), 2);
}

TEST_F (SettingsFiles, ExactBytesWritten)
{
    auto processor = makeProcessor();
    processor->setInputSource (2);
    processor->setInstrumentSource (3);
    // Quality mode and hotkeys are written only on a change, so both need a value other than their
    // initial one for their files to exist.
    processor->setQualityMode (1);
    processor->setGlobalHotkeysEnabled (true);
    writeLaunchMasterPresetSetting ("Line\nTwo");

    const auto expectBytes = [] (const juce::File& file, const char* expected)
    {
        const auto block = bytesOf (file);
        // strlen leaves out the terminating zero, so an extra byte in the file, even a trailing
        // newline, fails the comparison.
        EXPECT_EQ (block, juce::MemoryBlock (expected, strlen (expected))) << file.getFileName();
    };
    expectBytes (getInputSourceSettingsFile(), "2");
    expectBytes (getInstrumentSourceSettingsFile(), "3");
    expectBytes (getQualityModeSettingsFile(), "1");
    expectBytes (getGlobalHotkeysSettingsFile(), "1");
    expectBytes (getLaunchMasterPresetSettingsFile(), "Line\r\nTwo"); // Windows line ends, no byte-order mark

    // Nothing is left behind but the stores themselves (the temporary file replaced its target).
    EXPECT_EQ (getSettingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                          | juce::File::ignoreHiddenFiles), 5);
    // Counted again with hidden entries included, so a leftover that is merely hidden would raise
    // the total above 5.
    EXPECT_EQ (getSettingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);
}

TEST_F (SettingsFiles, SetterWriteRules)
{
    auto processor = makeProcessor();
    EXPECT_FALSE (getSettingsFolder().exists()); // construction writes nothing

    processor->setQualityMode (0); // unchanged: no write, no latency report
    EXPECT_FALSE (getQualityModeSettingsFile().exists());

    processor->setInputSource (0); // sources are written every time
    EXPECT_TRUE (getInputSourceSettingsFile().existsAsFile());
    // Deleting the file makes a second write detectable, since the content would be identical.
    getInputSourceSettingsFile().deleteFile();
    processor->setInputSource (0);
    EXPECT_TRUE (getInputSourceSettingsFile().existsAsFile());

    processor->setGlobalHotkeysEnabled (true);
    EXPECT_TRUE (processor->hotkeys.isGlobalHookEnabled());
    getGlobalHotkeysSettingsFile().deleteFile();
    processor->setGlobalHotkeysEnabled (true); // unchanged: no second write
    EXPECT_FALSE (getGlobalHotkeysSettingsFile().exists());
    processor->setGlobalHotkeysEnabled (false);
    EXPECT_FALSE (processor->hotkeys.isGlobalHookEnabled());
    // Switching off stores "0"; the file is not removed.
    EXPECT_EQ (textOf (getGlobalHotkeysSettingsFile()), "0");
}

TEST_F (SettingsFiles, SettersKeepWhatTheyWrite)
{
    auto processor = makeProcessor();
    // One value far above the range, one below it, and 4, the first past the highest source.
    for (int value : { 7, -2, 4 })
    {
        processor->setInputSource (value);
        processor->setInstrumentSource (value);
        // Comparing memory with the reader shows that the running processor and the next one
        // constructed will agree.
        EXPECT_EQ (processor->inputSource.load(), readInputSourceSetting()) << value;
        EXPECT_EQ (processor->instrumentSource.load(), readInstrumentSourceSetting()) << value;
        EXPECT_EQ (processor->inputSource.load(), 0);
    }

    // A quality mode the reader would take for 0 is normal mode now too: in memory, in the file and
    // in the reported latency.
    processor->prepareToPlay (44100.0, 512);
    const int normalLatency = processor->getLatencySamples();
    for (int value : { 2, -1, 1000 })
    {
        // Each round returns to mode 1 first. Otherwise the mode would already be 0 from the
        // previous round, and the setter would have no change to write or report.
        processor->setQualityMode (1);
        ASSERT_EQ (processor->getLatencySamples(), normalLatency + 511);
        processor->setQualityMode (value);
        EXPECT_EQ (processor->qualityMode.load(), 0) << value;
        EXPECT_EQ (textOf (getQualityModeSettingsFile()), "0") << value;
        EXPECT_EQ (processor->getLatencySamples(), normalLatency) << value;
    }
}

TEST_F (SettingsFiles, ConstructionReadsTheFiveSettings)
{
    // Non-zero values keep a default from passing as a successful read, and the two sources differ
    // so that swapping them would show.
    writeSettingsFile ("inputSource.settings", "1");
    writeSettingsFile ("instrumentSource.settings", "2");
    writeSettingsFile ("qualityMode.settings", "1");
    writeSettingsFile ("globalHotkeys.settings", "1");

    auto processor = makeProcessor();
    EXPECT_EQ (processor->inputSource.load(), 1);
    EXPECT_EQ (processor->instrumentSource.load(), 2);
    EXPECT_EQ (processor->qualityMode.load(), 1);
    EXPECT_TRUE (processor->globalHotkeysEnabled);
    EXPECT_TRUE (processor->hotkeys.isGlobalHookEnabled()); // before any editor exists
    EXPECT_EQ (processor->getLatencySamples(), 0);          // the host learns it at the first preparation
    processor->prepareToPlay (44100.0, 512);
    // A lower bound, because the processor's ordinary latency, not measured here, is added to the
    // 511 samples.
    EXPECT_GE (processor->getLatencySamples(), 511);
}
