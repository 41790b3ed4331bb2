#pragma once

#include "ui/look/UiFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The interface's one procedural skin: black raised plates with soft drop shadows, sunken wells,
// keys that glow when on, bevelled buttons, knobs with tick rings, LEDs and slide switches, all drawn
// from gradients, rounded rectangles and ellipses in the current theme's tones. Message thread only.

// Bevel tones derived from the current theme's background.
struct BevelPalette
{
    juce::Colour base, highlight, shadow;
    // "Nubri": shadows and faces are black at low alpha instead of tones.
    bool fixed = false;
};

BevelPalette getBevelPalette();

// Texts on cards: dark on a light card, else a warm white.
inline const juce::Colour cardTextOnLightCard { 0xff221d27 };
inline const juce::Colour cardTextOnDarkCard { 0xfff6eeea };
// The knob rim and pointer core of "Midas Noir".
inline const juce::Colour midasGold { 0xfff3d27c };

// True in "Nubri" when the nearest card among the component's parents has a colour of its own.
bool isOnLightCard (const juce::Component& component);
juce::Colour getCardTextColour (const juce::Component& component);

// A module card's face: a vertical gradient from top to bottom, from the card's own colour in
// "Nubri" (transparent for none), the sticker themes' tint, or the theme's background.
struct CardFace
{
    juce::Colour top, bottom;
};
CardFace getCardFace (juce::Colour cardColour);
// A text's colour moved just far enough to read against a background that runs between two colours
// (unchanged when it already does). It aims at the small texts' ratio: on a card's face even the
// larger captions are thin strokes that read dimmer than their colour.
juce::Colour getLegibleTextColour (juce::Colour text, juce::Colour background, juce::Colour otherEnd);
// The same against the face of the card the component lies on; unchanged off a card.
juce::Colour getLegibleOnCard (const juce::Component& component, juce::Colour text);
// Marks a label as a printed caption: the look-and-feel draws it in the interface font.
void setStaticText (juce::Component& component);
// Marks a key whose on state must be told at a glance (the voice mute): the look-and-feel lights
// its face in the key's own on colour instead of the theme's glow ring.
void setLitInOnColour (juce::Button& button);
bool isLitInOnColour (const juce::Button& button);
juce::Colour accentWithAlpha (float alpha);

// A shape the shadow helpers draw many times, called with three numbers (a, b, c):
// - roundedRectangle: fills the rectangle grown by a and moved by (b, c), corner + a;
// - ellipse: fills the ellipse in the rectangle grown by a and moved by (b, c);
// - wellOutline: strokes the rounded rectangle moved down by b, line thickness c;
// - ring: strokes the ellipse in the rectangle moved by (a, b), line thickness c.
struct ShadowShape
{
    enum class Kind { roundedRectangle, ellipse, wellOutline, ring };

    static ShadowShape roundedRectangle (juce::Rectangle<float> area, float corner) { return { Kind::roundedRectangle, area, corner }; }
    static ShadowShape ellipse (juce::Rectangle<float> area)                        { return { Kind::ellipse, area, 0.0f }; }
    static ShadowShape wellOutline (juce::Rectangle<float> area, float corner)      { return { Kind::wellOutline, area, corner }; }
    static ShadowShape ring (juce::Rectangle<float> area)                           { return { Kind::ring, area, 0.0f }; }

    void operator() (juce::Graphics& g, float a, float b, float c) const;

    Kind kind;
    juce::Rectangle<float> area;
    float corner;
};

// Seven translucent layers of the shape, the widest and lowest first: a blur without an image.
void drawSoftShadow (juce::Graphics& g, const ShadowShape& shape, float offset, float blur, float strength);
// Dark layers below and light ones above the shape, inside the clip path.
void drawInnerShadow (juce::Graphics& g, const juce::Path& clip, const ShadowShape& shape, float unit,
                      juce::Colour dark, juce::Colour light);
void drawSliderSlot (juce::Graphics& g, juce::Rectangle<float> area);
// A text button's face; nothing when the rectangle is under 14 pixels either way. On, it glows
// with a ring, or, given an opaque on colour, the face is lit in that colour.
void drawBevelButton (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool down, bool highlighted,
                      juce::Colour onFill = {});

namespace Vodovev3E
{
// Each draws nothing when its rectangle is narrower or lower than 2 pixels.
void drawBlackRaised (juce::Graphics& g, juce::Rectangle<float> area, float corner, float depth, bool withShadow);
void drawBlackWell (juce::Graphics& g, juce::Rectangle<float> area, float corner);
void drawInsetRect (juce::Graphics& g, juce::Rectangle<float> area, float corner);
// The colour an inset rectangle's inside shows over a background of this colour.
juce::Colour getInsetRectFill (juce::Colour behind);
void drawCardShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner);

// Angles are clockwise from twelve o'clock; nothing below a size of 4.
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float size, float angle, juce::Colour colour,
               float startAngle, float endAngle);
void drawLed (juce::Graphics& g, juce::Point<float> centre, float size, bool on);
void drawSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted, bool vertical);
// Nothing when the rectangle is under 18 pixels either way.
void drawPowerKey (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool down, bool highlighted, bool withShadow);

// The knob's tick ring: how many ticks a knob of that radius has, where tick i sits, and whether a
// tick is lit for the knob's angle (none at the start angle, all at the end).
int getKnobTickCount (float radius);
// How far from the centre the ticks of a knob of that size reach.
float getKnobRingRadius (float size);
float getKnobTickAngle (int tick, int count, float startAngle, float endAngle);
bool isKnobTickLit (float tickAngle, float angle, float startAngle);

// The switch's pill track inside its area; empty when too small to draw.
juce::Rectangle<float> getSwitchTrack (juce::Rectangle<float> area, bool vertical);
} // namespace Vodovev3E
