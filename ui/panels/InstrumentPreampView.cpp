/*
 * Sets up a row of five knobs from one table of parameter IDs and ranges, and ties their sliders
 * to the parameter tree. Table rows and knobs are matched by index, so their order must stay in
 * step with the captions in the header.
 */
#include "InstrumentPreampView.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"

InstrumentPreampView::InstrumentPreampView (juce::AudioProcessorValueTreeState& tree)
{
    const struct
    {
        const juce::String& paramID;
        double minimum, maximum;
        bool decibels;
    } setups[numKnobs] = {
        { ParamIDs::instrumentPreampGain, 0.0, 100.0, false },
        { ParamIDs::instrumentPreampBass, -12.0, 12.0, true },
        { ParamIDs::instrumentPreampMid, -12.0, 12.0, true },
        { ParamIDs::instrumentPreampTreble, -12.0, 12.0, true },
        { ParamIDs::instrumentPreampLevel, -12.0, 12.0, true },
    };

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto& setup = setups[i];
        auto& knob = knobs[(size_t) i];
        auto& slider = knob.slider;

        slider.setRange (setup.minimum, setup.maximum, 0.0);
        if (setup.decibels)
        {
            // Shown while dragging as "-3.5dB", not as a percentage.
            slider.setTextValueSuffix ("dB");
            slider.setNumDecimalPlacesToDisplay (1);
        }

        addAndMakeVisible (knob);
        attachments.push_back (attachSlider (tree, setup.paramID, slider));
        setControlParamIds (slider, setup.paramID);
        // A reset writes 0, which is the bottom of the first knob's range and the centre of the
        // -12 to 12 ones.
        resetHandlers.push_back (std::make_unique<RightClickReset> (slider, [&slider]
        {
            slider.setValue (0.0, juce::sendNotificationAsync);
        }));
    }
}

InstrumentPreampView::~InstrumentPreampView()
{
    resetHandlers.clear();
    attachments.clear();
}

void InstrumentPreampView::resized()
{
    auto area = getLocalBounds().reduced (16);
    // At a width of 432 a column is 80, so knobs are 48 wide and start at x = 32, 112 and so on.
    // Pixels left over by the division stay empty at the right.
    const int column = juce::jmax (0, getWidth() - 32) / numKnobs;

    for (auto& knob : knobs)
    {
        const auto cell = area.removeFromLeft (column);
        knob.setBounds (cell.getX() + 16, 32, juce::jmax (0, cell.getWidth() - 32), juce::jmax (0, getHeight() - 64));
    }
}
