/*
 * Builds and runs a panel with a reverb column and a delay column above a shared strip for the wet
 * cuts. The on buttons, amount knobs and ducking sliders are tied to their parameters by
 * attachments. Decay, rate and the two cuts have none: their callbacks write the parameters, and
 * the timer reads them back to show changes made elsewhere. The same timer feeds the send meters
 * from the level sources while they are shown. The metersHidden flag drives both visibility and
 * layout, so the methods that touch visibility end by calling resized.
 */
#include "AtmosphereContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"
#include "ui/panels/PlainParameterAccess.h"

namespace
{
// The position in this list is the rate parameter's plain value, as the box's index is written to
// it directly. The order therefore has to match the parameter's own.
const juce::StringArray rateChoices { "1/2", "1/4", "1/8", "1/16" };

// A column's height apart from its knob and meters: the on button, the value row, the ducking
// label and slider, and the gaps between them.
constexpr int columnBelowKnob = 30 + 4 + 26 + 4 + 12 + 18;

bool sameValue (double shown, float wanted)
{
    // Compared in the parameter's own precision: a float read back never matches its double twin.
    return juce::approximatelyEqual ((float) shown, wanted);
}

// A box calls back at every drag and wheel event, also when its value stays: each write reaches the
// host as a change, so only a value the parameter does not hold yet is written.
void writeIfChanged (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;

    // The value goes to the normalised range and back before the comparison, so it is limited and
    // snapped as the parameter would do it. A box value that lands on the step already held causes
    // no write.
    const auto normalised = parameter->convertTo0to1 (plainValue);
    if (! juce::approximatelyEqual (parameter->convertFrom0to1 (normalised), readPlainValue (parameter)))
        parameter->setValueNotifyingHost (normalised);
}
} // namespace

// Each control gets its range and look first, then its first value, and its callback last where it
// writes a parameter by itself.
AtmosphereContent::AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& stateIn,
                                      LevelSource reverbSendInLevelIn, LevelSource reverbDuckGainIn,
                                      LevelSource reverbSendOutLevelIn, LevelSource delaySendInLevelIn,
                                      LevelSource delayDuckGainIn, LevelSource delaySendOutLevelIn)
    : state (stateIn),
      decayParameter (stateIn.getParameter (ParamIDs::atmosphereReverbDecay)),
      lowCutParameter (stateIn.getParameter (ParamIDs::atmosphereLowCut)),
      highCutParameter (stateIn.getParameter (ParamIDs::atmosphereHighCut)),
      rateParameter (stateIn.getParameter (ParamIDs::atmosphereDelayRate)),
      reverbSendInLevel (std::move (reverbSendInLevelIn)),
      reverbDuckGain (std::move (reverbDuckGainIn)),
      reverbSendOutLevel (std::move (reverbSendOutLevelIn)),
      delaySendInLevel (std::move (delaySendInLevelIn)),
      delayDuckGain (std::move (delayDuckGainIn)),
      delaySendOutLevel (std::move (delaySendOutLevelIn))
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    addAndMakeVisible (reverbMeters);
    addAndMakeVisible (delayMeters);

    auto setUpOnButton = [this] (juce::TextButton& button, const juce::String& paramID,
                                 std::unique_ptr<ButtonAttachment>& attachment)
    {
        // The attachment writes the button's toggle state after a click, so without this a click
        // would leave the parameter as it was.
        button.setClickingTogglesState (true);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        addAndMakeVisible (button);
        // The attachment is kept in a member, since the link between button and parameter ends
        // when it is destroyed.
        attachment = std::make_unique<ButtonAttachment> (state, paramID, button);
        setControlParamIds (button, paramID);
    };

    auto setUpKnob = [this] (RotaryKnob& knob, const juce::String& paramID,
                             std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
    {
        knob.slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (knob);
        attachment = attachSlider (state, paramID, knob.slider);
        setControlParamIds (knob.slider, paramID);
    };

    // Reverb column.
    setUpOnButton (reverbOnButton, ParamIDs::atmosphereReverbOn, reverbOnAttachment);
    setUpKnob (reverbKnob, ParamIDs::atmosphereReverbAmount, reverbAmountAttachment);

    decayBox.setLabel ("Decay");
    decayBox.setRange (0.1, 10.0, 0.1);
    decayBox.setSuffix ("s");
    addAndMakeVisible (decayBox);
    setControlParamIds (decayBox, ParamIDs::atmosphereReverbDecay);
    // The value is limited to the box's range and set before onChange exists, so building the
    // panel cannot write to the parameter.
    decayBox.setValue (juce::jlimit (0.1, 10.0, (double) readPlainValue (decayParameter)), false);
    decayBox.onChange = [this] { writeIfChanged (decayParameter, (float) decayBox.getValue()); };

    // Runs before the attachment is made, so the callback that renames the label is already in
    // place when the attachment moves the slider.
    setUpDuckingSlider (reverbDuckingSlider, reverbDuckingLabel, ParamIDs::atmosphereReverbDucking);
    reverbDuckingAttachment = attachSlider (state, ParamIDs::atmosphereReverbDucking, reverbDuckingSlider);

    // Delay column.
    setUpOnButton (delayOnButton, ParamIDs::atmosphereDelayOn, delayOnAttachment);
    setUpKnob (delayKnob, ParamIDs::atmosphereDelayAmount, delayAmountAttachment);

    rateBox.setLabel ("Rate");
    rateBox.setChoices (rateChoices);
    addAndMakeVisible (rateBox);
    setControlParamIds (rateBox, ParamIDs::atmosphereDelayRate);
    // Limited to the four choices: a parameter value of 5 would show index 3.
    rateBox.setChoiceIndex (juce::jlimit (0, rateChoices.size() - 1, juce::roundToInt (readPlainValue (rateParameter))), false);
    rateBox.onChange = [this] { writeIfChanged (rateParameter, (float) rateBox.getChoiceIndex()); };

    stereoButton.setTooltip ("Stereo -- spreads delay repeats across left/right instead of centered");
    setUpOnButton (stereoButton, ParamIDs::atmosphereDelayStereo, stereoAttachment);

    setUpDuckingSlider (delayDuckingSlider, delayDuckingLabel, ParamIDs::atmosphereDelayDucking);
    delayDuckingAttachment = attachSlider (state, ParamIDs::atmosphereDelayDucking, delayDuckingSlider);

    // Wet cuts: one slider, two parameters, written here and followed on the timer.
    wetCutSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    wetCutSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The two thumbs work on a plain 0 to 1 scale, the same numbers that writeCuts passes on to
    // the parameters.
    wetCutSlider.setRange (0.0, 1.0, 0.0);
    enablePercentagePopup (wetCutSlider);
    {
        const auto lo = readPlainValue (lowCutParameter), hi = readPlainValue (highCutParameter);
        // The parameters may be crossed, but the slider needs its lower value first: a low cut of
        // 0.8 with a high cut of 0.3 shows thumbs at 0.3 and 0.8. No notification is sent, as this
        // only shows what the parameters hold.
        wetCutSlider.setMinAndMaxValues (juce::jmin (lo, hi), juce::jmax (lo, hi), juce::dontSendNotification);
    }
    addAndMakeVisible (wetCutSlider);
    setRangeControlParamIds (wetCutSlider, ParamIDs::atmosphereLowCut, ParamIDs::atmosphereHighCut);
    // Fires for either thumb, so one handler serves both cuts. It is set after the first values.
    wetCutSlider.onValueChange = [this] { writeCuts(); };

    // Labels.
    for (auto* label : { &reverbDuckingLabel, &delayDuckingLabel, &lowCutLabel, &highCutLabel })
    {
        label->setFont (juce::Font (11.0f));
        label->setColour (juce::Label::textColourId, getThemeColour (Palette::labelText));
        addAndMakeVisible (*label);
    }
    reverbDuckingLabel.setJustificationType (juce::Justification::centred);
    delayDuckingLabel.setJustificationType (juce::Justification::centred);
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setJustificationType (juce::Justification::centredRight);

    // Hover help.
    const std::pair<juce::Component*, const char*> hovers[] = {
        { &reverbOnButton, "Turn reverb on or off" },
        { &reverbKnob, "Reverb -- adds room ambience" },
        { &decayBox, "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type" },
        { &reverbDuckingSlider, "Reverb ducking -- fades reverb down while you sing, swells back in the gaps" },
        { &delayOnButton, "Turn delay on or off" },
        { &delayKnob, "Delay -- adds a repeating echo" },
        { &rateBox, "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change" },
        { &stereoButton, "Stereo -- repeats bounce left/right instead of centered" },
        { &delayDuckingSlider, "Delay ducking -- fades delay down while you sing, swells back in the gaps" },
        { &wetCutSlider, "High/Low cut -- filters the combined reverb+delay wet signal outside this range" },
    };
    for (const auto& [control, text] : hovers)
        hoverAttachments.add (new HoverInfoAttachment (*control, hoverTarget, text));

    // Right-click menus of the continuous controls; the buttons are left to the main view's menu.
    auto zeroSlider = [] (juce::Slider& slider) { return [s = &slider] { s->setValue (0.0, juce::sendNotificationAsync); }; };
    // The handler made by zeroSlider holds a pointer to the slider, a member of the knob or of
    // this panel, and not a reference to the lambda's own argument. The change is sent with a
    // notification, so it reaches the parameter through the attachment.
    rightClickHandlers.add (new RightClickReset (reverbKnob.slider, zeroSlider (reverbKnob.slider)));
    rightClickHandlers.add (new RightClickReset (decayBox, [this]
    {
        decayBox.setValue (decayDefault, false);
        decayBox.repaint();
        // The default was set with false as the second argument, so the callback is called by
        // hand: it is what writes the parameter. The rate box below follows the same pattern.
        if (decayBox.onChange != nullptr)
            decayBox.onChange();
    }));
    rightClickHandlers.add (new RightClickReset (reverbDuckingSlider, zeroSlider (reverbDuckingSlider)));
    rightClickHandlers.add (new RightClickReset (delayKnob.slider, zeroSlider (delayKnob.slider)));
    rightClickHandlers.add (new RightClickReset (rateBox, [this]
    {
        rateBox.setChoiceIndex (rateDefault, false);
        rateBox.repaint();
        if (rateBox.onChange != nullptr)
            rateBox.onChange();
    }));
    rightClickHandlers.add (new RightClickReset (delayDuckingSlider, zeroSlider (delayDuckingSlider)));
    wetCutReset = attachRangeSliderReset (wetCutSlider, 0.0, 1.0);

    // From here on the timer follows the parameters without an attachment and moves the meters.
    startTimer (timerIntervalMs);
    addThemeListener (this);
    // The listener hears of later theme changes; this call applies the theme that is current now.
    applyThemeColours();
}

AtmosphereContent::~AtmosphereContent()
{
    // The theme's broadcaster outlives this panel and would otherwise keep a pointer to a
    // destroyed listener.
    removeThemeListener (this);
    stopTimer();
}

// Sets up what the two ducking sliders share; the attachment is left to the caller. The slider and
// label have to live as long as this panel, because the callback keeps pointers to both.
void AtmosphereContent::setUpDuckingSlider (juce::Slider& slider, juce::Label& label, const juce::String& paramID)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 100.0, 0.0);
    // No value popup is needed, as the label above the slider carries the percentage.
    slider.setPopupDisplayEnabled (false, false, nullptr);
    addAndMakeVisible (slider);
    setControlParamIds (slider, paramID);

    label.setText ("Ducking", juce::dontSendNotification);
    // Every change, the parameter's own through the attachment included, renames the label.
    slider.onValueChange = [l = &label, s = &slider] { updateDuckingLabel (*l, *s); };
    // Called once directly, so that the label has its percentage before the first change.
    updateDuckingLabel (label, slider);
}

void AtmosphereContent::updateDuckingLabel (juce::Label& label, const juce::Slider& slider)
{
    // The cast drops the fraction instead of rounding: 37.9 reads as 37%.
    label.setText ("Ducking  " + juce::String ((int) slider.getValue()) + "%", juce::dontSendNotification);
}

// Writes both parameters even when one thumb moved. If they were crossed, the first drag also
// sorts them, since the lower thumb always goes to the low cut.
void AtmosphereContent::writeCuts()
{
    writePlainValue (lowCutParameter, (float) wetCutSlider.getMinValue());
    writePlainValue (highCutParameter, (float) wetCutSlider.getMaxValue());
}

void AtmosphereContent::setSendMetersHidden (bool hidden)
{
    // Repeated calls with the same state cost no new layout.
    if (hidden == metersHidden)
        return;

    // The flag has to change before resized runs, because the layout reads it to divide the
    // height.
    metersHidden = hidden;
    reverbMeters.setVisible (! hidden);
    delayMeters.setVisible (! hidden);
    resized();
}

void AtmosphereContent::showAllControls()
{
    // Shows every child without exception, the meters too, so their visibility is set again from
    // the flag afterwards.
    for (auto* child : getChildren())
        child->setVisible (true);

    reverbMeters.setVisible (! metersHidden);
    delayMeters.setVisible (! metersHidden);
    resized();
}

void AtmosphereContent::timerCallback()
{
    const auto decay = readPlainValue (decayParameter);
    // The box is touched only when the parameter differs from what it shows. After the user's own
    // edit the two agree already, because onChange wrote the value at once.
    if (! sameValue (decayBox.getValue(), decay))
        decayBox.setValue (juce::jlimit (0.1, 10.0, (double) decay), false);

    const int rate = juce::roundToInt (readPlainValue (rateParameter));
    if (rate != rateBox.getChoiceIndex())
        rateBox.setChoiceIndex (juce::jlimit (0, rateChoices.size() - 1, rate), false);

    // A thumb under the user's mouse is theirs; crossed parameters show as sorted thumbs.
    if (! wetCutSlider.isMouseButtonDown())
    {
        // The same sorting as in the constructor; without it, crossed parameters would differ from
        // the slider at every tick and be set again each time.
        const auto lo = readPlainValue (lowCutParameter), hi = readPlainValue (highCutParameter);
        const auto low = juce::jmin (lo, hi), high = juce::jmax (lo, hi);
        if (! sameValue (wetCutSlider.getMinValue(), low) || ! sameValue (wetCutSlider.getMaxValue(), high))
        {
            const auto range = wetCutSlider.getRange();
            // Values outside the slider's range are limited to it. No notification is sent, since
            // it would run writeCuts and write the shown values back to the parameters.
            wetCutSlider.setMinAndMaxValues (range.clipValue (low), range.clipValue (high), juce::dontSendNotification);
            wetCutSlider.repaint();
        }
    }

    // This return has to stay below the control updates, which are needed whether or not the
    // meters show. Past it, only the meters are left, so hidden ones cost no calls to the level
    // sources.
    if (metersHidden)
        return;

    feedMeters (reverbMeters, reverbSendInLevel, reverbDuckGain, reverbSendOutLevel);
    feedMeters (delayMeters, delaySendInLevel, delayDuckGain, delaySendOutLevel);
}

void AtmosphereContent::feedMeters (SendMeterTrio& meters, const LevelSource& in, const LevelSource& duck,
                                    const LevelSource& out)
{
    // An empty source would throw; its bar keeps what it shows, given back as the dB it stands for.
    const float inDb = in != nullptr ? in() : meters.getProportion (SendMeterTrio::inBar) * 72.0f - 60.0f;
    // The bars are turned back into dB by their scales: an in or out bar at 0.5 stands for 0.5 *
    // 72 - 60 = -24 dB, and a duck bar at 0.5 for -12 dB. These numbers must match the scale
    // SendMeterTrio uses, or a bar without a source would drift at each tick.
    const float duckDb = duck != nullptr ? duck() : -24.0f * meters.getProportion (SendMeterTrio::duckBar);
    const float outDb = out != nullptr ? out() : meters.getProportion (SendMeterTrio::outBar) * 72.0f - 60.0f;
    meters.setLevels (inDb, duckDb, outDb);
}

void AtmosphereContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

// The components store plain colours that do not follow the theme, so each theme change has to set
// them again.
void AtmosphereContent::applyThemeColours()
{
    // Only "Nubri" uses the panel's own theme colour for the knobs and on buttons.
    const bool themed = currentThemeIndex() == ThemeIndex::nubri;
    const auto labelColour = getThemeColour (Palette::labelText);

    for (auto* label : { &reverbDuckingLabel, &delayDuckingLabel, &lowCutLabel, &highCutLabel })
        label->setColour (juce::Label::textColourId, labelColour);

    for (auto* knob : { &reverbKnob, &delayKnob })
        knob->setFillColour (themed ? juce::Colour (themeColour) : juce::Colours::transparentBlack);

    // The stereo key keeps its own colour in every theme.
    for (auto* button : { &reverbOnButton, &delayOnButton })
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (themed ? themeColour : onColour));

    repaint();
}

// Divides the panel from the outside in: the cut strip at the bottom, two columns above it, then
// the rows of each column from top to bottom. The jmin and jmax calls keep sizes from going
// negative when the panel is very small or still empty.
void AtmosphereContent::resized()
{
    const int W = getWidth(), H = getHeight();

    for (auto* label : { &reverbDuckingLabel, &delayDuckingLabel, &lowCutLabel, &highCutLabel })
        setStaticText (*label);

    // The right half takes the odd pixel: a width of 241 gives 120 and 121. Each column then loses
    // 4 pixels on either side.
    const int leftW = W / 2, rightW = W - leftW;
    const int Lw = juce::jmax (0, leftW - 8), Rw = juce::jmax (0, rightW - 8);
    // Taken from the left column for both knobs, so they stay the same size when the halves differ
    // by a pixel.
    const int knobCap = leftW - 8 > 0 ? Lw + 18 : 18;

    // The strip's 38 pixels are 14 for the labels and 24 for the slider. T is the height above it
    // less a gap of 6, and C the height of a column after margins of 4 at top and bottom. A height
    // of 400 gives T = 356 and C = 348.
    const int B = juce::jmin (H, 38);
    const int T = H - B - juce::jmin (6, H - B);
    const int C = juce::jmax (0, T - 8);

    int K = 0, M = 0;
    // Without meters nothing in the columns grows past the knob's cap: the spare height goes half
    // above the columns and half below the cut strip, which stays right under them.
    int spare = 0;
    if (! metersHidden)
    {
        K = juce::jmin (130, knobCap);
        // The 104 covers the 94 of columnBelowKnob, the gap of 6 under the meters and 4 left free.
        // With C = 348 and K = 130 the meters get 114. They keep at least 90 while the column has
        // that much, and the rows below give way first.
        M = juce::jmin (C, juce::jmax (90, C - K - 104));
    }
    else
    {
        // Here 98 is columnBelowKnob plus 4 left free. For a panel of 240 by 400 the knob stops at
        // its cap of 130, which leaves 348 - 224 = 124 pixels spare.
        K = juce::jmax (60, juce::jmin (knobCap, T - 8 <= 0 ? -98 : C - 98));
        spare = juce::jmax (0, C - (K + columnBelowKnob));
    }
    // Of 124 spare pixels, 62 move the columns down and 62 lift the strip. Subtracting the first
    // half from the whole, instead of halving twice, keeps the distance between columns and strip
    // the same when spare is odd.
    const int top = 4 + spare / 2;
    const int stripY = H - B - (spare - spare / 2);

    // The cut strip.
    lowCutLabel.setBounds (0, stripY, leftW, juce::jmin (B, 14));
    highCutLabel.setBounds (leftW, stripY, rightW, juce::jmin (B, 14));
    wetCutSlider.setBounds (0, stripY + 14, W, juce::jmax (0, juce::jmin (24, B - 14)));

    // One function lays out both columns, so their rows line up. It takes rows off the top in the
    // order they appear, and removeFromTop never hands out more than is left: in a column that is
    // too short, the lowest rows shrink to nothing.
    auto layOutColumn = [&] (int x, int width, SendMeterTrio& meters, juce::Component& onButton, RotaryKnob& knob,
                             const std::function<void (juce::Rectangle<int>)>& valueRow, juce::Label& duckingLabel,
                             juce::Slider& duckingSlider)
    {
        juce::Rectangle<int> column (x, top, width, C - spare);
        if (! metersHidden)
        {
            meters.setBounds (column.removeFromTop (M));
            column.removeFromTop (6);
        }
        onButton.setBounds (column.removeFromTop (30));
        column.removeFromTop (4);
        knob.setBounds (column.removeFromTop (K));
        valueRow (column.removeFromTop (26));
        column.removeFromTop (4);
        duckingLabel.setBounds (column.removeFromTop (12));
        duckingSlider.setBounds (column.removeFromTop (18));
    };

    layOutColumn (4, Lw, reverbMeters, reverbOnButton, reverbKnob,
                  [this] (juce::Rectangle<int> row) { decayBox.setBounds (row); },
                  reverbDuckingLabel, reverbDuckingSlider);

    layOutColumn (leftW + 4, Rw, delayMeters, delayOnButton, delayKnob,
                  [this] (juce::Rectangle<int> row)
                  {
                      // The stereo key takes its 30 pixels first and the rate box gets the rest
                      // after a gap of 4: a row of 112 gives 30 and 78. In a row of 30 or less the
                      // box has no width left.
                      const int S = juce::jmin (30, row.getWidth());
                      stereoButton.setBounds (row.removeFromRight (S));
                      const int rest = row.getWidth();
                      rateBox.setBounds (row.withWidth (rest - juce::jmin (4, rest)));
                  },
                  delayDuckingLabel, delayDuckingSlider);
}
