#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MacroEngine;

// What the right-click machinery reads off any control: the parameter IDs it drives and whether it
// has a right-click listener of its own. Message thread only.

namespace ControlProperty
{
    // "velmorMacroParamIDs": the driven parameter's ID; a two-thumb slider's two IDs, lower first,
    // joined by ",".
    const juce::Identifier& macroParamIDs();
    // "velmorHasRightClickPopup": true when the control has its own right-click listener.
    const juce::Identifier& hasRightClickPopup();
}

void setControlParamIds (juce::Component& control, const juce::String& ids);
void setRangeControlParamIds (juce::Component& control, const juce::String& lowID, const juce::String& highID);
// The property split at every ","; empty when it is absent or empty.
juce::StringArray getControlParamIds (const juce::Component& control);

void setHasRightClickPopup (juce::Component& control);
bool hasRightClickPopup (const juce::Component& control);

// How a control finds the macro engine: the main view implements it.
class MacroEngineHost
{
public:
    virtual ~MacroEngineHost() = default;
    virtual MacroEngine* getMacroEngine() = 0;
};

// The engine of the nearest MacroEngineHost among the control's parents; nullptr without one.
MacroEngine* findMacroEngine (juce::Component& control);

// Shows the slider's value as a whole percentage of its range in a popup while it is dragged.
void enablePercentagePopup (juce::Slider& slider);
// The popup's text: the nearest whole percentage (halves away from zero) and "%"; "0%" when the
// range is empty or reversed.
juce::String percentageText (double value, double rangeStart, double rangeEnd);
// True while the slider's text is the one enablePercentagePopup gave it.
bool hasPercentageText (const juce::Slider& slider);

// The one way panels attach a slider to its parameter. The framework's attachment replaces the
// slider's text and switches double-click-to-default back on; afterwards this puts back what the
// slider had: the percentage text (or, for a slider with a unit suffix, its plain number and unit),
// a text function of its own, and no double-click value on a slider with a right-click listener.
// nullptr, and the slider untouched, when the tree has no such parameter.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::Slider& slider);
