/*
 * Lays out and paints the card around a borrowed content panel. The layout pass works inwards from
 * a 10 px margin and leaves behind the header well and the content's position, which painting then
 * reads, so a layout must precede a useful paint. A layout or theme change marks the sticker
 * placements stale, and the next paint in a decorated theme computes them again. The power key and
 * trim knob stay unbound here, and a preset step reaches the owner only as the box's change
 * notification.
 */
#include "ModuleFrame.h"

#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

namespace
{
const juce::Colour titleColour { 0xfff6eeea };
const juce::Colour subtitleColour { 0xffb9a9a9 };

constexpr float cornerSize = 16.0f;

juce::uint8 alphaByte (float alpha)
{
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}
} // namespace

// The card keeps a reference to the content, so the content must live for as long as the card can
// be laid out or painted. A part whose flag is false still exists as a member but is neither added
// nor laid out.
ModuleFrame::ModuleFrame (const juce::String& title, const juce::String& subtitle, const juce::StringArray& presetNames,
                          juce::Component& contentIn, HoverInfoTarget& hoverTarget, bool showPowerIn, bool showTrimIn,
                          bool showPresetNavIn)
    : content (contentIn), showPower (showPowerIn), showTrim (showTrimIn), showPresetNav (showPresetNavIn)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (14.0f));
    addAndMakeVisible (titleLabel);
    subtitleLabel.setText (subtitle, juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    addAndMakeVisible (subtitleLabel);
    applyLabelStyle();

    if (showPresetNav)
    {
        // Item IDs start at 1 because a juce::ComboBox reserves 0 for "nothing selected".
        for (int i = 0; i < presetNames.size(); ++i)
            presetBox.addItem (presetNames[i], i + 1);
        // Silent, so building the card doesn't count as the user choosing a preset.
        presetBox.setSelectedId (1, juce::dontSendNotification);
        presetBox.setColour (juce::ComboBox::textColourId, getThemePopupTextColour());
        addAndMakeVisible (presetBox);

        previousButton.setTooltip ("Previous preset");
        previousButton.onClick = [this] { stepPreset (-1); };
        nextButton.setTooltip ("Next preset");
        nextButton.onClick = [this] { stepPreset (+1); };
        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
    }

    if (showPower)
    {
        addAndMakeVisible (powerButton);
        powerHover = std::make_unique<HoverInfoAttachment> (powerButton, hoverTarget, "Bypass " + title);
    }

    if (showTrim)
    {
        addAndMakeVisible (trimKnob);
        trimHover = std::make_unique<HoverInfoAttachment> (trimKnob, hoverTarget,
                                                           title + " trim -- post-effect level trim, rarely needed");
        auto& slider = trimKnob.slider;
        // The middle is worked out at the click, so it follows whatever range the slider has by
        // then: −12 to 12 resets to 0. The handler holds the slider by reference and must go
        // before the knob does.
        trimReset = std::make_unique<RightClickReset> (slider, [&slider]
        {
            slider.setValue ((slider.getMinimum() + slider.getMaximum()) / 2.0, juce::sendNotificationAsync);
        });
    }

    addAndMakeVisible (content);
    addThemeListener (this);
}

// Theme callbacks stop first, so none can reach a card that is partly taken down.
ModuleFrame::~ModuleFrame()
{
    removeThemeListener (this);
    trimReset.reset();
    powerHover.reset();
    trimHover.reset();
}

void ModuleFrame::applyLabelStyle()
{
    titleLabel.setColour (juce::Label::textColourId, titleColour);
    subtitleLabel.setColour (juce::Label::textColourId, subtitleColour);
    titleLabel.setFont (juce::Font (14.0f, juce::Font::bold));
}

// Works on item positions and converts to an ID at the end, so the IDs needn't be consecutive.
// With five items and the first selected, a step of -1 gives -1 % 5 = -1, then (5 - 1) % 5 = 4,
// the last one. An empty box is left alone.
void ModuleFrame::stepPreset (int delta)
{
    const int count = presetBox.getNumItems();
    if (count <= 0)
        return;

    const int current = presetBox.getSelectedItemIndex();
    // C++ remainders keep the dividend's sign, which the outer step folds back into range.
    const int index = (count + (delta + current) % count) % count;
    presetBox.setSelectedId (presetBox.getItemId (index), juce::sendNotificationAsync);
}

void ModuleFrame::setCardColour (juce::Colour colour)
{
    cardColour = colour;
    repaint();
}

void ModuleFrame::changeListenerCallback (juce::ChangeBroadcaster*)
{
    decorationsDirty = true;
    applyLabelStyle();
    presetBox.setColour (juce::ComboBox::textColourId, getThemePopupTextColour());
    // Called directly because the size hasn't changed, so JUCE would not call it by itself.
    resized();
    repaint();
}

void ModuleFrame::resized()
{
    decorationsDirty = true;
    setStaticText (titleLabel);
    setStaticText (subtitleLabel);

    // Clamped at zero, so a card under 20 px wide or high yields an empty area and not a negative
    // one.
    auto inner = juce::Rectangle<int> (10, 10, juce::jmax (getWidth() - 20, 0), juce::jmax (getHeight() - 20, 0));
    auto header = inner.removeFromTop (56);
    const int hh = header.getHeight();

    if (showPower)
    {
        const auto strip = header.removeFromRight (24);
        const int cx = strip.getX() + strip.getWidth() / 2;
        // The key is 28 px wide in a 24 px strip, so it reaches 2 px past each side; the 4 px
        // taken off next keep its left edge clear of what follows. The strip goes first, which
        // puts the key to the right of the trim knob.
        powerButton.setBounds (cx - 14, 12, 28, 28);
        header.removeFromRight (4);
    }

    if (showTrim)
        trimKnob.setBounds (header.removeFromRight (46));

    const int hw = header.getWidth();
    headerWellBounds = { 8, 7, hw - 4, 38 };

    // On a short card the title takes the header height there is and the subtitle gets the rest,
    // down to zero: 10 px gives 10 and 0.
    const int th = juce::jmin (18, hh);
    titleLabel.setBounds (18, 10, juce::jmax (hw - 8, 0), th);
    subtitleLabel.setBounds (18, 10 + th, juce::jmax (hw - 8, 0), juce::jmin (14, hh - th));

    if (showPresetNav)
    {
        inner.removeFromTop (6);
        auto row = inner.removeFromTop (26);
        previousButton.setBounds (row.removeFromLeft (26));
        row.removeFromLeft (3);
        nextButton.setBounds (row.removeFromRight (26));
        row.removeFromRight (3);
        presetBox.setBounds (row);
        inner.removeFromTop (25);
    }

    // The content starts at y = 74 without the preset row (10 + 56 + 8) and at 131 with it (6 + 26
    // + 25 more).
    inner.removeFromTop (8);
    content.setBounds (inner);
}

juce::Rectangle<int> ModuleFrame::getPawBounds()
{
    // The font the title is printed in.
    const auto font = getLookAndFeel().getLabelFont (titleLabel);
    const int textWidth = (int) font.getStringWidthFloat (titleLabel.getText());
    return { titleLabel.getX() + 6 + textWidth, titleLabel.getY() + titleLabel.getHeight() / 2 - 7, 14, 14 };
}

bool ModuleFrame::outlineMayCross (juce::Rectangle<int> area) const
{
    // The content repaints often (meters, pads), and stroking the outline is the dearest part of the
    // card: it is skipped for an area clear of the edges. The rounded corners bend about 5 px inwards,
    // so the squares they lie in count as edge too.
    if (! getLocalBounds().reduced (2).contains (area))
        return true;

    // A 16 px radius gives squares of 18 px. A needless true costs one extra stroke, while a wrong
    // false would leave a gap in the outline.
    const int corner = (int) std::ceil (cornerSize) + 2;
    const int right = getWidth() - corner, bottom = getHeight() - corner;
    for (const auto& square : { juce::Rectangle<int> (0, 0, corner, corner), juce::Rectangle<int> (right, 0, corner, corner),
                                juce::Rectangle<int> (0, bottom, corner, corner), juce::Rectangle<int> (right, bottom, corner, corner) })
        if (square.intersects (area))
            return true;

    return false;
}

void ModuleFrame::paint (juce::Graphics& g)
{
    const int theme = currentThemeIndex();
    const bool decorated = theme == ThemeIndex::dinoJungle || theme == ThemeIndex::cat;
    const bool light = theme == ThemeIndex::nubri && cardColour.getAlpha() != 0;
    const float width = (float) getWidth(), height = (float) getHeight();

    const auto face = getCardFace (cardColour);
    g.setGradientFill (juce::ColourGradient (face.top, 0.0f, 0.0f, face.bottom, 0.0f, height, false));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, cornerSize);

    if (outlineMayCross (g.getClipBounds()))
    {
        g.setColour (juce::Colours::white.withAlpha (alphaByte (light ? 0.18f : 0.07f)));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f), cornerSize, 1.0f);
    }

    // The well is empty before the first layout and its width can be negative on a very narrow
    // card; neither is drawn.
    if (headerWellBounds.getWidth() > 0 && headerWellBounds.getHeight() > 0 && g.clipRegionIntersects (headerWellBounds.expanded (3)))
        Vodovev3E::drawBlackWell (g, headerWellBounds.toFloat(), 10.0f);

    // Measured back from the content's top, so it moves with the layout: y = 69 without the preset
    // row, 117 with it.
    const int separatorY = content.getY() - (showPresetNav ? 14 : 5);
    g.setColour (light ? juce::Colours::black.withAlpha (alphaByte (0.16f)) : juce::Colours::white.withAlpha (alphaByte (0.14f)));
    g.fillRect (14, separatorY, getWidth() - 28, 1);

    if (decorated && ! computingDecorations)
    {
        // Placing the stickers photographs the card, which paints it once more: that nested paint
        // neither places nor draws any. The placements are kept until the layout or theme changes.
        if (decorationsDirty)
        {
            // Cleared before the call, so a layout change during the computation marks the
            // placements stale again.
            decorationsDirty = false;
            computingDecorations = true;
            decorations = computeThemeDecorations (*this, getDecorationSeed (titleLabel.getText()));
            computingDecorations = false;
        }
        drawThemeDecorations (g, decorations);
    }

    if (theme == ThemeIndex::cat)
    {
        const auto paw = getPawImage (theme);
        const auto area = getPawBounds();
        if (paw.isValid() && g.clipRegionIntersects (area))
        {
            g.setColour (getThemeAccentColour());
            // The last argument makes the image a mask: its alpha is filled with the accent colour
            // set above, and its own colours are ignored.
            g.drawImage (paw, area.toFloat(), juce::RectanglePlacement::stretchToFit, true);
        }
    }
}
