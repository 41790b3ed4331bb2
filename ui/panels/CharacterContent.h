#pragma once

#include "dsp/CharacterEq.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

// The Character EQ's response over 20 Hz … 20 kHz for the values it was last given, drawn with
// the same filter design as the audio path.
class CharacterEqCurve : public juce::Component
{
public:
    int curveIndex = 0;
    float lowGain = 0.0f, midGain = 0.0f, highGain = 0.0f;
    float lowCut = 0.0f, highCut = 1.0f;

    // The 160 frequencies drawn, 20 Hz to 20 kHz on a logarithmic scale.
    static const CharacterEq::ResponseCurve& getFrequencies();
    // The level in dB at each of them, floored at −60 dB.
    CharacterEq::ResponseCurve computeLevels() const;

    void paint (juce::Graphics&) override;
};

// The Character card's panel: the curve, three band faders and the two-thumb low and high cut.
// The curve and the cut thumbs follow the parameters on a 33 ms timer. Message thread only.
class CharacterContent : public juce::Component,
                         private juce::Timer,
                         private juce::ChangeListener
{
public:
    CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters);
    ~CharacterContent() override;

    void resized() override;

    // Copies the six values into the curve, repainting it only when one changed.
    void refreshCurve();
    // Follows the parameters now, as the timer does.
    void timerCallback() override;

    CharacterEqCurve curve;
    RightPressSafeSlider lowSlider, midSlider, highSlider, cutSlider;
    juce::Label lowLabel, midLabel, highLabel, lowCutLabel, highCutLabel;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();

    std::atomic<float>* curveValue = nullptr;
    std::atomic<float>* lowGainValue = nullptr;
    std::atomic<float>* midGainValue = nullptr;
    std::atomic<float>* highGainValue = nullptr;
    std::atomic<float>* lowCutValue = nullptr;
    std::atomic<float>* highCutValue = nullptr;
    juce::RangedAudioParameter* lowCutParam = nullptr;
    juce::RangedAudioParameter* highCutParam = nullptr;

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    std::vector<std::unique_ptr<HoverInfoAttachment>> hoverAttachments;
    std::vector<std::unique_ptr<RightClickReset>> resetListeners;
    std::unique_ptr<RangeSliderRightClickReset> cutResetListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterContent)
};
