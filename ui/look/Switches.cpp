/*
 * Draws three toggle buttons and gives each its starting state. The constructors turn on toggling
 * by click and set the first state without a notification. Painting reads the toggle state afresh
 * and keeps no copy, so a state changed from outside shows at the next paint. The slide switch and
 * the labelled key leave their shapes to shared skin functions, while the round key is built up
 * here, layer by layer from back to front.
 */
#include "Switches.h"

#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include <cmath>

AirCharacterSwitch::AirCharacterSwitch() : RightPressSafeButton<juce::Button> ("AirCharacterSwitch")
{
    setClickingTogglesState (true);
    setToggleState (false, juce::dontSendNotification);
}

void AirCharacterSwitch::setVertical (bool shouldBeVertical)
{
    // Only painting reads this flag: it turns the drawing and leaves the bounds alone, so the
    // owner must size the switch to match.
    vertical = shouldBeVertical;
    repaint();
}

void AirCharacterSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    Vodovev3E::drawSwitch (g, getLocalBounds().toFloat(), getToggleState(), highlighted, vertical);
}

PowerButton::PowerButton() : RightPressSafeButton<juce::Button> ("PowerButton")
{
    setClickingTogglesState (true);
    setToggleState (true, juce::dontSendNotification);
}

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The key keeps 4 pixels free on each side of the shorter dimension, so the 3-pixel halo of
    // the on state still fits: a 40 × 40 button gives a 32-pixel key.
    const float d = (float) juce::jmin (getWidth(), getHeight()) - 8.0f;
    if (d < 8.0f)
        return;

    const auto key = juce::Rectangle<float> (d, d).withCentre (getLocalBounds().toFloat().getCentre());
    const auto centre = key.getCentre();
    const float e = d / 2.0f;
    const bool midasNoir = currentThemeIndex() == ThemeIndex::midasNoir;
    const auto glow = midasNoir ? getThemeAccentColour() : juce::Colours::white;
    const auto bevel = getBevelPalette();
    const bool on = getToggleState();

    // Lip, face and the shadow inside the rim.
    g.setColour (bevel.highlight.withAlpha ((juce::uint8) 89));
    g.drawEllipse ({ key.getX(), key.getY() + 0.4f, d + 1.0f, d + 1.0f }, 1.0f);

    // A pressed face is darker: the mix moves from 55% to 75% of the way to the shadow colour, or
    // black goes from about 0.19 to 0.26 alpha when the bevel is fixed.
    const float m = down ? 0.75f : 0.55f;
    g.setColour (bevel.fixed ? juce::Colours::black.withAlpha (0.34f * m) : bevel.base.interpolatedWith (bevel.shadow, m));
    g.fillEllipse (key);

    {
        // The outline is shifted right and down, so inside the clip its dark edge shows at the
        // upper left. The saved state ends the clip before the halo, which reaches past the key.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path rim;
        rim.addEllipse (key);
        g.reduceClipRegion (rim);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawEllipse (key.translated (1.1f, 1.4f), 2.0f);
    }

    if (on)
    {
        g.setColour (glow.withAlpha ((juce::uint8) 18));
        g.fillEllipse (key.expanded (3.0f));
    }

    // The power symbol: a ring open at the top and a stem through the gap.
    juce::Path symbol;
    const float radius = 0.27f * d;
    // Angles run clockwise from the top, so the arc goes from about 50 to 310 degrees and leaves a
    // gap of about 100 degrees for the stem.
    symbol.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.28f * juce::MathConstants<float>::pi,
                          1.72f * juce::MathConstants<float>::pi, true);
    symbol.startNewSubPath (centre.x, key.getY() + 0.36f * e);
    symbol.lineTo (centre.x, centre.y - 0.02f * e);

    const auto stroke = [] (float width) { return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };
    const float width = juce::jmax (0.17f * e, 1.4f);

    // The wide faint strokes go down first and the narrow solid one last, so the glow never covers
    // the symbol.
    if (on)
    {
        g.setColour (glow.withAlpha ((juce::uint8) 23));
        g.strokePath (symbol, stroke (0.62f * e));
        g.setColour (glow.withAlpha (0.2f));
        g.strokePath (symbol, stroke (0.38f * e));
        g.setColour (glow);
    }
    else
    {
        g.setColour (midasNoir ? getThemeAccentColour().withAlpha (0.6f) : juce::Colours::white.withAlpha ((juce::uint8) 140));
    }
    g.strokePath (symbol, stroke (width));

    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillEllipse (key);
    }
}

BypassToggleButton::BypassToggleButton (const juce::String& buttonText) : RightPressSafeButton<juce::Button> (buttonText)
{
    setButtonText (buttonText);
    setClickingTogglesState (true);
    setToggleState (true, juce::dontSendNotification);
}

void BypassToggleButton::mouseDown (const juce::MouseEvent& e)
{
    // The base class sees every press first; the owner's callback comes last, and nothing here
    // touches the button after it.
    RightPressSafeButton<juce::Button>::mouseDown (e);

    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick (e);
}

void BypassToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    Vodovev3E::drawPowerKey (g, getLocalBounds().toFloat(), on, down, highlighted, false);

    g.setColour (getCurrentTheme()[on ? Palette::textOn : Palette::labelText]);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
