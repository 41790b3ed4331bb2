#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How panels read and write a parameter themselves, for the controls that no framework attachment
// drives (value boxes, two-thumb sliders, choice boxes). Message thread only.
namespace PanelParameters
{
// The plain value: the normalised value clamped to 0..1, through the parameter's range, snapped.
float readPlain (const juce::RangedAudioParameter& parameter);

// Writes a plain value snapped to the range, notifying listeners and host, without a change gesture.
void writePlain (juce::RangedAudioParameter& parameter, float plainValue);

// The parameter of that ID, or nullptr when the tree holds none.
juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID);

// Equal within the smallest normal float, or within the float epsilon relative to the larger size.
bool nearlyEqual (float a, float b) noexcept;
bool nearlyEqual (double a, double b) noexcept;
} // namespace PanelParameters
