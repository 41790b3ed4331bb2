/*
 * Edits the band gains of one instrument category at a time and manages the named presets saved
 * for it. The gains live in the parameter tree: knobs, presets and stored last-used values all
 * meet there, and band index i means the same band in the knobs, the parameter ids and a gain set.
 * A category chosen in the box goes through onCategoryChanged, which stores and loads gains, while
 * one changed elsewhere goes through followCategoryParameter, which just redraws. Both rebuild the
 * knobs and the preset list and then lay out again, as new knobs have no bounds.
 */
#include "InstrumentEqView.h"

#include "PlainParameterAccess.h"
#include "dsp/InstrumentEqCategories.h"
#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"

namespace
{
const juce::String presetBoxPrompt ("Instrument EQ Presets");
const juce::String noPresetsText ("No saved presets for this category");

// Rejects -1, which stands for an unselected box or a category not yet set, as well as values past
// the table.
bool isCategoryIndex (int index)
{
    return index >= 0 && index < (int) getInstrumentEqCategories().size();
}

void showPresetLimitNotice()
{
    getDesktopServices().showNotice ("Preset Limit Reached",
                                     "You've reached the " + juce::String (maxInstrumentEqPresets)
                                         + "-preset limit. Delete a saved preset before adding a new one.");
}

// Shown while dragging as "-3.5dB", not as a percentage.
void setUpDecibelKnob (juce::Slider& slider)
{
    slider.setRange (-12.0, 12.0, 0.0);
    slider.setTextValueSuffix ("dB");
    slider.setNumDecimalPlacesToDisplay (1);
}
} // namespace

const std::array<juce::String, numInstrumentEqPresetBands>& InstrumentEqView::instrumentEqBandParamIDs()
{
    // Built once, on the first call, so callers may keep the reference.
    static const auto ids = []
    {
        std::array<juce::String, numInstrumentEqPresetBands> result;
        for (int i = 0; i < numInstrumentEqPresetBands; ++i)
            result[(size_t) i] = ParamIDs::instrumentEqBandGain (i);
        return result;
    }();
    return ids;
}

InstrumentEqView::InstrumentEqView (juce::AudioProcessorValueTreeState& treeIn) : tree (treeIn)
{
    // Ids count up from 1 in table order, so the box's item index is also the index into the
    // category table.
    for (const auto& category : getInstrumentEqCategories())
        categoryBox.addItem (category.name, categoryBox.getNumItems() + 1);
    addAndMakeVisible (categoryBox);

    currentCategory = juce::roundToInt (readPlainValue (tree, ParamIDs::instrumentEqCategory));
    // Silent, and done before onChange is set: opening the view must not store or load gains as a
    // real change of category does.
    categoryBox.setSelectedItemIndex (currentCategory, juce::dontSendNotification);
    categoryBox.onChange = [this] { onCategoryChanged(); };

    setUpDecibelKnob (outputKnob.slider);
    addAndMakeVisible (outputKnob);
    outputAttachment = attachSlider (tree, ParamIDs::instrumentVolume, outputKnob.slider);
    setControlParamIds (outputKnob.slider, ParamIDs::instrumentVolume);
    outputResetHandler = std::make_unique<RightClickReset> (outputKnob.slider, [this]
    {
        outputKnob.slider.setValue (0.0, juce::sendNotificationAsync);
    });

    // Has to come before refreshPresetList below, which filters this list.
    presets = loadInstrumentEqPresets();

    presetBox.setTextWhenNothingSelected (presetBoxPrompt);
    presetBox.setTextWhenNoChoicesAvailable (noPresetsText);
    presetBox.onChange = [this] { applySelectedPreset(); };
    addAndMakeVisible (presetBox);

    saveButton.setTooltip ("Save the current band settings as a named preset for this category");
    saveButton.onClick = [this] { showSavePresetDialog(); };
    addAndMakeVisible (saveButton);

    deleteButton.setTooltip ("Delete the selected preset");
    deleteButton.onClick = [this] { deleteSelectedPreset(); };
    addChildComponent (deleteButton);

    // The box's index is used rather than currentCategory: a parameter value outside the table
    // leaves the box unselected, which gives -1, no band knobs and an empty preset list.
    rebuildForCategory (categoryBox.getSelectedItemIndex());
    refreshPresetList (categoryBox.getSelectedItemIndex());

    // A restored state, automation or a master preset can change the category while the view is
    // open; the knobs and presets then follow it.
    if (auto* parameter = tree.getParameter (ParamIDs::instrumentEqCategory))
        categoryFollower = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value)
        {
            followCategoryParameter (value);
        });
}

InstrumentEqView::~InstrumentEqView()
{
    categoryFollower.reset();
    // An open dialog closes without calling back.
    saveDialog.reset();
    outputResetHandler.reset();
    outputAttachment.reset();
    removeBandControls();
}

void InstrumentEqView::removeBandControls()
{
    // Each listener and attachment refers to its knob: they go first.
    bandResetHandlers.clear();
    bandAttachments.clear();
    bandKnobs.clear();
}

// Callers must lay out afterwards. The old controls go first, so two knobs are never attached to
// the same band parameter.
void InstrumentEqView::rebuildForCategory (int categoryIndex)
{
    if (! isCategoryIndex (categoryIndex))
        return;

    removeBandControls();

    const auto& bands = getInstrumentEqCategories()[(size_t) categoryIndex].bands;
    const auto& ids = instrumentEqBandParamIDs();
    for (int i = 0; i < numInstrumentEqPresetBands && i < (int) bands.size(); ++i)
    {
        // Held by pointer so that the knob stays at one address while the vector grows; its
        // attachment and reset lambda keep references to the slider.
        auto knob = std::make_unique<RotaryKnob> (bands[(size_t) i].name, true);
        auto& slider = knob->slider;
        setUpDecibelKnob (slider);
        addAndMakeVisible (*knob);
        bandAttachments.push_back (attachSlider (tree, ids[(size_t) i], slider));
        setControlParamIds (slider, ids[(size_t) i]);
        bandResetHandlers.push_back (std::make_unique<RightClickReset> (slider, [&slider]
        {
            slider.setValue (0.0, juce::sendNotificationAsync);
        }));
        bandKnobs.push_back (std::move (knob));
    }
}

void InstrumentEqView::refreshPresetList (int categoryIndex)
{
    presetBox.clear (juce::dontSendNotification);
    // Maps a box id to a place in presets, as shownPresetIndexes[id - 1]. If presets 0 and 2
    // belong to this category and 1 does not, ids 1 and 2 stand for 0 and 2.
    shownPresetIndexes.clear();

    if (isCategoryIndex (categoryIndex))
    {
        const auto& name = getInstrumentEqCategories()[(size_t) categoryIndex].name;
        int id = 1;
        for (int j = 0; j < (int) presets.size(); ++j)
        {
            if (presets[(size_t) j].category != name)
                continue;

            // An unnamed preset adds no item but keeps its id, so ids still index the list.
            if (presets[(size_t) j].name.isNotEmpty())
                presetBox.addItem (presets[(size_t) j].name, id);
            shownPresetIndexes.push_back (j);
            ++id;
        }
    }

    presetBox.setSelectedId (0, juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected (presetBox.getNumItems() > 0 ? presetBoxPrompt : noPresetsText);
    deleteButton.setVisible (false);
}

void InstrumentEqView::applyBandGains (const InstrumentEqGains& gains)
{
    const auto& ids = instrumentEqBandParamIDs();
    // The knobs are not touched here; they follow their parameters through the attachments.
    for (size_t i = 0; i < gains.size(); ++i)
        writePlainValue (tree, ids[i], gains[i]);
}

InstrumentEqGains InstrumentEqView::readBandGains() const
{
    InstrumentEqGains gains {};
    const auto& ids = instrumentEqBandParamIDs();
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = readPlainValue (tree, ids[i]);
    return gains;
}

void InstrumentEqView::applySelectedPreset()
{
    const int id = presetBox.getSelectedId();
    // Id 0 means nothing is selected: no gains are written and the delete button is hidden.
    const bool shown = id >= 1 && id <= (int) shownPresetIndexes.size();
    if (shown)
        applyBandGains (presets[(size_t) shownPresetIndexes[(size_t) id - 1]].bands);
    deleteButton.setVisible (shown);
}

void InstrumentEqView::deleteSelectedPreset()
{
    const int id = presetBox.getSelectedId();
    if (id < 1 || id > (int) shownPresetIndexes.size())
        return;

    // The store removes it from what is stored now, so presets another editor saved stay.
    presets = removeInstrumentEqPreset (presets[(size_t) shownPresetIndexes[(size_t) id - 1]]);
    // The list was just replaced, so the old indexes no longer fit it and must be rebuilt before
    // the next selection is looked up.
    refreshPresetList (categoryBox.getSelectedItemIndex());
}

void InstrumentEqView::showSavePresetDialog()
{
    // Counted in the store: another editor may have saved or deleted presets meanwhile.
    if ((int) loadInstrumentEqPresets().size() >= maxInstrumentEqPresets)
    {
        showPresetLimitNotice();
        return;
    }

    DesktopServices::Dialog dialog;
    dialog.title = "Save Instrument EQ Preset";
    dialog.message = "Name this preset:";
    dialog.fields.add ({ "name", "My Preset" });
    dialog.buttons.add (makeConfirmButton ("Save"));
    dialog.buttons.add (makeCancelButton());

    // Opening a new dialog closes the previous one; only the newest may answer.
    saveDialog.reset();
    // The callback carries its own copy of the number. If a second dialog opens, an answer from
    // the first arrives with 1 while the member holds 2, and savePresetAs drops it.
    const int serial = ++saveDialogSerial;
    saveDialog = getDesktopServices().showDialog (dialog, [safeThis = juce::Component::SafePointer<InstrumentEqView> (this),
                                                           serial] (int result, const juce::StringArray& texts)
    {
        // The pointer turns null when the view is deleted, so a late answer does nothing.
        if (safeThis != nullptr)
            safeThis->savePresetAs (serial, result, texts.isEmpty() ? juce::String() : texts[0]);
    });
}

void InstrumentEqView::savePresetAs (int dialogSerial, int result, const juce::String& typedName)
{
    // A replaced or deleted dialog still answers (with 0): it must neither save nor close the newer one.
    if (dialogSerial != saveDialogSerial || saveDialog == nullptr)
        return;

    // Any answer of the current dialog ends it, a cancel too. The typed name stays readable
    // because the callback passed a copy, not a reference into the dialog's texts.
    saveDialog.reset();

    const auto name = typedName.trim();
    // Category and gains are both read now, not when the dialog opened, so they belong together
    // even if the category changed in between.
    const int categoryIndex = categoryBox.getSelectedItemIndex();
    if (result != 1 || name.isEmpty() || ! isCategoryIndex (categoryIndex))
        return;

    InstrumentEqPreset preset;
    preset.name = name;
    preset.category = getInstrumentEqCategories()[(size_t) categoryIndex].name;
    preset.bands = readBandGains();

    std::vector<InstrumentEqPreset> stored;
    const bool added = addInstrumentEqPreset (preset, stored);
    presets = std::move (stored);
    refreshPresetList (categoryIndex);

    if (! added)
    {
        // The store filled up while the dialog was open.
        showPresetLimitNotice();
        return;
    }

    // Selects the category's last entry, whose id equals the number shown; this relies on the
    // store putting a new preset at the end. It is silent because the gains were just read from
    // the parameters, so the delete button has to be shown by hand.
    presetBox.setSelectedId ((int) shownPresetIndexes.size(), juce::dontSendNotification);
    deleteButton.setVisible (true);
}

void InstrumentEqView::onCategoryChanged()
{
    const int newCategory = categoryBox.getSelectedItemIndex();

    // Must come before the new category's gains are applied: both use the same parameters, and
    // reading later would store the new gains under the old name.
    if (isCategoryIndex (currentCategory))
        saveInstrumentEqLastUsed (getInstrumentEqCategories()[(size_t) currentCategory].name, readBandGains());

    {
        // On the message thread the follower is called during the write itself. The flag makes it
        // return at once; otherwise it would switch the view before the new gains are loaded. The
        // setter restores the flag at the end of the block.
        const juce::ScopedValueSetter<bool> ownWrite (writingCategory, true);
        writePlainValue (tree, ParamIDs::instrumentEqCategory, (float) newCategory);
    }

    if (isCategoryIndex (newCategory))
        applyBandGains (loadInstrumentEqLastUsed (getInstrumentEqCategories()[(size_t) newCategory].name));

    // The gains are already in the parameters here, so the new knobs attach to their final values.
    currentCategory = newCategory;
    rebuildForCategory (newCategory);
    refreshPresetList (newCategory);
    resized();
}

void InstrumentEqView::followCategoryParameter (float plainValue)
{
    const int category = juce::roundToInt (plainValue);
    // Skips the view's own write, a value outside the table and a category already shown; the last
    // also spares the preset selection from being cleared for nothing.
    if (writingCategory || ! isCategoryIndex (category) || category == currentCategory)
        return;

    // The gains in the parameters belong to whoever changed the category: nothing is stored.
    categoryBox.setSelectedItemIndex (category, juce::dontSendNotification);
    currentCategory = category;
    rebuildForCategory (category);
    refreshPresetList (category);
    resized();
}

void InstrumentEqView::resized()
{
    auto area = getLocalBounds().reduced (16);
    const int w = area.getWidth();

    auto header = area.removeFromTop (28);
    categoryBox.setBounds (header.removeFromLeft (200));
    header.removeFromLeft (16);
    // The delete button's place is kept while it is hidden, so the other controls do not shift
    // when it appears.
    deleteButton.setBounds (header.removeFromRight (60));
    header.removeFromRight (6);
    saveButton.setBounds (header.removeFromRight (28));
    header.removeFromRight (6);
    presetBox.setBounds (header.removeFromRight (260));

    area.removeFromTop (16);
    // One column more than there are bands, for the output knob, which takes what is left. With
    // seven bands and a width of 805 the bands get 100 each and the output 105.
    const int column = w / juce::jmax (1, (int) bandKnobs.size() + 1);

    // Taking columns off the left changes the area's x and width but not its y or height, so
    // reading those from the shared area is the same for each knob. A cell 100 wide holds a knob
    // 80 wide.
    auto placeKnob = [&area] (RotaryKnob& knob, juce::Rectangle<int> cell)
    {
        knob.setBounds (cell.getX() + 10, area.getY(), juce::jmax (0, cell.getWidth() - 20), area.getHeight());
    };

    for (auto& knob : bandKnobs)
        placeKnob (*knob, area.removeFromLeft (column));
    placeKnob (outputKnob, area);
}
