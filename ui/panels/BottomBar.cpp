/*
 * Binds the bar's controls to the processor's parameters and keeps meters, captions and logo in
 * step with layout and theme. Attachments carry values between controls and parameters, while
 * levels are pulled from the two source functions on a timer. A theme change and a switch of
 * layout both end in resized(), which places the children and, in the full layout, refits the
 * logo. Captions are painted from the meters' bounds, so they follow the meters.
 */
#include "BottomBar.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"
#include "ui/panels/Logos.h"

#include <cmath>

namespace
{
const juce::Colour captionColour { 0xfff6eeea };
const juce::Colour inputModuleColour { 0xffa7e00b };
const juce::Colour outputModuleColour { 0xffee1489 };

// Maps -48 dB to 0 and 0 dB to 1 in a straight line, so -12 dB gives 36 / 48 = 0.75. Levels
// outside that span stick at the ends.
float meterProportion (float db)
{
    return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f);
}

// The box ends 3 pixels above the meter and reaches 10 past it on each side, so a 40 pixel meter
// gets a 60 pixel caption.
juce::Rectangle<int> captionAbove (const juce::Component& meter)
{
    return { meter.getX() - 10, meter.getY() - 17, meter.getWidth() + 20, 14 };
}
} // namespace

BottomBar::BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                      LevelSource inputSource, LevelSource outputSource, MidiLearnEngine& midiLearn,
                      HotkeyLearnEngine& hotkeys)
    : inputLevelSource (std::move (inputSource)), outputLevelSource (std::move (outputSource))
{
    inputKnob.slider.setRange (-12.0, 12.0, 0.0);
    outputKnob.slider.setRange (-12.0, 12.0, 0.0);
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (outputMeter);

    muteButton.setClickingTogglesState (true);
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff0000));
    muteButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    // A muted voice shows at a glance: the key lights red, not in the theme's ring.
    setLitInOnColour (muteButton);
    muteButton.setTooltip ("Mute your voice only -- soundboard playback keeps going");
    addAndMakeVisible (muteButton);
    muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, ParamIDs::globalVoiceMute,
                                                                                             muteButton);
    setControlParamIds (muteButton, ParamIDs::globalVoiceMute);
    // The click that switches the key off is what the attachment writes to the parameter.
    muteReset = std::make_unique<RightClickReset> (muteButton, [this] { muteButton.setToggleState (false, juce::sendNotification); },
                                                   &midiLearn, &hotkeys, ParamIDs::globalVoiceMute);

    logo.setImagePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);

    inputAttachment = attachSlider (parameters, ParamIDs::globalInputGainDb, inputKnob.slider);
    setControlParamIds (inputKnob.slider, ParamIDs::globalInputGainDb);
    outputAttachment = attachSlider (parameters, ParamIDs::globalOutputGainDb, outputKnob.slider);
    setControlParamIds (outputKnob.slider, ParamIDs::globalOutputGainDb);

    inputHover = std::make_unique<HoverInfoAttachment> (inputKnob, hoverTarget, "Input gain -- trims level before any processing");
    outputHover = std::make_unique<HoverInfoAttachment> (outputKnob, hoverTarget, "Output gain -- trims level after the full chain");
    // Zero dB leaves the level unchanged. The notification lets the attachment carry the reset to
    // the parameter; without it only the knob would move.
    inputReset = std::make_unique<RightClickReset> (inputKnob.slider, [this] { inputKnob.slider.setValue (0.0, juce::sendNotificationAsync); });
    outputReset = std::make_unique<RightClickReset> (outputKnob.slider, [this] { outputKnob.slider.setValue (0.0, juce::sendNotificationAsync); });

    startTimer (33);
    addThemeListener (this);
    // The argument is unused, so it may be null. This first call picks the logo, colours the knobs
    // and lays out the children.
    changeListenerCallback (nullptr);
}

BottomBar::~BottomBar()
{
    // Callbacks stop first, then the helpers go while the controls they refer to still exist.
    removeThemeListener (this);
    stopTimer();
    inputReset.reset();
    outputReset.reset();
    inputHover.reset();
    outputHover.reset();
    inputAttachment.reset();
    outputAttachment.reset();
    muteReset.reset();
    muteAttachment.reset();
}

void BottomBar::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;

    compact = shouldBeCompact;
    logo.setVisible (! compact);
    // The bar's size has not changed, so JUCE will not call this by itself. The repaint redraws
    // the captions, which move with the meters.
    resized();
    repaint();
}

void BottomBar::timerCallback()
{
    const std::pair<const LevelSource*, LevelMeter*> meters[] = { { &inputLevelSource, &inputMeter },
                                                                  { &outputLevelSource, &outputMeter } };
    for (const auto& [source, meter] : meters)
    {
        // An empty source leaves its meter as it is; an unchanged level repaints nothing.
        if (*source == nullptr)
            continue;
        const float level = meterProportion ((*source)());
        if (level != meter->getLevel())
            meter->setLevel (level);
    }
}

void BottomBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The silver logo is passed as a function, so it is fetched only if the chooser calls it. The
    // choice must precede resized(), which fits the logo from logoSource.
    logoSource = Logos::chooseBarLogo (Logos::getBevelledLogo(), [] () -> const juce::Image& { return Logos::getSilverLogo(); });

    // The bar prints its own captions above the meters: the knobs use their whole height.
    inputKnob.setLabelText ({});
    outputKnob.setLabelText ({});
    resized();

    const bool moduleColours = currentThemeIndex() == ThemeIndex::nubri;
    // Both cases set a colour, so leaving the nubri theme replaces the module colours.
    inputKnob.setFillColour (moduleColours ? inputModuleColour : juce::Colours::transparentBlack);
    outputKnob.setFillColour (moduleColours ? outputModuleColour : juce::Colours::transparentBlack);
    repaint();
}

void BottomBar::updateLogoImage()
{
    // Reduced once per slot size, not at every paint.
    const auto slot = logo.getLocalBounds();
    // Images compare by shared pixel data, not pixel by pixel, so the test is cheap. The slot is
    // in local bounds: moving the logo causes no refit, a new size or source does.
    if (slot == fittedSlot && fittedSource == logoSource)
        return;

    fittedSlot = slot;
    fittedSource = logoSource;
    fittedLogo = Logos::fitIntoSlot (logoSource, slot);
    logo.setImage (fittedLogo, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
}

juce::Rectangle<int> BottomBar::getInputCaptionArea() const
{
    return captionAbove (inputMeter);
}

juce::Rectangle<int> BottomBar::getOutputCaptionArea() const
{
    return captionAbove (outputMeter);
}

void BottomBar::paint (juce::Graphics& g)
{
    auto font = getUiFont (11.5f, true);
    font.setExtraKerningFactor (0.06f);
    g.setFont (font);
    g.setColour (captionColour);
    g.drawText ("INPUT", getInputCaptionArea(), juce::Justification::centred, false);
    g.drawText ("OUTPUT", getOutputCaptionArea(), juce::Justification::centred, false);
}

void BottomBar::resized()
{
    const int height = getHeight();
    auto area = getLocalBounds();

    if (! compact)
    {
        inputKnob.setBounds (area.removeFromLeft (56));
        area.removeFromLeft (6);
        const auto inputSlot = area.removeFromLeft (40);
        // The caption needs 17 pixels above the meter, so it stays inside a bar of at least 44:
        // (44 - 10) / 2 = 17.
        inputMeter.setBounds (inputSlot.getX() + (inputSlot.getWidth() - 40) / 2, (height - 10) / 2, 40, 10);

        // Taken from the right edge inwards. The fixed parts use 102 pixels on the left and 158 on
        // the right, so a 900 pixel bar leaves 640 for the logo.
        const auto muteSlot = area.removeFromRight (50);
        muteButton.setBounds (muteSlot.getX(), (height - 22) / 2, 50, 22);
        area.removeFromRight (6);
        outputKnob.setBounds (area.removeFromRight (56));
        area.removeFromRight (6);
        const auto outputSlot = area.removeFromRight (40);
        outputMeter.setBounds (outputSlot.getX() + (outputSlot.getWidth() - 40) / 2, (height - 10) / 2, 40, 10);

        logo.setBounds (area);
        // The compact layout skips this, so a logo changed meanwhile is fitted when the full
        // layout returns.
        updateLogoImage();
        return;
    }

    inputKnob.setBounds (area.removeFromLeft (56));
    outputKnob.setBounds (area.removeFromRight (56));
    const int d = area.getWidth();
    muteButton.setBounds (56 + (d - 84) / 2, (height - 40) / 2, 84, 40);

    const int half = (d + 1) / 2;
    // Half the space between the knobs, less half the key (42) and two gaps of 6. At a width of
    // 400, d is 288 and each meter gets 144 - 54 = 90: input meter 62 to 152, key 158 to 242,
    // output meter 248 to 338, right knob from 344. In a narrow bar the width stops at zero.
    const int meterWidth = half > 42 ? juce::jmax (half - 54, 0) : 0;
    inputMeter.setBounds (62, (height - 10) / 2, meterWidth, 10);
    outputMeter.setBounds (56 + 48 + d / 2, (height - 10) / 2, meterWidth, 10);
}
