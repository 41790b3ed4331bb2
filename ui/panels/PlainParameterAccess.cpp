/*
 * Converts between a parameter's normalised value and plain units; the overloads taking an ID look
 * the parameter up and pass it on, so an unknown ID ends in the null checks.
 */
#include "PlainParameterAccess.h"

float readPlainValue (const juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return 0.0f;
    // convertFrom0to1 clamps and snaps.
    return parameter->convertFrom0to1 (parameter->getValue());
}

float readPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID)
{
    return readPlainValue (tree.getParameter (paramID));
}

void writePlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    // setValueNotifyingHost expects 0..1, so the plain value is converted first.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

void writePlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, float plainValue)
{
    writePlainValue (tree.getParameter (paramID), plainValue);
}
