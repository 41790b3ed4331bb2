#pragma once

#include "processor/PluginProcessor.h"
#include "ui/look/PopupTracking.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor window. For now an empty 1200 × 720 view; the panels are built inside it. Call-outs
// launched from its controls are recorded here and deleted with it.
class VelmorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public PopupTracker
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 720;

    explicit VelmorAudioProcessorEditor (VelmorAudioProcessor&);
    ~VelmorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    VelmorAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorAudioProcessorEditor)
};
