#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How panels that write a parameter themselves (value boxes, two-thumb sliders, slot swaps) read
// and write it: in plain values, through the parameter's own range. Message thread.

// The normalised value clamped to 0..1, converted and snapped through the range; 0 without a parameter.
float readPlainValue (const juce::RangedAudioParameter* parameter);
float readPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID);

// Snaps the value to the range, converts it and sets it with host notification, without a change
// gesture; nothing without a parameter.
void writePlainValue (juce::RangedAudioParameter* parameter, float plainValue);
void writePlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, float plainValue);
