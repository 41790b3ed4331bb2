/*
 * Keeps the list of master presets (one Default built from the parameters' defaults, the user's
 * stored ones and the factory ones) and moves their values into and out of the parameter tree. A
 * preset is known by its name throughout: the menu, the step buttons and import all end in
 * applyMasterPreset, which looks the name up, sets the module boxes and then the parameters.
 * Dialogs, menus and file choosers answer later through callbacks that hold a weak reference, and
 * those of dialogs and choosers also carry a serial number, so an answer to a superseded request
 * is dropped.
 */
#include "MasterPresetController.h"

#include "engines/FactoryPresets.h"
#include "engines/PresetStores.h"
#include "processor/SettingsFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The current plain value, as the parameter's range reads its normalised value.
float getPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::String limitNotice (const juce::String& action)
{
    return "You've reached the " + juce::String (maxUserPresets) + "-preset limit. Delete a saved preset before "
         + action + " a new one.";
}

// Covers 0x00 to 0x1f, 0x7f and 0x80 to 0x9f. An ordinary space (0x20) and a no-break space (0xa0)
// are not counted.
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// A file of foreign origin holds whatever it likes: a user preset keeps a bounded name and author
// and the first value of each master-preset parameter only.
MasterPreset boundImportedPreset (const MasterPreset& loaded)
{
    MasterPreset preset = loaded;
    preset.name = cleanPresetText (loaded.name);
    preset.author = cleanPresetText (loaded.author);
    // The values are rebuilt in the order of the parameter list, which drops unknown ids and
    // repeats. An id the file lacks stays absent, and applyMasterPreset then gives that parameter
    // its default.
    preset.values.clear();

    for (const auto& id : getMasterPresetParameterIds())
    {
        const auto match = std::find_if (loaded.values.begin(), loaded.values.end(),
                                         [&id] (const PresetValue& v) { return v.id == id; });
        if (match != loaded.values.end())
            preset.values.push_back (*match);
    }

    return preset;
}
} // namespace

//==============================================================================
MasterPreset captureMasterPreset (juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  int controlPresetIndex, int characterPresetIndex,
                                  int atmospherePresetIndex, int powerPresetIndex)
{
    auto preset = makeMasterPreset (name, true, controlPresetIndex, characterPresetIndex, atmospherePresetIndex,
                                    powerPresetIndex);

    // An id the tree doesn't know is skipped, so the preset holds values only for parameters that
    // exist. They are plain values, not normalised ones.
    for (const auto& id : getMasterPresetParameterIds())
        if (auto* parameter = tree.getParameter (id))
            preset.values.push_back ({ id, getPlainValue (*parameter) });

    return preset;
}

// Reads the declared defaults rather than the current values, so the result doesn't depend on the
// state the tree is in when the controller is built.
MasterPreset makeDefaultMasterPreset (juce::AudioProcessorValueTreeState& tree)
{
    MasterPreset preset;
    preset.name = "Default";
    preset.isUser = false;

    for (const auto& id : getMasterPresetParameterIds())
        if (auto* parameter = tree.getParameter (id))
            preset.values.push_back ({ id, parameter->convertFrom0to1 (parameter->getDefaultValue()) });

    return preset;
}

juce::String cleanPresetText (const juce::String& text)
{
    // Works on whole code points, not bytes, so a character outside ASCII is kept or dropped as
    // one. The closing zero is needed because the string is rebuilt from a null-terminated UTF-32
    // pointer.
    std::vector<juce::juce_wchar> kept;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isControlCharacter (c))
            kept.push_back (c);
    kept.push_back (0);

    const juce::String cleaned (juce::CharPointer_UTF32 (kept.data()));
    // The second trim is for the cut: shortening to the maximum length can leave a space at the
    // new end.
    return cleaned.trim().substring (0, maxPresetNameLength).trimEnd();
}

juce::String makeUniquePresetName (const juce::String& name, const juce::StringArray& taken)
{
    // The comparison is case-sensitive, so "Pad" and "pad" count as two different names.
    if (! taken.contains (name))
        return name;

    for (int number = 2;; ++number)
    {
        const auto suffix = " (" + juce::String (number) + ")";
        // The base gives up as many characters as the suffix needs, so the result stays within the
        // length limit. With "Pad" and "Pad (2)" taken, number 2 fails and number 3 returns "Pad
        // (3)". The trim avoids a double space before the bracket when the cut falls after a
        // space.
        const auto base = name.substring (0, juce::jmax (0, maxPresetNameLength - suffix.length())).trimEnd();
        const auto candidate = base + suffix;
        if (! taken.contains (candidate))
            return candidate;
    }
}

//==============================================================================
MasterPresetController::MasterPresetController (juce::AudioProcessorValueTreeState& treeIn, Controls controls,
                                                ModulePresetBoxes boxes)
    : tree (treeIn),
      nameButton (&controls.nameButton), previousButton (&controls.previousButton), nextButton (&controls.nextButton),
      favouriteButton (&controls.favouriteButton), saveButton (&controls.saveButton), deleteButton (&controls.deleteButton),
      controlBox (&boxes.control), characterBox (&boxes.character), atmosphereBox (&boxes.atmosphere), powerBox (&boxes.power)
{
    // Only the lists are filled here; no parameter or box is touched until startUp, which needs
    // all of them to look names up.
    defaultPreset = makeDefaultMasterPreset (tree);
    userPresets = loadUserPresets();
    favoritePresetNames = loadFavoritePresets();

    controls.nameButton.onClick = [this] { showMasterPresetMenu(); };
    controls.previousButton.onClick = [this] { stepMasterPreset (-1); };
    controls.nextButton.onClick = [this] { stepMasterPreset (+1); };
    controls.favouriteButton.onClick = [this] { toggleFavoritePreset(); };
    controls.saveButton.onClick = [this] { showSavePresetDialog(); };
    controls.deleteButton.onClick = [this] { deleteSelectedPreset(); };
}

MasterPresetController::~MasterPresetController()
{
    // The click handlers capture this as a plain pointer, so a button that outlives the controller
    // must lose its handler here. A button that is already gone gives null and is passed over.
    for (auto* button : { nameButton.getComponent(), previousButton.getComponent(), nextButton.getComponent(),
                          favouriteButton.getComponent(), saveButton.getComponent(), deleteButton.getComponent() })
        if (button != nullptr)
            button->onClick = nullptr;
}

void MasterPresetController::startUp (juce::AudioProcessor::WrapperType wrapperType)
{
    // Standalone sets the parameters to the launch preset, or to Default when the setting is empty
    // or names a preset that no longer exists. In a host the parameters are left as they are, and
    // only a preset that fits them is looked up and named.
    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        auto name = readLaunchMasterPresetSetting();
        if (name.isEmpty() || findMasterPreset (name) == nullptr)
            name = defaultPreset.name;
        applyMasterPreset (name);
    }
    else
    {
        selectMatchingMasterPreset();
    }

    // selectMatchingMasterPreset sets the name but not this button, so it is brought up to date
    // here.
    updateFavouriteButton();
}

//==============================================================================
const MasterPreset* MasterPresetController::findMasterPreset (const juce::String& name) const
{
    // Default comes first, then user, then factory presets, and the first match hides later ones
    // of the same name. The pointer may lead into userPresets, so it must not be used after that
    // list is replaced or changed.
    if (defaultPreset.name == name)
        return &defaultPreset;

    const auto hasName = [&name] (const MasterPreset& p) { return p.name == name; };

    const auto user = std::find_if (userPresets.begin(), userPresets.end(), hasName);
    if (user != userPresets.end())
        return &*user;

    const auto& factory = getFactoryPresets();
    const auto match = std::find_if (factory.begin(), factory.end(), hasName);
    return match != factory.end() ? &*match : nullptr;
}

// Lists the names in the order findMasterPreset searches. Stepping and matching follow this order,
// and Default makes sure the list is never empty.
juce::StringArray MasterPresetController::collectMasterPresetNames() const
{
    juce::StringArray names (defaultPreset.name);
    for (const auto& preset : userPresets)
        names.add (preset.name);
    for (const auto& preset : getFactoryPresets())
        names.add (preset.name);
    return names;
}

void MasterPresetController::applyMasterPreset (const juce::String& name)
{
    const auto* found = findMasterPreset (name);
    if (found == nullptr)
        return;

    // The boxes' handlers run here and may reach back into this object: work on a copy.
    const auto preset = *found;

    // An index past a box's list clears it, and its handler applies nothing.
    const auto select = [] (juce::ComboBox* box, int index)
    {
        // The synchronous notification makes the box's handler run before this call returns, so
        // its parameter changes come before the loop below. An asynchronous one would arrive later
        // and overwrite the preset's own values.
        if (box != nullptr)
            box->setSelectedItemIndex (index, juce::sendNotificationSync);
    };
    select (controlBox, preset.controlPresetIndex);
    select (characterBox, preset.characterPresetIndex);
    select (atmosphereBox, preset.atmospherePresetIndex);
    select (powerBox, preset.powerPresetIndex);

    // After the module presets, so that the preset's own decay wins over the reverb curve's.
    for (const auto& id : getMasterPresetParameterIds())
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            continue;

        const auto value = std::find_if (preset.values.begin(), preset.values.end(),
                                         [&id] (const PresetValue& v) { return v.id == id; });
        // A parameter the preset doesn't mention goes to its default, so nothing of the preset
        // applied before it lingers. Stored values are plain and must be normalised before they go
        // to the host.
        parameter->setValueNotifyingHost (value != preset.values.end() ? parameter->convertTo0to1 (value->v)
                                                                        : parameter->getDefaultValue());
    }

    showAsCurrent (preset.name, preset.isUser);
}

// Changes no parameter: it names the first preset whose stored values all agree with the current
// ones. When none agrees, the name and the button text stay as they were.
void MasterPresetController::selectMatchingMasterPreset()
{
    for (const auto& name : collectMasterPresetNames())
    {
        const auto* preset = findMasterPreset (name);
        if (preset == nullptr)
            continue;

        const bool matches = std::all_of (preset->values.begin(), preset->values.end(), [this] (const PresetValue& v)
        {
            auto* parameter = tree.getParameter (v.id);
            // The tolerance is in plain units and absorbs the rounding of the normalised round
            // trip: 0.5008 still matches a stored 0.5, while 0.502 doesn't. A value whose
            // parameter doesn't exist can't prevent a match.
            return parameter == nullptr || ! (std::abs (getPlainValue (*parameter) - v.v) > 0.001f);
        });

        if (matches)
        {
            currentPresetName = preset->name;
            if (nameButton != nullptr)
                nameButton->setButtonText (currentPresetName);
            return;
        }
    }
}

void MasterPresetController::showAsCurrent (const juce::String& name, bool isUserPreset)
{
    // The name must be set before updateFavouriteButton runs, since that reads currentPresetName
    // to choose its text.
    currentPresetName = name;
    if (nameButton != nullptr)
        nameButton->setButtonText (name);
    if (deleteButton != nullptr)
        deleteButton->setVisible (isUserPreset);
    updateFavouriteButton();
}

//==============================================================================
juce::PopupMenu MasterPresetController::buildMasterPresetMenu (juce::StringArray& names) const
{
    // Item ids and names grow together: the item with id n stands for names[n - 1], so Default
    // gets id 1 and names[0]. A favourite is added again under its own group, with a second id for
    // the same name.
    names.clear();
    const auto addPresetMenuItem = [&names] (juce::PopupMenu& menu, const juce::String& name)
    {
        names.add (name);
        menu.addItem (names.size(), name);
    };
    const auto addPlaceholderIfEmpty = [] (juce::PopupMenu& menu)
    {
        // Id 1 is also Default's, but this item is disabled and can't be chosen, so the two don't
        // clash.
        if (menu.getNumItems() == 0)
            menu.addItem (1, "(none yet)", false);
    };

    const auto& factory = getFactoryPresets();

    juce::PopupMenu menu;
    addPresetMenuItem (menu, defaultPreset.name);
    menu.addSeparator();

    juce::PopupMenu favourites;
    for (const auto& preset : userPresets)
        if (isFavoritePreset (preset.name))
            addPresetMenuItem (favourites, preset.name);
    for (const auto& preset : factory)
        if (isFavoritePreset (preset.name))
            addPresetMenuItem (favourites, preset.name);
    addPlaceholderIfEmpty (favourites);
    menu.addSubMenu ("Favorites", favourites);

    juce::PopupMenu user;
    for (const auto& preset : userPresets)
        addPresetMenuItem (user, preset.name);
    addPlaceholderIfEmpty (user);
    menu.addSubMenu ("User Presets", user);

    // Categories appear in the order in which the factory list first uses them.
    juce::StringArray categories;
    for (const auto& preset : factory)
        categories.addIfNotAlreadyThere (preset.category);

    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        for (const auto& preset : factory)
            if (preset.category == category)
                addPresetMenuItem (sub, preset.name);
        menu.addSubMenu (category, sub);
    }

    menu.addSeparator();
    const auto* current = findMasterPreset (currentPresetName);
    // The two commands have negative ids, apart from the presets' positive ones and from 0, which
    // JUCE returns when the menu is dismissed.
    menu.addItem (-2, "Export Selected Preset...", current != nullptr && current->isUser);
    menu.addItem (-1, "Import Preset...");
    return menu;
}

void MasterPresetController::showMasterPresetMenu()
{
    if (nameButton == nullptr)
        return;

    juce::StringArray names;
    auto menu = buildMasterPresetMenu (names);
    // The menu answers after this method has returned. The callback keeps its own copy of names,
    // so an id still means the entry that was on display even if the presets have changed since.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (nameButton.getComponent()),
                        [weak = juce::WeakReference<MasterPresetController> (this), names] (int result)
                        {
                            if (weak != nullptr)
                                weak->handleMasterPresetMenuResult (result, names);
                        });
}

void MasterPresetController::handleMasterPresetMenuResult (int result, const juce::StringArray& names)
{
    if (result == -1)
        importPresetFromDisk();
    else if (result == -2)
        exportSelectedPresetToDisk();
    else if (result >= 1 && result <= names.size())
        applyMasterPreset (names[result - 1]);
}

void MasterPresetController::stepMasterPreset (int direction)
{
    const auto names = collectMasterPresetNames();
    const int count = names.size();
    const int i = names.indexOf (currentPresetName);

    // C++ remainders keep the sign, hence the added count. With 10 names, stepping back from 0
    // gives (10 - 1) % 10 = 9, and stepping on from 9 gives 0. When the current name isn't listed,
    // forward starts at the first name and backward at the last.
    const int target = i >= 0 ? (count + (i + direction) % count) % count
                              : (direction > 0 ? 0 : count - 1);
    applyMasterPreset (names[target]);
}

bool MasterPresetController::isFavoritePreset (const juce::String& name) const
{
    return favoritePresetNames.contains (name);
}

void MasterPresetController::toggleFavoritePreset()
{
    if (currentPresetName.isEmpty())
        return;

    // Through the store, so that another instance's favourites written meanwhile are kept.
    favoritePresetNames = isFavoritePreset (currentPresetName) ? removeFavoritePreset (currentPresetName)
                                                               : addFavoritePreset (currentPresetName);
    updateFavouriteButton();
}

void MasterPresetController::updateFavouriteButton()
{
    if (favouriteButton == nullptr)
        return;

    // After a deletion, or before any preset is known, there is no name to mark, so the button is
    // disabled. Its text tells what a click will do, not the present state.
    const bool hasCurrent = currentPresetName.isNotEmpty();
    favouriteButton->setEnabled (hasCurrent);
    favouriteButton->setButtonText (hasCurrent && isFavoritePreset (currentPresetName) ? "Unfavorite" : "Favorite");
}

void MasterPresetController::deleteSelectedPreset()
{
    const auto* preset = findMasterPreset (currentPresetName);
    if (preset == nullptr || ! preset->isUser)
        return;

    // Only the preset shown, and only from what is stored now.
    userPresets = removeUserPreset (currentPresetName);

    // The preset pointer may have led into the list just replaced, so it isn't used from here on.
    // The parameters keep their values; only the name is forgotten.
    currentPresetName.clear();
    if (nameButton != nullptr)
        nameButton->setButtonText ("Master Preset");
    if (deleteButton != nullptr)
        deleteButton->setVisible (false);
    updateFavouriteButton();
}

//==============================================================================
juce::String MasterPresetController::makeUniqueName (const juce::String& name) const
{
    // What another instance stored meanwhile counts too.
    auto taken = collectMasterPresetNames();
    for (const auto& preset : loadUserPresets())
        taken.add (preset.name);
    return makeUniquePresetName (name, taken);
}

void MasterPresetController::showLimitNotice (const juce::String& action)
{
    getDesktopServices().showNotice ("Preset Limit Reached", limitNotice (action));
}

void MasterPresetController::showSavePresetDialog()
{
    // An early check that spares the user a dialog that couldn't succeed. It doesn't replace the
    // one in finishSavePreset.
    if ((int) userPresets.size() >= maxUserPresets)
    {
        showLimitNotice ("adding");
        return;
    }

    DesktopServices::Dialog dialog;
    dialog.title = "Save Master Preset";
    dialog.message = "Name this preset:";
    dialog.fields.add ({ "name", "My Preset", maxPresetNameLength });
    dialog.buttons.add (makeConfirmButton ("Save"));
    dialog.buttons.add (makeCancelButton());

    // Any earlier dialog is let go first, and the raised serial makes a late answer from it fail
    // the check in finishSavePreset.
    saveDialog.reset();
    const int serial = ++saveDialogSerial;
    saveDialog = getDesktopServices().showDialog (dialog,
        [weak = juce::WeakReference<MasterPresetController> (this), serial] (int result, const juce::StringArray& texts)
        {
            if (weak != nullptr)
                weak->finishSavePreset (serial, result, texts);
        });
}

void MasterPresetController::finishSavePreset (int dialogSerial, int result, const juce::StringArray& fieldTexts)
{
    // Only the newest dialog counts, and only once, because handling its answer resets saveDialog.
    if (dialogSerial != saveDialogSerial || saveDialog == nullptr)
        return;

    if (result == 1)
    {
        const auto typed = cleanPresetText (fieldTexts[0]);
        if (typed.isNotEmpty())
        {
            const auto name = makeUniqueName (typed);
            // The name is made unique first, since a later lookup by name would otherwise find the
            // older preset. An index of -1 means no selection, which is also what a ComboBox
            // reports when nothing is chosen.
            const auto preset = captureMasterPreset (tree, name,
                                                     controlBox != nullptr ? controlBox->getSelectedItemIndex() : -1,
                                                     characterBox != nullptr ? characterBox->getSelectedItemIndex() : -1,
                                                     atmosphereBox != nullptr ? atmosphereBox->getSelectedItemIndex() : -1,
                                                     powerBox != nullptr ? powerBox->getSelectedItemIndex() : -1);

            // The limit is the store's: another instance may have filled it while the dialog was open.
            if (addUserPreset (preset, userPresets))
                showAsCurrent (name, true);
            else
                showLimitNotice ("adding");
        }
    }

    saveDialog.reset();
}

void MasterPresetController::importPresetFromDisk()
{
    if ((int) userPresets.size() >= maxUserPresets)
    {
        showLimitNotice ("importing");
        return;
    }

    DesktopServices::FileRequest request;
    request.title = "Import a VELMOR preset";
    request.patterns = juce::String ("*") + presetFileExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // Import and export share one chooser and one serial, so starting either makes a pending
    // answer to the other invalid.
    presetFileChooser.reset();
    const int serial = ++chooserSerial;
    presetFileChooser = getDesktopServices().chooseFiles (request,
        [weak = juce::WeakReference<MasterPresetController> (this), serial] (const juce::Array<juce::File>& files)
        {
            if (weak != nullptr)
                weak->finishPresetImport (serial, files);
        });
}

void MasterPresetController::finishPresetImport (int serial, const juce::Array<juce::File>& files)
{
    // An empty list is a cancelled chooser and ends quietly, without a notice.
    if (serial != chooserSerial || files.isEmpty() || ! files.getFirst().existsAsFile())
        return;

    const auto file = files.getFirst();
    MasterPreset loaded;
    // An unreadable file and one whose name is empty after cleaning both end up with an empty
    // name, so the single check below handles both.
    auto preset = loadPresetFromFile (file, loaded) ? boundImportedPreset (loaded) : MasterPreset();

    if (preset.name.isEmpty())
    {
        getDesktopServices().showNotice ("Import Failed",
                                         "\"" + file.getFileName() + "\" isn't a valid VELMOR preset file.");
        return;
    }

    // Must come after the name was cleaned and shortened, because that can make it equal to an
    // existing one. The apply below goes by name and would then pick the wrong preset.
    preset.name = makeUniqueName (preset.name);
    if (! addUserPreset (preset, userPresets))
    {
        showLimitNotice ("importing");
        return;
    }

    applyMasterPreset (preset.name);
}

void MasterPresetController::exportSelectedPresetToDisk()
{
    const auto* preset = findMasterPreset (currentPresetName);
    if (preset == nullptr || ! preset->isUser)
        return;

    DesktopServices::Dialog dialog;
    dialog.title = "Export Preset";
    dialog.message = "Author name (shown to anyone who imports this -- leave blank for none):";
    dialog.fields.add ({ "author", {} });
    dialog.buttons.add (makeConfirmButton ("Export"));
    dialog.buttons.add (makeCancelButton());

    exportDialog.reset();
    const int serial = ++exportDialogSerial;
    // The callback takes a copy of the whole preset, because userPresets may change while the
    // dialog is open and leave the pointer dangling.
    exportDialog = getDesktopServices().showDialog (dialog,
        [weak = juce::WeakReference<MasterPresetController> (this), serial, copy = *preset] (int result, const juce::StringArray& texts)
        {
            if (weak != nullptr)
                weak->chooseExportFile (serial, result, texts, copy);
        });
}

void MasterPresetController::chooseExportFile (int dialogSerial, int result, const juce::StringArray& fieldTexts, MasterPreset copy)
{
    if (dialogSerial != exportDialogSerial || exportDialog == nullptr)
        return;

    // Reset before the result is examined, so cancelling closes the dialog as well.
    exportDialog.reset();
    if (result != 1)
        return;

    // Blank text clears any author the preset already had. Only the exported copy changes, not the
    // stored preset.
    copy.author = fieldTexts[0].trim();

    // A name may hold what a path may not ("A/B"): the suggestion stays one file in the folder.
    auto fileName = juce::File::createLegalFileName (copy.name);
    if (fileName.isEmpty())
        fileName = "Untitled";

    DesktopServices::FileRequest request;
    request.title = "Export \"" + copy.name + "\"";
    request.initialLocation = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                  .getChildFile (fileName + presetFileExtension);
    request.patterns = juce::String ("*") + presetFileExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                  | juce::FileBrowserComponent::warnAboutOverwriting;

    presetFileChooser.reset();
    const int serial = ++chooserSerial;
    // The copy travels on into this callback, so what is written is the preset as it was when the
    // export began, with the author just entered.
    presetFileChooser = getDesktopServices().chooseFiles (request,
        [weak = juce::WeakReference<MasterPresetController> (this), serial, copy] (const juce::Array<juce::File>& files)
        {
            if (weak != nullptr)
                weak->writeExportedPreset (serial, files, copy);
        });
}

void MasterPresetController::writeExportedPreset (int serial, const juce::Array<juce::File>& files, const MasterPreset& copy)
{
    // Drops a superseded chooser's answer and a cancelled one, whether that comes as an empty list
    // or as a file without a path.
    if (serial != chooserSerial || files.isEmpty() || files.getFirst().getFullPathName().isEmpty())
        return;

    const auto file = files.getFirst();
    if (! savePresetToFile (copy, file))
        getDesktopServices().showNotice ("Export Failed", "Couldn't write to \"" + file.getFullPathName() + "\".");
}
