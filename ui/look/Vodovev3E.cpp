/*
 * Paints the interface's controls from gradients, strokes and fills, reading the current theme
 * again at each call, so a repaint is enough to show a theme change. Most drawing starts from a
 * few shared helpers: getBevelPalette derives light and dark tones from the theme's background,
 * ShadowShape describes an outline, and drawSoftShadow and drawInnerShadow call that shape
 * repeatedly with changing offsets. The order of the calls is the stacking order: shadow first,
 * then the face, then rims, marks and the hover tint. The geometry helpers for ticks and switch
 * tracks are also used by the painting itself, so measuring and drawing agree.
 */
#include "Vodovev3E.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/Contrast.h"
#include "ui/look/ThemeDecorations.h"
#include "ui/look/Themes.h"

#include <cmath>

namespace
{
const juce::Colour faceTop { 0xff2c2d31 }, faceBottom { 0xff0d0d0f };
const juce::Colour wellTop { 0xff1c1e25 }, wellBottom { 0xff2a2d37 }, wellLight { 0xff4a4e5a };
const juce::Colour ballTop { 0xff55575e }, ballBottom { 0xff1d1d21 };
// Base tone of a card in "Nubri" that has no colour of its own.
const juce::Colour unlitNubriCard { 0xff303032 };
// Shared by drawInsetRect, which paints it, and getInsetRectFill, which predicts the result; both
// must use the same value.
const juce::Colour insetShade = juce::Colours::black.withAlpha (0.2f);

bool isMidasNoir()
{
    return currentThemeIndex() == ThemeIndex::midasNoir;
}

bool isDecoratedTheme()
{
    const int theme = currentThemeIndex();
    return theme == ThemeIndex::dinoJungle || theme == ThemeIndex::cat;
}

// Glows, rims and lit marks: the accent in "Midas Noir", white elsewhere.
juce::Colour glowColour()
{
    return isMidasNoir() ? getThemeAccentColour() : juce::Colours::white;
}

// Angle 0 points up and grows clockwise, hence sine for x and minus cosine for y, as y grows
// downwards. An angle of pi/2 gives the point at centre.x + radius, level with the centre.
juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path roundedRectanglePath (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}
} // namespace

BevelPalette getBevelPalette()
{
    const auto base = getThemeBackgroundColour();
    // The fixed flag tells the slot, button and LED painters to lay translucent black over what is
    // behind them instead of blending base towards shadow.
    if (currentThemeIndex() == ThemeIndex::nubri)
        return { base, juce::Colours::white, juce::Colours::black, true };

    // The tones keep the background's hue and move its brightness. With v = 0.2 the usual
    // highlight gets 1.3 * 0.2 + 0.02 = 0.28 and the shadow 0.6 * 0.2 = 0.12. The jmin calls hold
    // saturation and brightness at 1 for light backgrounds.
    float h = 0.0f, s = 0.0f, v = 0.0f;
    base.getHSB (h, s, v);

    // The highlight adds a fixed 0.2 to the brightness instead of scaling it, so it stands out
    // even from a nearly black background, where a factor would change almost nothing.
    if (isMidasNoir())
        return { base, juce::Colour::fromHSV (h, 0.6f * s, juce::jmin (v + 0.2f, 1.0f), 1.0f),
                 juce::Colour::fromHSV (h, s, 0.25f * v, 1.0f), false };

    return { base, juce::Colour::fromHSV (h, 0.85f * s, juce::jmin (1.3f * v + 0.02f, 1.0f), 1.0f),
             juce::Colour::fromHSV (h, juce::jmin (1.05f * s + 0.02f, 1.0f), 0.6f * v, 1.0f), false };
}

bool isOnLightCard (const juce::Component& component)
{
    if (currentThemeIndex() != ThemeIndex::nubri)
        return false;
    // The search starts at the parent, so a card asked about itself is not found. A card colour
    // with zero alpha means that the card has none and counts as dark.
    auto* card = component.findParentComponentOfClass<CardColourSource>();
    return card != nullptr && card->getCardColour().getAlpha() != 0;
}

juce::Colour getCardTextColour (const juce::Component& component)
{
    return isOnLightCard (component) ? cardTextOnLightCard : cardTextOnDarkCard;
}

CardFace getCardFace (juce::Colour cardColour)
{
    const int theme = currentThemeIndex();
    const bool light = theme == ThemeIndex::nubri && cardColour.getAlpha() != 0;

    // Starts transparent so that one test below covers each case without a base: a theme that sets
    // none here, and a decoration tint that is itself transparent. Both fall back to the theme's
    // background.
    auto base = juce::Colours::transparentBlack;
    if (theme == ThemeIndex::nubri)
        base = light ? cardColour : unlitNubriCard;
    else if (isDecoratedTheme())
        base = getDecorationTint();
    if (base.getAlpha() == 0)
        base = getThemeBackgroundColour();

    // Shares of white mixed into the base, larger at the top so the face looks lit from above. A
    // channel of 48 with the default shares becomes about 65 at the top (48 + 0.085 * 207) and 56
    // at the bottom.
    const float towardsWhiteTop = light ? 0.10f : (theme == ThemeIndex::midasNoir ? 0.115f : 0.085f);
    const float towardsWhiteBottom = light ? 0.02f : (theme == ThemeIndex::midasNoir ? 0.025f : 0.04f);
    return { base.interpolatedWith (juce::Colours::white, towardsWhiteTop),
             base.interpolatedWith (juce::Colours::white, towardsWhiteBottom) };
}

juce::Colour getLegibleTextColour (juce::Colour text, juce::Colour background, juce::Colour otherEnd)
{
    // Against the end that leaves the text weaker first; the other is then passed as well.
    if (getContrastRatio (text, otherEnd) < getContrastRatio (text, background))
        std::swap (background, otherEnd);
    // The inner call corrects the text against the harder end, and its result is then checked
    // against the other. The swap above touches only this function's own copies of the colours.
    return withContrastAgainst (withContrastAgainst (text, background, smallTextContrast), otherEnd, smallTextContrast);
}

juce::Colour getLegibleOnCard (const juce::Component& component, juce::Colour text)
{
    auto* card = component.findParentComponentOfClass<CardColourSource>();
    if (card == nullptr)
        return text;
    // Both ends of the gradient are passed, because the text may lie at any height of the card.
    const auto face = getCardFace (card->getCardColour());
    return getLegibleTextColour (text, face.top, face.bottom);
}

void setStaticText (juce::Component& component)
{
    // The mark travels in the component's property set, so the drawing code can find it without
    // knowing the component's class.
    component.getProperties().set ("staticText", true);
}

void setLitInOnColour (juce::Button& button)
{
    button.getProperties().set ("litInOnColour", true);
}

bool isLitInOnColour (const juce::Button& button)
{
    // The key must be spelled as in setLitInOnColour. A button that was never marked has no such
    // property and reads as false.
    return (bool) button.getProperties().getWithDefault ("litInOnColour", false);
}

juce::Colour accentWithAlpha (float alpha)
{
    return getThemeAccentColour().withAlpha (alpha);
}

void ShadowShape::operator() (juce::Graphics& g, float a, float b, float c) const
{
    // The three numbers change their meaning with the kind: the filled kinds take growth and an
    // offset, the stroked ones an offset and a line thickness. A helper therefore suits only the
    // kinds its numbers are meant for.
    switch (kind)
    {
        // The corner grows with the rectangle, so the layers keep parallel outlines: a corner of 9
        // grown by 4 is drawn with 13.
        case Kind::roundedRectangle: g.fillRoundedRectangle (area.expanded (a).translated (b, c), corner + a); break;
        case Kind::ellipse:          g.fillEllipse (area.expanded (a).translated (b, c)); break;
        case Kind::wellOutline:      g.drawRoundedRectangle (area.translated (0.0f, b), corner, c); break;
        case Kind::ring:             g.drawEllipse (area.translated (a, b), c); break;
    }
}

// Expects one of the filled kinds, since the first number it passes is a growth.
void drawSoftShadow (juce::Graphics& g, const ShadowShape& shape, float offset, float blur, float strength)
{
    // Each layer is very faint and the overlap builds the darkness: at strength 1 the alpha is
    // about 0.071, and seven layers stacked reach about 0.4 where they all overlap.
    g.setColour (getBevelPalette().shadow.darker (0.4f).withAlpha (juce::jlimit (0.0f, 1.0f, strength * 0.42f * 0.17f)));
    for (int n = 7; n >= 1; --n)
    {
        // Each layer grows by spread and also sinks by spread, so the top edges all stay 0.7 *
        // offset below the shape's top while the bottom edges fan out. With offset 2.4 and blur 4
        // the widest layer reaches 3 pixels to each side and 7.68 below.
        const float spread = ((float) n / 7.0f) * 0.75f * blur;
        shape (g, spread, 0.0f, 0.7f * offset + spread);
    }
}

// Expects one of the stroked kinds, as the last number passed is the line thickness of 2.
void drawInnerShadow (juce::Graphics& g, const juce::Path& clip, const ShadowShape& shape, float unit,
                      juce::Colour dark, juce::Colour light)
{
    // The clip hides the parts of the shifted outlines that fall outside the shape; the saved
    // state lifts it again for whatever the caller draws next.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);
    for (int i = 0; i < 4; ++i)
    {
        // The offsets are 1, 1.9, 2.8 and 3.7 units while the alphas fall, dark from 0.6 to 0.18
        // and light from 0.42 to 0.12, so the shade fades inwards. An outline moved down darkens
        // the inside of the top edge; one moved up lightens the inside of the bottom edge.
        const float d = (0.9f * (float) i + 1.0f) * unit;
        g.setColour (dark.withAlpha (juce::jmax (0.6f - 0.14f * (float) i, 0.0f)));
        shape (g, d, d, 2.0f);
        g.setColour (light.withAlpha (juce::jmax (0.42f - 0.1f * (float) i, 0.0f)));
        shape (g, -d, -d, 2.0f);
    }
}

void drawSliderSlot (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto palette = getBevelPalette();
    // The cast picks the overload that takes alpha as 0 to 255; 35 is about 0.14.
    g.setColour (palette.fixed ? juce::Colours::black.withAlpha ((juce::uint8) 35)
                               : palette.base.interpolatedWith (palette.shadow, 0.4f));
    // Half the shorter side as corner gives rounded ends for horizontal and vertical slots alike.
    g.fillRoundedRectangle (area, juce::jmin (area.getWidth(), area.getHeight()) / 2.0f);
}

void drawBevelButton (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool down, bool highlighted, juce::Colour onFill)
{
    // The margin of 3 pixels leaves room for the light edge outside the face. The jmax calls keep
    // the size from going negative in a tiny area.
    const juce::Rectangle<float> face (area.getX() + 3.0f, area.getY() + 3.0f,
                                       juce::jmax (area.getWidth() - 6.0f, 0.0f), juce::jmax (area.getHeight() - 6.0f, 0.0f));
    if (face.getWidth() < 8.0f || face.getHeight() < 8.0f)
        return;

    const auto palette = getBevelPalette();
    const float corner = juce::jmin (face.getHeight() / 2.0f, 11.0f);

    // Drawn before the face, which then covers most of it. The outline reaches 1.4 pixels below
    // the face and 0.8 to its right, so a thin light edge remains there.
    g.setColour (palette.highlight.withAlpha (0.3f));
    g.drawRoundedRectangle ({ face.getX() - 0.2f, face.getY() + 0.4f, face.getWidth() + 1.0f, face.getHeight() + 1.0f }, corner, 1.0f);

    // A pressed face is blended further towards the shadow tone, 75 percent instead of 52; in the
    // fixed palette the black's alpha rises from about 0.18 to 0.26.
    const float amount = down ? 0.75f : 0.52f;
    g.setColour (palette.fixed ? juce::Colours::black.withAlpha (0.34f * amount)
                               : palette.base.interpolatedWith (palette.shadow, amount));
    g.fillRoundedRectangle (face, corner);

    {
        // The stroke is moved 1.3 pixels down and clipped to the face, so it shades the inside of
        // the top edge and makes the face look sunken.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedRectanglePath (face, corner));
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.drawRoundedRectangle (face.translated (0.0f, 1.3f), corner, 2.0f);
    }

    // The default onFill is transparent, so callers that pass no colour get the glow ring in the
    // branch below.
    if (on && onFill.isOpaque())
    {
        g.setGradientFill (juce::ColourGradient (onFill.brighter (0.2f), face.getTopLeft(), onFill.darker (0.3f),
                                                 face.getBottomLeft(), false));
        g.fillRoundedRectangle (face, corner);
        g.setColour (onFill.brighter (0.5f).withAlpha (0.9f));
        g.drawRoundedRectangle (face.reduced (0.5f), corner, 1.2f);
    }
    else if (on)
    {
        const auto glow = glowColour();
        g.setColour (glow.withAlpha (0.1f));
        g.fillRoundedRectangle (face, corner);
        g.setColour (glow.withAlpha (0.9f));
        g.drawRoundedRectangle (face.reduced (0.5f), corner, 1.2f);
    }

    // The hover tint goes on last, above the lit face, and is left out during a press so that it
    // does not lighten the darker pressed tone.
    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRoundedRectangle (face, corner);
    }
}

namespace Vodovev3E
{
namespace
{
bool tooSmall (juce::Rectangle<float> area)
{
    return area.getWidth() < 2.0f || area.getHeight() < 2.0f;
}

void fillFace (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // The gradient runs from corner to corner, so plates look lit from the top left, as the knob
    // bodies and switch balls do.
    g.setGradientFill (juce::ColourGradient (faceTop, area.getTopLeft(), faceBottom, area.getBottomRight(), false));
    g.fillRoundedRectangle (area, corner);
}
} // namespace

void drawBlackRaised (juce::Graphics& g, juce::Rectangle<float> area, float corner, float depth, bool withShadow)
{
    if (tooSmall (area))
        return;

    // Depth scales both the drop and the blur: 0.8 gives an offset of 2.4 and a blur of 4, and
    // 0.25 gives 0.75 and 1.25.
    if (withShadow)
        drawSoftShadow (g, ShadowShape::roundedRectangle (area, corner), 3.0f * depth, 5.0f * depth, 0.8f);

    fillFace (g, area, corner);

    g.setColour (isMidasNoir() ? accentWithAlpha (0.7f) : juce::Colours::white.withAlpha (0.1f));
    // Reduced by half the line's width, so the one-pixel rim lies wholly inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

void drawBlackWell (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    if (tooSmall (area))
        return;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Both edge lines come before the fill, which covers their inner parts. The light one remains
    // visible along the bottom, where it reaches past the well, and the dark one along the top.
    g.setColour (isMidasNoir() ? accentWithAlpha (0.34f) : juce::Colours::white.withAlpha (0.2f));
    g.drawRoundedRectangle ({ x - 0.5f, y + 0.5f, w + 1.0f, h + 1.0f }, corner, 1.2f);

    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.drawRoundedRectangle ({ x - 0.5f, y - 1.3f, w + 1.0f, h + 1.0f }, corner, 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (wellTop, y, wellBottom, y + h));
    g.fillRoundedRectangle (area, corner);

    drawInnerShadow (g, roundedRectanglePath (area, corner), ShadowShape::wellOutline (area, corner), 0.7f,
                     juce::Colours::black, wellLight);
}

void drawInsetRect (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    if (tooSmall (area))
        return;

    // The decorated themes get the tint as a base of their own, so what lies behind the rectangle
    // does not set its tone.
    if (isDecoratedTheme())
    {
        g.setColour (getDecorationTint().interpolatedWith (juce::Colours::white, 0.06f));
        g.fillRoundedRectangle (area, corner);
    }

    g.setColour (insetShade);
    g.fillRoundedRectangle (area, corner);

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

juce::Colour getInsetRectFill (juce::Colour behind)
{
    // Mirrors the two fills of drawInsetRect, including the 0.06 share of white; change them
    // together, or colours chosen against this result no longer suit what is painted. Over a
    // background channel of 100 the shade of 0.2 black gives 80.
    const auto base = isDecoratedTheme() ? getDecorationTint().interpolatedWith (juce::Colours::white, 0.06f) : behind;
    return base.overlaidWith (insetShade);
}

void drawCardShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    g.setColour (getBevelPalette().shadow.darker (0.4f).withAlpha ((juce::uint8) 15));
    const auto shape = ShadowShape::roundedRectangle (area, corner);
    // Unlike drawSoftShadow, all layers sink by the same 8.8 pixels while they grow from about 3.8
    // to 30.6. The shadow therefore reaches 30.6 pixels to each side, 39.4 below and 21.8 above,
    // and the surface painted on needs that room around the card.
    for (int n = 8; n >= 1; --n)
        shape (g, (float) n * 0.125f * 30.6f, 0.0f, 8.8f);
}

int getKnobTickCount (float radius)
{
    // The counts are odd, so one tick sits exactly midway between the start and end angles: tick
    // 15 of 31. A radius of exactly 20 still gets 25.
    return radius > 20.0f ? 31 : (radius > 13.0f ? 25 : 19);
}

namespace
{
constexpr float tickRadiusFactor = 0.93f;

float getKnobTickDiameter (float radius)
{
    // The dot grows with the knob between two limits: a radius of 20 gives 1.8 pixels, below about
    // 15.6 it stays at 1.4, and above about 31 at 2.8.
    return 2.0f * juce::jlimit (0.7f, 1.4f, 0.045f * radius);
}
} // namespace

float getKnobRingRadius (float size)
{
    const float r = size / 2.0f;
    // Uses the same factor and dot size as drawKnob. A size of 40 gives 18.6 + 0.9 = 19.5; a size
    // of 16 gives 7.44 + 0.7 = 8.14, just past half its size, because the dot no longer shrinks.
    return tickRadiusFactor * r + getKnobTickDiameter (r) / 2.0f;
}

float getKnobTickAngle (int tick, int count, float startAngle, float endAngle)
{
    // A single tick sits at the start angle, which also avoids dividing by zero.
    return count > 1 ? startAngle + (endAngle - startAngle) * (float) tick / (float) (count - 1) : startAngle;
}

bool isKnobTickLit (float tickAngle, float angle, float startAngle)
{
    // The small tolerance lets the last tick light at the end angle despite rounding. The second
    // test keeps the first tick dark at rest, where its own angle equals the knob's.
    return tickAngle <= angle + 0.001f && angle - startAngle > 0.01f;
}

void drawKnob (juce::Graphics& g, juce::Point<float> centre, float size, float angle, juce::Colour colour,
               float startAngle, float endAngle)
{
    if (size < 4.0f)
        return;

    const bool midas = isMidasNoir();
    const float r = size / 2.0f;
    // The body takes three quarters of the size, which leaves a free band for the ticks at 0.93 of
    // the radius.
    const auto body = juce::Rectangle<float> (1.5f * r, 1.5f * r).withCentre (centre);

    // The lower limits keep the shadow visible under small knobs, where the scaled values would
    // shrink to almost nothing.
    drawSoftShadow (g, ShadowShape::ellipse (body), juce::jmax (0.13f * r, 2.0f), juce::jmax (0.22f * r, 3.0f), 1.0f);

    g.setGradientFill (juce::ColourGradient (faceTop, body.getTopLeft(), faceBottom, body.getBottomRight(), false));
    g.fillEllipse (body);

    if (midas)
    {
        g.setGradientFill (juce::ColourGradient (midasGold, body.getTopLeft(), accentWithAlpha (0.3f), body.getBottomRight(), false));
        g.drawEllipse (body.reduced (0.8f), 1.5f);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.26f), body.getTopLeft(),
                                                 juce::Colours::white.withAlpha (0.02f), body.getBottomRight(), false));
        g.drawEllipse (body.reduced (0.7f), 1.0f);
    }

    const int count = getKnobTickCount (r);
    const float tick = getKnobTickDiameter (r);
    const auto lit = midas ? accentWithAlpha (0.98f) : cardTextOnDarkCard.withAlpha (0.95f);
    const auto unlit = midas ? accentWithAlpha (0.22f) : juce::Colours::white.withAlpha (0.3f);
    for (int i = 0; i < count; ++i)
    {
        const float tickAngle = getKnobTickAngle (i, count, startAngle, endAngle);
        g.setColour (isKnobTickLit (tickAngle, angle, startAngle) ? lit : unlit);
        g.fillEllipse (juce::Rectangle<float> (tick, tick).withCentre (pointAt (centre, tickRadiusFactor * r, tickAngle)));
    }

    // The pointer ends at 0.66 of the radius, inside the body's edge at 0.75. The wide translucent
    // line is its glow and must come before the core. The colour argument is used for this glow
    // alone, and "Midas Noir" replaces it with the accent.
    const float width = juce::jmax (0.075f * r, 1.6f);
    const juce::Line<float> pointer (pointAt (centre, 0.3f * r, angle), pointAt (centre, 0.66f * r, angle));
    g.setColour ((midas ? getThemeAccentColour() : colour).withAlpha ((juce::uint8) 71));
    g.drawLine (pointer, width * 2.6f);
    g.setColour (midas ? midasGold : juce::Colours::white);
    g.drawLine (pointer, width);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, float size, bool on)
{
    const auto palette = getBevelPalette();
    const auto led = glowColour();

    const auto bezel = juce::Rectangle<float> (1.45f * size, 1.45f * size).withCentre (centre);
    g.setColour (palette.fixed ? juce::Colours::black.withAlpha (0.1f) : palette.base.interpolatedWith (palette.shadow, 0.3f));
    g.fillEllipse (bezel);

    juce::Path bezelClip;
    bezelClip.addEllipse (bezel);
    drawInnerShadow (g, bezelClip, ShadowShape::ring (bezel), 0.5f, palette.shadow, palette.highlight);

    if (on)
    {
        // The halo's gradient reaches zero alpha at 1.6 sizes, exactly the edge of the ellipse
        // filled with it, so no rim shows. It needs that much room on each side of the centre.
        g.setGradientFill (juce::ColourGradient (led.withAlpha (0.5f), centre, led.withAlpha (0.0f),
                                                 centre.translated (1.6f * size, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (3.2f * size, 3.2f * size).withCentre (centre));
        // Sets the colour for the dot below; without it the dot would be filled with the halo's
        // gradient.
        g.setColour (led);
    }
    else
    {
        g.setColour (led.withAlpha ((juce::uint8) 71));
    }
    g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (centre));

    g.setColour (juce::Colours::white.withAlpha (on ? 0.55f : 0.14f));
    g.fillEllipse (centre.x - 0.32f * size, centre.y - 0.32f * size, 0.4f * size, 0.4f * size);
}

juce::Rectangle<float> getSwitchTrack (juce::Rectangle<float> area, bool vertical)
{
    const float across = vertical ? area.getWidth() : area.getHeight();
    const float along = vertical ? area.getHeight() : area.getWidth();
    // Three pixels stay free on each side. An area of 60 by 30 gives a thickness of 22 and a
    // length of 46.2, since 2.1 * 22 is less than the 54 available.
    const float thickness = juce::jmin (22.0f, across - 6.0f);
    const float length = juce::jmin (2.1f * thickness, along - 6.0f);

    // Too thin or too short to be a switch.
    if (thickness < 6.0f || length < 10.0f)
        return {};

    return (vertical ? juce::Rectangle<float> (thickness, length) : juce::Rectangle<float> (length, thickness))
        .withCentre (area.getCentre());
}

void drawSwitch (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted, bool vertical)
{
    const auto track = getSwitchTrack (area, vertical);
    if (track.isEmpty())
        return;

    const float thickness = vertical ? track.getWidth() : track.getHeight();
    const float length = vertical ? track.getHeight() : track.getWidth();
    drawBlackWell (g, track, thickness / 2.0f);

    // The ball's radius and a gap of 0.12 thicknesses are taken off half the length. A track of
    // 46.2 by 22 moves the ball 12.1 pixels from the middle, leaving 2.64 at the end as at the
    // sides. On is to the right, or at the bottom when vertical.
    const float travel = (length / 2.0f - 0.38f * thickness - 0.12f * thickness) * (on ? 1.0f : -1.0f);
    const auto ballCentre = track.getCentre().translated (vertical ? 0.0f : travel, vertical ? travel : 0.0f);
    const auto ball = juce::Rectangle<float> (0.76f * thickness, 0.76f * thickness).withCentre (ballCentre);

    drawSoftShadow (g, ShadowShape::ellipse (ball), 2.0f, 3.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (ballTop, ball.getTopLeft(), ballBottom, ball.getBottomRight(), false));
    g.fillEllipse (ball);

    if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (track, thickness / 2.0f);
    }
}

void drawPowerKey (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool down, bool highlighted, bool withShadow)
{
    // The margin of 5 pixels on each side holds the glow ring, which reaches 3 pixels beyond the
    // key.
    const float w = juce::jmax (area.getWidth() - 10.0f, 0.0f);
    const float h = juce::jmax (area.getHeight() - 10.0f, 0.0f);
    if (w < 8.0f || h < 8.0f)
        return;

    const juce::Rectangle<float> upKey (area.getX() + 5.0f, area.getY() + 5.0f, w, h);
    // A press moves the key down one pixel and flattens its shadow through the smaller depth, so
    // it appears to sink.
    const auto key = upKey.translated (0.0f, down ? 1.0f : 0.0f);
    const float corner = juce::jmin (0.42f * h, 9.0f);

    drawBlackRaised (g, key, corner, down ? 0.25f : 0.8f, withShadow);

    if (on)
    {
        const auto glow = glowColour();
        g.setColour (glow.withAlpha (0.1f));
        g.fillRoundedRectangle (key.reduced (1.5f), corner);
        // A stroke of 3 pixels centred 1.5 outside the key starts at its edge and runs outwards;
        // the corner grows by the same 1.5 to stay parallel.
        g.drawRoundedRectangle (key.expanded (1.5f), corner + 1.5f, 3.0f);
        g.setColour (glow.withAlpha (0.9f));
        g.drawRoundedRectangle (key.reduced (0.5f), corner, 1.2f);
    }

    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillRoundedRectangle (upKey, corner);
    }
}
} // namespace Vodovev3E
