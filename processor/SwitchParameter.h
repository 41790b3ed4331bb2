#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// An on/off parameter that reads exactly 0 or 1 whatever in-between value a host, a controller or a
// file writes to it. The framework's switch keeps such a value while the tree holds it as 0 or 1, so
// the host would read one thing and the saved state say another.
class SwitchParameter final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

// The normalised value a parameter holds once set to this one: for a switch, off or on.
inline float heldNormalisedValue (const juce::AudioProcessorParameter& parameter, float normalised) noexcept
{
    return parameter.isBoolean() ? (normalised >= 0.5f ? 1.0f : 0.0f) : normalised;
}
