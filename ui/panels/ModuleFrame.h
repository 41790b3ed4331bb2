#pragma once

#include "ui/look/CardColourSource.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/RotaryKnob.h"
#include "ui/look/Switches.h"
#include "ui/look/ThemeDecorations.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The card around a module: a title and subtitle in a black header well, an optional power key and
// trim knob at the right of the header, an optional row that steps the module's presets, and the
// module's content panel below, which the card shows but does not own. The owner binds the power
// key, the trim knob and the preset box; the card lays them out, draws the body and follows the
// theme. Message thread only.
class ModuleFrame : public juce::Component,
                    public CardColourSource,
                    private juce::ChangeListener
{
public:
    ModuleFrame (const juce::String& title, const juce::String& subtitle, const juce::StringArray& presetNames,
                 juce::Component& content, HoverInfoTarget& hoverTarget, bool showPower, bool showTrim,
                 bool showPresetNav);
    ~ModuleFrame() override;

    // Selects the item delta steps away, wrapping at both ends, and notifies the box's handler.
    void stepPreset (int delta);

    // A fully transparent colour means the card has none of its own.
    void setCardColour (juce::Colour colour);
    juce::Colour getCardColour() const override { return cardColour; }

    juce::Rectangle<int> getHeaderWellBounds() const noexcept { return headerWellBounds; }
    const std::vector<DecorationPlacement>& getDecorations() const noexcept { return decorations; }
    juce::Component& getContent() noexcept { return content; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getSubtitleLabel() noexcept { return subtitleLabel; }
    // Where the paw of the "Cat" theme goes after the title.
    juce::Rectangle<int> getPawBounds();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Reached by the owner: it fills the box's handler and binds the key and the knob.
    juce::ComboBox presetBox;
    // A right-click on a step button must not step the card's preset.
    RightPressSafeTextButton previousButton { "<" };
    RightPressSafeTextButton nextButton { ">" };
    PowerButton powerButton;
    RotaryKnob trimKnob { "Trim", false };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void applyLabelStyle();
    // Whether the card's outline may pass through that part of the card.
    bool outlineMayCross (juce::Rectangle<int> area) const;

    juce::Rectangle<int> headerWellBounds;
    juce::Label titleLabel, subtitleLabel;
    std::vector<DecorationPlacement> decorations;
    bool decorationsDirty = true;
    bool computingDecorations = false;
    juce::Component& content;
    juce::Colour cardColour { 0x00000000 };
    const bool showPower, showTrim, showPresetNav;

    // Listeners go before the controls they watch.
    std::unique_ptr<HoverInfoAttachment> trimHover, powerHover;
    std::unique_ptr<RightClickReset> trimReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleFrame)
};
