// One picture per theme of every skin piece and framework control in its states, written to the
// screenshot folder: the place to judge the look, theme by theme.
#include "ui/look/CardColourSource.h"
#include "ui/look/ThemeDecorations.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"
#include "ui/look/Vodovev3E.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The sweep a JUCE rotary slider has by default, in radians clockwise from twelve o'clock: 216 to
// 504 degrees. That is 288 degrees in all, and halfway lies 2 pi, straight up, where the 50 % knob
// points.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// The card body as module cards draw it: a soft gradient from the theme's card base.
juce::Colour cardBase (juce::Colour ownColour = {})
{
    // An own colour counts in "Nubri" only, and a fully transparent one means that none was given,
    // so the default argument, transparent black, falls through to the fixed grey. In the other
    // themes the argument is ignored.
    const int theme = currentThemeIndex();
    if (theme == ThemeIndex::nubri)
        return ownColour.getAlpha() != 0 ? ownColour : juce::Colour (0xff303032);
    if (theme == ThemeIndex::dinoJungle || theme == ThemeIndex::cat)
        return getDecorationTint();
    return getThemeBackgroundColour();
}

void paintCardBody (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour ownColour = {})
{
    // True for a coloured card in "Nubri" only. The two numbers below are the shares of white
    // mixed into the base at the top and bottom edge: a base channel of 48 with 0.085 and 0.04
    // becomes about 66 at the top and 56 at the bottom.
    const bool light = currentThemeIndex() == ThemeIndex::nubri && ownColour.getAlpha() != 0;
    const auto base = cardBase (ownColour);
    const float top = light ? 0.10f : (currentThemeIndex() == ThemeIndex::midasNoir ? 0.115f : 0.085f);
    const float bottom = light ? 0.02f : (currentThemeIndex() == ThemeIndex::midasNoir ? 0.025f : 0.04f);
    g.setGradientFill (juce::ColourGradient::vertical (base.interpolatedWith (juce::Colours::white, top), area.getY(),
                                                       base.interpolatedWith (juce::Colours::white, bottom), area.getBottom()));
    g.fillRoundedRectangle (area, 16.0f);
    g.setColour (juce::Colours::white.withAlpha (light ? 0.18f : 0.07f));
    // The half pixel inset puts the middle of the one pixel line on pixel centres, so its straight
    // parts stay sharp and its outer edge meets the edge of the filled body.
    g.drawRoundedRectangle (area.reduced (0.5f), 16.0f, 1.0f);
}

// A card that carries its own colour in "Nubri", with a button and a caption on it.
struct LightCard final : juce::Component, CardColourSource
{
    // Button and caption are children of the panel, so the card that knows the colour is their
    // grandparent. A search for the card colour that starts at the button has to go past a plain
    // component that offers none.
    LightCard()
    {
        addAndMakeVisible (panel);
        panel.addAndMakeVisible (button);
        panel.addAndMakeVisible (caption);
        button.setClickingTogglesState (true);
        caption.setJustificationType (juce::Justification::centred);
        caption.setFont (juce::Font (12.0f, juce::Font::bold));
        setStaticText (caption);
    }

    juce::Colour getCardColour() const override
    {
        return currentThemeIndex() == ThemeIndex::nubri ? juce::Colour (0xffa7e00b) : juce::Colours::transparentBlack;
    }

    void paint (juce::Graphics& g) override { paintCardBody (g, getLocalBounds().toFloat(), getCardColour()); }

    void resized() override
    {
        panel.setBounds (getLocalBounds().reduced (10));
        button.setBounds (10, 10, 110, 32);
        caption.setBounds (10, 52, 110, 18);
    }

    juce::Component panel;
    juce::TextButton button { "MODE" };
    juce::Label caption { {}, "DRIVE" };
};

// A card as the decorated themes show it: header well, title with the paw, a knob, and stickers on
// what is left empty.
struct DecoratedPatch final : juce::Component
{
    DecoratedPatch()
    {
        title.setFont (juce::Font (14.0f, juce::Font::bold));
        subtitle.setFont (juce::Font (11.0f));
        title.setColour (juce::Label::textColourId, juce::Colour (0xfff6eeea));
        subtitle.setColour (juce::Label::textColourId, juce::Colour (0xffb9a9a9));
        setStaticText (title);
        setStaticText (subtitle);
        addAndMakeVisible (title);
        addAndMakeVisible (subtitle);
        knob.setValue (6.0);
        addAndMakeVisible (knob);
    }

    void resized() override
    {
        title.setBounds (18, 10, getWidth() - 36, 18);
        subtitle.setBounds (18, 28, getWidth() - 36, 14);
        knob.setBounds (16, getHeight() - 90, 80, 80);
    }

    // One source for the drawn well and for the test that keeps stickers off it. It encloses both
    // labels: they run from y 10 to 42, the well from 7 to 45.
    juce::Rectangle<float> headerWell() const { return { 8, 7, (float) getWidth() - 16, 38 }; }

    void paint (juce::Graphics& g) override
    {
        const int theme = currentThemeIndex();
        // Body, well, stickers and paw go down in this order, each over the one before; the labels
        // and the knob are child components and are painted after all of them.
        paintCardBody (g, getLocalBounds().toFloat());
        Vodovev3E::drawBlackWell (g, headerWell(), 10.0f);

        // The snapshot the placement takes paints this card again: no placements in there.
        if (! computing)
        {
            // Placement happens at the first paint and nothing sets the flag again, so a card
            // keeps its stickers for life. A change of theme, size or title needs a new card; the
            // test builds a fresh sheet for each theme.
            if (dirty)
            {
                dirty = false;
                computing = true;
                decorations = computeThemeDecorations (*this, getDecorationSeed (title.getText()));
                computing = false;
            }
            drawThemeDecorations (g, decorations);
        }

        const auto paw = getPawImage (theme);
        if (paw.isValid())
        {
            const int textWidth = (int) title.getFont().getStringWidthFloat (title.getText());
            // 14 by 14, beginning 6 pixels plus the text width from the label's left edge and
            // centred on its height: the title spans y 10 to 28, its middle is 19, and the paw
            // takes 12 to 26.
            pawArea = { title.getX() + 6 + textWidth, title.getY() + title.getHeight() / 2 - 7, 14, 14 };
            g.setColour (getThemeAccentColour());
            // With the last argument true the picture serves as a mask only: its alpha is filled
            // with the current colour, so the accent has to be set first.
            g.drawImage (paw, pawArea.toFloat(), juce::RectanglePlacement::stretchToFit, true);
        }
    }

    juce::Label title { {}, "Atmosphere" }, subtitle { {}, "Space" };
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    std::vector<DecorationPlacement> decorations;
    juce::Rectangle<int> pawArea;
    bool dirty = true, computing = false;
};

// The live controls are child components; the pressed and hovered states, and the pieces that
// belong to no control, are drawn by paint. Children are painted afterwards, over the section
// backgrounds. Drawn states share fixed coordinates with the bounds in resized, so moving one row
// means changing both places.
struct Sheet final : juce::Component
{
    Sheet()
    {
        setLookAndFeel (&lookAndFeel);

        offButton.setClickingTogglesState (true);
        onButton.setClickingTogglesState (true);
        onButton.setToggleState (true, juce::dontSendNotification);
        combo.addItemList ({ "Natural Balance", "Transparent", "Amber Glow" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);

        faderFromZero.setRange (-12.0, 12.0);
        faderFromZero.setValue (5.0);
        fader.setRange (0.0, 1.0);
        fader.setValue (0.7);
        capped.setRange (0.0, 1.0);
        capped.setValue (0.6);
        twoValue.setRange (0.0, 1.0);
        twoValue.setMinAndMaxValues (0.2, 0.7);
        plain.setRange (0.0, 1.0);
        plain.setValue (0.4);
        disabled.setRange (0.0, 1.0);
        disabled.setValue (0.5);
        disabled.setEnabled (false);
        smallKnob.setValue (7.0);
        knob.setValue (3.0);
        ownColourKnob.setValue (8.0);
        ownColourKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff43c6ff));

        // The element type is spelled out because the pointers are of different types, and the
        // type of such a braced list could not be deduced.
        for (juce::Component* c : std::initializer_list<juce::Component*> { &offButton, &onButton, &previous, &combo, &next, &faderFromZero, &fader,
                                                                             &capped, &twoValue, &plain, &disabled, &smallKnob, &knob, &ownColourKnob, &lightCard })
            addAndMakeVisible (c);
        // In the other themes the card has no parent, so it is not painted and its sticker list
        // stays empty; the test relies on that.
        if (isDecorated())
            addAndMakeVisible (patch);

        setSize (1300, 890);
    }

    // The look is a member and is gone by the time the base class destructor runs, so the
    // component has to let go of it here.
    ~Sheet() override { setLookAndFeel (nullptr); }

    // Asks for the theme of the moment, not that of construction: constructor, paint and test have
    // to run under the same one, or the card could be captioned but not shown.
    static bool isDecorated()
    {
        return currentThemeIndex() == ThemeIndex::dinoJungle || currentThemeIndex() == ThemeIndex::cat;
    }

    void resized() override
    {
        offButton.setBounds (30, 420, 110, 32);
        onButton.setBounds (150, 420, 110, 32);
        previous.setBounds (30, 500, 26, 26);
        combo.setBounds (59, 500, 222, 26);
        next.setBounds (284, 500, 26, 26);
        faderFromZero.setBounds (410, 405, 40, 150);
        fader.setBounds (480, 405, 40, 150);
        capped.setBounds (560, 410, 220, 26);
        twoValue.setBounds (560, 460, 220, 26);
        plain.setBounds (560, 513, 220, 11);
        disabled.setBounds (560, 540, 220, 26);
        smallKnob.setBounds (870, 416, 18, 18);
        knob.setBounds (910, 400, 76, 76);
        ownColourKnob.setBounds (1000, 400, 76, 76);
        lightCard.setBounds (1090, 400, 190, 110);
        patch.setBounds (30, 664, 340, 200);
    }

    // The text sits 6 pixels below the rectangle and is centred on it. A larger width makes room
    // for narrow subjects: a 20 pixel LED area with width 60 gets a 60 pixel line about the same
    // centre. A width smaller than the rectangle changes nothing.
    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> under, float width = 0.0f)
    {
        g.setColour (getThemeLabelTextColour());
        g.setFont (getUiFont (11.0f));
        const float w = juce::jmax (width, under.getWidth());
        g.drawText (text, juce::Rectangle<float> (under.getCentreX() - w / 2.0f, under.getBottom() + 6.0f, w, 14.0f),
                    juce::Justification::centred, false);
    }

    // Fills its whole area, so it has to come before whatever lies in the section.
    void section (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area)
    {
        paintCardBody (g, area);
        g.setColour (getThemeLabelTextColour());
        g.setFont (getUiFont (12.0f, true));
        g.drawText (title.toUpperCase(), area.reduced (16.0f, 8.0f).removeFromTop (16.0f), juce::Justification::centredLeft, false);
    }

    // Down and hover normally come from the mouse. Here a temporary button is handed straight to
    // the look's drawing functions, with the two states as arguments, so no pointer is needed.
    void drawTextButtonState (juce::Graphics& g, juce::Rectangle<int> area, bool on, bool down, bool highlighted, const juce::String& text)
    {
        juce::TextButton button (text);
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (area);
        button.setToggleState (on, juce::dontSendNotification);
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (area.getPosition());
        // The look draws in the button's own coordinates; the 4 extra pixels on each side keep an
        // edge or shadow that reaches outside its bounds.
        g.reduceClipRegion (area.withZeroOrigin().expanded (4));
        lookAndFeel.drawButtonBackground (g, button, {}, highlighted, down);
        lookAndFeel.drawButtonText (g, button, highlighted, down);
        button.setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        const int theme = currentThemeIndex();
        const auto accent = getThemeAccentColour();
        const auto knobFill = theme == ThemeIndex::nubri ? juce::Colours::white : accent;
        g.fillAll (getThemeBackgroundColour());

        g.setColour (getCurrentTheme()[Palette::text]);
        g.setFont (getUiFont (22.0f, true));
        g.drawText ("Theme " + juce::String (theme) + "  " + getThemeName (theme), 30, 14, 600, 30, juce::Justification::centredLeft);

        section (g, "Surfaces", { 16, 56, 1268, 150 });
        using namespace Vodovev3E;
        const juce::Rectangle<float> plate (36, 94, 120, 66), well (186, 94, 120, 66), inset (336, 94, 120, 66), card (490, 94, 130, 66);
        drawBlackRaised (g, plate, 10.0f, 1.0f, true);
        drawBlackWell (g, well, 10.0f);
        drawInsetRect (g, inset, 10.0f);
        drawCardShadow (g, card, 16.0f);
        paintCardBody (g, card);
        caption (g, "Raised plate", plate);
        caption (g, "Well", well);
        caption (g, "Inset", inset);
        caption (g, "Card shadow", card);

        const char* bevelNames[] = { "Bevel off", "Bevel on", "Bevel down", "Bevel hover" };
        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<float> face (660.0f + 124.0f * (float) i, 104, 110, 44);
            drawBevelButton (g, face, i == 1, i == 2, i == 3);
            g.setColour (i == 1 ? getCurrentTheme()[Palette::textOn] : getThemeLabelTextColour());
            g.setFont (getUiFont (12.0f, true));
            g.drawText (i == 1 ? "ON" : "OFF", face.translated (0.0f, i == 2 ? 1.0f : 0.0f), juce::Justification::centred, false);
            caption (g, bevelNames[i], face.withTrimmedBottom (-6.0f));
        }

        section (g, "Knobs, lights, switches, keys", { 16, 222, 1268, 150 });
        const float positions[] = { 0.0f, 0.5f, 1.0f };
        const char* knobNames[] = { "Knob 0 %", "Knob 50 %", "Knob 100 %" };
        for (int i = 0; i < 3; ++i)
        {
            const juce::Point<float> centre (80.0f + 96.0f * (float) i, 300);
            drawKnob (g, centre, 74.0f, startAngle + positions[i] * (endAngle - startAngle), knobFill, startAngle, endAngle);
            // The trim lifts the caption: the 74 pixel square about y 300 ends at 337, so cut by 6
            // it ends at 331 and the text begins at 337.
            caption (g, knobNames[i], juce::Rectangle<float> (74, 74).withCentre (centre).withTrimmedBottom (6.0f));
        }
        for (int i = 0; i < 2; ++i)
        {
            const juce::Point<float> centre (350.0f + 56.0f * (float) i, 300);
            drawLed (g, centre, 12.0f, i == 1);
            caption (g, i == 1 ? "LED on" : "LED off", juce::Rectangle<float> (20, 34).withCentre (centre), 60.0f);
        }
        const char* switchNames[] = { "Switch off", "Switch on", "On, hover" };
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> area (450.0f + 92.0f * (float) i, 282, 84, 36);
            drawSwitch (g, area, i >= 1, i == 2, false);
            caption (g, switchNames[i], area);
        }
        for (int i = 0; i < 2; ++i)
        {
            const juce::Rectangle<float> area (736.0f + 62.0f * (float) i, 262, 36, 76);
            drawSwitch (g, area, i == 1, false, true);
            caption (g, i == 1 ? "Vertical on" : "Vertical off", area, 44.0f);
        }
        const char* keyNames[] = { "Key off", "Key on", "Key down", "Key hover" };
        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<float> area (900.0f + 96.0f * (float) i, 268, 54, 54);
            drawPowerKey (g, area, i == 1, i == 2, i == 3, true);
            caption (g, keyNames[i], area);
        }

        section (g, "Framework controls", { 16, 388, 1268, 228 });
        caption (g, "Button off", offButton.getBounds().toFloat());
        caption (g, "Button on", onButton.getBounds().toFloat());
        drawTextButtonState (g, { 270, 420, 110, 32 }, false, true, false, "Studio");
        caption (g, "Button down", { 270, 420, 110, 32 });
        drawTextButtonState (g, { 30, 560, 110, 32 }, false, false, true, "Studio");
        caption (g, "Button hover", { 30, 560, 110, 32 });
        drawTextButtonState (g, { 150, 560, 26, 26 }, false, true, true, ">");
        caption (g, "\">\" down", { 150, 560, 26, 26 }, 60.0f);
        caption (g, "Preset row: \"<\", combo box, \">\"", combo.getBounds().toFloat(), 260.0f);
        caption (g, "Fader 0 at middle", faderFromZero.getBounds().toFloat().withTrimmedBottom (-2.0f), 56.0f);
        caption (g, "Fader", fader.getBounds().toFloat().withTrimmedBottom (-2.0f), 56.0f);
        caption (g, "Capped slider", capped.getBounds().toFloat().withTrimmedBottom (-4.0f));
        caption (g, "Two-value slider", twoValue.getBounds().toFloat().withTrimmedBottom (-4.0f));
        g.setColour (getThemeLabelTextColour());
        g.setFont (getUiFont (11.0f));
        // Beside the sliders, not below: a caption takes 20 pixels, and only 16 lie between the
        // plain slider's end at 524 and the disabled one at 540.
        g.drawText ("Plain", 790, 510, 60, 16, juce::Justification::centredLeft);
        g.drawText ("Disabled", 790, 545, 70, 16, juce::Justification::centredLeft);
        caption (g, "Small knob", smallKnob.getBounds().toFloat(), 60.0f);
        caption (g, "Knob", knob.getBounds().toFloat());
        caption (g, "Own fill colour", ownColourKnob.getBounds().toFloat(), 90.0f);
        caption (g, theme == ThemeIndex::nubri ? "Light card" : "Card", lightCard.getBounds().toFloat());

        section (g, "Decorations", { 16, 632, 1268, 250 });
        // The return skips the rest of paint, so anything meant for all themes has to be drawn
        // before this.
        if (! isDecorated())
        {
            g.setColour (getThemeMutedTextColour());
            g.setFont (getUiFont (13.0f));
            g.drawText ("No stickers in this theme", 40, 720, 400, 20, juce::Justification::centredLeft);
            return;
        }
        caption (g, "Card with its stickers", patch.getBounds().toFloat(), 200.0f);
        const auto paw = getPawImage (theme);
        if (paw.isValid())
        {
            g.setColour (accent);
            g.drawImage (paw, { 420, 700, 64, 64 }, juce::RectanglePlacement::stretchToFit, true);
            caption (g, "Paw", { 420, 700, 64, 64 });
        }
    }

    VelmorLookAndFeel lookAndFeel;
    juce::TextButton offButton { "Studio" }, onButton { "Studio" }, previous { "<" }, next { ">" };
    juce::ComboBox combo;
    juce::Slider faderFromZero { juce::Slider::LinearVertical, juce::Slider::NoTextBox }, fader { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider capped { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox }, twoValue { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Slider plain { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox }, disabled { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider smallKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider ownColourKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    LightCard lightCard;
    DecoratedPatch patch;
};
} // namespace

TEST (ThemeSheets, OneSheetPerTheme)
{
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (theme);
        // The theme has to be current before the sheet is built, since its constructor decides by
        // it whether the decorated card is added.
        setCurrentTheme (theme);
        Sheet sheet;
        // This paints the sheet, and with it fills in the stickers and the paw's area that the
        // checks below read.
        const auto image = uitest::snapshot (sheet);
        uitest::writeScreenshot (image, "theme-" + juce::String (theme) + "-" + getThemeName (theme).replaceCharacter (' ', '-'));

        // The point lies outside the title and all sections, which begin at 16, 56, so only the
        // plain background can show there.
        EXPECT_EQ (image.getPixelAt (4, 4), getThemeBackgroundColour());

        // Stickers only in the decorated themes, and only where the card is empty: clear of the
        // header well, the title and the knob.
        const bool decorated = Sheet::isDecorated();
        EXPECT_EQ (! sheet.patch.decorations.empty(), decorated);
        for (const auto& p : sheet.patch.decorations)
        {
            const auto& assets = getThemeDecorationAssets();
            const auto& sprite = assets.sprites[(size_t) p.sprite];
            // The side of a square around the visible sprite: the longer side without the padding
            // at both ends, times scale / 0.9. A sprite of 120 by 80 with a padding of 10 and a
            // scale of 0.45 gives 0.5 × 100 = 50.
            const float t = p.scale / 0.9f * (float) (juce::jmax (sprite.getWidth(), sprite.getHeight()) - 2 * assets.pad);
            const auto box = juce::Rectangle<float> (t, t).withCentre ({ p.x, p.y });
            EXPECT_FALSE (box.intersects (sheet.patch.headerWell())) << box.toString();
            EXPECT_FALSE (box.intersects (sheet.patch.knob.getBounds().toFloat())) << box.toString();
        }

        // The paw sits just after the title, in the accent, in "Cat" only.
        if (theme == ThemeIndex::cat)
        {
            const auto centre = sheet.patch.getBounds().getPosition() + sheet.patch.pawArea.getCentre();
            const auto pixel = image.getPixelAt (centre.x, centre.y + 3);
            // The red and green differences together must stay under 40, which leaves room for the
            // blending of a scaled picture; blue is not compared.
            EXPECT_LT (std::abs (pixel.getRed() - getThemeAccentColour().getRed()) + std::abs (pixel.getGreen() - getThemeAccentColour().getGreen()), 40)
                << pixel.toDisplayString (true);
        }
        else
        {
            EXPECT_TRUE (sheet.patch.pawArea.isEmpty());
        }
    }
    // The current theme outlives the test, so theme zero is put back for the tests that follow.
    setCurrentTheme (0);
}
