/*
 * Paints an application's buttons, toggles, combo boxes, labels and sliders in the current colour
 * theme, as overrides that the JUCE framework calls while a component lays out or paints itself.
 * Colours arrive by two routes: applyThemeColours copies palette entries into the look-and-feel's
 * colour table, which inherited drawing and findColour read, while the drawing code here also asks
 * the current theme directly. Sliders depend on shared geometry: the framework insets a linear
 * slider's travel by getSliderThumbRadius, and drawLinearSlider adds that radius back to draw the
 * slot and its caps. Knob drawing and getRotaryKnobBounds both go through getKnobGeometry, so the
 * reported rectangle follows what is painted. In the "Nubri" theme, and for captions on cards,
 * text colours are worked out from the face behind them.
 */
#include "VelmorLookAndFeel.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/ThemeDecorations.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include <cmath>

namespace
{
const juce::Colour chevronColour { 0xfff6eeea };

bool isNubri()
{
    return currentThemeIndex() == ThemeIndex::nubri;
}

// Arrow keys are recognised by their exact text alone, so renaming such a button turns it into an
// ordinary bevelled key with a printed caption.
bool isArrowKey (const juce::Button& button)
{
    const auto text = button.getButtonText();
    return text == "<" || text == ">";
}

// A key's text in "Nubri": the card's text colour, made legible on the key's face over its card
// (a key off a card keeps it). The face is the card's, shaded as the bevelled key shades it.
juce::Colour getNubriKeyTextColour (const juce::Button& button, bool down)
{
    const auto colour = getCardTextColour (button);
    auto* card = button.findParentComponentOfClass<CardColourSource>();
    if (card == nullptr)
        return colour;

    // The face is a pair of colours, top and bottom. The text is tested against both after
    // shading, so it has to hold at either end of the key.
    const auto face = getCardFace (card->getCardColour());
    const auto onKey = [&] (juce::Colour c)
    {
        // The black overlay has an alpha of 0.34 × 0.75 = 0.255 on a pressed key and 0.34 × 0.52 =
        // about 0.177 on a raised one. A key that is on then gets a tenth of white on top, so the
        // order of the two overlays matters.
        c = c.overlaidWith (juce::Colours::black.withAlpha (0.34f * (down ? 0.75f : 0.52f)));
        return button.getToggleState() ? c.overlaidWith (juce::Colours::white.withAlpha (0.1f)) : c;
    };
    return getLegibleTextColour (colour, onKey (face.top), onKey (face.bottom));
}

// Knob and slider fills: white in "Nubri", else the slider's own fill colour or the accent.
juce::Colour getFillColour (const juce::Slider& slider)
{
    // Tested first, so in "Nubri" white wins even over a fill colour set on the slider.
    if (isNubri())
        return juce::Colours::white;
    // This looks at the slider itself: a fill colour set on a look-and-feel does not count, and
    // such a slider gets the accent.
    if (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId))
        return slider.findColour (juce::Slider::rotarySliderFillColourId);
    return getThemeAccentColour();
}

// Grip lines: white, the accent in "Midas Noir".
juce::Colour getGripColour()
{
    return currentThemeIndex() == ThemeIndex::midasNoir ? getThemeAccentColour() : juce::Colours::white;
}

// Scales of the two fader caps against their reference sizes.
float horizontalCapScale (const juce::Slider& slider)
{
    // 28.5 is half of sliderCapHeight, the size at which a full-scale cap is drawn. A slider 20
    // pixels high gives 20 / 28.5 = 0.70, so its cap is 20 pixels high and just fits; from 28.5
    // pixels up the cap stops growing.
    return juce::jmin ((float) slider.getHeight() / 28.5f, 1.0f);
}

float verticalCapScale (const juce::Slider& slider)
{
    // A full-scale cap is half of faderCapWidth, 30.5 pixels, and needs 2 more for clearance. A
    // fader 26 pixels wide gives 26 / 32.5 = 0.8 and a cap 24.4 pixels wide.
    return juce::jmin ((float) slider.getWidth() / ((float) faderCapWidth * 0.5f + 2.0f), 1.0f);
}

float verticalCapHeight (const juce::Slider& slider)
{
    // The height follows the cap's width but never drops below 12 pixels. At full scale it is 30.5
    // × 0.46 = about 14; at scale 0.8 the product is 11.2, so the floor of 12 applies.
    return juce::jmax ((float) faderCapWidth * 0.5f * verticalCapScale (slider) * 0.46f, 12.0f);
}

bool crossesZero (const juce::Slider& slider)
{
    // Both comparisons are strict: a range that starts or ends at zero, such as 0 to 1, does not
    // count, and its bar grows from the end of the track.
    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

float proportionOf (juce::Slider& slider, double value)
{
    // The limit keeps the result between 0 and 1 for a value outside the slider's range. The
    // slider does the conversion, so a skewed range gives the same position as its thumb.
    return (float) slider.valueToProportionOfLength (juce::jlimit (slider.getMinimum(), slider.getMaximum(), value));
}

// A bar from a to b along one axis: a wide translucent glow under a narrow core.
void drawValueBar (juce::Graphics& g, bool vertical, float centre, float from, float to, juce::Colour fill, float enabled)
{
    // The ends may come in either order, so callers can pass the origin first even when the value
    // lies on its other side. At half a pixel or less nothing is drawn, which leaves a bipolar
    // slider resting at zero without a speck of glow.
    const float start = juce::jmin (from, to), length = std::abs (to - from);
    if (length <= 0.5f)
        return;

    auto bar = [&] (float thickness) {
        return vertical ? juce::Rectangle<float> (centre - thickness / 2.0f, start, thickness, length)
                        : juce::Rectangle<float> (start, centre - thickness / 2.0f, length, thickness);
    };
    g.setColour (fill.withAlpha (0.3f * enabled));
    g.fillRoundedRectangle (bar (7.0f), 4.0f);
    g.setColour (fill.withAlpha (0.95f * enabled));
    g.fillRoundedRectangle (bar (4.0f), 2.0f);
}

// Where drawRotarySlider puts a knob in its area: the centre and the radius R.
struct KnobGeometry
{
    juce::Point<float> centre;
    // Falls to -2 when the area has no room, so users must compare or limit it before taking it as
    // a size.
    float radius;
};

KnobGeometry getKnobGeometry (int x, int y, int width, int height, const juce::Slider& slider)
{
    // A slider can reserve a strip under its knob through this property; without it the knob is
    // centred in the full height.
    const int bottomPad = (int) slider.getProperties().getWithDefault ("knobBottomPad", 0);
    const float usableHeight = (float) juce::jmax (0, height - bottomPad);
    const float w = juce::jmax (0.0f, (float) width - 6.0f), h = juce::jmax (0.0f, usableHeight - 6.0f);
    // The area loses 3 pixels on each side, and the radius another 2. With a 60 × 80 area at the
    // origin and a bottom pad of 14, w is 54 and h is 60, so the centre is (30, 33) and the radius
    // is 54 / 2 - 2 = 25.
    return { { (float) x + 3.0f + w / 2.0f, (float) y + 3.0f + h / 2.0f }, juce::jmin (w, h) / 2.0f - 2.0f };
}

// A knob of this radius or less has no tick ring: a disc with a pointer dot.
constexpr float smallKnobRadius = 4.0f;
// Shared by drawRotarySlider, which paints the glow, and getRotaryKnobBounds, which makes room for
// it.
constexpr float pointerGlowDiameter = 12.0f;

void drawPlainThumb (juce::Graphics& g, juce::Point<float> centre, juce::Colour fill)
{
    const auto disc = juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre);
    g.setColour (fill);
    g.fillEllipse (disc);
    g.setColour (getThemeBackgroundColour());
    g.drawEllipse (disc, 1.0f);
}
} // namespace

VelmorLookAndFeel::VelmorLookAndFeel()
{
    applyThemeColours();
}

juce::Font VelmorLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The text takes 85% of the box's height, up to 16: a box 16 pixels high gets 13.6, and from
    // about 19 pixels up the size stays at 16.
    return getUiFont (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}

juce::Font VelmorLookAndFeel::getPopupMenuFont()
{
    return getUiFont (17.0f);
}

// The colour table keeps copies and does not follow the theme. After a theme change this must run
// again before the repaint, or inherited drawing and findColour go on giving the old theme's
// colours next to parts already painted in the new one.
void VelmorLookAndFeel::applyThemeColours()
{
    const auto& theme = getCurrentTheme();
    const auto white = juce::Colours::white;

    setColour (juce::ResizableWindow::backgroundColourId, theme[Palette::background]);
    setColour (juce::Slider::thumbColourId, theme[Palette::accent]);
    setColour (juce::Slider::trackColourId, theme[Palette::accent]);
    setColour (juce::Slider::backgroundColourId, theme[Palette::well]);
    setColour (juce::TextButton::buttonColourId, theme[Palette::surface]);
    setColour (juce::TextButton::buttonOnColourId, theme[Palette::onColour]);
    setColour (juce::TextButton::textColourOffId, theme[Palette::labelText]);
    setColour (juce::TextButton::textColourOnId, theme[Palette::textOn]);
    setColour (juce::ComboBox::backgroundColourId, theme[Palette::surface]);
    setColour (juce::ComboBox::outlineColourId, theme[Palette::outline]);
    setColour (juce::ComboBox::textColourId, white);
    setColour (juce::ComboBox::arrowColourId, white);
    setColour (juce::Label::textColourId, theme[Palette::labelText]);
    setColour (juce::PopupMenu::backgroundColourId, theme[Palette::background].darker (0.15f));
    setColour (juce::PopupMenu::textColourId, theme[Palette::popupText]);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme[Palette::accent].withAlpha (0.25f));
}

juce::Font VelmorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size reaches its limit of 14 at a height of about 33 pixels; a key 25 pixels high gets
    // 10.5. The "Nubri" path of drawButtonText takes its font from here too.
    return getUiFont (juce::jmin ((float) buttonHeight * 0.42f, 14.0f), true);
}

void VelmorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();

    if (! isArrowKey (button))
    {
        // The framework passes the key's on colour while it is on; only a key marked for it is lit in it.
        const bool lit = button.getToggleState() && isLitInOnColour (button);
        drawBevelButton (g, bounds, button.getToggleState(), down, highlighted, lit ? backgroundColour : juce::Colour());
        return;
    }

    Vodovev3E::drawPowerKey (g, bounds.expanded (4.0f), button.getToggleState(), down, highlighted, false);

    const float width = bounds.getWidth(), height = bounds.getHeight();
    // o is half the chevron's height and l its full width. A 24 × 24 key gives 6.72 and 4.08; a 30
    // × 30 key would give 8.4 and 5.1 and is held at 8 and 5.
    const float o = juce::jlimit (5.0f, 8.0f, height * 0.28f);
    const float l = juce::jlimit (3.0f, 5.0f, width * 0.17f);
    // A pressed key's chevron moves down by one pixel; drawButtonText moves its cross the same
    // way.
    const float cx = width / 2.0f, cy = height / 2.0f + (down ? 1.0f : 0.0f);
    // ">" points right; "<" is its mirror image.
    const float side = button.getButtonText() == ">" ? 1.0f : -1.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - side * l / 2.0f, cy - o);
    chevron.lineTo (cx + side * l / 2.0f, cy);
    chevron.lineTo (cx - side * l / 2.0f, cy + o);

    // Without the mouse over it the chevron is drawn at 224 / 255, about 0.88, so hovering
    // brightens it.
    g.setColour (chevronColour.withAlpha (highlighted ? 1.0f : 224.0f / 255.0f));
    g.strokePath (chevron, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void VelmorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // drawButtonBackground has already painted the chevron, and the "<" or ">" would print on top
    // of it.
    if (isArrowKey (button))
        return;

    // A lone "+" in the button font is a speck on a 40-pixel key: it is drawn as a cross sized to the key.
    if (button.getButtonText() == "+")
    {
        auto colour = isNubri() ? getNubriKeyTextColour (button, down)
                                : button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                             : juce::TextButton::textColourOffId);
        if (! button.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);
        // The arm is a fifth of the key's shorter side, between 3 and 8 pixels: 4.8 on a 24-pixel
        // key, and the full 8, a cross 16 pixels wide, on a 40-pixel one.
        const float arm = juce::jlimit (3.0f, 8.0f, (float) juce::jmin (button.getWidth(), button.getHeight()) * 0.2f);
        const float cx = (float) button.getWidth() / 2.0f, cy = (float) button.getHeight() / 2.0f + (down ? 1.0f : 0.0f);
        g.setColour (colour);
        g.drawLine (cx - arm, cy, cx + arm, cy, 2.0f);
        g.drawLine (cx, cy - arm, cx, cy + arm, 2.0f);
        return;
    }

    if (! isNubri())
    {
        // The inherited drawing finds its text colours in the table that applyThemeColours fills.
        // "Nubri" needs its own path below because its colour depends on the card under the key.
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    g.setFont (getTextButtonFont (button, button.getHeight()));
    auto colour = getNubriKeyTextColour (button, down);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 2), juce::Justification::centred, 1);
}

void VelmorLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // A button 16 pixels high gives 12 × 1.1 = 13.2, so the box spans 4 to 17.2 across and starts
    // 1.4 pixels from the top. The text then starts at 13 + 10 = 23, clear of the box. From a
    // height of 20 the box stays the same size.
    const float tickWidth = juce::jmin (15.0f, (float) button.getHeight() * 0.75f) * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    if (button.getButtonText().isEmpty())
        return;

    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (getUiFont (toggleTextHeight));
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void VelmorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                      int buttonWidth, int buttonHeight, juce::ComboBox&)
{
    Vodovev3E::drawBlackWell (g, juce::Rectangle<float> ((float) width, (float) height).reduced (2.5f), 8.0f);

    // The halves are integer divisions, so the arrow is centred on a whole pixel: a button at 90
    // that is 25 wide gives 90 + 12 = 102.
    const float cx = (float) (buttonX + buttonWidth / 2), cy = (float) (buttonY + buttonHeight / 2);
    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (getThemeAccentColour());
    g.fillPath (arrow);
}

void VelmorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    auto* parent = label.getParentComponent();
    const bool onCardItself = dynamic_cast<CardColourSource*> (parent) != nullptr;
    const bool inComboBox = dynamic_cast<juce::ComboBox*> (parent) != nullptr;
    const bool onCard = label.findParentComponentOfClass<CardColourSource>() != nullptr;

    // The caption treatment is for labels nested deeper inside a card, such as in one of its child
    // components. A label placed directly on the card, one in a combo box, one off any card and
    // one whose text is being edited keep the inherited drawing.
    if (! onCard || label.isBeingEdited() || onCardItself || inComboBox)
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto background = label.findColour (juce::Label::backgroundColourId);
    g.fillAll (background);

    // A caption on a card is drawn legible against the card's face (or its own fill), whatever
    // colour it was given: the sticker themes' tints and the coloured cards are lighter than a plain card.
    const auto font = getLabelFont (label);
    const auto colour = isOnLightCard (label) ? getCardTextColour (label) : label.findColour (juce::Label::textColourId);
    // An opaque fill hides the card, so it alone is the backdrop and is passed as both top and
    // bottom. With a transparent or translucent fill the colour is judged against the card's face.
    const auto legible = background.isOpaque() ? getLegibleTextColour (colour, background, background)
                                               : getLegibleOnCard (label, colour);
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setFont (font);
    g.setColour (legible.withMultipliedAlpha (alpha));

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The number of lines is how many whole font heights fit, and at least one: a text area 40
    // pixels high with a 15-pixel font allows two. Text that is still too long is squeezed no
    // further than the label's minimum horizontal scale.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

juce::Font VelmorLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // A label opts in to the interface typeface through the "staticText" property and keeps its
    // height and weight; without it the label's own font stands.
    if ((bool) label.getProperties().getWithDefault ("staticText", false))
        return getUiFont (font.getHeight(), font.isBold());
    return font;
}

// The framework shortens a linear slider's travel by this radius at both ends, so the value keeps
// the thumb's centre inside the component. The tests for raised caps go with the branches of
// drawLinearSlider: change a size limit or a cap's proportions in both places, or caps and slot
// ends stop fitting.
int VelmorLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    const int radius = juce::jmin ((int) (0.5f * (float) (slider.isHorizontal() ? slider.getHeight() : slider.getWidth())), 12);

    // A quarter of sliderCapWidth is half of the drawn cap, rounded up so that the cap never
    // sticks out: 8.25 becomes 9 at full scale.
    if ((style == juce::Slider::LinearHorizontal || style == juce::Slider::TwoValueHorizontal) && slider.getHeight() > 11)
        return (int) std::ceil (horizontalCapScale (slider) * (float) sliderCapWidth * 0.25f);
    // On a vertical fader the cap's height lies along the travel, so half of that counts: about
    // 7.02 becomes 8 at full scale.
    if (style == juce::Slider::LinearVertical && slider.getWidth() >= 18)
        return (int) std::ceil (verticalCapHeight (slider) * 0.5f);
    return radius;
}

void VelmorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const auto fill = getFillColour (slider);
    // sliderPos runs from 0 to 1. With a start of 1.2π and an end of 2.8π, the middle position
    // gives 2π, which points straight up.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto [centre, radius] = getKnobGeometry (x, y, width, height, slider);

    if (radius > smallKnobRadius)
    {
        Vodovev3E::drawKnob (g, centre, 2.0f * radius, angle, fill, startAngle, endAngle);
        return;
    }

    // Too small for the tick ring: a plain disc with a pointer dot.
    if (radius > 2.0f)
    {
        // This disc is for radii above 2 and up to 4; below that the pointer is drawn without one.
        const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        g.setColour (getThemeSurfaceColour());
        g.fillEllipse (disc);
        g.setColour (getCurrentTheme()[Palette::outline]);
        g.drawEllipse (disc, 1.0f);
    }

    const float p = 0.72f * radius;
    // Angles run clockwise from twelve o'clock and y grows downwards, hence the sine for x and the
    // subtracted cosine for y. With a radius of 4, an angle of π / 2 puts the tip 2.88 pixels to
    // the right of the centre.
    const juce::Point<float> tip (centre.x + p * std::sin (angle), centre.y - p * std::cos (angle));
    g.setColour (fill);
    g.drawLine ({ centre, tip }, 2.0f);
    g.setColour (fill.withAlpha ((juce::uint8) 64));
    g.fillEllipse (juce::Rectangle<float> (pointerGlowDiameter, pointerGlowDiameter).withCentre (tip));
    g.setColour (fill);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (tip));
}

void VelmorLookAndFeel::drawLinearSlider (juce::Graphics& g, int xIn, int yIn, int widthIn, int heightIn, float sliderPos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float x = (float) xIn, y = (float) yIn, width = (float) widthIn, height = (float) heightIn;
    const auto fill = getFillColour (slider);
    const float enabled = slider.isEnabled() ? 1.0f : 0.5f;
    // x, y, width and height describe the travel of the thumb's centre, already shortened by this
    // radius. The slots below are lengthened by it at both ends, so a cap at its limit still sits
    // over the slot.
    const float thumb = (float) getSliderThumbRadius (slider);
    const auto grip = getGripColour().withAlpha (0.92f * enabled);
    const bool twoValue = style == juce::Slider::TwoValueHorizontal;

    // A vertical fader with a raised cap.
    if (style == juce::Slider::LinearVertical && widthIn >= 18)
    {
        const float mx = x + width / 2.0f;
        const float slot = juce::jmin (width - 4.0f, 8.0f);
        drawSliderSlot (g, { mx - slot / 2.0f, y - thumb, slot, height + 2.0f * thumb });

        const float bottom = y + height + thumb;
        // Proportions count from the bottom while y counts from the top, hence the subtraction.
        // For a linear range of -60 to 12, zero is at 60 / 72 = 0.83, so on a travel of 120 the
        // bar starts 20 pixels below its top. Other ranges start at the slot's lower end, past the
        // travel.
        const float from = crossesZero (slider) ? y + height - proportionOf (slider, 0.0) * height : bottom;
        drawValueBar (g, true, mx, from, sliderPos, fill, enabled);

        const float capHeight = verticalCapHeight (slider);
        const float capWidth = (float) faderCapWidth * 0.5f * verticalCapScale (slider);
        const auto cap = juce::Rectangle<float> (capWidth, capHeight).withCentre ({ mx, sliderPos });
        // The cap goes on after the slot and the bar, so it covers the bar's end, and the grip
        // line goes on last.
        Vodovev3E::drawBlackRaised (g, cap, juce::jmin (capHeight * 0.4f, 6.0f), 0.6f, true);

        g.setColour (grip);
        g.drawLine (cap.getX() + 0.22f * capWidth, sliderPos, cap.getX() + 0.78f * capWidth, sliderPos, 1.6f);
        return;
    }

    // A horizontal slider with one or two raised caps.
    if ((style == juce::Slider::LinearHorizontal || twoValue) && heightIn >= 12)
    {
        const float my = y + height / 2.0f;
        const float slot = juce::jmin (height - 2.0f, 8.0f);
        drawSliderSlot (g, { x - thumb, my - slot / 2.0f, width + 2.0f * thumb, slot });

        auto xOf = [&] (double value) { return x + proportionOf (slider, value) * width; };
        juce::Array<float> thumbs;
        if (twoValue)
        {
            // A two-value slider has no single position, so both ends are worked out from its
            // minimum and maximum values and sliderPos is left aside.
            thumbs = { xOf (slider.getMinValue()), xOf (slider.getMaxValue()) };
            drawValueBar (g, false, my, thumbs[0], thumbs[1], fill, enabled);
        }
        else
        {
            thumbs = { sliderPos };
            // With a range across zero the bar grows from zero to either side: for a linear -1 to
            // 1 on a travel of 100 it starts at x + 50. Otherwise it starts at the slot's left
            // end.
            drawValueBar (g, false, my, crossesZero (slider) ? xOf (0.0) : x - thumb, sliderPos, fill, enabled);
        }

        const float scale = horizontalCapScale (slider);
        const float capWidth = (float) sliderCapWidth * 0.5f * scale, capHeight = (float) sliderCapHeight * 0.5f * scale;
        // The caps follow the bar, so they hide its ends; when two caps overlap, the one for the
        // maximum lies on top.
        for (auto position : thumbs)
        {
            const auto cap = juce::Rectangle<float> (capWidth, capHeight).withCentre ({ position, my });
            Vodovev3E::drawBlackRaised (g, cap, juce::jmin (capHeight * 0.4f, 5.0f), 0.5f, true);
            g.setColour (grip);
            g.drawLine (position, cap.getY() + 0.24f * capHeight, position, cap.getY() + 0.76f * capHeight, 1.6f);
        }
        return;
    }

    // Every other slider: a thin track with round thumbs. Vertical styles run along the height.
    const bool vertical = slider.isVertical();
    const auto track = vertical ? juce::Rectangle<float> (x + width / 2.0f - 2.0f, y, 4.0f, height)
                                : juce::Rectangle<float> (x, y + height / 2.0f - 2.0f, width, 4.0f);
    g.setColour (getCurrentTheme()[Palette::well]);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (getCurrentTheme()[Palette::outline]);
    g.drawRoundedRectangle (track, 2.0f, 1.0f);

    if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical)
    {
        // Both thumbs kept 6 pixels inside the track's ends.
        auto at = [&] (double value) {
            const float p = proportionOf (slider, value);
            // The 6 pixels are the radius of the disc that drawPlainThumb paints. On a height of
            // 100, a proportion of 0.25 gives 94 - 0.25 × 88 = 72 pixels below the top.
            return vertical ? juce::Point<float> (track.getCentreX(), y + height - 6.0f - p * (height - 12.0f))
                            : juce::Point<float> (x + 6.0f + p * (width - 12.0f), track.getCentreY());
        };
        const auto low = at (slider.getMinValue()), high = at (slider.getMaxValue());
        g.setColour (fill.withAlpha (0.6f));
        // On a vertical track the higher value has the smaller y, so the bar starts at high and
        // runs down to low; on a horizontal one it starts at low.
        g.fillRoundedRectangle (vertical ? juce::Rectangle<float> (track.getX(), high.y, 4.0f, low.y - high.y)
                                         : juce::Rectangle<float> (low.x, track.getY(), high.x - low.x, 4.0f),
                                2.0f);
        drawPlainThumb (g, low, fill);
        drawPlainThumb (g, high, fill);
        return;
    }

    const float start = crossesZero (slider) ? (vertical ? y + height - proportionOf (slider, 0.0) * height
                                                         : x + proportionOf (slider, 0.0) * width)
                                             : (vertical ? y + height : x);
    // The bar runs from its start to the thumb whichever comes first, so values below zero fill
    // towards the other side.
    const float lo = juce::jmin (start, sliderPos), length = std::abs (sliderPos - start);
    g.setColour (fill.withAlpha (0.75f));
    g.fillRoundedRectangle (vertical ? juce::Rectangle<float> (track.getX(), lo, 4.0f, length)
                                     : juce::Rectangle<float> (lo, track.getY(), length, 4.0f),
                            2.0f);
    drawPlainThumb (g, vertical ? juce::Point<float> (track.getCentreX(), sliderPos)
                                : juce::Point<float> (sliderPos, track.getCentreY()),
                    fill);
}

// The result is a square around the knob in the slider's own coordinates. It asks the slider's
// look-and-feel for the same layout that the framework paints with, so a text box beside the knob
// is left out.
juce::Rectangle<float> getRotaryKnobBounds (juce::Slider& slider)
{
    const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
    const auto [centre, radius] = getKnobGeometry (area.getX(), area.getY(), area.getWidth(), area.getHeight(), slider);

    // A small knob's pointer glow reaches past its disc.
    const float reach = radius > smallKnobRadius ? Vodovev3E::getKnobRingRadius (2.0f * radius)
                                                 : 0.72f * juce::jmax (radius, 0.0f) + pointerGlowDiameter / 2.0f;
    // For a small knob of radius 3 the pointer's tip is 2.16 from the centre and the glow adds 6,
    // which makes a square of about 16.3 pixels. A negative radius counts as zero, so the square
    // is at least 12 pixels wide there.
    return juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre);
}
