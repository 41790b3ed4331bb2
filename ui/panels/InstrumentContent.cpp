/*
 * Binds the instrument channel's controls to the parameter tree and lays them out. Attachments tie
 * the on button and the knobs to their parameters, but the algorithm choice is carried by hand in
 * both directions. A choice made with the box or the arrow buttons reaches the parameter through
 * the box's change callback; a change from elsewhere returns through a ParameterAttachment and
 * moves the box silently. Both directions end in setAlgorithmLabels, so the captions match the
 * algorithm.
 */
#include "InstrumentContent.h"

#include "PlainParameterAccess.h"
#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"

namespace
{
// Also the clamp limit for reverbParamLabels, so both tables must keep the same length.
constexpr int numAlgorithms = (int) InstrumentContent::reverbAlgorithmNames.size();
const char* const algorithmKnobHelp = "Meaning changes per algorithm -- see the knob's own label";
} // namespace

InstrumentContent::InstrumentContent (HoverInfoTarget& hoverTargetIn, juce::AudioProcessorValueTreeState& treeIn,
                                      MidiLearnEngine& midiLearnIn, HotkeyLearnEngine& hotkeys)
    : tree (treeIn), hoverTarget (hoverTargetIn), midiLearn (midiLearnIn)
{
    addAndMakeVisible (onButton);
    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (onButton, hoverTarget,
                                                                       "Instrument -- whole-channel on/off"));
    onAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParamIDs::instrumentOn,
                                                                                          onButton);
    setControlParamIds (onButton, ParamIDs::instrumentOn);
    // The channel's default is off, yet resetting it switches it on: a reset means "back to playing".
    resetHandlers.push_back (std::make_unique<RightClickReset> (onButton, [this]
    {
        onButton.setToggleState (true, juce::sendNotificationAsync);
    }, &midiLearn, &hotkeys, ParamIDs::instrumentOn));

    addKnob (volumeKnob, ParamIDs::instrumentVolume, -12.0, 12.0, 0.0,
             "Instrument -- whole-channel volume (post-EQ/reverb)");

    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected"; the rest of the class
    // works with item indexes, which equal the algorithm number.
    for (int i = 0; i < numAlgorithms; ++i)
        if (juce::String name (reverbAlgorithmNames[(size_t) i]); name.isNotEmpty())
            algorithmBox.addItem (name, i + 1);
    addAndMakeVisible (algorithmBox);

    int algorithm = 0;
    if (auto* parameter = tree.getParameter (ParamIDs::instrumentReverbAlgorithm))
    {
        // The normalised 0..1 value becomes a plain item index. The attachment below reports later
        // changes, not the present value, so the first state is read here.
        algorithm = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
        algorithmBox.setSelectedItemIndex (algorithm, juce::dontSendNotification);

        // A restored state, automation, a MIDI binding or a master preset moves the box too.
        algorithmFollower = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value)
        {
            followAlgorithmParameter (value);
        });
    }
    setAlgorithmLabels (algorithm);
    algorithmBox.onChange = [this] { setAlgorithmFromCombo(); };

    addAndMakeVisible (previousButton);
    previousButton.setTooltip ("Previous algorithm");
    previousButton.onClick = [this] { stepAlgorithm (-1); };
    addAndMakeVisible (nextButton);
    nextButton.setTooltip ("Next algorithm");
    nextButton.onClick = [this] { stepAlgorithm (+1); };
    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (
        algorithmBox, hoverTarget,
        "Instrument reverb algorithm -- Room, Hall, Plate, Spring, Shimmer, Cloud, Bloom, Swell, or Lofi"));

    addKnob (decayKnob, ParamIDs::instrumentReverbDecay, 0.0, 100.0, 50.0, "Reverb decay time");
    addKnob (mixKnob, ParamIDs::instrumentReverbMix, 0.0, 100.0, 20.0, "Instrument reverb -- wet/dry mix");
    addKnob (firstAlgorithmKnob, ParamIDs::instrumentReverbParam1, 0.0, 100.0, 50.0, algorithmKnobHelp);
    addKnob (secondAlgorithmKnob, ParamIDs::instrumentReverbParam2, 0.0, 100.0, 50.0, algorithmKnobHelp);
    addKnob (thirdAlgorithmKnob, ParamIDs::instrumentReverbParam3, 0.0, 100.0, 50.0, algorithmKnobHelp);
}

InstrumentContent::~InstrumentContent()
{
    // Listeners and attachments go before the controls they watch.
    algorithmFollower.reset();
    resetHandlers.clear();
    hoverAttachments.clear();
    onAttachment.reset();
    sliderAttachments.clear();
}

// The reset value is in the slider's own units: a reset of Mix sets 20 and notifies
// asynchronously, so the parameter follows through the attachment. The reset lambda and the
// attachment refer to the slider, so the knob must outlive both.
void InstrumentContent::addKnob (RotaryKnob& knob, const juce::String& paramID, double minimum, double maximum,
                                 double resetValue, const juce::String& helpText)
{
    auto& slider = knob.slider;
    slider.setRange (minimum, maximum, 0.0);
    addAndMakeVisible (knob);
    sliderAttachments.push_back (attachSlider (tree, paramID, slider));
    setControlParamIds (slider, paramID);
    resetHandlers.push_back (std::make_unique<RightClickReset> (slider, [&slider, resetValue]
    {
        slider.setValue (resetValue, juce::sendNotificationAsync);
    }, &midiLearn, paramID));
    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (knob, hoverTarget, helpText));
}

void InstrumentContent::setAlgorithmLabels (int index)
{
    // The clamp also covers a box with nothing selected: index -1 gives row 0, and 12 would give
    // row 8.
    const auto& labels = reverbParamLabels[(size_t) juce::jlimit (0, numAlgorithms - 1, index)];
    firstAlgorithmKnob.setLabelText (labels[0]);
    secondAlgorithmKnob.setLabelText (labels[1]);
    thirdAlgorithmKnob.setLabelText (labels[2]);
}

void InstrumentContent::stepAlgorithm (int step)
{
    const int count = algorithmBox.getNumItems();
    if (count <= 0)
        return;

    // C++ keeps the sign in a remainder, hence the added count. With nine items, -1 from index 0
    // gives (9 - 1) % 9 = 8, and +1 from 8 gives (9 + 0) % 9 = 0.
    const int index = (count + (step + algorithmBox.getSelectedItemIndex()) % count) % count;
    // The notification runs setAlgorithmFromCombo later, which writes the parameter and the
    // captions; nothing else here needs to.
    algorithmBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void InstrumentContent::setAlgorithmFromCombo()
{
    const int index = algorithmBox.getSelectedItemIndex();
    writePlainValue (tree, ParamIDs::instrumentReverbAlgorithm, (float) index);
    setAlgorithmLabels (index);
}

void InstrumentContent::followAlgorithmParameter (float plainValue)
{
    const int index = juce::jlimit (0, numAlgorithms - 1, juce::roundToInt (plainValue));
    // Selecting silently keeps the box's change handler from writing the value back to the
    // parameter it came from.
    if (algorithmBox.getSelectedItemIndex() != index)
        algorithmBox.setSelectedItemIndex (index, juce::dontSendNotification);
    setAlgorithmLabels (index);
}

void InstrumentContent::resized()
{
    const int width = getWidth();
    auto area = getLocalBounds();

    auto headerRow = area.removeFromTop (60);
    auto header = headerRow.reduced (4);
    const int h = header.getHeight();

    const auto onCell = header.removeFromLeft (60);
    onButton.setBounds (onCell.getX() + (onCell.getWidth() - 60) / 2, 4 + (h - 32) / 2, 60, 32);

    header.removeFromLeft (8);
    const auto groupCell = header.removeFromLeft (160);
    // The group's 160 pixels are 22 + 4 + 108 + 4 + 22: button, gap, box, gap, button.
    const int groupX = groupCell.getX() + (groupCell.getWidth() - 160) / 2;
    const int rowY = 4 + (h - 22) / 2;
    previousButton.setBounds (groupX, rowY, 22, 22);
    algorithmBox.setBounds (groupX + 26, rowY, 108, 22);
    nextButton.setBounds (groupX + 138, rowY, 22, 22);

    header.removeFromLeft (8);
    volumeKnob.setBounds (header.getX(), 4, header.getWidth(), h);

    area.removeFromTop (10);
    const int bodyTop = area.getY();
    const int bodyHeight = area.getHeight();
    // Decay and Mix are centred on the lines between three columns, the algorithm knobs on the
    // columns' middles. At width 360 that is 120 and 240 above 60, 180 and 300.
    const int third = width / 3;
    const int sixth = width / 6;

    // Height limits for the two dial sizes: what is left after 32 pixels (16 extra per row) is
    // shared 11 to 9. A body 132 high gives 55 and 45. The width limits below may cut them
    // further, and jmax keeps a very low panel from giving negative sizes.
    const int largeFit = (11 * bodyHeight - 352) / 20;
    const int smallFit = 9 * (bodyHeight - 32) / 20;
    const int large = juce::jmax (0, juce::jmin (largeFit, third >= 108 ? 104 : third - 4));
    const int small = juce::jmax (0, juce::jmin (smallFit, third >= 80 ? 72 : third - 8));

    // The 38 is two times 16 plus the gap of 6. The height limits leave that gap out, so in a low
    // panel the lower row gives it up: at 132 high the rows are 71 and 55 instead of 71 and 61.
    const int group = juce::jmin (bodyHeight, small + 38 + large);
    const int top = bodyTop + (bodyHeight - group) / 2;
    const int largeRow = juce::jmin (group, large + 16);
    const int gap = juce::jmin (group - largeRow, 6);
    const int smallRow = juce::jmin (group - largeRow - gap, small + 16);

    decayKnob.setBounds (third - (large + 8) / 2, top, large + 8, largeRow);
    mixKnob.setBounds (2 * third - (large + 8) / 2, top, large + 8, largeRow);

    const int smallY = top + largeRow + gap;
    RotaryKnob* algorithmKnobs[] = { &firstAlgorithmKnob, &secondAlgorithmKnob, &thirdAlgorithmKnob };
    for (int i = 0; i < 3; ++i)
        algorithmKnobs[i]->setBounds (sixth + i * third - (small + 8) / 2, smallY, small + 8, smallRow);
}
