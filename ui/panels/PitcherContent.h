#pragma once

#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MidiLearnEngine;

// The pitch corrector's panel: retune speed and correction amount, and the key and scale that
// give the target notes. Side by side on the desktop, stacked in the compact layout. The two boxes
// follow their parameters on a timer, so that presets, automation and restored states show; a box
// moves only when its parameter moved, never over the user's own pick. Message thread only.
class PitcherContent : public juce::Component,
                       private juce::Timer
{
public:
    static const juce::StringArray& getKeyNames();
    static const juce::StringArray& getScaleNames();

    PitcherContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters, MidiLearnEngine& midiLearn);
    ~PitcherContent() override;

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compactMode; }

    void setKeyFromCombo();
    void setScaleFromCombo();

    // Shows a key or scale that changed since the last tick, as the timer does; writes nothing.
    void timerCallback() override;

    void resized() override;

    RotaryKnob retuneKnob { "Retune Speed", false };
    RotaryKnob correctionKnob { "Correction", false };
    juce::Label keyLabel, scaleLabel;
    juce::ComboBox keyBox, scaleBox;

private:
    // A box and the parameter value it last took from the tree.
    struct Follower
    {
        juce::ComboBox& box;
        const juce::String& paramID;
        int lastSeen = -1;
    };

    void follow (Follower& follower);

    bool compactMode = false;
    juce::AudioProcessorValueTreeState& parameters;
    Follower keyFollower, scaleFollower;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> retuneAttachment, correctionAttachment;
    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;
    std::vector<std::unique_ptr<RightClickReset>> resetListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherContent)
};
