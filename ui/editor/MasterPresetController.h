#pragma once

#include "engines/MasterPreset.h"
#include "ui/look/DesktopServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A snapshot of the current settings as a new user preset: the master-preset parameters' plain
// values (unknown IDs skipped) and the four module-preset indexes given (-1 for a box showing none).
MasterPreset captureMasterPreset (juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  int controlPresetIndex, int characterPresetIndex,
                                  int atmospherePresetIndex, int powerPresetIndex);

// The built-in "Default": every master-preset parameter at its default, every module preset first.
MasterPreset makeDefaultMasterPreset (juce::AudioProcessorValueTreeState& tree);

// Names and authors typed or imported are kept to this many characters.
constexpr int maxPresetNameLength = 64;

// Control characters dropped, surrounding white space trimmed, at most maxPresetNameLength.
juce::String cleanPresetText (const juce::String& text);

// The name itself when no entry of taken carries it, else the first free of "name (2)",
// "name (3)" …, the name shortened where needed so that the result stays within
// maxPresetNameLength.
juce::String makeUniquePresetName (const juce::String& name, const juce::StringArray& taken);

// The master presets the user can reach, the one shown as current, and every operation on them:
// lookup, applying, start-up matching, the menu, stepping, favourites, delete, save, import and
// export. Owned by the main view; message thread only.
//
// The controls and preset boxes it is given are watched, not owned: any of them may go first.
// It sets the click actions of the six buttons (and clears them when it goes), the name button's
// text, the delete button's visibility and the favourite button's text and enabled state. The
// four boxes are the module cards' preset boxes, each already wired to apply its module preset
// when its selection changes with notification.
class MasterPresetController
{
public:
    struct Controls
    {
        juce::Button& nameButton;      // shows the current preset; a click opens the menu
        juce::Button& previousButton;  // "<"
        juce::Button& nextButton;      // ">"
        juce::Button& favouriteButton; // "Favorite" or "Unfavorite"; disabled without a current preset
        juce::Button& saveButton;      // "+"
        juce::Button& deleteButton;    // shown only while a user preset is current
    };

    struct ModulePresetBoxes
    {
        juce::ComboBox& control;
        juce::ComboBox& character;
        juce::ComboBox& atmosphere;
        juce::ComboBox& power;
    };

    // Makes "Default", reads the user presets and favourites and wires the buttons. Nothing is
    // applied until startUp.
    MasterPresetController (juce::AudioProcessorValueTreeState& tree, Controls controls, ModulePresetBoxes boxes);
    ~MasterPresetController();

    // Once, after the first-open module presets: the standalone program applies the launch preset
    // (or "Default"), the plug-in shows the first preset that matches the current parameters.
    void startUp (juce::AudioProcessor::WrapperType wrapperType);

    //==========================================================================
    // The first preset of that exact name among "Default", the user and the factory presets;
    // nullptr when none. Valid until the lists change.
    const MasterPreset* findMasterPreset (const juce::String& name) const;
    // "Default", the user presets, then the factory presets.
    juce::StringArray collectMasterPresetNames() const;

    // Selects the preset's module presets on the four boxes, writes the master-preset parameters
    // (defaults for values the preset lacks) and makes it current. An unknown name changes nothing.
    void applyMasterPreset (const juce::String& name);
    // Shows as current the first preset whose values all lie within 0.001 of the parameters.
    void selectMatchingMasterPreset();

    //==========================================================================
    // The menu as its items stand now; names receives the name each item id stands for (id n is
    // names[n - 1]).
    juce::PopupMenu buildMasterPresetMenu (juce::StringArray& names) const;
    void showMasterPresetMenu();
    void handleMasterPresetMenuResult (int result, const juce::StringArray& names);

    void stepMasterPreset (int direction);
    void toggleFavoritePreset();
    bool isFavoritePreset (const juce::String& name) const;
    void updateFavouriteButton();
    void deleteSelectedPreset();

    //==========================================================================
    void showSavePresetDialog();
    void importPresetFromDisk();
    void exportSelectedPresetToDisk();

    //==========================================================================
    const juce::String& getCurrentPresetName() const noexcept { return currentPresetName; }
    const std::vector<MasterPreset>& getUserPresets() const noexcept { return userPresets; }
    const juce::StringArray& getFavoritePresetNames() const noexcept { return favoritePresetNames; }
    const MasterPreset& getDefaultPreset() const noexcept { return defaultPreset; }

    static constexpr const char* presetFileExtension = ".vlpreset";

private:
    void showAsCurrent (const juce::String& name, bool isUserPreset);
    juce::String makeUniqueName (const juce::String& name) const;
    void showLimitNotice (const juce::String& action);

    void finishSavePreset (int dialogSerial, int result, const juce::StringArray& fieldTexts);
    void finishPresetImport (int chooserSerial, const juce::Array<juce::File>& files);
    void chooseExportFile (int dialogSerial, int result, const juce::StringArray& fieldTexts, MasterPreset copy);
    void writeExportedPreset (int chooserSerial, const juce::Array<juce::File>& files, const MasterPreset& copy);

    juce::AudioProcessorValueTreeState& tree;

    juce::Component::SafePointer<juce::Button> nameButton, previousButton, nextButton,
                                               favouriteButton, saveButton, deleteButton;
    juce::Component::SafePointer<juce::ComboBox> controlBox, characterBox, atmosphereBox, powerBox;

    MasterPreset defaultPreset;
    std::vector<MasterPreset> userPresets;
    juce::StringArray favoritePresetNames;
    juce::String currentPresetName;

    // A result is taken only from the dialog or chooser it was opened for.
    std::unique_ptr<DesktopServices::Pending> saveDialog, exportDialog, presetFileChooser;
    int saveDialogSerial = 0, exportDialogSerial = 0, chooserSerial = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MasterPresetController)
    JUCE_DECLARE_NON_COPYABLE (MasterPresetController)
};
