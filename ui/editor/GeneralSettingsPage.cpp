/*
 * Builds the settings controls from the state the processor and the preset files hold, then writes
 * each later change straight back through the control's own callback. Controls are filled without
 * notification, so opening the page stores nothing. The batch import runs in steps: a file chooser
 * hands its files to loadChosenFiles, which starts one load per pad and remembers each load's
 * request number, and a timer polls the soundboard until none of those loads is pending before it
 * writes the result line. The launch list is built before the stored name is looked up in it.
 */
#include "GeneralSettingsPage.h"

#include "engines/FactoryPresets.h"
#include "engines/PresetStores.h"
#include "processor/SettingsFiles.h"
#include "ui/look/Contrast.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"

namespace
{
constexpr int inset = 16, rowHeight = 24, gap = 8, statusHeight = 20;
// Combo box ids must not be 0, which JUCE uses for "nothing selected", so "Default" takes 1 and
// the presets count on from 2.
constexpr int defaultLaunchId = 1;

// With 11 loaded, 1 skipped and 15 chosen, the text reads "11 pads loaded, 1 skipped (unsupported
// format) -- only the first 12 of 15 selected files were used". With nothing skipped and no more
// than maxBatchFiles chosen, the first part stands alone.
juce::String describeImport (int loaded, int skipped, int chosen)
{
    juce::String text;
    text << loaded << " pad" << (loaded == 1 ? "" : "s") << " loaded";

    if (skipped > 0)
        text << ", " << skipped << " skipped (unsupported format)";

    if (chosen > GeneralSettingsPage::maxBatchFiles)
        text << " -- only the first " << GeneralSettingsPage::maxBatchFiles << " of " << chosen
             << " selected files were used";

    return text;
}

// Each id is the processor's source number plus one: source 0 is "Channel 1" and source 3 is
// "None". Both input combos convert with that offset, so a changed order or id here would select a
// different source.
void addInputItems (juce::ComboBox& combo)
{
    combo.addItem ("Channel 1", 1);
    combo.addItem ("Channel 2", 2);
    combo.addItem ("1+2", 3);
    combo.addItem ("None", 4);
}
} // namespace

GeneralSettingsPage::GeneralSettingsPage (juce::AudioProcessorValueTreeState& tree, SoundboardEngine& soundboardIn,
                                          VelmorAudioProcessor& processorIn)
    : soundboard (soundboardIn), processor (processorIn)
{
    const auto& theme = getCurrentTheme();

    // The component ID gives each label a fixed name to be found by, apart from its visible text.
    // The lambda borrows the local theme by reference, so it must not be kept beyond the
    // constructor.
    const auto setUpLabel = [&] (juce::Label& label, const juce::String& id, const juce::String& text)
    {
        label.setComponentID (id);
        label.setText (text, juce::dontSendNotification);
        label.setFont (getUiFont (11.0f));
        label.setColour (juce::Label::textColourId, theme[Palette::labelText]);
        addAndMakeVisible (label);
    };

    setUpLabel (reconnectLabel, "reconnectLabel", "Auto-reconnect to last-used audio device");
    setUpLabel (micLabel, "micLabel", "Mic Input");
    setUpLabel (instrumentLabel, "instrumentLabel", "Instrument Input");
    setUpLabel (soundboardLabel, "soundboardLabel", "Soundboard");
    setUpLabel (processingLabel, "processingLabel", "Processing Mode");
    setUpLabel (launchLabel, "launchLabel", "Master Preset at Launch");
    setUpLabel (hotkeysLabel, "hotkeysLabel", "Sense hotkeys outside VELMOR's window");

    importStatus.setComponentID ("importStatus");
    importStatus.setFont (getUiFont (10.0f));
    // What an import did is worth reading: the muted grey, lifted just enough on the page.
    importStatus.setColour (juce::Label::textColourId, withContrastAgainst (theme[Palette::mutedText], theme[Palette::surface], smallTextContrast));
    importStatus.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (importStatus);

    // Input routing and the launch preset belong to the standalone program only.
    const bool standalone = tree.processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    micCombo.setComponentID ("micCombo");
    addInputItems (micCombo);
    // Source 2, for example, becomes id 3 and shows "1+2".
    micCombo.setSelectedId (processor.inputSource.load() + 1, juce::dontSendNotification);
    micCombo.onChange = [this]
    {
        // The selected id is 0 when no item is chosen; without this test the processor would be
        // handed source -1.
        if (micCombo.getSelectedId() > 0)
            processor.setInputSource (micCombo.getSelectedId() - 1);
    };

    instrumentCombo.setComponentID ("instrumentCombo");
    addInputItems (instrumentCombo);
    instrumentCombo.setSelectedId (processor.instrumentSource.load() + 1, juce::dontSendNotification);
    instrumentCombo.onChange = [this]
    {
        if (instrumentCombo.getSelectedId() > 0)
            processor.setInstrumentSource (instrumentCombo.getSelectedId() - 1);
    };

    // Reopening the last device is the standalone shell's own doing; the switch only shows it.
    reconnectToggle.setComponentID ("reconnectToggle");
    reconnectToggle.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (reconnectToggle);

    importButton.setComponentID ("importButton");
    importButton.setTooltip ("Select up to 12 audio files -- assigned to pads 1-12 in the order you pick them");
    importButton.onClick = [this] { importPadsBatch(); };
    addAndMakeVisible (importButton);

    studioToggle.setComponentID ("studioToggle");
    studioToggle.setTooltip ("Studio Mode: 2x-oversampled Gate/Compressor (reduced aliasing) plus a linear-phase Character EQ "
                             "(same curve, more transparent) -- genuinely adds latency (reported to your DAW/interface), so it's "
                             "recommended for recording/streaming setups with headroom to spare, not necessarily live monitoring "
                             "on modest hardware.");
    // Mode 1 shows as on and any other value as off; a click writes back 1 or 0.
    studioToggle.setToggleState (processor.qualityMode.load() == 1, juce::dontSendNotification);
    studioToggle.onClick = [this] { processor.setQualityMode (studioToggle.getToggleState() ? 1 : 0); };
    addAndMakeVisible (studioToggle);

    launchCombo.setComponentID ("launchCombo");
    // The items must exist before the stored preset is selected, since the selection searches them
    // by name.
    buildLaunchList();
    selectStoredLaunchPreset();
    // The name is stored rather than the id, because ids depend on the order and number of presets
    // when the list was built.
    launchCombo.onChange = [this]
    {
        // The empty text stands for the built-in "Default".
        writeLaunchMasterPresetSetting (launchCombo.getSelectedId() == defaultLaunchId ? juce::String()
                                                                                       : launchCombo.getText());
    };

    hotkeysToggle.setComponentID ("hotkeysToggle");
    hotkeysToggle.setTooltip ("Lets hotkey bindings (Options > MIDI/Hotkey Learn) fire even when VELMOR's window doesn't have "
                              "focus -- useful for a dedicated macro keypad (e.g. one set to F13-F24). Off by default; MIDI "
                              "bindings already work regardless of window focus either way.");
    hotkeysToggle.setToggleState (processor.globalHotkeysEnabled, juce::dontSendNotification);
    hotkeysToggle.onClick = [this] { processor.setGlobalHotkeysEnabled (hotkeysToggle.getToggleState()); };
    addAndMakeVisible (hotkeysToggle);

    // The three labels are already children and visible from setUpLabel, so for them it is
    // setVisible that matters: in a plug-in host it hides them again along with their combos.
    // resized() reads this visibility to decide which rows get room.
    for (auto* c : std::initializer_list<juce::Component*> { &micLabel, &micCombo, &instrumentLabel, &instrumentCombo,
                                                             &launchLabel, &launchCombo })
    {
        addChildComponent (*c);
        c->setVisible (standalone);
    }
}

GeneralSettingsPage::~GeneralSettingsPage() = default;

void GeneralSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (getThemeSurfaceColour());
}

// A favourite is listed twice, under "Favorites" and in its own section, with a different id each
// time as combo ids must be unique. With one user preset that is a favourite and two factory
// presets that are not, the user preset gets ids 2 and 3 and the factory presets 4 and 5.
void GeneralSettingsPage::buildLaunchList()
{
    launchCombo.addItem ("Default", defaultLaunchId);

    const auto userPresets = loadUserPresets();
    const auto& factoryPresets = getFactoryPresets();
    const auto favouriteNames = loadFavoritePresets();

    const auto isFavourite = [&] (const MasterPreset& preset) { return favouriteNames.contains (preset.name); };
    const auto anyFavourite = [&] (const std::vector<MasterPreset>& presets)
    {
        return std::any_of (presets.begin(), presets.end(), isFavourite);
    };

    // Ids count in the order items are added; an unnamed preset is left out but keeps its id.
    int nextId = defaultLaunchId + 1;
    const auto addPreset = [&] (const MasterPreset& preset)
    {
        // The id is taken before the name is tested, and an empty name is kept out because a combo
        // box does not accept empty item text.
        const int id = nextId++;
        if (preset.name.isNotEmpty())
            launchCombo.addItem (preset.name, id);
    };

    // Worked out before any item is added, so that the "Favorites" heading does not appear above
    // an empty section.
    const bool hasFavourites = anyFavourite (userPresets) || anyFavourite (factoryPresets);

    if (hasFavourites)
    {
        launchCombo.addSectionHeading ("Favorites");
        for (const auto& preset : userPresets)
            if (isFavourite (preset))
                addPreset (preset);
        for (const auto& preset : factoryPresets)
            if (isFavourite (preset))
                addPreset (preset);
    }

    if (! userPresets.empty())
    {
        launchCombo.addSectionHeading ("Your presets");
        for (const auto& preset : userPresets)
            addPreset (preset);
    }

    // With neither favourites nor user presets, the factory names follow "Default" directly and
    // need no heading to set them apart.
    if (hasFavourites || ! userPresets.empty())
        launchCombo.addSectionHeading ("Factory presets");

    for (const auto& preset : factoryPresets)
        addPreset (preset);
}

// The first item with the stored name wins, so a favourite is selected in the "Favorites" section.
// An empty stored name falls through to "Default". Selecting without notification keeps onChange
// from writing the setting back.
void GeneralSettingsPage::selectStoredLaunchPreset()
{
    // A name that is no longer in the list shows "Default"; the file keeps it.
    const auto stored = readLaunchMasterPresetSetting();

    if (stored.isNotEmpty())
    {
        // The item count and index leave out section headings, so the loop meets just the
        // selectable entries.
        for (int i = 0; i < launchCombo.getNumItems(); ++i)
        {
            if (launchCombo.getItemText (i) == stored)
            {
                launchCombo.setSelectedItemIndex (i, juce::dontSendNotification);
                return;
            }
        }
    }

    launchCombo.setSelectedId (defaultLaunchId, juce::dontSendNotification);
}

void GeneralSettingsPage::importPadsBatch()
{
    chooseSoundboardFiles ({});
}

// The title asks for up to twelve files but the request sets no limit; loadChosenFiles cuts the
// selection down.
void GeneralSettingsPage::chooseSoundboardFiles (const juce::File& startingLocation)
{
    DesktopServices::FileRequest request;
    request.title = "Choose up to 12 audio files -- assigned to pads 1-12 in order";
    request.initialLocation = startingLocation;
    request.patterns = "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::canSelectMultipleItems;

    // The previous chooser closes before the next one opens.
    chooser.reset();
    // The callback holds a safe pointer instead of the page itself, so an answer that comes after
    // the page is gone does nothing.
    chooser = getDesktopServices().chooseFiles (request, [safeThis = juce::Component::SafePointer<GeneralSettingsPage> (this)]
                                                         (const juce::Array<juce::File>& files)
    {
        if (safeThis != nullptr)
            safeThis->loadChosenFiles (files);
    });
}

void GeneralSettingsPage::loadChosenFiles (const juce::Array<juce::File>& files)
{
    // An empty choice returns before anything is reset, so a batch still loading keeps its counts
    // and its status line.
    if (files.isEmpty())
        return;

    // A new batch replaces the tracking of an earlier one: loads already started are no longer
    // waited for or counted.
    importRequests.clear();
    importRefused = 0;
    // Counts the whole selection, including files past the twelfth, so that describeImport can
    // mention those left out.
    importChosen = files.size();

    // The position in the selection is the pad index, counted from 0: the third file goes to pad
    // index 2. The request number is read right after the load is accepted, so it identifies this
    // load and not a later one on the same pad.
    for (int i = 0; i < juce::jmin (files.size(), maxBatchFiles); ++i)
    {
        // A file that cannot be read leaves its pad as it was.
        if (soundboard.loadPadFile (i, files.getReference (i)))
            importRequests.push_back ({ i, soundboard.getPadLoadStatus (i).request });
        else
            ++importRefused;
    }

    importStatus.setText ({}, juce::dontSendNotification);
    // Called once by hand so that a batch with nothing left to wait for reports at once. It
    // empties importRequests when it is done, hence the timer starts just for loads still pending.
    // If all three of three files are refused, the line reads "0 pads loaded, 3 skipped
    // (unsupported format)" and no timer runs.
    timerCallback();
    if (! importRequests.empty())
        startTimer (30);
}

// Counts afresh on every tick and gives up at the first load still pending, so no partial result
// is shown. With five files chosen, one refused at once and one failing later, it ends with 3
// loaded and 2 skipped.
void GeneralSettingsPage::timerCallback()
{
    int loaded = 0, skipped = importRefused;

    for (const auto& r : importRequests)
    {
        const auto status = soundboard.getPadLoadStatus (r.pad);
        // A pad whose request number has changed is no longer waited for, even if its newer load
        // is still running.
        if (status.request == r.request && status.state == PadLoadState::loading)
            return; // still reading

        // A later load or a clear of that pad took its place: it was not refused.
        if (status.request == r.request && status.state == PadLoadState::failed)
            ++skipped;
        else
            ++loaded;
    }

    stopTimer();
    importRequests.clear();
    importStatus.setText (describeImport (loaded, skipped, importChosen), juce::dontSendNotification);
}

// Takes rows off the top of the shrinking area, so the order of these calls is the order on the
// page.
void GeneralSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (inset);
    const int columnWidth = area.getWidth();

    // The control sits at the right edge and the label gets the rest less the gap. On a page 400
    // wide the column is 368, so a control of 120 leaves the label 240. On a page too narrow for
    // both, the label shrinks to 0 instead of going negative.
    const auto row = [&] (juce::Component& label, juce::Component& control, int controlWidth)
    {
        auto line = area.removeFromTop (rowHeight);
        label.setBounds (line.withWidth (juce::jmax (0, juce::jmin (columnWidth, columnWidth - controlWidth - gap))));
        control.setBounds (line.removeFromRight (controlWidth));
        area.removeFromTop (gap);
    };

    // Hidden rows take no room.
    if (micCombo.isVisible())
        row (micLabel, micCombo, 120);
    if (instrumentCombo.isVisible())
        row (instrumentLabel, instrumentCombo, 120);
    row (reconnectLabel, reconnectToggle, 40);
    // Each row already ends with a gap, so this second one puts 16 pixels between groups.
    area.removeFromTop (gap);
    row (soundboardLabel, importButton, 140);
    importStatus.setBounds (area.removeFromTop (statusHeight));
    area.removeFromTop (gap);
    row (processingLabel, studioToggle, 200);

    if (launchCombo.isVisible())
    {
        area.removeFromTop (gap);
        row (launchLabel, launchCombo, 160);
    }

    area.removeFromTop (gap);
    row (hotkeysLabel, hotkeysToggle, 40);
}
