#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SoundboardEngine;
class VelmorAudioProcessor;

// The editor's one child, holding the whole interface. The cards, bars and pages arrive here.
class MainView : public juce::Component
{
public:
    MainView (juce::AudioProcessorValueTreeState& tree, std::function<float()> inputLevel,
              std::function<float()> outputLevel, SoundboardEngine& soundboard, VelmorAudioProcessor& processor);
    ~MainView() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
