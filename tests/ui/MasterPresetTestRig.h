/*
 * Builds a live processor with plain buttons and combo boxes around a MasterPresetController, so a
 * test can drive the controls and read what reached the parameters. A box change runs through
 * onChange, which counts it in boxChanges and then applies the module preset at the selected
 * index. WriteRecorder can listen to the same processor and log the writes and gestures that
 * follow. The free functions make user presets to feed in and look up factory presets to compare
 * with.
 */
#pragma once

#include "engines/FactoryPresets.h"
#include "engines/PresetStores.h"
#include "processor/ParameterIDs.h"
#include "ui/editor/MasterPresetController.h"
#include "ui/editor/ModulePresets.h"
#include "ui/UiTestHelpers.h"

#include <array>

namespace presettest
{
using namespace velmor::test;

// A processor, the six top-bar buttons and the four cards' preset boxes, wired as the main view
// wires them, and the model under test.
struct Rig
{
    // The values index boxChanges, and makeUserPreset takes its four indexes in this same order.
    enum Box { control, character, atmosphere, power };

    Rig()
    {
        wire (controlBox, getControlModulePresets(), control);
        wire (characterBox, getCharacterModulePresets(), character);
        wire (atmosphereBox, getAtmosphereModulePresets(), atmosphere);
        wire (powerBox, getPowerModulePresets(), power);
        deleteButton.setVisible (false);
        makeModel();
    }

    void makeModel()
    {
        // On a second call the new model is built before the assignment destroys the old one, so
        // for a moment both exist on the same controls.
        model = std::make_unique<MasterPresetController> (
            processor->apvts,
            MasterPresetController::Controls { nameButton, previousButton, nextButton, favouriteButton, saveButton, deleteButton },
            MasterPresetController::ModulePresetBoxes { controlBox, characterBox, atmosphereBox, powerBox });
    }

    // As a card: items 1 … N, the first shown, and a change applies the chosen module preset.
    void wire (juce::ComboBox& box, const std::vector<ModulePreset>& list, Box slot)
    {
        // Ids start at 1 because a ComboBox keeps id 0 for "nothing selected".
        box.addItemList (getModulePresetNames (list), 1);
        // Selected silently and before onChange is set, so wiring leaves the change counts at 0.
        box.setSelectedId (1, juce::dontSendNotification);
        // The list is captured by reference and must outlive the box.
        box.onChange = [this, &box, &list, slot]
        {
            ++boxChanges[(size_t) slot];
            applyModulePresetAt (processor->apvts, list, box.getSelectedItemIndex());
        };
    }

    // What a new instance applies when it has no stored state.
    void applyFirstOpenPresets()
    {
        // The motion list has no box here, so its values can only come from this direct write.
        // front() needs each list to hold at least one preset.
        for (const auto* list : { &getControlModulePresets(), &getCharacterModulePresets(), &getAtmosphereModulePresets(),
                                  &getPowerModulePresets(), &getMotionModulePresets() })
            applyModulePresetValues (processor->apvts, list->front());
    }

    float value (const juce::String& id) { return getParameter (*processor, id); }

    std::unique_ptr<VelmorAudioProcessor> processor = makeProcessor();
    juce::TextButton nameButton { "Default" }, previousButton { "<" }, nextButton { ">" }, favouriteButton { "Favorite" },
                     saveButton { "+" }, deleteButton { "DELETE" };
    juce::ComboBox controlBox, characterBox, atmosphereBox, powerBox;
    std::array<int, 4> boxChanges {};
    // Declared last so that it is destroyed first, while the controls and the processor it was
    // given still exist.
    std::unique_ptr<MasterPresetController> model;
};

// Records every parameter write, and any change gesture, while it lives.
struct WriteRecorder final : juce::AudioProcessorParameter::Listener
{
    // The processor must outlive the recorder, whose destructor unregisters from the same
    // parameters.
    explicit WriteRecorder (VelmorAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~WriteRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        // The index is the parameter's place in getParameters(). Writes are kept in order with
        // repeats, so count() tells one write from two.
        writes.add (dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID());
    }

    // Called at the start and again at the end of a gesture, so one complete gesture adds 2.
    void parameterGestureChanged (int, bool) override { ++gestures; }

    int count (const juce::String& id) const
    {
        int n = 0;
        for (const auto& w : writes)
            n += w == id ? 1 : 0;
        return n;
    }

    VelmorAudioProcessor& processor;
    juce::StringArray writes;
    int gestures = 0;
};

inline MasterPreset makeUserPreset (const juce::String& name, std::vector<PresetValue> values = {},
                                    std::array<int, 4> indexes = { 0, 0, 0, 0 })
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = true;
    preset.values = std::move (values);
    preset.controlPresetIndex = indexes[0];
    preset.characterPresetIndex = indexes[1];
    preset.atmospherePresetIndex = indexes[2];
    preset.powerPresetIndex = indexes[3];
    return preset;
}

inline std::vector<MasterPreset> userPresetsNamed (std::initializer_list<const char*> names)
{
    std::vector<MasterPreset> presets;
    for (auto* name : names)
        presets.push_back (makeUserPreset (name));
    return presets;
}

inline juce::StringArray namesOf (const std::vector<MasterPreset>& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p.name);
    return names;
}

// The reference points into the factory list. An unknown name throws, so a misspelt one ends the
// test with that name in the message.
inline const MasterPreset& factoryPreset (const juce::String& name)
{
    for (const auto& p : getFactoryPresets())
        if (p.name == name)
            return p;
    throw std::runtime_error ("no factory preset " + name.toStdString());
}

inline juce::String lastFactoryName()
{
    return getFactoryPresets().back().name;
}
} // namespace presettest
