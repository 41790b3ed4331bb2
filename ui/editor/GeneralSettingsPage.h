#pragma once

#include "processor/PluginProcessor.h"
#include "ui/look/DesktopServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The settings window's "General" tab: input routing (standalone only), the batch import into the
// pads, studio mode, the launch master preset (standalone only) and the global hotkeys. Every
// change is applied and stored at once.
class GeneralSettingsPage : public juce::Component,
                            private juce::Timer
{
public:
    static constexpr int maxBatchFiles = 12;

    GeneralSettingsPage (juce::AudioProcessorValueTreeState&, SoundboardEngine&, VelmorAudioProcessor&);
    ~GeneralSettingsPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Asks for up to twelve audio files and loads them into pads 1–12 in the order chosen.
    void importPadsBatch();

private:
    void chooseSoundboardFiles (const juce::File& startingLocation);
    void loadChosenFiles (const juce::Array<juce::File>& files);
    // Pads load in the background: the status tells the result once every load of the batch has finished.
    void timerCallback() override;
    void buildLaunchList();
    void selectStoredLaunchPreset();

    juce::Label reconnectLabel, micLabel, instrumentLabel, soundboardLabel;
    juce::ToggleButton reconnectToggle;
    juce::ComboBox micCombo, instrumentCombo;
    juce::TextButton importButton { "Import 12 Pads..." };
    juce::Label importStatus, processingLabel;
    juce::ToggleButton studioToggle { "Studio Mode (adds latency)" };
    juce::Label launchLabel;
    juce::ComboBox launchCombo;
    juce::Label hotkeysLabel;
    juce::ToggleButton hotkeysToggle;

    SoundboardEngine& soundboard;
    VelmorAudioProcessor& processor;
    // The open batch chooser; replacing or deleting it closes it without calling back.
    std::unique_ptr<DesktopServices::Pending> chooser;

    // The batch being loaded: each accepted file's pad and load request, what was refused at once, and how
    // many files were chosen.
    struct PadRequest
    {
        int pad, request;
    };
    std::vector<PadRequest> importRequests;
    int importRefused = 0, importChosen = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsPage)
};
