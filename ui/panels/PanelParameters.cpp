/*
 * Converts parameters between normalised and plain values, looks them up by ID and compares
 * floating-point numbers with a tolerance.
 */
#include "PanelParameters.h"

#include <cmath>
#include <limits>

namespace
{
template <typename Type>
bool nearlyEqualWith (Type a, Type b) noexcept
{
    // The first test serves values near zero, where the relative tolerance vanishes. For floats
    // around 1000 the second allows about 0.00012, so 1000 and 1000.001 differ. NaN equals
    // nothing, itself included.
    const Type difference = std::abs (a - b);
    return difference <= std::numeric_limits<Type>::min()
           || difference <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

namespace PanelParameters
{
float readPlain (const juce::RangedAudioParameter& parameter)
{
    // convertFrom0to1 clamps and snaps.
    return parameter.convertFrom0to1 (parameter.getValue());
}

void writePlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID)
{
    return tree.getParameter (paramID);
}

bool nearlyEqual (float a, float b) noexcept { return nearlyEqualWith (a, b); }
bool nearlyEqual (double a, double b) noexcept { return nearlyEqualWith (a, b); }
} // namespace PanelParameters
