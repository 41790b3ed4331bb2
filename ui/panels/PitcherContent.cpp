/*
 * Ties two knobs and two combo boxes to the parameter tree by two different routes. The knobs go
 * through slider attachments made in the constructor, while the boxes are synchronised by hand: a
 * user's pick runs a change handler that writes the item index as the plain parameter value, and a
 * timer polls the parameter and moves the box when the value has changed. Each box's last polled
 * value, kept in its follower, tells the two directions apart. Everything rests on item order
 * matching parameter value, so the name lists and the index helpers must agree.
 */
#include "PitcherContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/panels/PlainParameterAccess.h"

namespace
{
// The box item at index i stands for the parameter value i; -1 when the tree has no such parameter.
int currentIndexOf (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID)
{
    // Rounds because the plain value is a float, while callers compare and select by whole index.
    if (auto* parameter = tree.getParameter (paramID))
        return juce::roundToInt (readPlainValue (parameter));
    return -1;
}

void writeIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, int index)
{
    writePlainValue (tree, paramID, (float) index);
}

void showIndex (juce::ComboBox& box, int index)
{
    // An index outside the list, such as the -1 of an absent parameter, leaves the box as it was.
    // The silent selection keeps the change handler from writing back a value that just came from
    // the parameter.
    if (index >= 0 && index < box.getNumItems() && box.getSelectedItemIndex() != index)
        box.setSelectedItemIndex (index, juce::dontSendNotification);
}
} // namespace

const juce::StringArray& PitcherContent::getKeyNames()
{
    // The position is the parameter value, so "D" is 2 and "B" is 11; reordering the names would
    // change what an existing value means.
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

const juce::StringArray& PitcherContent::getScaleNames()
{
    static const juce::StringArray names { "Chromatic", "Major", "Natural Minor" };
    return names;
}

PitcherContent::PitcherContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& tree,
                                MidiLearnEngine& midiLearn)
    : parameters (tree),
      keyFollower { keyBox, ParamIDs::pitcherKey },
      scaleFollower { scaleBox, ParamIDs::pitcherScale }
{
    struct Knob
    {
        // References to the panel's own members, so filling the attachment through this local
        // table stores it in the panel.
        RotaryKnob& knob;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment;
        const juce::String& paramID;
        double resetValue;
        const char* help;
    };
    const Knob knobs[] = {
        // A middle speed, not the parameter's own default, is where most voices start.
        { retuneKnob, retuneAttachment, ParamIDs::pitcherRetuneSpeed, 35.0,
          "How quickly detected pitch snaps to the target note -- slow is natural, fast is the classic robotic hard-tune effect" },
        { correctionKnob, correctionAttachment, ParamIDs::pitcherCorrectionAmount, 100.0,
          "How much of the detected pitch error gets corrected -- 0% is off/natural, 100% is full correction to the target note" },
    };

    for (const auto& k : knobs)
    {
        auto& slider = k.knob.slider;
        slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (k.knob);
        k.attachment = attachSlider (parameters, k.paramID, slider);
        setControlParamIds (slider, k.paramID);
        // The reset value is captured by copy because the table ends with the constructor, while
        // the slider is captured by reference as it belongs to a member knob.
        resetListeners.push_back (std::make_unique<RightClickReset> (slider, [&slider, value = k.resetValue]
        {
            slider.setValue (value, juce::sendNotificationAsync);
        }, &midiLearn, k.paramID));
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (k.knob, hoverTarget, k.help));
    }

    struct Choice
    {
        juce::Label& label;
        const char* caption;
        juce::ComboBox& box;
        const juce::StringArray& names;
        const juce::String& paramID;
        const char* help;
    };
    const Choice choices[] = {
        { keyLabel, "Key", keyBox, getKeyNames(), ParamIDs::pitcherKey, "Zirla's target key" },
        { scaleLabel, "Scale", scaleBox, getScaleNames(), ParamIDs::pitcherScale, "Zirla's target scale" },
    };

    for (const auto& c : choices)
    {
        c.label.setText (c.caption, juce::dontSendNotification);
        c.label.setJustificationType (juce::Justification::centredLeft);
        c.label.setColour (juce::Label::textColourId, getThemeLabelTextColour());
        c.label.setFont (juce::Font (12.0f, juce::Font::plain));
        addAndMakeVisible (c.label);

        // Combo box item IDs must not be zero, hence the first ID of 1; the rest of the code uses
        // zero-based indices, so ID 1 is index 0.
        c.box.addItemList (c.names, 1);
        addAndMakeVisible (c.box);
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (c.box, hoverTarget, c.help));
    }
    for (auto* follower : { &keyFollower, &scaleFollower })
    {
        // Recording the starting value here means the first timer tick acts only if the parameter
        // has moved since.
        follower->lastSeen = currentIndexOf (parameters, follower->paramID);
        showIndex (follower->box, follower->lastSeen);
    }
    keyBox.onChange = [this] { setKeyFromCombo(); };
    scaleBox.onChange = [this] { setScaleFromCombo(); };

    // In milliseconds, so about 15 polls a second.
    startTimer (66);
}

PitcherContent::~PitcherContent()
{
    // Polling stops first, then the helpers and attachments that refer to the knobs and boxes go
    // while those controls still exist.
    stopTimer();
    resetListeners.clear();
    hoverAttachments.clear();
    retuneAttachment.reset();
    correctionAttachment.reset();
}

void PitcherContent::setKeyFromCombo()
{
    // After a pick of "D" over "C" this writes 2. The next tick sees 2 against a last seen 0,
    // records it and finds the box already there.
    writeIndex (parameters, ParamIDs::pitcherKey, keyBox.getSelectedItemIndex());
}

void PitcherContent::setScaleFromCombo()
{
    writeIndex (parameters, ParamIDs::pitcherScale, scaleBox.getSelectedItemIndex());
}

void PitcherContent::timerCallback()
{
    follow (keyFollower);
    follow (scaleFollower);
}

void PitcherContent::follow (Follower& follower)
{
    // A pick reaches the box's change handler in a later message: until then the box differs from
    // its parameter, and putting the parameter's item back would have the handler write that instead.
    const int index = currentIndexOf (parameters, follower.paramID);
    if (index == follower.lastSeen)
        return;

    // Recorded even when the box can't show the index, so an unlisted value is handled once rather
    // than on every tick.
    follower.lastSeen = index;
    showIndex (follower.box, index);
}

void PitcherContent::setCompact (bool shouldBeCompact)
{
    if (compactMode == shouldBeCompact)
        return;
    compactMode = shouldBeCompact;
    // Called directly because a mode change leaves the bounds alone, so no resize would follow by
    // itself.
    resized();
}

void PitcherContent::resized()
{
    const int width = getWidth(), height = getHeight();

    if (! compactMode)
    {
        // The right half holds the knobs, the rest the boxes. At 400 by 100, r is 200 and the
        // knobs start at x 204 and 304, each 92 wide and 92 high.
        const int r = width / 2;
        const int knobY = 4, knobH = juce::jmax (height - 8, 0);
        retuneKnob.setBounds ((width - r) + 4, knobY, juce::jmax (r / 2 - 8, 0), knobH);
        correctionKnob.setBounds ((width - r) + r / 2 + 4, knobY, juce::jmax (r - r / 2 - 8, 0), knobH);

        const int leftWidth = juce::jmax (width - r - 10, 0);
        const int labelWidth = juce::jmin (46, leftWidth);
        // Two rows of 30 with a gap of 6 make 66, centred: at height 100 they start at y 17 and
        // 53. At height 50 the block shrinks to 50 and the second row keeps only 14.
        const int block = juce::jmin (66, height);
        int y = (height - block) / 2;
        const int firstRow = juce::jmin (30, block);
        keyLabel.setBounds (0, y, labelWidth, firstRow);
        keyBox.setBounds (labelWidth, y, juce::jmax (leftWidth - labelWidth, 0), firstRow);
        y += firstRow + 6;
        const int secondRow = juce::jmin (30, juce::jmax (block - firstRow - 6, 0));
        scaleLabel.setBounds (0, y, labelWidth, secondRow);
        scaleBox.setBounds (labelWidth, y, juce::jmax (leftWidth - labelWidth, 0), secondRow);
        return;
    }

    auto area = getLocalBounds();
    auto placeRow = [width] (juce::Rectangle<int> row, juce::Label& label, juce::ComboBox& box)
    {
        label.setBounds (row.removeFromLeft (juce::jmin (46, width)));
        box.setBounds (row);
    };
    // Each removal shrinks the remaining area, so the order of these calls is the order from top
    // to bottom.
    placeRow (area.removeFromTop (juce::jmin (34, height)), keyLabel, keyBox);
    area.removeFromTop (8);
    placeRow (area.removeFromTop (34), scaleLabel, scaleBox);
    area.removeFromTop (12);

    // The rows and gaps take 88 in all; at height 388 that leaves 300, or 150 for each knob. The
    // lower half is what remains after this cut, so it also gets an odd pixel.
    const auto upper = area.removeFromTop (area.getHeight() / 2);
    const auto lower = area;
    auto placeKnob = [width] (juce::Rectangle<int> half, RotaryKnob& knob)
    {
        // The largest square that fits, less a margin of 4: a half 200 wide and 150 high gives a
        // side of 146, placed 27 in from the left and 2 down.
        const int side = juce::jmax (juce::jmin (half.getHeight(), width) - 4, 0);
        knob.setBounds (half.getX() + (half.getWidth() - side) / 2, half.getY() + (half.getHeight() - side) / 2, side, side);
    };
    placeKnob (upper, retuneKnob);
    placeKnob (lower, correctionKnob);
}
