/*
 * Declares the panel that joins reverb, delay and wet-cut controls to an
 * AudioProcessorValueTreeState. The owner passes in the parameter state and six functions that
 * return meter levels; the panel then runs on its own timer and needs no calls to stay current.
 * The controls are public members, so code outside can reach them directly, while the attachments
 * and handlers bound to them stay private.
 */
#pragma once

#include "ui/look/DragValueBox.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/LevelMeter.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The Atmosphere card's content: reverb on the left, the tempo-synced delay on the right, each with
// its send meters, and the low and high cut of the combined wet signal along the bottom. The decay
// and rate boxes and the cut slider write their parameters themselves and follow them on the timer.
// Message thread only.
class AtmosphereContent : public juce::Component,
                          public juce::Timer,
                          private juce::ChangeListener
{
public:
    using LevelSource = std::function<float()>;

    // About 15 ticks a second, for the meters and for the controls without an attachment.
    static constexpr int timerIntervalMs = 66;
    // In seconds, and used by the right-click reset; it must lie within the decay box's range of
    // 0.1 to 10.
    static constexpr double decayDefault = 1.8;
    // An index into the rate list, where 2 is "1/8".
    static constexpr int rateDefault = 2;
    static constexpr juce::uint32 onColour = 0xff1d9e75;
    static constexpr juce::uint32 themeColour = 0xffee1489;

    // Levels in dB. An empty source leaves its meter as it is.
    AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                       LevelSource reverbSendInLevel, LevelSource reverbDuckGain, LevelSource reverbSendOutLevel,
                       LevelSource delaySendInLevel, LevelSource delayDuckGain, LevelSource delaySendOutLevel);
    ~AtmosphereContent() override;

    void setSendMetersHidden (bool hidden);
    bool areSendMetersHidden() const noexcept { return metersHidden; }
    void showAllControls();

    void resized() override;
    void timerCallback() override;

    RightPressSafeTextButton reverbOnButton { "On" };
    RotaryKnob reverbKnob { "Reverb", true };
    DragValueBox decayBox { DragValueBox::numberMode };
    RightPressSafeSlider reverbDuckingSlider;
    SendMeterTrio reverbMeters { "REVERB" };

    RightPressSafeTextButton delayOnButton { "On" };
    RotaryKnob delayKnob { "Delay", true };
    DragValueBox rateBox { DragValueBox::choiceMode };
    RightPressSafeTextButton stereoButton { "St" };
    RightPressSafeSlider delayDuckingSlider;
    SendMeterTrio delayMeters { "DELAY" };

    // It stands for two parameters, which a SliderAttachment cannot serve, hence writeCuts and the
    // timer.
    RightPressSafeSlider wetCutSlider;

    juce::Label reverbDuckingLabel, delayDuckingLabel;
    juce::Label lowCutLabel { {}, "Low Cut" }, highCutLabel { {}, "High Cut" };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyThemeColours();
    static void updateDuckingLabel (juce::Label& label, const juce::Slider& slider);
    void setUpDuckingSlider (juce::Slider& slider, juce::Label& label, const juce::String& paramID);
    void writeCuts();
    void feedMeters (SendMeterTrio& meters, const LevelSource& in, const LevelSource& duck, const LevelSource& out);

    // Held by reference: the state must outlive the panel, as the attachments and the parameter
    // pointers below depend on it.
    juce::AudioProcessorValueTreeState& state;
    bool metersHidden = false;

    // Looked up once in the constructor and not owned here.
    juce::RangedAudioParameter* decayParameter = nullptr;
    juce::RangedAudioParameter* lowCutParameter = nullptr;
    juce::RangedAudioParameter* highCutParameter = nullptr;
    juce::RangedAudioParameter* rateParameter = nullptr;

    // Declared after the controls, so they are destroyed first and can still detach from live
    // sliders and buttons.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> reverbAmountAttachment,
        reverbDuckingAttachment, delayAmountAttachment, delayDuckingAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> reverbOnAttachment, delayOnAttachment,
        stereoAttachment;

    // Called from the timer on the message thread; whatever they capture must stay valid as long
    // as the panel runs.
    LevelSource reverbSendInLevel, reverbDuckGain, reverbSendOutLevel;
    LevelSource delaySendInLevel, delayDuckGain, delaySendOutLevel;

    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickHandlers;
    std::unique_ptr<RangeSliderRightClickReset> wetCutReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereContent)
};
