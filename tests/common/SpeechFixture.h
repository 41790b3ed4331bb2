#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmor::test
{
// A spoken sentence at 48 kHz, mono, made with espeak-ng and sox at test time (no audio is committed).
// Empty when the tools are missing.
juce::AudioBuffer<float> makeSpeechFixture48k (const juce::String& sentence);
} // namespace velmor::test
