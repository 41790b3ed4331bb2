/*
 * Carries out bindings: pad bindings go to the soundboard, parameter bindings through press and
 * release, which both write by way of setValue. A press and its release need the same hold flag,
 * or a held switch stays at 1.
 */
#include "Bindings.h"

#include "SoundboardEngine.h"

#include "processor/SwitchParameter.h"

juce::String bindingTypeToText (BindingType type)
{
    return type == BindingType::pad ? "pad" : "parameter";
}

BindingType bindingTypeFromText (const juce::String& text)
{
    return text == "pad" ? BindingType::pad : BindingType::parameter;
}

void SoundboardPadControl::triggerPad (int padIndex)
{
    // Without a soundboard the press is dropped.
    if (board != nullptr)
        board->triggerPad (padIndex);
}

void SoundboardPadControl::releasePad (int padIndex)
{
    if (board != nullptr)
        board->releasePad (padIndex);
}

namespace BindingRules
{
void setValue (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    // The host hears the value the parameter will hold: a controller at 40 switches off, not to 0.31.
    parameter.setValueNotifyingHost (heldNormalisedValue (parameter, normalisedValue));
}

void press (juce::RangedAudioParameter& parameter, bool hold)
{
    if (hold)
        setValue (parameter, 1.0f);
    else
        setValue (parameter, parameter.getValue() < 0.5f ? 1.0f : 0.0f);
}

void release (juce::RangedAudioParameter& parameter, bool hold)
{
    if (hold)
        setValue (parameter, 0.0f);
}

bool isHeld (const HoldPredicate& predicate, const juce::String& paramID)
{
    // An empty predicate means nothing is held; calling it would throw std::bad_function_call.
    return predicate && predicate (paramID);
}
} // namespace BindingRules
