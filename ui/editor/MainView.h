#pragma once

#include "ui/look/ControlProperties.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/panels/AirContent.h"
#include "ui/panels/AtmosphereContent.h"
#include "ui/panels/BottomBar.h"
#include "ui/panels/CharacterContent.h"
#include "ui/panels/ControlContent.h"
#include "ui/panels/ModuleFrame.h"
#include "ui/panels/MotionContent.h"
#include "ui/panels/PitcherContent.h"
#include "ui/panels/PowerContent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MacroEngine;
class SoundboardEngine;
class VelmorAudioProcessor;

// The editor's one child, holding the whole interface. Until its own layout arrives it shows the
// seven module cards with their panels in a plain row above the bottom bar, and a line at the
// top, where the top bar will go, with the help of the control under the mouse.
class MainView : public juce::Component,
                 public MacroEngineHost
{
public:
    MainView (juce::AudioProcessorValueTreeState& tree, std::function<float()> inputLevel,
              std::function<float()> outputLevel, SoundboardEngine& soundboard, VelmorAudioProcessor& processor);
    ~MainView() override;

    MacroEngine* getMacroEngine() override { return macroEngine; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // Stands in for the top bar's hint line.
    struct HoverLine final : juce::Component, HoverInfoTarget
    {
        void showHoverInfo (const juce::String& text) override;
        void clearHoverInfo() override;
        void paint (juce::Graphics&) override;

        juce::String text;
    };

    HoverLine hoverLine;
    BottomBar bottomBar;
    ControlContent controlContent;
    ModuleFrame controlCard;
    CharacterContent characterContent;
    ModuleFrame characterCard;
    AtmosphereContent atmosphereContent;
    ModuleFrame atmosphereCard;
    PowerContent powerContent;
    ModuleFrame powerCard;
    MotionContent motionContent;
    ModuleFrame motionCard;
    PitcherContent pitchContent;
    ModuleFrame pitchCard;
    AirContent airContent;
    ModuleFrame airCard;

    // The cards from left to right.
    std::vector<ModuleFrame*> getCards();

private:
    void bindCard (ModuleFrame& card, const juce::String& trimID, const juce::String& powerID, VelmorAudioProcessor& processor);

    MacroEngine* macroEngine = nullptr;
    juce::AudioProcessorValueTreeState& parameters;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> trimAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> powerAttachments;
    std::vector<std::unique_ptr<RightClickReset>> powerResetListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
