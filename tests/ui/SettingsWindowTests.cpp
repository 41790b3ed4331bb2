/*
 * Drives the settings window and its two pages through component IDs and compares what they show,
 * store and pass to the processor with fixed expectations. The General page is mostly built alone
 * on a fresh processor, operated through its controls, then checked against settings files,
 * processor values and a rebuilt page. The About page is fed by a local server whose answer, or
 * lack of one, is set up before the processor is made. The remaining tests open the real window to
 * check its position, lifetime, tabs, theme colours and rendered text. Settings files and the
 * current theme are shared state, so what is stored before a page is built decides what it shows.
 */
#include "ui/editor/SettingsWindow.h"

#include "engines/FactoryPresets.h"
#include "engines/FakeGlobalKeyboard.h"
#include "engines/PresetStores.h"
#include "processor/SettingsFiles.h"
#include "ui/ContrastTestHelpers.h"
#include "ui/ShellFixture.h"
#include "ui/UiTestHelpers.h"
#include "ui/look/Contrast.h"
#include "ui/look/PopupTracking.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmor::test;
using Wrapper = juce::AudioProcessor::WrapperType;

namespace
{
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
constexpr auto plugIn = juce::AudioProcessor::wrapperType_VST3;

// Searches depth first, testing the root itself before its children, so with a repeated ID the
// first match in child order wins. The pointer is not owned, and it is nullptr when nothing below
// the root carries the ID.
juce::Component* findById (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;

    return nullptr;
}

// The child with that component ID, of the expected kind; a test fails when there is none.
template <typename ComponentType>
ComponentType& child (juce::Component& root, const juce::String& id)
{
    // A missing ID gives a null pointer, and dynamic_cast of null is null again, so "not there"
    // and "there, but another kind" both end in the throw below. The reference returned is good
    // only as long as the component lives.
    if (auto* typed = dynamic_cast<ComponentType*> (findById (root, id)))
        return *typed;
    throw std::runtime_error (("no " + id + " of the expected kind").toStdString());
}

juce::String labelText (juce::Component& root, const juce::String& id)
{
    return child<juce::Label> (root, id).getText();
}

// The pads load in the background; the import status appears once they all have, and a failed load gives
// its pad's old path back to the soundboard's file on the next turns of the message loop.
juce::String importStatusOnceLoaded (juce::Component& page)
{
    // Waits at most 200 rounds of 10 ms, about two seconds, and stops at the first text. If none
    // comes, the empty text is returned and the caller's comparison fails instead of hanging. A
    // page that already shows a status ends the loop at once, so a call meant to wait for an
    // import needs a page whose status is still empty.
    for (int i = 0; i < 200 && labelText (page, "importStatus").isEmpty(); ++i)
        pumpMessages (10);
    pumpMessages (50);
    return labelText (page, "importStatus");
}

// A file that does not exist reads as an empty string, the same as a file with nothing in it.
// Where that difference matters, the caller has to check existsAsFile() as well.
juce::String settingsText (const juce::String& name)
{
    return getSettingsFile (name).loadFileAsString();
}

int countSettingsWindows()
{
    return uitest::countDesktopWindows<SettingsWindow>();
}

// Clicks through the framework's own click path (toggling included) and lets it arrive.
void click (juce::Button& button)
{
    // triggerClick() only posts a message, so the button's action has not run when it returns.
    // Without the pump below, a check right after click() would still see the state from before.
    button.triggerClick();
    uitest::pumpMessages (30);
}

// A combo box's list as a user reads it: item texts, with headings as "[heading]".
juce::StringArray menuTexts (juce::ComboBox& combo)
{
    juce::StringArray texts;
    // The second argument makes the iterator go into submenus too, so entries would be found even
    // if the list were nested. The order of the texts is the order of the menu, which the callers
    // compare exactly.
    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSectionHeader ? "[" + item.text + "]" : item.text);
    }
    return texts;
}

// Fills in the name and the user flag and leaves the other fields at their defaults. An empty name
// is allowed, and one test uses it to see such a preset left out of the list.
MasterPreset userPreset (const juce::String& name)
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = true;
    return preset;
}

// Short tone files, and what the pads cannot read.
juce::File writeTone (const juce::String& name)
{
    // One channel of 4800 samples at 48000 Hz is 0.1 seconds of sound, which keeps fifteen files
    // quick to write and load. The write check is non-fatal: the file object is returned even when
    // writing failed, and the test is marked as failed.
    juce::AudioBuffer<float> tone (1, 4800);
    fillSine (tone, 440.0, 48000.0, 0.25f);
    const auto file = fixtureFolder().getChildFile (name);
    EXPECT_TRUE (writeWavFile (file, tone, 48000.0)) << name;
    return file;
}

// The content is plain text whatever the extension says, so the same helper makes a file refused
// for its type and one that has an accepted name but cannot be decoded.
juce::File writeUnreadable (const juce::String& name)
{
    const auto file = fixtureFolder().getChildFile (name);
    EXPECT_TRUE (file.replaceWithText ("not audio"));
    return file;
}

class SettingsWindowTest : public uitest::ShellFixture
{
protected:
    // GoogleTest calls this once before the first test of the suite. A static method hides the
    // base's one of the same name, so the base setup has to be called by hand. The factory must be
    // in place before a test clicks the hotkeys switch, as that click is what asks for a keyboard.
    static void SetUpTestSuite()
    {
        ShellFixture::SetUpTestSuite();
        // The hotkeys switch installs the process's keyboard hook: a fake one here.
        HotkeyLearnEngine::setGlobalKeyboardFactory ([] { return std::make_unique<FakeGlobalKeyboard>(); });
    }

    static void TearDownTestSuite() { HotkeyLearnEngine::setGlobalKeyboardFactory (nullptr); }

    // Demands that no settings window is left on the desktop. A test that opens one therefore
    // closes it itself or leaves that to a holder or tracker.
    void expectNothingLeftOpen() override { EXPECT_EQ (countSettingsWindows(), 0); }

    // Records the file choosers and the opened addresses, and lets a test answer a chooser.
    // GoogleTest makes a new fixture object for each test, so records do not pass from one test to
    // the next, but they do add up across the cases looped over inside one test.
    uitest::FakeDesktopServices desktop;
};

// A page of the window's size, built on its own.
struct GeneralPageFixture
{
    // The processor is made first because the page's constructor takes references into it. The
    // size is what the page gets inside the window, 480 px less the 120 px tab column, so the
    // positions checked here are also those seen there.
    explicit GeneralPageFixture (Wrapper wrapper)
        : processor (makeProcessor (wrapper)),
          page (std::make_unique<GeneralSettingsPage> (processor->apvts, processor->soundboard, *processor))
    {
        page->setSize (360, 464);
    }

    // Builds a second page on the same processor, as closing and opening the window would. The new
    // page is complete before the assignment destroys the old one, so both exist for a moment.
    // References fetched with get() before this call point into the old page and must be fetched
    // again.
    void reopen()
    {
        page = std::make_unique<GeneralSettingsPage> (processor->apvts, processor->soundboard, *processor);
        page->setSize (360, 464);
    }

    template <typename ComponentType>
    ComponentType& get (const juce::String& id) { return child<ComponentType> (*page, id); }

    // The order of these two members matters: they are built from top to bottom and destroyed in
    // reverse, so the page is gone before the processor it refers to.
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<GeneralSettingsPage> page;
};

// Holds the window's safe pointer as the top bar does, and closes the window when it goes.
struct WindowHolder final : juce::Component
{
    // The window may already be gone when this runs, for instance after a tracker has closed it.
    // The safe pointer is null by then, and closeSettingsWindow is called with that.
    ~WindowHolder() override { closeSettingsWindow (window); }
    juce::Component::SafePointer<SettingsWindow> window;
};
} // namespace

//==============================================================================
TEST_F (SettingsWindowTest, GeneralRowsStackFromTheTopAndThePlugInLeavesOutTheStandaloneRows)
{
    struct Row
    {
        const char* label;
        const char* control;
        int controlWidth;
    };
    // The first number tied to a row is the width of its control. The y positions come from the
    // case table below, because they depend on which rows are shown.
    const Row mic { "micLabel", "micCombo", 120 }, instrument { "instrumentLabel", "instrumentCombo", 120 },
              reconnect { "reconnectLabel", "reconnectToggle", 40 }, soundboard { "soundboardLabel", "importButton", 140 },
              processing { "processingLabel", "studioToggle", 200 }, launch { "launchLabel", "launchCombo", 160 },
              hotkeys { "hotkeysLabel", "hotkeysToggle", 40 };

    // Without the two input rows, the plug-in's rows start 64 px higher: reconnect moves from 80
    // to 16 and soundboard from 120 to 56. Hotkeys rises by 104, from 260 to 156, since the 40 px
    // of the launch row are missing as well. The status line stays 32 px below the top of the
    // soundboard row, at 120 + 32 = 152 or 56 + 32 = 88.
    const struct
    {
        Wrapper wrapper;
        std::vector<std::pair<Row, int>> rows;
        int statusY;
        std::vector<Row> absent;
    } cases[] = {
        { standalone, { { mic, 16 }, { instrument, 48 }, { reconnect, 80 }, { soundboard, 120 }, { processing, 180 },
                        { launch, 220 }, { hotkeys, 260 } }, 152, {} },
        { plugIn, { { reconnect, 16 }, { soundboard, 56 }, { processing, 116 }, { hotkeys, 156 } }, 88,
          { mic, instrument, launch } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wrapper == standalone ? "standalone" : "plug-in");
        GeneralPageFixture f (c.wrapper);

        for (const auto& [row, y] : c.rows)
        {
            SCOPED_TRACE (row.label);
            auto& label = f.get<juce::Label> (row.label);
            auto& control = f.get<juce::Component> (row.control);
            EXPECT_TRUE (label.isVisible() && control.isVisible());
            // The column is 16 px inside the page: 328 wide; the control sits at its right edge.
            EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (16, y, 328 - row.controlWidth - 8, 24));
            // For the microphone row the control starts at 344 - 120 = 224 and ends at 344. Its
            // label is 328 - 120 - 8 = 200 wide and ends at 216, which leaves the 8 px gap.
            EXPECT_EQ (control.getBounds(), juce::Rectangle<int> (344 - row.controlWidth, y, row.controlWidth, 24));
        }

        EXPECT_EQ (f.get<juce::Label> ("importStatus").getBounds(), juce::Rectangle<int> (16, c.statusY, 328, 20));

        for (const auto& row : c.absent)
        {
            // The rows left out are still built, only hidden: get() would throw if the page had no
            // such component.
            EXPECT_FALSE (f.get<juce::Component> (row.label).isVisible()) << row.label;
            EXPECT_FALSE (f.get<juce::Component> (row.control).isVisible()) << row.control;
        }
    }
}

TEST_F (SettingsWindowTest, GeneralPageShowsWhatIsStoredWithTheirTexts)
{
    // The files have to exist before the page and its processor are made, since nothing here makes
    // them read again. The stored number is the item's index from 0: "2" is the third entry,
    // "1+2", and "1" is the second, "Channel 2".
    writeSettingsFile ("inputSource.settings", "2");
    writeSettingsFile ("instrumentSource.settings", "1");
    writeSettingsFile ("qualityMode.settings", "1");
    GeneralPageFixture f (standalone);

    EXPECT_EQ (f.get<juce::ComboBox> ("micCombo").getText(), "1+2");
    EXPECT_EQ (f.get<juce::ComboBox> ("instrumentCombo").getText(), "Channel 2");
    EXPECT_TRUE (f.get<juce::Button> ("studioToggle").getToggleState());
    EXPECT_FALSE (f.get<juce::Button> ("hotkeysToggle").getToggleState());
    EXPECT_TRUE (f.get<juce::Button> ("reconnectToggle").getToggleState());
    EXPECT_EQ (f.get<juce::Label> ("importStatus").getText(), "");

    const juce::StringArray items { "Channel 1", "Channel 2", "1+2", "None" };
    for (const auto* id : { "micCombo", "instrumentCombo" })
        EXPECT_EQ (menuTexts (f.get<juce::ComboBox> (id)), items) << id;

    EXPECT_EQ (f.get<juce::Button> ("studioToggle").getButtonText(), "Studio Mode (adds latency)");
    EXPECT_EQ (f.get<juce::Button> ("importButton").getButtonText(), "Import 12 Pads...");
    EXPECT_EQ (f.get<juce::Button> ("importButton").getTooltip(),
               "Select up to 12 audio files -- assigned to pads 1-12 in the order you pick them");
    EXPECT_TRUE (f.get<juce::Button> ("hotkeysToggle").getTooltip().startsWith ("Lets hotkey bindings"));
    EXPECT_EQ (labelText (*f.page, "hotkeysLabel"), "Sense hotkeys outside VELMOR's window");
    EXPECT_EQ (f.get<juce::Label> ("reconnectLabel").findColour (juce::Label::textColourId), getTheme (0)[Palette::labelText]);
    // The muted grey, lifted where it would be dim on the page, and still dimmer than the texts.
    const auto status = f.get<juce::Label> ("importStatus").findColour (juce::Label::textColourId);
    // Checks the colour against a minimum contrast rather than one exact value, because it may be
    // lifted from the theme's grey. The luminance check below sets the upper limit, so the status
    // stays less prominent than normal text.
    EXPECT_GE (getContrastRatio (status, getTheme (0)[Palette::surface]), smallTextContrast);
    EXPECT_LT (getRelativeLuminance (status), getRelativeLuminance (getTheme (0)[Palette::text]));
}

TEST_F (SettingsWindowTest, EachControlWritesItsFileAndTheProcessor)
{
    GeneralPageFixture f (standalone);
    auto& p = *f.processor;
    // Preparing comes first so that the latency read below is the one for this sample rate and
    // block size. It is kept as a baseline, and the checks further down ask only for the
    // difference that Studio Mode makes.
    p.prepareToPlay (48000.0, 512);
    const int normalLatency = p.getLatencySamples();

    // Item IDs start at 1, as JUCE keeps 0 for "nothing selected", while the files and the
    // processor count from 0. So ID 3 is stored as 2, and ID 4 below as 3. The synchronous
    // notification runs the page's handler before the call returns, which is why no pumping is
    // needed here.
    f.get<juce::ComboBox> ("micCombo").setSelectedId (3, juce::sendNotificationSync);  // "1+2"
    EXPECT_EQ (settingsText ("inputSource.settings"), "2");
    EXPECT_EQ (p.inputSource.load(), 2);

    f.get<juce::ComboBox> ("instrumentCombo").setSelectedId (4, juce::sendNotificationSync);  // "None"
    EXPECT_EQ (settingsText ("instrumentSource.settings"), "3");
    EXPECT_EQ (p.instrumentSource.load(), 3);

    click (f.get<juce::Button> ("studioToggle"));
    EXPECT_EQ (settingsText ("qualityMode.settings"), "1");
    EXPECT_EQ (p.qualityMode.load(), 1);
    EXPECT_EQ (p.getLatencySamples(), normalLatency + 511);  // the linear-phase EQ's delay

    click (f.get<juce::Button> ("hotkeysToggle"));
    EXPECT_EQ (settingsText ("globalHotkeys.settings"), "1");
    // The keyboard comes from the fake factory set up for the suite. This check is fatal because
    // the next line uses the pointer.
    ASSERT_NE (HotkeyLearnEngine::getGlobalKeyboard(), nullptr);
    EXPECT_TRUE (HotkeyLearnEngine::getGlobalKeyboard()->isInstalled());
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), &p.hotkeys);

    // The reconnect switch only shows the shell's behaviour: nothing is stored.
    const auto filesBefore = settingsFolder().findChildFiles (juce::File::findFiles, false);
    click (f.get<juce::Button> ("reconnectToggle"));
    EXPECT_FALSE (f.get<juce::Button> ("reconnectToggle").getToggleState());
    EXPECT_EQ (settingsFolder().findChildFiles (juce::File::findFiles, false).size(), filesBefore.size());

    // Reopened, the page finds everything as set, and the reconnect switch on again.
    f.reopen();
    EXPECT_EQ (f.get<juce::ComboBox> ("micCombo").getText(), "1+2");
    EXPECT_EQ (f.get<juce::ComboBox> ("instrumentCombo").getText(), "None");
    EXPECT_TRUE (f.get<juce::Button> ("studioToggle").getToggleState());
    EXPECT_TRUE (f.get<juce::Button> ("hotkeysToggle").getToggleState());
    EXPECT_TRUE (f.get<juce::Button> ("reconnectToggle").getToggleState());

    // Switched back off: files, latency and hook follow.
    click (f.get<juce::Button> ("studioToggle"));
    click (f.get<juce::Button> ("hotkeysToggle"));
    EXPECT_EQ (settingsText ("qualityMode.settings"), "0");
    EXPECT_EQ (p.getLatencySamples(), normalLatency);
    EXPECT_EQ (settingsText ("globalHotkeys.settings"), "0");
    // Switching off removes the hook but keeps the keyboard object, so the pointer can still be
    // used here.
    EXPECT_FALSE (HotkeyLearnEngine::getGlobalKeyboard()->isInstalled());
}

TEST_F (SettingsWindowTest, LaunchListGroupsFavouritesUserAndFactoryPresets)
{
    const auto& factory = getFactoryPresets();
    // The favourites case below uses factory[3], so at least four presets are needed.
    ASSERT_GE (factory.size(), 4u);

    juce::StringArray factoryNames;
    for (const auto& preset : factory)
        factoryNames.add (preset.name);

    {
        // With neither user presets nor favourites there is nothing to group, and the factory
        // presets follow "Default" without a heading.
        SCOPED_TRACE ("no user presets, no favourites");
        GeneralPageFixture f (standalone);
        juce::StringArray expected { "Default" };
        expected.addArray (factoryNames);
        EXPECT_EQ (menuTexts (f.get<juce::ComboBox> ("launchCombo")), expected);
    }

    // The unnamed preset is left out; a favourite stands in its section and again in its own.
    saveUserPresets ({ userPreset ("Mine"), userPreset (""), userPreset ("Night Show") });
    // The saved order is not the order shown: the factory preset is saved first, yet "Night Show"
    // comes first in the expected list. "Gone" matches no preset and gets no entry.
    saveFavoritePresets ({ factory[3].name, "Night Show", "Gone" });
    {
        SCOPED_TRACE ("user presets and favourites");
        GeneralPageFixture f (standalone);
        juce::StringArray expected { "Default", "[Favorites]", "Night Show", factory[3].name,
                                     "[Your presets]", "Mine", "Night Show", "[Factory presets]" };
        expected.addArray (factoryNames);
        EXPECT_EQ (menuTexts (f.get<juce::ComboBox> ("launchCombo")), expected);
    }

    // Clears only the favourites. The user presets saved above are still stored and are needed by
    // the case below, so the blocks depend on their order.
    saveFavoritePresets ({});
    {
        SCOPED_TRACE ("user presets only");
        GeneralPageFixture f (standalone);
        juce::StringArray expected { "Default", "[Your presets]", "Mine", "Night Show", "[Factory presets]" };
        expected.addArray (factoryNames);
        EXPECT_EQ (menuTexts (f.get<juce::ComboBox> ("launchCombo")), expected);
    }
}

TEST_F (SettingsWindowTest, LaunchPresetShowsTheStoredNameAndStoresTheChoice)
{
    saveUserPresets ({ userPreset ("Mine"), userPreset ("Night Show") });
    saveFavoritePresets ({ "Night Show" });

    // Without headings the list reads "Default" 0, "Night Show" as a favourite 1, "Mine" 2, "Night
    // Show" among the user presets 3, then the factory presets. The name padded with spaces and a
    // line break still finds "Mine", so the stored text is trimmed before the search, and a name
    // that matches nothing falls back to "Default".
    const struct
    {
        const char* stored;
        const char* shown;
        int itemIndex;  // among the list's items, headings not counted
    } cases[] = {
        { nullptr, "Default", 0 },
        { "", "Default", 0 },
        { "Night Show", "Night Show", 1 },  // the favourites entry, not the one under "Your presets"
        { "  Mine\r\n", "Mine", 2 },
        { "No Longer Here", "Default", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "no file" : c.stored);
        const auto file = getLaunchMasterPresetSettingsFile();
        // Removes what the previous case stored, so that the case without a file really has none.
        file.deleteFile();
        const auto longAgo = juce::Time (2020, 0, 1, 12, 0);
        if (c.stored != nullptr)
        {
            writeSettingsFile ("launchMasterPreset.settings", c.stored);
            // Setting the time far back makes any write visible later, even one that puts the same
            // text into the file again, which comparing the contents alone would miss.
            ASSERT_TRUE (file.setLastModificationTime (longAgo));
        }

        GeneralPageFixture f (standalone);
        auto& combo = f.get<juce::ComboBox> ("launchCombo");
        EXPECT_EQ (combo.getText(), c.shown);
        EXPECT_EQ (combo.getSelectedItemIndex(), c.itemIndex);

        // Showing a choice writes nothing: a stale name stays in its file untouched.
        EXPECT_EQ (file.existsAsFile(), c.stored != nullptr);
        if (c.stored != nullptr)
        {
            EXPECT_EQ (file.loadFileAsString(), c.stored);
            EXPECT_EQ (file.getLastModificationTime(), longAgo);
        }
    }

    GeneralPageFixture f (standalone);
    auto& combo = f.get<juce::ComboBox> ("launchCombo");
    // Needs at least six factory presets. The last case above left a name that matches nothing, so
    // the list starts at "Default" and choosing this preset is a real change that triggers the
    // notification.
    const auto factoryName = getFactoryPresets()[5].name;
    combo.setText (factoryName, juce::sendNotificationSync);
    EXPECT_EQ (settingsText ("launchMasterPreset.settings"), factoryName);

    combo.setSelectedId (1, juce::sendNotificationSync);
    // "Default" is stored as an empty file, not by deleting it. The existence check is needed
    // because a missing file would also read as an empty text.
    EXPECT_TRUE (getLaunchMasterPresetSettingsFile().existsAsFile());
    EXPECT_EQ (settingsText ("launchMasterPreset.settings"), "");

    f.reopen();
    EXPECT_EQ (f.get<juce::ComboBox> ("launchCombo").getText(), "Default");
}

TEST_F (SettingsWindowTest, BatchImportLoadsPadsInOrderAndSaysWhatHappened)
{
    juce::Array<juce::File> tones;
    for (int i = 0; i < 15; ++i)
        tones.add (writeTone ("tone" + juce::String (i + 1) + ".wav"));

    // ".m4a" has no reader here; the second one is a ".wav" in name only.
    auto fifteen = tones;
    fifteen.set (3, writeUnreadable ("voice.m4a"));
    fifteen.set (7, writeUnreadable ("broken.wav"));

    // In the third case only indices 0 to 11 count. Two of those, 3 and 7, are unreadable, so 12 -
    // 2 = 10 pads load and the three files left over are reported in the last part of the text. In
    // the fourth case the two bad files go to pads 0 and 1, as pads follow the position in the
    // selection.
    const struct
    {
        const char* name;
        juce::Array<juce::File> files;
        const char* status;
    } cases[] = {
        { "one file", { tones[0] }, "1 pad loaded" },
        { "three files", { tones[0], tones[1], tones[2] }, "3 pads loaded" },
        { "fifteen files, two unreadable", fifteen,
          "10 pads loaded, 2 skipped (unsupported format) -- only the first 12 of 15 selected files were used" },
        { "only unreadable files", { fifteen[3], fifteen[7] }, "0 pads loaded, 2 skipped (unsupported format)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Comes before the fixture, so that the new processor does not start with the soundboard
        // file of the case before.
        clearSettingsFolder();
        GeneralPageFixture f (plugIn);
        auto& soundboard = f.processor->soundboard;
        // An unreadable file leaves its pad as it was.
        ASSERT_TRUE (soundboard.loadPadFile (7, tones[14]));
        // The first load has to finish before the import starts, so that pad 7 has a settled path
        // to fall back to. The file used is the fifteenth tone, beyond the twelve an import takes,
        // so finding it on pad 7 afterwards proves that it was kept and not imported.
        ASSERT_TRUE (soundboard.waitForPadLoads (20000));

        click (f.get<juce::Button> ("importButton"));
        ASSERT_FALSE (desktop.choosers.empty());
        const auto& request = desktop.choosers.back().request;
        EXPECT_EQ (request.title, "Choose up to 12 audio files -- assigned to pads 1-12 in order");
        EXPECT_EQ (request.patterns, "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a");
        EXPECT_NE (request.flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
        EXPECT_NE (request.flags & juce::FileBrowserComponent::openMode, 0);

        ASSERT_TRUE (desktop.answerChooser (c.files));
        EXPECT_EQ (importStatusOnceLoaded (*f.page), c.status);

        for (int pad = 0; pad < juce::jmin (12, c.files.size()); ++pad)
        {
            // The tones array still holds only good files, because the bad ones were put into a
            // copy. In the third case pad 3 is expected empty, as it had nothing before, while pad
            // 7 is expected to keep its earlier tone. An empty juce::File has an empty path, which
            // stands for an empty pad.
            const bool readable = tones.contains (c.files[pad]);
            const auto expected = readable ? c.files[pad] : pad == 7 ? tones[14] : juce::File();
            EXPECT_EQ (soundboard.getPadPath (pad), expected.getFullPathName()) << "pad " << pad;
        }

        // Loaded pads reach the soundboard's file at once.
        const auto stored = juce::JSON::parse (SoundboardEngine::getSoundboardFile().loadFileAsString());
        ASSERT_TRUE (stored.isArray());
        for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
            EXPECT_EQ (stored[pad]["path"].toString(), soundboard.getPadPath (pad)) << "pad " << pad;
    }
}

TEST_F (SettingsWindowTest, ACancelledOrReplacedChooserChangesNothing)
{
    GeneralPageFixture f (plugIn);
    const auto tone = writeTone ("tone.wav");

    click (f.get<juce::Button> ("importButton"));
    ASSERT_TRUE (desktop.answerChooser ({ tone }));
    ASSERT_EQ (importStatusOnceLoaded (*f.page), "1 pad loaded");

    // Cancelled: no files, and the last result stays.
    click (f.get<juce::Button> ("importButton"));
    ASSERT_TRUE (desktop.answerChooser ({}));
    EXPECT_EQ (labelText (*f.page, "importStatus"), "1 pad loaded");

    // A second import closes the first chooser.
    click (f.get<juce::Button> ("importButton"));
    // Keeps the first chooser's own open flag, since after the next click the newest entry in the
    // list is the second chooser.
    const auto firstOpen = desktop.choosers.back().open;
    click (f.get<juce::Button> ("importButton"));
    EXPECT_FALSE (*firstOpen);
    EXPECT_TRUE (desktop.isNewestChooserOpen());

    // The page gone, its chooser closes and answers nothing.
    f.page.reset();
    EXPECT_FALSE (desktop.isNewestChooserOpen());
    // Two files are offered because pad 0 already holds the tone from the first import. Only a
    // sample on pad 1 could show that this late answer had been used.
    EXPECT_FALSE (desktop.answerChooser ({ tone, tone }));
    EXPECT_FALSE (f.processor->soundboard.hasPadSample (1));
}

//==============================================================================
TEST_F (SettingsWindowTest, AboutPageShowsTheVersionRowsAndAnHonestUpdateStatus)
{
    LoopbackServer server;
    const juce::String download = "https://downloads.example.com/velmor-1.3.zip";

    // Says how the update service behaves: it answers, keeps the request waiting, refuses the
    // connection, or is not set up by the case at all.
    enum class Service { answers, holds, closedPort, none };
    // The running version is 1.2.0, as checked below, so the answer 1.2.0 counts as current while
    // 1.2.5 and 1.3 count as updates. In the case with the script address the button is still
    // shown, but a click on it opens nothing.
    const struct
    {
        const char* name;
        Service service;
        LoopbackServer::Answer answer;
        const char* status;
        int statusEntry;
        bool downloadShown, notesShown;
        const char* opens;  // what "Download Update" opens; nullptr for nothing
    } cases[] = {
        { "checking", Service::holds, { 200, answerJson ("1.3", download), {}, 0, true }, "Checking...", Palette::text, false, false, nullptr },
        { "up-to-date", Service::answers, { 200, answerJson ("1.2.0", download) }, "You're up to date", Palette::text, false, false, nullptr },
        { "update-notes", Service::answers, { 200, answerJson ("1.3", download, "Faster start-up") },
          "Update available: v1.3", Palette::accent, true, true, "https://downloads.example.com/velmor-1.3.zip" },
        { "update-bare", Service::answers, { 200, answerJson ("1.2.5", download) },
          "Update available: v1.2.5", Palette::accent, true, false, "https://downloads.example.com/velmor-1.3.zip" },
        { "update-bad-address", Service::answers, { 200, answerJson ("1.3", "javascript:alert(1)", "Notes") },
          "Update available: v1.3", Palette::accent, true, true, nullptr },
        { "refused-answer", Service::answers, { 500, answerJson ("1.3", download) }, "Couldn't check for updates", Palette::text, false, false, nullptr },
        { "closed-port", Service::closedPort, {}, "Couldn't check for updates", Palette::text, false, false, nullptr },
        { "no-service", Service::none, {}, "Update checks are off", Palette::text, false, false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearSettingsFolder();
        desktop.openedUrls.clear();

        if (c.service == Service::answers || c.service == Service::holds)
        {
            server.serveUpdateChecks (c.name, c.answer);
        }
        else if (c.service == Service::closedPort)
        {
            pointUpdateServiceAt ("http://127.0.0.1:" + juce::String (findClosedPort()) + "/functions/v1");
        }

        // Making the processor is what starts the update check, as nothing else in this test does,
        // so the service has to be set up before this line.
        auto processor = makeProcessor (plugIn);
        // In the held case the request must have reached the server, or "Checking..." would not be
        // tested with a check under way. In the others the check has ended before the page is
        // built, so the page has to show the result at once without waiting for a poll.
        if (c.service == Service::holds)
            ASSERT_TRUE (server.waitForHeldRequest (5000));
        else
            ASSERT_TRUE (waitForCheck (*processor));

        AboutSettingsPage page (*processor);
        page.setSize (360, 464);

        EXPECT_EQ (labelText (page, "versionValue"), "1.2.0");
        EXPECT_EQ (labelText (page, "buildValue"), "dev-build");
        EXPECT_EQ (labelText (page, "frameworkValue"), "JUCE v" + juce::String (JUCE_MAJOR_VERSION) + "."
                                                           + juce::String (JUCE_MINOR_VERSION) + "." + juce::String (JUCE_BUILDNUMBER));
        for (const auto* id : { "versionValue", "buildValue", "frameworkValue" })
            EXPECT_EQ (child<juce::Label> (page, id).getX(), 156) << id;

        auto& status = child<juce::Label> (page, "updateStatus");
        auto& downloadButton = child<juce::Button> (page, "downloadButton");
        auto& notes = child<juce::Label> (page, "releaseNotes");
        EXPECT_EQ (status.getText(), c.status);
        EXPECT_EQ (status.findColour (juce::Label::textColourId), getTheme (0)[c.statusEntry]);
        EXPECT_EQ (downloadButton.isVisible(), c.downloadShown);
        EXPECT_EQ (notes.isVisible(), c.notesShown);

        // The status keeps its whole row; the button and the notes each push the buttons' row down.
        EXPECT_EQ (status.getBounds(), juce::Rectangle<int> (156, 120, 188, 24));
        if (c.downloadShown)
            EXPECT_EQ (downloadButton.getBounds(), juce::Rectangle<int> (204, 152, 140, 24));
        if (c.notesShown)
            EXPECT_EQ (notes.getBounds(), juce::Rectangle<int> (16, 184, 328, 48));
        // The button takes 24 px plus an 8 px gap, the notes 48 px plus 8. That puts the row at
        // 160 with neither, at 192 with the button alone, and at 160 + 32 + 56 = 248 with both. No
        // case shows the notes without the button, so their position above can be a fixed 184.
        const int buttonsY = 160 + (c.downloadShown ? 32 : 0) + (c.notesShown ? 56 : 0);
        EXPECT_EQ (child<juce::Button> (page, "diagnosticsButton").getBounds(), juce::Rectangle<int> (16, buttonsY, 140, 28));
        EXPECT_EQ (child<juce::Button> (page, "creditsButton").getBounds(), juce::Rectangle<int> (164, buttonsY, 140, 28));

        if (c.downloadShown)
        {
            click (downloadButton);
            EXPECT_EQ (desktop.openedUrls, c.opens != nullptr ? std::vector<juce::String> { c.opens } : std::vector<juce::String> {});
        }

        // Drawn disabled, and a click does nothing.
        for (const auto* id : { "diagnosticsButton", "creditsButton" })
        {
            auto& button = child<juce::Button> (page, id);
            EXPECT_FALSE (button.isEnabled()) << id;
            click (button);
        }
        // Counted again after the clicks on the two disabled buttons, so that an address opened by
        // one of them would show up.
        EXPECT_EQ (desktop.openedUrls.size(), c.opens != nullptr ? 1u : 0u);

        // Lets a held request finish while the page, the processor and the server still exist. In
        // the cases that hold nothing there is nothing to let go.
        server.releaseHeldRequests();
    }
}

TEST_F (SettingsWindowTest, AResultArrivingWhileThePageIsOpenShowsWithinTwoSeconds)
{
    LoopbackServer server;
    server.serveUpdateChecks ("late", { 200, answerJson ("2.0", "https://downloads.example.com/v2.zip"), {}, 0, true });

    auto processor = makeProcessor (standalone);
    ASSERT_TRUE (server.waitForHeldRequest (5000));
    AboutSettingsPage page (*processor);
    page.setSize (360, 464);
    auto& status = child<juce::Label> (page, "updateStatus");
    auto& diagnostics = child<juce::Button> (page, "diagnosticsButton");
    ASSERT_EQ (status.getText(), "Checking...");
    ASSERT_EQ (diagnostics.getY(), 160);

    // The page was built while the answer was held, so from here on only its own polling can bring
    // the new status in.
    server.releaseHeldRequests();
    ASSERT_TRUE (waitForCheck (*processor));
    const auto arrived = juce::Time::getMillisecondCounter();

    // The limit of five seconds keeps a page that never updates from blocking the run. It is
    // longer than the time allowed below, so a late update is reported as late rather than cut
    // off.
    while (status.getText() == "Checking..." && juce::Time::getMillisecondCounter() - arrived < 5000)
        uitest::pumpMessages (10);

    // One poll interval, with room for a busy machine's late timer.
    EXPECT_LE ((int) (juce::Time::getMillisecondCounter() - arrived), AboutSettingsPage::pollIntervalMs + 1000);
    EXPECT_EQ (status.getText(), "Update available: v2.0");
    EXPECT_TRUE (child<juce::Button> (page, "downloadButton").isVisible());
    EXPECT_EQ (diagnostics.getY(), 192);  // room made for the button
}

//==============================================================================
TEST_F (SettingsWindowTest, TabsSwitchBetweenTheTwoPages)
{
    auto processor = makeProcessor (standalone);
    SettingsWindow::Content content (processor->apvts, processor->soundboard, *processor);
    content.setSize (480, 464);

    auto& general = content.getGeneralPage();
    auto& about = content.getAboutPage();
    auto& generalTab = child<juce::Button> (content, "tabGeneral");
    auto& aboutTab = child<juce::Button> (content, "tabAbout");

    // The tabs are 28 px high and 32 px apart, and 112 px wide in the 120 px column, which leaves
    // 4 px on either side. The page takes the remaining 480 - 120 = 360 px.
    EXPECT_EQ (generalTab.getBounds(), juce::Rectangle<int> (4, 6, 112, 28));
    EXPECT_EQ (aboutTab.getBounds(), juce::Rectangle<int> (4, 38, 112, 28));
    EXPECT_EQ (general.getBounds(), juce::Rectangle<int> (120, 0, 360, 464));
    EXPECT_TRUE (general.isVisible());
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (generalTab.getToggleState());

    click (aboutTab);
    EXPECT_EQ (content.getSelectedTab(), 1);
    EXPECT_FALSE (general.isVisible());
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (120, 0, 360, 464));
    EXPECT_TRUE (aboutTab.getToggleState());
    EXPECT_FALSE (generalTab.getToggleState());

    click (generalTab);
    EXPECT_TRUE (general.isVisible());
    EXPECT_FALSE (about.isVisible());

    // Chosen without a click, the tab buttons follow.
    content.selectTab (1);
    EXPECT_TRUE (about.isVisible());
    EXPECT_TRUE (aboutTab.getToggleState());
    EXPECT_FALSE (generalTab.getToggleState());

    // Too narrow for the tab column: the tabs shrink, nothing goes negative.
    content.setSize (60, 40);
    // The column is now the whole 60 px, so a tab is 60 - 8 = 52 px wide and the page beside it
    // has a width of 0.
    EXPECT_EQ (generalTab.getBounds(), juce::Rectangle<int> (4, 6, 52, 28));
    EXPECT_EQ (aboutTab.getHeight(), 0);  // its slot has 4 px left
    EXPECT_EQ (general.getBounds(), juce::Rectangle<int> (60, 0, 0, 40));
}

TEST_F (SettingsWindowTest, OneWindowIsOpenAtATimeAndClosingEmptiesTheSafePointer)
{
    auto processor = makeProcessor (standalone);
    juce::Component::SafePointer<SettingsWindow> window;

    openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
    uitest::pumpMessages (50);
    ASSERT_NE (window, nullptr);
    // Kept only to compare addresses later, so that a reopened window can be told from a new one.
    // It must not be used to reach the window, which is deleted further down.
    auto* first = window.getComponent();
    EXPECT_EQ (window->getName(), "VELMOR Settings");
    EXPECT_TRUE (window->isOnDesktop() && window->isVisible());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    // Measures the content and not the window, since the native title bar is drawn by the system
    // and is not part of this size.
    EXPECT_EQ (window->getContentComponent()->getBounds().getWidth(), 480);
    EXPECT_EQ (window->getContentComponent()->getBounds().getHeight(), 464);
    const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
    EXPECT_NEAR (window->getScreenBounds().getCentreX(), screen.getCentreX(), 2);
    EXPECT_NEAR (window->getScreenBounds().getCentreY(), screen.getCentreY(), 2);

    // Another window in front; the second request brings the open one back instead of a new one.
    juce::Component other;
    other.setBounds (10, 10, 200, 200);
    other.addToDesktop (0);
    other.setVisible (true);
    other.toFront (false);
    uitest::pumpMessages (50);
    // The last component in the desktop's list is the frontmost one. This has to hold before the
    // second request, or the check that the settings window came to the front would pass without
    // anything having moved.
    ASSERT_EQ (juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1), &other);

    openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
    uitest::pumpMessages (50);
    EXPECT_EQ (window.getComponent(), first);
    EXPECT_EQ (countSettingsWindows(), 1);
    auto& desktopComponents = juce::Desktop::getInstance();
    EXPECT_EQ (desktopComponents.getComponent (desktopComponents.getNumComponents() - 1), first);

    // Called directly, because a native title bar has no JUCE button to click. The window is gone
    // when the call returns, with no message pumping needed, so only the safe pointer may be
    // looked at afterwards.
    window->closeButtonPressed();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (countSettingsWindows(), 0);

    // Closed, the next request opens a fresh window.
    openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
    EXPECT_EQ (countSettingsWindows(), 1);
    closeSettingsWindow (window);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (countSettingsWindows(), 0);
}

TEST_F (SettingsWindowTest, AWindowNeverOutlivesItsHolder)
{
    // The page polls a checker that is still asking: the window would keep reading the processor.
    LoopbackServer server;
    // The answer is never released in this test, so the check is still running while both ways of
    // closing are tried, and the About page has a reason to go on polling.
    server.serveUpdateChecks ("held", { 200, answerJson ("1.3"), {}, 0, true });

    for (const bool throughOwner : { false, true })
    {
        SCOPED_TRACE (throughOwner ? "tracked by the editor" : "closed by the holder");
        auto processor = makeProcessor (plugIn);
        auto tracker = std::make_unique<PopupTracker>();
        auto holder = std::make_unique<WindowHolder>();

        // The tracker is passed as a plain pointer and stays owned by the test, which lets the
        // loop destroy either it or the holder first.
        openSettingsWindow (processor->apvts, processor->soundboard, *processor, holder->window, tracker.get());
        ASSERT_NE (holder->window, nullptr);
        holder->window->getContent().selectTab (1);
        uitest::pumpMessages (50);

        if (throughOwner)
            tracker.reset();
        else
            holder.reset();

        EXPECT_EQ (countSettingsWindows(), 0);
        // Clears whichever of the two is still there; resetting an empty unique_ptr does nothing.
        // In the tracked case the holder now goes after the window it pointed to.
        holder.reset();
        tracker.reset();

        // The processor goes; three seconds of timer ticks must find nothing that reads it.
        processor.reset();
        uitest::pumpMessages (3000);
        EXPECT_EQ (countSettingsWindows(), 0);
    }
}

TEST_F (SettingsWindowTest, AThemeChangeRecoloursButtonsAndBackgroundsButNotLabels)
{
    auto processor = makeProcessor (standalone);
    juce::Component::SafePointer<SettingsWindow> window;
    openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
    uitest::pumpMessages (50);
    auto& content = window->getContent();

    // Both spots lie on bare background: the first is inside the 120 px tab column and below the
    // tabs, the second is on the page and below its last row, which ends at 260 + 24 = 284.
    const juce::Point<int> tabColumnSpot { 60, 440 }, pageSpot { 300, 440 };
    // The bounds are relative to the page, so the page's x of 120 is added to get positions in the
    // content. The button sits at 344 - 140 = 204 on the page, therefore at 324 in the content,
    // and its spot is at (334, 122). The spot is close to the top left corner, away from the
    // centre where a caption would change the pixel.
    const auto importButton = child<juce::Button> (content, "importButton").getBoundsInParent() + juce::Point<int> (120, 0);
    const auto buttonSpot = importButton.getTopLeft() + juce::Point<int> (10, 2);
    const auto combo = child<juce::Component> (content, "micCombo").getBoundsInParent() + juce::Point<int> (120, 0);
    const auto comboSpot = combo.getTopLeft() + juce::Point<int> (10, 2);

    const auto before = uitest::snapshot (content);
    EXPECT_EQ (before.getPixelAt (tabColumnSpot.x, tabColumnSpot.y), getTheme (0)[Palette::background]);
    EXPECT_EQ (before.getPixelAt (pageSpot.x, pageSpot.y), getTheme (0)[Palette::surface]);

    setCurrentTheme (ThemeIndex::crimson);
    uitest::pumpMessages (50);
    const auto after = uitest::snapshot (content);

    EXPECT_EQ (after.getPixelAt (tabColumnSpot.x, tabColumnSpot.y), getTheme (ThemeIndex::crimson)[Palette::background]);
    EXPECT_EQ (after.getPixelAt (pageSpot.x, pageSpot.y), getTheme (ThemeIndex::crimson)[Palette::surface]);
    EXPECT_NE (after.getPixelAt (buttonSpot.x, buttonSpot.y), before.getPixelAt (buttonSpot.x, buttonSpot.y));
    EXPECT_NE (after.getPixelAt (comboSpot.x, comboSpot.y), before.getPixelAt (comboSpot.x, comboSpot.y));
    EXPECT_EQ (window->getBackgroundColour(), getTheme (ThemeIndex::crimson)[Palette::background]);

    // The labels keep the colours they were built with.
    for (const auto* id : { "micLabel", "hotkeysLabel" })
        EXPECT_EQ (child<juce::Label> (content, id).findColour (juce::Label::textColourId), getTheme (0)[Palette::labelText]) << id;
    EXPECT_EQ (child<juce::Label> (content, "versionValue").findColour (juce::Label::textColourId), getTheme (0)[Palette::text]);

    closeSettingsWindow (window);
}

TEST_F (SettingsWindowTest, ScreenshotsOfBothPagesInEveryTheme)
{
    LoopbackServer server;
    server.serveUpdateChecks ("shot",
                              { 200, answerJson ("1.3", "https://downloads.example.com/velmor-1.3.zip",
                                                 "Faster start-up, a quieter gate and two new factory presets.") });

    for (const auto wrapper : { standalone, plugIn })
    {
        auto processor = makeProcessor (wrapper);
        // With the check finished before a window is opened, the About page shows the update right
        // away and the pictures do not depend on timing.
        ASSERT_TRUE (waitForCheck (*processor));
        const juce::String kind = wrapper == standalone ? "standalone" : "plugin";

        for (int theme = 0; theme < numThemes; ++theme)
        {
            // The theme is set before the window opens, because labels keep the colours they were
            // built with. Switching the theme of an open window would leave the text in the old
            // colours and fail the check on the label's pixels.
            setCurrentTheme (theme);
            uitest::pumpMessages (10);
            juce::Component::SafePointer<SettingsWindow> window;
            openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
            auto& content = window->getContent();
            // Puts the long form of the status in directly, without an import, so that its
            // contrast is read from a line full of text.
            child<juce::Label> (content, "importStatus")
                .setText ("10 pads loaded, 2 skipped (unsupported format) -- only the first 12 of 15 selected files were used",
                          juce::dontSendNotification);

            const auto name = "theme" + juce::String (theme) + "-" + getThemeName (theme).replace (" ", "");
            // Both pages in the theme the window was opened in: the tab column and the page
            // backgrounds, and a label's text.
            const auto shoot = [&] (const juce::String& page, const char* labelID, int entry)
            {
                SCOPED_TRACE ((page + " " + name).toStdString());
                const auto image = uitest::snapshot (content);
                EXPECT_EQ (image.getPixelAt (60, 440), getTheme (theme)[Palette::background]);
                EXPECT_EQ (image.getPixelAt (300, 440), getTheme (theme)[Palette::surface]);
                // Glyph edges are blended with the background, so thin text may have no pixel of
                // the exact colour. The nearest pixel in the label's area only has to come within
                // a distance of 8.
                EXPECT_LE (uitest::nearestDistance (image, uitest::areaIn (content, child<juce::Label> (content, labelID)),
                                                    getTheme (theme)[entry]), 8);
                if (page == "general")
                {
                    // Reads the contrast from the drawn pixels, while the test of the stored
                    // values computes it from the colours alone. The status belongs to the General
                    // page, which is hidden by the time the other picture is taken.
                    const auto reading = contrasttest::readText (contrasttest::snapshotOver (content, getThemeBackgroundColour()),
                                                                 uitest::areaIn (content, child<juce::Label> (content, "importStatus")));
                    EXPECT_GE (reading.ratio, 4.5) << "import status: " << contrasttest::describe (reading);
                }
                // The name carries page, wrapper, theme number and theme name, so the two wrappers
                // and the themes do not overwrite each other's pictures.
                uitest::writeScreenshot (image, "settings-" + page + "-" + kind + "-" + name);
            };
            shoot ("general", "hotkeysLabel", Palette::labelText);
            content.selectTab (1);
            shoot ("about", "versionValue", Palette::text);
            closeSettingsWindow (window);
        }
    }
}

TEST_F (SettingsWindowTest, TheStudioModeTextIsPrintedLikeTheCaptionsBesideIt)
{
    auto processor = makeProcessor (plugIn);
    juce::Component::SafePointer<SettingsWindow> window;
    openSettingsWindow (processor->apvts, processor->soundboard, *processor, window);
    ASSERT_TRUE (uitest::waitFor ([&window] { return window != nullptr && window->isShowing(); }));
    auto& content = window->getContent();
    auto& toggle = child<juce::ToggleButton> (content, "studioToggle");
    auto& caption = child<juce::Label> (content, "processingLabel");
    const auto surface = getThemeSurfaceColour();
    const auto ink = toggle.findColour (juce::ToggleButton::textColourId);

    // The extent of what differs from the page in the image's area.
    const auto inkBounds = [surface] (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Rectangle<int> found;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getBrightness() - surface.getBrightness()) > 0.25f)
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
            }
        return found;
    };

    // The toggle's text, right of its tick box, against the same words in the caption's font.
    juce::Image shown (juce::Image::RGB, toggle.getWidth(), toggle.getHeight(), false);
    {
        // The image is created uncleared and the toggle may leave parts of itself transparent, so
        // the page colour is painted first. The inner block ends the Graphics object before the
        // pixels are read.
        juce::Graphics g (shown);
        g.fillAll (surface);
        g.drawImageAt (uitest::snapshot (toggle), 0, 0);
    }
    // Leaves out the first 26 px, where the tick box would count as ink. Trimming does not shift
    // the origin, so the right edge found here can be compared with the toggle's width at the end.
    const auto text = inkBounds (shown, shown.getBounds().withTrimmedLeft (26));

    // Asks the label's look and feel for the font, as drawing the label does, so the reference
    // follows the captions if their font changes.
    const auto font = caption.getLookAndFeel().getLabelFont (caption);
    juce::Image expected (juce::Image::RGB, 400, 40, false);
    {
        juce::Graphics g (expected);
        g.fillAll (surface);
        g.setColour (ink);
        g.setFont (font);
        // The image is far larger than the text and ellipsis is off, so the reference is neither
        // cut nor shortened. The left margin of 10 px is free to differ from the toggle's, since
        // only widths and heights are compared.
        g.drawText (toggle.getButtonText(), expected.getBounds().withTrimmedLeft (10), juce::Justification::centredLeft, false);
    }
    const auto reference = inkBounds (expected, expected.getBounds());

    // Stops here when no text was found, because two empty rectangles would agree in width and
    // height and pass the comparison.
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getWidth(), reference.getWidth(), 2) << "font height " << font.getHeight();
    EXPECT_NEAR (text.getHeight(), reference.getHeight(), 1);
    // Nothing of it is cut off.
    EXPECT_LT (text.getRight(), toggle.getWidth() - 2);
    closeSettingsWindow (window);
}
