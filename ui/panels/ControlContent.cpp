/*
 * Joins the gate, compressor and de-esser controls to their parameters and arranges them in a left
 * strip and two knob blocks. Sliders and buttons use attachments. The two value boxes are bound by
 * hand: their change handlers write to the parameters, and a timer copies outside changes back.
 * The frequency box works in kilohertz and its parameter in hertz, so each crossing scales by
 * 1000. The layout also stores the centres of two LEDs, which painting lights according to the
 * gate mode switch.
 */
#include "ControlContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"
#include "ui/panels/PlainParameterAccess.h"

namespace
{
const juce::Colour controlModuleColour { 0xffa7e00b };

// Leaves the text colour alone; applyThemeColours() sets it for all the captions.
void setUpCaption (juce::Label& label, const juce::String& text, bool bold)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.0f, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
}
} // namespace

ControlContent::ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
{
    gateSlider.setSliderStyle (juce::Slider::LinearVertical);
    gateSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gateSlider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (gateSlider);
    enablePercentagePopup (gateSlider);

    gateModeSwitch.setVertical (true);
    addAndMakeVisible (gateModeSwitch);

    compressorKnob.slider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (compressorKnob);

    colorBox.setLabel ("Color");
    colorBox.setRange (0.0, 200.0, 1.0);
    colorBox.setSuffix ("%");
    addAndMakeVisible (colorBox);

    deesserKnob.setLabelFontHeight (12.0f);
    deesserKnob.slider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (deesserKnob);

    freqBox.setLabel ("Freq");
    freqBox.setRange (2.0, 12.0, 0.1);
    freqBox.setSuffix ("kHz");
    addAndMakeVisible (freqBox);

    listenButton.setClickingTogglesState (true);
    listenButton.setTooltip ("Listen -- solos the isolated de-esser frequency band");
    addAndMakeVisible (listenButton);

    setUpCaption (gateLabel, "Gate", false);
    setUpCaption (gateModeLabel, "GATE", true);
    setUpCaption (aiModeLabel, "AI", true);
    // Clicks on these two captions pass through to the panel.
    gateModeLabel.setInterceptsMouseClicks (false, false);
    aiModeLabel.setInterceptsMouseClicks (false, false);
    for (auto* label : { &gateLabel, &gateModeLabel, &aiModeLabel })
        addAndMakeVisible (label);

    // The LEDs are the panel's own drawing: they follow the switch at once.
    gateModeSwitch.onStateChange = [this] { repaint(); };

    using Attachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    gateAttachment = attachSlider (parameters, ParamIDs::controlGateAmount, gateSlider);
    setControlParamIds (gateSlider, ParamIDs::controlGateAmount);
    compressorAttachment = attachSlider (parameters, ParamIDs::controlCompressorMacro, compressorKnob.slider);
    setControlParamIds (compressorKnob.slider, ParamIDs::controlCompressorMacro);
    deesserAttachment = attachSlider (parameters, ParamIDs::controlDeesserAmount, deesserKnob.slider);
    setControlParamIds (deesserKnob.slider, ParamIDs::controlDeesserAmount);
    listenAttachment = std::make_unique<Attachment> (parameters, ParamIDs::controlDeesserListen, listenButton);
    setControlParamIds (listenButton, ParamIDs::controlDeesserListen);
    gateModeAttachment = std::make_unique<Attachment> (parameters, ParamIDs::controlGateMode, gateModeSwitch);
    setControlParamIds (gateModeSwitch, ParamIDs::controlGateMode);
    setControlParamIds (colorBox, ParamIDs::controlColorAmount);
    setControlParamIds (freqBox, ParamIDs::controlDeesserFreq);

    // A missing parameter gives null, which the handlers and the timer check before each use.
    colorParam = parameters.getParameter (ParamIDs::controlColorAmount);
    freqParam = parameters.getParameter (ParamIDs::controlDeesserFreq);
    // The value comes from the parameter, so false is passed, as in the timer. The right-click
    // resets below pass true.
    if (colorParam != nullptr)
        colorBox.setValue (readPlainValue (colorParam), false);
    // Hertz to kilohertz: 5200 shows as 5.2.
    if (freqParam != nullptr)
        freqBox.setValue (readPlainValue (freqParam) / 1000.0f, false);

    colorBox.onChange = [this]
    {
        if (colorParam != nullptr)
            writePlainValue (colorParam, (float) colorBox.getValue());
    };
    freqBox.onChange = [this]
    {
        // Back to hertz, the reverse of the division used when reading: 5.2 is written as 5200.
        if (freqParam != nullptr)
            writePlainValue (freqParam, (float) freqBox.getValue() * 1000.0f);
    };

    // The vector owns the attachments for the panel's lifetime. This helper refers to the hover
    // target only while the constructor runs.
    auto hover = [this, &hoverTarget] (juce::Component& control, const char* text)
    {
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (control, hoverTarget, text));
    };
    hover (gateSlider, "Gate -- cuts background noise between phrases; drag to bottom to turn off");
    hover (gateModeSwitch,
           "Gate / AI switch -- top: classic threshold gate that cuts noise between phrases; bottom: AI Denoise, neural noise "
           "reduction that can suppress steady background noise even while you're talking (the Gate slider sets its blend). "
           "AI needs a 48kHz sample rate");
    hover (compressorKnob, "Compressor -- evens out loud and quiet moments");
    hover (colorBox,
           "Color -- mode-specific tonal tilt that follows the Compressor (warmer lows, softer highs); 0% is neutral, up to "
           "200%. Has no effect while Compressor is at 0");
    hover (deesserKnob, "De-esser -- tames harsh S/T sibilance");
    hover (freqBox, "Frequency -- which range the de-esser targets. Drag, scroll, or double-click to type");
    hover (listenButton, "Listen -- solos the isolated frequency band so you can hear exactly what's being targeted");

    auto reset = [this] (juce::Component& control, std::function<void()> action)
    {
        resetListeners.push_back (std::make_unique<RightClickReset> (control, std::move (action)));
    };
    reset (gateSlider, [this] { gateSlider.setValue (0.0, juce::sendNotificationAsync); });
    reset (compressorKnob.slider, [this] { compressorKnob.slider.setValue (0.0, juce::sendNotificationAsync); });
    reset (colorBox, [this] { colorBox.setValue (0.0, true); });
    reset (deesserKnob.slider, [this] { deesserKnob.slider.setValue (0.0, juce::sendNotificationAsync); });
    // Zero lies outside the box's range of 2 to 12 kHz, so this control resets to 5.2 kHz instead.
    reset (freqBox, [this] { freqBox.setValue (5.2, true); });

    // Only the two value boxes depend on the timer; the other controls are updated by their
    // attachments.
    startTimer (66);
    addThemeListener (this);
    // Comes last because it colours the captions, button, knobs and slider set up above.
    applyThemeColours();
}

ControlContent::~ControlContent()
{
    // Theme changes and timer ticks end before anything is released. The attachments are then
    // dropped while the controls they refer to still exist.
    removeThemeListener (this);
    stopTimer();
    resetListeners.clear();
    hoverAttachments.clear();
    gateAttachment.reset();
    compressorAttachment.reset();
    deesserAttachment.reset();
    listenAttachment.reset();
    gateModeAttachment.reset();
}

void ControlContent::timerCallback()
{
    // Both values are positive, where the framework's comparison is relative to the larger one.
    if (colorParam != nullptr)
    {
        const float v = readPlainValue (colorParam);
        // Both sides are compared as float. The same decimal held as a double and as a float can
        // differ slightly, which would set the box again on every tick.
        if (! juce::approximatelyEqual ((float) colorBox.getValue(), v))
            colorBox.setValue (v, false);
    }

    if (freqParam != nullptr)
    {
        // Scaled before the comparison, so both sides are in kilohertz.
        const float f = readPlainValue (freqParam) / 1000.0f;
        if (! juce::approximatelyEqual ((float) freqBox.getValue(), f))
            freqBox.setValue (f, false);
    }
}

void ControlContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
    repaint();
}

void ControlContent::applyThemeColours()
{
    for (auto* label : { &gateLabel, &gateModeLabel, &aiModeLabel })
        label->setColour (juce::Label::textColourId, getThemeLabelTextColour());
    listenButton.setColour (juce::TextButton::buttonOnColourId, getThemeColour (Palette::onColour));

    // In one theme the controls carry the module's colour. In the others the knobs are given a
    // transparent fill, while the slider has its override removed and falls back to its look and
    // feel.
    const bool moduleColours = currentThemeIndex() == ThemeIndex::nubri;
    const auto fill = moduleColours ? controlModuleColour : juce::Colours::transparentBlack;
    compressorKnob.setFillColour (fill);
    deesserKnob.setFillColour (fill);
    if (moduleColours)
        gateSlider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    else
        gateSlider.removeColour (juce::Slider::rotarySliderFillColourId);
    gateSlider.repaint();
}

void ControlContent::paint (juce::Graphics& g)
{
    // The switch is read at paint time, and on means AI, so exactly one LED is lit. The centres
    // come from resized(), which must have run first.
    const bool ai = gateModeSwitch.getToggleState();
    Vodovev3E::drawLed (g, gateLedCentre, 8.0f, ! ai);
    Vodovev3E::drawLed (g, aiLedCentre, 8.0f, ai);
}

void ControlContent::resized()
{
    for (auto* label : { &gateLabel, &gateModeLabel, &aiModeLabel })
        setStaticText (*label);

    const int width = getWidth(), height = getHeight();
    auto area = getLocalBounds();

    // The strip is consumed in order: the caption from the bottom, the mode column from the top,
    // and the gate slider gets what is between them.
    auto left = area.removeFromLeft (34);
    gateLabel.setBounds (left.removeFromBottom (14));

    // The column's parts add up to 13 + 3 + 10 + 46 + 10 + 3 + 13 = 98 px, which leaves 6 px spare
    // at its end. The gate LED is centred at y 21, the switch spans 26 to 72 and the AI LED is at
    // 77.
    auto column = left.removeFromTop (104).reduced (1, 0);
    const int cw = column.getWidth();
    gateModeLabel.setBounds (column.removeFromTop (13));
    column.removeFromTop (3);
    auto ledRow = column.removeFromTop (10);
    // cw is a width, not a position, so the 1 px lost on the left by reduced() is added back. With
    // cw at 32 the LED's centre is at x 17, in line with the middle of the switch.
    gateLedCentre = { (float) (cw / 2 + 1), (float) (ledRow.getY() + ledRow.getHeight() / 2) };
    const auto slot = column.removeFromTop (46);
    gateModeSwitch.setBounds ((cw - 30) / 2 + 1, slot.getY() + (slot.getHeight() - 46) / 2, 30, 46);
    ledRow = column.removeFromTop (10);
    aiLedCentre = { (float) (cw / 2 + 1), (float) (ledRow.getY() + ledRow.getHeight() / 2) };
    column.removeFromTop (3);
    aiModeLabel.setBounds (column.removeFromTop (13));

    left.removeFromTop (6);
    // At height 300 the remaining strip runs from 110 to 286, and the slider takes 114 to 282.
    gateSlider.setBounds (left.reduced (2, 4));

    area.removeFromLeft (6);
    auto right = area;
    auto top = right.removeFromTop (height / 2);
    auto bottom = right;

    auto inner = top.reduced (6);
    // The middle of the upper block. The lower block has the same left edge and width, so one box
    // width serves both.
    const int cx = inner.getX() + juce::jmax (inner.getWidth(), 0) / 2;
    // Sizes the centred box so that the listen button, 4 px further right and 26 wide, still fits
    // beside it with 3 px to spare. At width 200, cx is 120 and the box is 2 * 80 - 66 = 94 wide:
    // it spans 73 to 167 and the button 171 to 197. The limits of 84 and 100 take precedence over
    // that margin.
    const int boxW = juce::jlimit (84, 100, 2 * (width - cx) - 66);

    auto placeBlock = [boxW] (juce::Rectangle<int> block, int maxKnobHeight, RotaryKnob& knob, DragValueBox& box)
    {
        // Reserves 28 px for the 4 px gap and the 24 px box, then centres knob and box together. A
        // block 138 high gives a knob of 110 and no offset; one 188 high gives the full 120 and an
        // offset of 20. Where kh falls below zero the knob has no height, but the box is still
        // placed.
        const int kh = juce::jmin (maxKnobHeight, block.getHeight() - 28);
        knob.setBounds (block.getX() + (block.getWidth() - 100) / 2, block.getY() + (block.getHeight() - kh - 28) / 2, 100,
                        juce::jmax (kh, 0));
        box.setBounds (knob.getX() + (100 - boxW) / 2, knob.getY() + juce::jmax (kh, 0) + 4, boxW, 24);
    };
    placeBlock (inner, 120, compressorKnob, colorBox);
    placeBlock (bottom.reduced (6), 114, deesserKnob, freqBox);

    // Takes its place and height from the frequency box, so it must follow the second placeBlock()
    // call.
    listenButton.setBounds (freqBox.getRight() + 4, freqBox.getY(), 26, freqBox.getHeight());
}
