/*
 * Wires two knobs to parameters, lets two keys swap the knobs' values with a stored pair, and
 * arranges the card for tall or wide shapes. The parameters hold the whole slot state, and the
 * keys are redrawn from them, not from the click itself. A click runs selectSlot and redraws at
 * once; a change from the host enters through parameterChanged and reaches the same redraw by way
 * of the AsyncUpdater. Theme changes take a separate path that sets colours and repaints.
 */
#include "AirContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/panels/PlainParameterAccess.h"

AirContent::AirContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& stateIn)
    : state (stateIn)
{
    // bold is assigned as a field, so the label is asked to repaint by hand.
    for (auto* knob : { &midAirKnob, &highAirKnob })
    {
        knob->label.bold = true;
        knob->label.repaint();
    }

    setupKnob (midAirKnob, ParamIDs::airMid, midAttachment, midReset,
               "Mid Air -- lifts the upper mids and highs (2 kHz and up), a lot on quiet passages and less on loud ones; 0 is off",
               hoverTarget);
    setupKnob (highAirKnob, ParamIDs::airHigh, highAttachment, highReset,
               "High Air -- lifts the top end (8 kHz and up), a lot on quiet passages and less on loud ones; 0 is off",
               hoverTarget);

    addAndMakeVisible (slotAButton);
    addAndMakeVisible (slotBButton);
    for (auto* label : { &presetLabel, &slotLabel })
    {
        label->setFont (juce::Font (12.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }
    addAndMakeVisible (presetBox);

    hoverAttachments.add (new HoverInfoAttachment (presetBox, hoverTarget,
        "Air presets -- Spotlight, Prism, Halo and Daybreak set Mid Air / High Air; pick one again to reload its values"));
    hoverAttachments.add (new HoverInfoAttachment (slotAButton, hoverTarget,
        "A -- one of two sets of Mid/High values. Flip between A and B to compare two settings; each remembers its own knobs"));
    hoverAttachments.add (new HoverInfoAttachment (slotBButton, hoverTarget,
        "B -- the other set of Mid/High values. Flip between A and B to compare two settings; each remembers its own knobs"));

    // Each key asks for its own slot rather than flipping, so a click on the key already lit swaps
    // nothing.
    slotAButton.onClick = [this] { selectSlot (false); };
    slotBButton.onClick = [this] { selectSlot (true); };
    state.addParameterListener (ParamIDs::airSlotB, this);
    // The listener hears later changes only, so the keys are set once from the current value.
    showSlotState();

    addThemeListener (this);
    applyThemeColours();
}

// The parameter listener goes first: once it is removed, no host thread can queue another update
// after cancelPendingUpdate.
AirContent::~AirContent()
{
    state.removeParameterListener (ParamIDs::airSlotB, this);
    removeThemeListener (this);
    cancelPendingUpdate();
}

// The attachment and the reset are handed back through the caller's unique_ptr members. Both refer
// to the knob's slider, so the knob must outlive them.
void AirContent::setupKnob (RotaryKnob& knob, const juce::String& paramID,
                            std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                            std::unique_ptr<RightClickReset>& rightClick, const juce::String& hoverText,
                            HoverInfoTarget& hoverTarget)
{
    knob.slider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (knob);
    attachment = attachSlider (state, paramID, knob.slider);
    setControlParamIds (knob.slider, paramID);
    // The reset moves the slider with a notification, so the attachment hears it and the parameter
    // follows to 0.
    rightClick = std::make_unique<RightClickReset> (knob.slider, [s = &knob.slider] { s->setValue (0.0, juce::sendNotificationAsync); });
    hoverAttachments.add (new HoverInfoAttachment (knob, hoverTarget, hoverText));
}

// The parameter's plain value is split at 0.5, and a missing parameter counts as slot A.
bool AirContent::isSlotBActive() const
{
    const auto* slot = state.getParameter (ParamIDs::airSlotB);
    return slot != nullptr && readPlainValue (slot) >= 0.5f;
}

// With 30/40 on the knobs and 70/10 waiting, a switch leaves 70/10 on the knobs and 30/40 waiting.
// Asking for the same slot again must not swap, or the flag and the pairs would no longer agree.
void AirContent::selectSlot (bool slotB)
{
    if (slotB != isSlotBActive())
    {
        // All four values are read before the first write; otherwise the second pair would be read
        // back already overwritten.
        const auto mid = readPlainValue (state, ParamIDs::airMid);
        const auto high = readPlainValue (state, ParamIDs::airHigh);
        const auto otherMid = readPlainValue (state, ParamIDs::airOtherMid);
        const auto otherHigh = readPlainValue (state, ParamIDs::airOtherHigh);

        writePlainValue (state, ParamIDs::airOtherMid, mid);
        writePlainValue (state, ParamIDs::airOtherHigh, high);
        writePlainValue (state, ParamIDs::airMid, otherMid);
        writePlainValue (state, ParamIDs::airHigh, otherHigh);
        // This write also triggers parameterChanged, whose queued redraw finds the same state and
        // changes nothing.
        writePlainValue (state, ParamIDs::airSlotB, slotB ? 1.0f : 0.0f);
    }

    showSlotState();
}

// One reading of the flag sets both keys, so exactly one is lit. The silent toggle keeps onClick
// from running and asking for a slot again.
void AirContent::showSlotState()
{
    const bool slotB = isSlotBActive();
    slotAButton.setToggleState (! slotB, juce::dontSendNotification);
    slotBButton.setToggleState (slotB, juce::dontSendNotification);
}

void AirContent::parameterChanged (const juce::String&, float)
{
    // Any thread (host automation): the buttons follow on the message thread.
    triggerAsyncUpdate();
}

// Reads the parameter afresh instead of carrying a value over, so several changes merged into one
// update still show the latest slot.
void AirContent::handleAsyncUpdate()
{
    showSlotState();
}

void AirContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

// "Nubri" gives the keys and the knob fill this card's own colour; other themes use the palette's
// on colour for the keys and a transparent fill for the knobs.
void AirContent::applyThemeColours()
{
    const bool themed = currentThemeIndex() == ThemeIndex::nubri;
    const auto buttonOn = themed ? juce::Colour (themeColour) : getThemeColour (Palette::onColour);

    slotAButton.setColour (juce::TextButton::buttonOnColourId, buttonOn);
    slotBButton.setColour (juce::TextButton::buttonOnColourId, buttonOn);
    midAirKnob.setFillColour (themed ? juce::Colour (themeColour) : juce::Colours::transparentBlack);
    highAirKnob.setFillColour (themed ? juce::Colour (themeColour) : juce::Colours::transparentBlack);

    for (auto* label : { &presetLabel, &slotLabel })
        label->setColour (juce::Label::textColourId, getThemeColour (Palette::labelText));

    repaint();
}

void AirContent::resized()
{
    const int W = getWidth(), H = getHeight();

    // Two buttons sharing a row's width with a gap of 6 between them.
    auto placeSlotButtons = [this] (int x, int y, int width, int height)
    {
        // The second key takes what is left, so an odd width loses no pixel: 155 gives 74, the gap
        // of 6, and 75.
        const int aW = juce::jmin ((width - 6) / 2, width);
        const int g = juce::jmin (6, width - aW);
        slotAButton.setBounds (x, y, aW, height);
        slotBButton.setBounds (x + aW + g, y, width - aW - g, height);
    };

    // Tall shape: the preset row, the slot row, then the knobs stacked. Each jmin against the
    // remaining height keeps the rows from running past the bottom.
    if (H > W * 1.2)
    {
        const int labelW = juce::jmin (W, 46);
        const int r1 = juce::jmin (H, 34);
        presetLabel.setBounds (0, 0, labelW, r1);
        presetBox.setBounds (labelW, 0, W - labelW, r1);

        const int g1 = juce::jmin (8, H - r1);
        const int y2 = r1 + g1;
        const int r2 = juce::jmin (34, H - r1 - g1);
        slotLabel.setBounds (0, y2, labelW, r2);
        placeSlotButtons (labelW, y2, W - labelW, r2);

        const int g3 = juce::jmin (12, H - y2 - r2);
        const int K = H - y2 - r2 - g3;
        const int y3 = y2 + r2 + g3;
        // Each knob is a square centred in its half. At 200 by 400, K is 312, c1 is 156 and s1 is
        // 152, so the first knob sits at x 24, y 90.
        const int c1 = K / 2, c2 = K - c1;
        const int s1 = juce::jmax (0, juce::jmin (c1, W) - 4);
        midAirKnob.setBounds ((W - s1) / 2, y3 + (c1 - s1) / 2, s1, s1);
        const int s2 = juce::jmax (0, juce::jmin (c2, W) - 4);
        highAirKnob.setBounds ((W - s2) / 2, y3 + c1 + (c2 - s2) / 2, s2, s2);
        return;
    }

    // Wide shape: the knobs share the right half, each 4 pixels inside its cell. The second cell
    // takes any odd pixel.
    const int rightW = W / 2, leftW = W - rightW;
    const int cellW = rightW / 2;
    midAirKnob.setBounds (leftW + 4, 4, juce::jmax (0, cellW - 8), juce::jmax (0, H - 8));
    highAirKnob.setBounds (leftW + cellW + 4, 4, juce::jmax (0, rightW - cellW - 8), juce::jmax (0, H - 8));

    // The box and the slot row, centred in the left half with 10 px free at its right.
    const int U = leftW - juce::jmin (10, leftW);
    // 66 is two rows of 30 and the gap of 6. At a height of 100 the block starts at 17 and the
    // slot row at 53.
    const int b = juce::jmin (66, H);
    const int y1 = (H - b) / 2;
    const int r1 = juce::jmin (30, b);
    const int g = juce::jmin (6, b - r1);
    const int y2 = y1 + r1 + g;
    const int r2 = juce::jmin (30, b - r1 - g);
    const int labelW = juce::jmin (46, U);
    presetLabel.setBounds (0, y1, labelW, r1);
    presetBox.setBounds (labelW, y1, U - labelW, r1);
    slotLabel.setBounds (0, y2, labelW, r2);
    placeSlotButtons (labelW, y2, U - labelW, r2);
}
