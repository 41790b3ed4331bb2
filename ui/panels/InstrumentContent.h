#pragma once

#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"
#include "ui/look/Switches.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class HoverInfoAttachment;
class HoverInfoTarget;
class HotkeyLearnEngine;
class MidiLearnEngine;
class RightClickReset;

// The instrument channel's own panel: the channel's on switch and volume, and its reverb with nine
// algorithms whose three algorithm knobs change meaning (and caption) with the algorithm. The
// algorithm box follows its parameter wherever it is changed. Message thread only.
class InstrumentContent : public juce::Component
{
public:
    // Item order is the value of the algorithm parameter.
    static constexpr std::array<const char*, 9> reverbAlgorithmNames {
        "Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi"
    };

    // Captions of the first, second and third algorithm knob, per algorithm.
    static constexpr std::array<std::array<const char*, 3>, 9> reverbParamLabels { {
        { "HP", "LP", "Drift" },
        { "HP", "LP", "Drift" },
        { "HP", "LP", "Drift" },
        { "HP", "LP", "Dwell" },
        { "HP", "Pitch", "Amount" },
        { "HP", "LP", "Diffusion" },
        { "HP", "LP", "Length" },
        { "HP", "LP", "RiseTime" },
        { "Sample", "Noise", "Drift" },
    } };

    // The engines and the hover target must outlive the panel.
    InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& tree,
                       MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys);
    ~InstrumentContent() override;

    void resized() override;

    // Captions the algorithm knobs for an algorithm (clamped to the table); values stay.
    void setAlgorithmLabels (int index);
    // Selects the previous (-1) or next (+1) algorithm, wrapping round.
    void stepAlgorithm (int step);
    // The algorithm box's change handler: writes the parameter and recaptions the knobs.
    void setAlgorithmFromCombo();

    BypassToggleButton onButton { "ON" };
    RightPressSafeTextButton previousButton { "<" };
    juce::ComboBox algorithmBox;
    RightPressSafeTextButton nextButton { ">" };
    RotaryKnob decayKnob { "Decay", false };
    RotaryKnob mixKnob { "Mix", false };
    RotaryKnob firstAlgorithmKnob { "HP", false };
    RotaryKnob secondAlgorithmKnob { "LP", false };
    RotaryKnob thirdAlgorithmKnob { "Drift", false };
    RotaryKnob volumeKnob { "Volume", false };

private:
    void addKnob (RotaryKnob& knob, const juce::String& paramID, double minimum, double maximum, double resetValue,
                  const juce::String& helpText);
    // The parameter moved: the box and the captions show it, nothing is written back.
    void followAlgorithmParameter (float plainValue);

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;

    juce::AudioProcessorValueTreeState& tree;
    HoverInfoTarget& hoverTarget;
    MidiLearnEngine& midiLearn;

    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;
    std::vector<std::unique_ptr<RightClickReset>> resetHandlers;

    // Last, so that it stops calling back before anything it touches goes.
    std::unique_ptr<juce::ParameterAttachment> algorithmFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentContent)
};
