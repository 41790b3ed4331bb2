#pragma once

#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class RightClickReset;

// The instrument preamp: drive, three tone bands and output level in one row. Built with the
// parameter tree alone, so its knobs reset and join macros but learn nothing. Message thread only.
class InstrumentPreampView : public juce::Component
{
public:
    explicit InstrumentPreampView (juce::AudioProcessorValueTreeState& tree);
    ~InstrumentPreampView() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    static constexpr int numKnobs = 5;

    // Left to right: "Gain", "Bass", "Mid", "Treble", "Level".
    std::array<RotaryKnob, numKnobs> knobs { { { "Gain", true }, { "Bass", true }, { "Mid", true },
                                               { "Treble", true }, { "Level", true } } };

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    std::vector<std::unique_ptr<RightClickReset>> resetHandlers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPreampView)
};
