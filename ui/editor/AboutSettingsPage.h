#pragma once

#include "processor/PluginProcessor.h"
#include "ui/look/Themes.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings window's "About" tab: version, build and framework, and the state of the update
// check the processor started. Polls the checker every two seconds.
class AboutSettingsPage : public juce::Component, private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 2000;

    explicit AboutSettingsPage (VelmorAudioProcessor&);
    ~AboutSettingsPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    void openDownloadPage();
    void setStatus (const juce::String& text, int paletteEntry);

    juce::Label versionName, versionValue, buildName, buildValue, frameworkName, frameworkValue,
                updateName, updateStatus;
    juce::TextButton downloadButton { "Download Update" };
    juce::Label releaseNotes;
    juce::TextButton diagnosticsButton { "Run Diagnostics" }, creditsButton { "Credits" };

    VelmorAudioProcessor& processor;
    // The palette the page was built with: its texts keep these colours for its whole life.
    const Theme theme;
    bool updateShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingsPage)
};
