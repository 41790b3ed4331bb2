/*
 * Turns levels supplied by an owner into filled bars, one horizontal bar for a proportion or three
 * vertical ones for values in dB. The setters clamp and store proportions and ask for a repaint,
 * and painting reads only what they stored. The trio's rectangles are worked out in resized, so
 * they stay empty until it has a size.
 */
#include "LevelMeter.h"

#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

namespace
{
const juce::Colour meterFill { 0xff0d0e12 };
const juce::Colour meterOutline { 0xff33363f };
const juce::Colour meterBar { 0xff4fc3a1 };
const juce::Colour sendBar { 0xfff2f3f5 };

void drawSendBar (juce::Graphics& g, juce::Rectangle<float> r, float proportion, juce::Colour colour)
{
    Vodovev3E::drawInsetRect (g, r, 3.0f);

    if (proportion <= 0.0f)
        return;

    // The fill grows from the bottom with a 2 pixel inset at both ends: a bar 60 high at 0.5 fills
    // 30, starts 32 below the top and is 26 high.
    const float fill = r.getHeight() * juce::jmin (proportion, 1.0f);
    const float top = r.getY() + r.getHeight() - fill + 2.0f;
    const float innerWidth = juce::jmax (r.getWidth() - 4.0f, 0.0f);
    const float innerHeight = juce::jmax (fill - 4.0f, 0.0f);

    // A translucent halo under the solid bar, reaching 1.5 pixels further on both sides.
    g.setColour (colour.withAlpha ((juce::uint8) 71));
    g.fillRoundedRectangle ({ r.getX() + 0.5f, top, innerWidth + 3.0f, innerHeight }, 2.0f);
    g.setColour (colour);
    g.fillRoundedRectangle ({ r.getX() + 2.0f, top, innerWidth, innerHeight }, 1.5f);
}
} // namespace

void LevelMeter::setLevel (float proportion)
{
    level = juce::jlimit (0.0f, 1.0f, proportion);
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (meterFill);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (meterOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    if (level > 0.0f)
    {
        const float w = bounds.getWidth(), h = bounds.getHeight();
        g.setColour (meterBar);
        // The 3 pixels are the 1.5 inset on both sides: width 100 at level 0.5 draws 47.
        g.fillRoundedRectangle ({ 1.5f, 1.5f, juce::jmax (juce::jmin (w, w * level) - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f) },
                                2.0f);
    }
}

SendMeterTrio::SendMeterTrio (const juce::String& titleIn) : title (titleIn)
{
    setInterceptsMouseClicks (false, false);
}

float SendMeterTrio::sendProportion (float db)
{
    // −60 dB gives 0, −24 dB gives 36 / 72 = 0.5 and +12 dB gives 1.
    return (juce::jlimit (-60.0f, 12.0f, db) + 60.0f) / 72.0f;
}

float SendMeterTrio::duckProportion (float db)
{
    // Inverted, so more reduction fills more: −6 dB gives 1 − 18 / 24 = 0.25.
    return 1.0f - (juce::jlimit (-24.0f, 0.0f, db) + 24.0f) / 24.0f;
}

void SendMeterTrio::setLevels (float inDb, float duckDb, float outDb)
{
    // Compared after clamping, so a move from −80 to −70 dB repaints nothing.
    const std::array<float, numBars> next { sendProportion (inDb), duckProportion (duckDb), sendProportion (outDb) };

    bool same = true;
    for (size_t i = 0; i < next.size(); ++i)
        same = same && juce::approximatelyEqual (next[i], proportions[i]);

    if (same)
        return;

    proportions = next;
    repaint();
}

void SendMeterTrio::resized()
{
    const int w = getWidth(), h = getHeight();
    const int t = juce::jmin (h, 14);
    titleArea = { 0, 0, w, t };

    // The title takes its height first, then the captions, and the bars get the rest less a 2
    // pixel gap: at height 100 that is 14, 11 and 73.
    const int c = juce::jmin (h - t, 11);
    const int third = w / 3;
    captionAreas[inBar] = { 0, h - c, third, c };
    captionAreas[duckBar] = { third, h - c, third, c };
    // The last caption takes the remainder of the division: 33, 33 and 34 at width 100.
    captionAreas[outBar] = { 2 * third, h - c, w - 2 * third, c };

    const float s = (float) w / 3.0f;
    const int b = h - t - c;
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = { s * ((float) i + 0.5f) - 5.0f, (float) t, 10.0f, (float) (b - juce::jmin (b, 2)) };
}

void SendMeterTrio::paint (juce::Graphics& g)
{
    g.setColour (getLegibleOnCard (*this, getThemeLabelTextColour()));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (title, titleArea, juce::Justification::centred, true);

    for (size_t i = 0; i < bars.size(); ++i)
        drawSendBar (g, bars[i], proportions[i], sendBar);

    // In the order of the Bar enum, which also indexes captionAreas.
    static const char* const captions[] = { "IN", "DUCK", "OUT" };
    g.setColour (getLegibleOnCard (*this, getCardTextColour (*this)));
    g.setFont (getUiFont (9.0f, true));
    for (size_t i = 0; i < captionAreas.size(); ++i)
        g.drawText (captions[i], captionAreas[i], juce::Justification::centred, true);
}
