/*
 * Stores on each control, in its own property set, the parameter IDs it drives and a right-click
 * flag, so that code knowing only a juce::Component can read them back. The slider functions work
 * together through the type of the text function: enablePercentagePopup installs a PercentageText,
 * hasPercentageText recognises it, and attachSlider puts it back after the framework's attachment
 * has replaced it. attachSlider looks at the text and the flag once, so both must be set before it
 * is called.
 */
#include "ControlProperties.h"

#include <cmath>

namespace
{
// A named type, so that an attachment can tell the percentage text from any other.
struct PercentageText
{
    // The slider that holds this function; a copy given to another slider would still read this
    // one's range.
    juce::Slider* slider;

    juce::String operator() (double value) const
    {
        // The range is read at each call, so one set later, as an attachment does, is followed.
        return percentageText (value, slider->getMinimum(), slider->getMaximum());
    }
};
} // namespace

const juce::Identifier& ControlProperty::macroParamIDs()
{
    static const juce::Identifier id ("velmorMacroParamIDs");
    return id;
}

const juce::Identifier& ControlProperty::hasRightClickPopup()
{
    static const juce::Identifier id ("velmorHasRightClickPopup");
    return id;
}

void setControlParamIds (juce::Component& control, const juce::String& ids)
{
    control.getProperties().set (ControlProperty::macroParamIDs(), ids);
}

void setRangeControlParamIds (juce::Component& control, const juce::String& lowID, const juce::String& highID)
{
    // The reader splits at the comma, so neither ID may contain one.
    setControlParamIds (control, lowID + "," + highID);
}

juce::StringArray getControlParamIds (const juce::Component& control)
{
    const auto text = control.getProperties() [ControlProperty::macroParamIDs()].toString();

    juce::StringArray ids;
    if (text.isNotEmpty())
        ids.addTokens (text, ",", {});
    return ids;
}

void setHasRightClickPopup (juce::Component& control)
{
    control.getProperties().set (ControlProperty::hasRightClickPopup(), true);
}

bool hasRightClickPopup (const juce::Component& control)
{
    return (bool) control.getProperties().getWithDefault (ControlProperty::hasRightClickPopup(), false);
}

MacroEngine* findMacroEngine (juce::Component& control)
{
    // The search begins at the parent: a control not yet added to a view finds no host.
    if (auto* host = control.findParentComponentOfClass<MacroEngineHost>())
        return host->getMacroEngine();
    return nullptr;
}

juce::String percentageText (double value, double rangeStart, double rangeEnd)
{
    // -24 in a range of -60 to 12 gives 36 * 100 / 72 = "50%". A value outside the range is not
    // clamped.
    const double percent = rangeEnd > rangeStart ? (value - rangeStart) * 100.0 / (rangeEnd - rangeStart) : 0.0;
    return juce::String ((juce::int64) std::llround (percent)) + "%";
}

void enablePercentagePopup (juce::Slider& slider)
{
    slider.setPopupDisplayEnabled (true, false, nullptr, 2000);
    slider.setNumDecimalPlacesToDisplay (0);
    slider.textFromValueFunction = PercentageText { &slider };
}

bool hasPercentageText (const juce::Slider& slider)
{
    // target() matches the exact stored type, so a lambda that writes the same text does not
    // count.
    return slider.textFromValueFunction.target<PercentageText>() != nullptr;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& paramID, juce::Slider& slider)
{
    if (tree.getParameter (paramID) == nullptr)
        return nullptr;

    // Read before the attachment is made, because its constructor overwrites both functions.
    const bool percentage = hasPercentageText (slider);
    auto ownText = slider.textFromValueFunction;
    auto ownParse = slider.valueFromTextFunction;

    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, paramID, slider);

    // The order decides: a text function of the slider's own wins, then a unit suffix, then the
    // percentage. With none of them the attachment's text stays.
    if (ownText != nullptr && ! percentage)
    {
        slider.textFromValueFunction = std::move (ownText);
        slider.valueFromTextFunction = std::move (ownParse);
    }
    else if (slider.getTextValueSuffix().isNotEmpty())
    {
        // A slider with a unit shows its own number and unit ("-3.5dB"), never "35%dB".
        slider.textFromValueFunction = nullptr;
        slider.valueFromTextFunction = nullptr;
    }
    else if (percentage)
    {
        slider.textFromValueFunction = PercentageText { &slider };
        slider.valueFromTextFunction = std::move (ownParse);
    }

    if (hasRightClickPopup (slider))
        slider.setDoubleClickReturnValue (false, 0.0);

    // The attachment drew its text before the text function changed back.
    slider.updateText();
    return attachment;
}
