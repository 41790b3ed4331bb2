#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class SoundboardEngine;

// What a MIDI or hotkey binding drives; stored as "parameter" and "pad".
enum class BindingType : int
{
    parameter = 0,
    pad = 1
};

juce::String bindingTypeToText (BindingType type);
// Exactly "pad" is a pad; anything else, or nothing, a parameter.
BindingType bindingTypeFromText (const juce::String& text);

// Answers whether a bound switch is held while pressed instead of toggled.
using HoldPredicate = std::function<bool (const juce::String&)>;

// What pad bindings trigger and release: the soundboard, or a recorder in tests.
class PadControl
{
public:
    virtual ~PadControl() = default;
    virtual void triggerPad (int padIndex) = 0;
    virtual void releasePad (int padIndex) = 0;
};

class SoundboardPadControl final : public PadControl
{
public:
    void setSoundboard (SoundboardEngine* engine) noexcept { board = engine; }
    SoundboardEngine* getSoundboard() const noexcept { return board; }

    void triggerPad (int padIndex) override;
    void releasePad (int padIndex) override;

private:
    SoundboardEngine* board = nullptr;
};

// The value rules every binding follows: the host and the listeners hear of each change, no gesture.
namespace BindingRules
{
    void setValue (juce::RangedAudioParameter& parameter, float normalisedValue);
    // Press of a parameter binding: 1 while held for a hold switch, else a toggle at 0.5.
    void press (juce::RangedAudioParameter& parameter, bool hold);
    // Release of a parameter binding: only a held switch goes back to 0.
    void release (juce::RangedAudioParameter& parameter, bool hold);
    bool isHeld (const HoldPredicate& predicate, const juce::String& paramID);
}
