/*
 * Checks the horizontal level bar and the three-bar send meter by their numbers, their layout and
 * their painted pixels. Levels go in through setLevel or setLevels and come back as stored
 * proportions, as bar bounds, or as the bounds of matching colours in a snapshot. The pixel tests
 * need a host that gives the component its size before the snapshot. The repaint test instead puts
 * the trio in a window of its own and counts real paint calls, so its steps build on one another
 * and must keep their order.
 */
#include "ui/look/LevelMeter.h"

#include "ui/look/Vodovev3E.h"
#include "ui/WidgetTestHelpers.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{
class LevelMeterTest : public ThemeTest {};

const juce::Colour levelBar { 0xff4fc3a1 };

// An exact match, so a column at the bar's end that is blended with the background does not count.
// This is why the table below names the last fully covered column.
bool isLevelBar (juce::Colour c) { return c == levelBar; }

// The bars' white core over the black host; the empty inset stays dark.
bool isSendCore (juce::Colour c) { return c.getBrightness() > 0.85f; }
} // namespace

TEST_F (LevelMeterTest, LevelBarFillsItsShareOfTheWidthAndNothingBelowZero)
{
    // The expected columns follow from taking the share of the full width first and then an inset
    // of 2 pixels at either end: at 0.5, 200 * 0.5 = 100, so the bar covers columns 2 to 97. At
    // 1.0 it covers 2 to 197. Levels above 1 or below 0 are stored clamped.
    const struct
    {
        float level, stored;
        int lastBarColumn;  // the last one fully covered; -1: no bar at all
    } cases[] = {
        { 1.5f, 1.0f, 197 },
        { 1.0f, 1.0f, 197 },
        { 0.5f, 0.5f, 97 },
        { 0.0f, 0.0f, -1 },
        { -0.2f, 0.0f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        LevelMeter meter;
        // A level set beforehand makes the zero cases prove that the old bar is cleared, which a
        // new meter could pass without doing anything.
        meter.setLevel (0.3f);
        meter.setLevel (c.level);
        EXPECT_EQ (meter.getLevel(), c.stored);

        Host host (meter, 200, 12);
        const auto bar = boundsOf (host.snapshot(), isLevelBar);
        if (c.lastBarColumn < 0)
        {
            EXPECT_TRUE (bar.isEmpty());
        }
        else
        {
            EXPECT_EQ (bar.getX(), 2);
            EXPECT_EQ (bar.getRight() - 1, c.lastBarColumn);
            EXPECT_EQ (bar.getY(), 2);
            EXPECT_EQ (bar.getBottom(), 10);
        }
    }
}

TEST_F (LevelMeterTest, SendLevelsMapOntoTheBars)
{
    // In and out run from -60 dB to 12 dB, a span of 72: -24 dB gives 36 / 72 = 0.5 and -6 dB
    // gives 54 / 72 = 0.75. Ducking runs downwards from 0 to -24 dB, so -12 gives 0.5 and -30 is
    // held at 1. Values outside a range stop at its ends.
    const struct
    {
        float inDb, duckDb, outDb;
        float in, duck, out;
    } cases[] = {
        { -100.0f, 0.0f, -100.0f, 0.0f, 0.0f, 0.0f },
        { -60.0f, 3.0f, -60.0f, 0.0f, 0.0f, 0.0f },
        { -24.0f, -12.0f, 0.0f, 0.5f, 0.5f, 60.0f / 72.0f },
        { 12.0f, -24.0f, 30.0f, 1.0f, 1.0f, 1.0f },
        { -42.0f, -30.0f, -6.0f, 0.25f, 1.0f, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inDb) + " / " + juce::String (c.duckDb) + " / " + juce::String (c.outDb));
        SendMeterTrio trio ("REVERB");
        trio.setLevels (c.inDb, c.duckDb, c.outDb);
        EXPECT_FLOAT_EQ (trio.getProportion (SendMeterTrio::inBar), c.in);
        EXPECT_FLOAT_EQ (trio.getProportion (SendMeterTrio::duckBar), c.duck);
        EXPECT_FLOAT_EQ (trio.getProportion (SendMeterTrio::outBar), c.out);
    }
}

TEST_F (LevelMeterTest, TrioLaysOutTitleBarsAndCaptions)
{
    // The title takes up to 14 pixels from the top, then the captions take up to 11 from the
    // bottom, and the bars get the rest less a gap of 2: 40 - 14 - 11 - 2 = 13. At height 20 the
    // captions keep only 6 and the bars have no height. Caption widths are whole pixels with the
    // remainder in the last one: 33, 33 and 34 for 100.
    const struct
    {
        int width, height;
        juce::Rectangle<int> title, inCaption, duckCaption, outCaption;
        float barHeight;
    } cases[] = {
        { 90, 40, { 0, 0, 90, 14 }, { 0, 29, 30, 11 }, { 30, 29, 30, 11 }, { 60, 29, 30, 11 }, 13.0f },
        { 100, 120, { 0, 0, 100, 14 }, { 0, 109, 33, 11 }, { 33, 109, 33, 11 }, { 66, 109, 34, 11 }, 93.0f },
        { 60, 20, { 0, 0, 60, 14 }, { 0, 14, 20, 6 }, { 20, 14, 20, 6 }, { 40, 14, 20, 6 }, 0.0f },
        { 60, 10, { 0, 0, 60, 10 }, { 0, 10, 20, 0 }, { 20, 10, 20, 0 }, { 40, 10, 20, 0 }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        SendMeterTrio trio ("DELAY");
        trio.setSize (c.width, c.height);
        EXPECT_EQ (trio.getTitleArea(), c.title);
        EXPECT_EQ (trio.getCaptionArea (SendMeterTrio::inBar), c.inCaption);
        EXPECT_EQ (trio.getCaptionArea (SendMeterTrio::duckBar), c.duckCaption);
        EXPECT_EQ (trio.getCaptionArea (SendMeterTrio::outBar), c.outCaption);

        // Bars are centred in exact thirds, not in the rounded caption areas: at width 100 the
        // first starts at 33.33 / 2 - 5 = 11.67.
        const float third = (float) c.width / 3.0f;
        for (int i = 0; i < SendMeterTrio::numBars; ++i)
        {
            const auto bar = trio.getBarBounds ((SendMeterTrio::Bar) i);
            EXPECT_FLOAT_EQ (bar.getX(), third * ((float) i + 0.5f) - 5.0f) << i;
            EXPECT_FLOAT_EQ (bar.getY(), (float) c.title.getHeight()) << i;
            EXPECT_FLOAT_EQ (bar.getWidth(), 10.0f) << i;
            EXPECT_FLOAT_EQ (bar.getHeight(), c.barHeight) << i;
        }
    }

    // Neither the trio nor anything in it takes a click.
    SendMeterTrio trio ("REVERB");
    // Both start as true, so the call has to write false to each for the checks to pass.
    bool self = true, children = true;
    trio.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (LevelMeterTest, TrioBarsFillFromTheBottom)
{
    SendMeterTrio trio ("REVERB");
    Host host (trio, 90, 120);

    // Silence in and out, no ducking: three empty insets.
    trio.setLevels (-100.0f, 0.0f, -100.0f);
    // Rows 14 to 108 lie between the title and the captions, whose bright text could otherwise
    // count as a bar's core.
    EXPECT_EQ (countPixels (host.snapshot(), { 0, 14, 90, 95 }, isSendCore), 0);

    // Full send in, half ducking, nothing out.
    trio.setLevels (12.0f, -12.0f, -100.0f);
    const auto image = host.snapshot();
    // The clip starts at row 14, the top of the bars, so the bounds that come back are measured
    // from the inset's top and not from the trio's.
    const auto column = [&] (SendMeterTrio::Bar bar)
    {
        const auto r = trio.getBarBounds (bar).toNearestInt();
        return boundsOf (image.getClippedImage ({ r.getX(), 14, r.getWidth(), 95 }), isSendCore);
    };
    const auto in = column (SendMeterTrio::inBar), duck = column (SendMeterTrio::duckBar), out = column (SendMeterTrio::outBar);
    const float barHeight = trio.getBarBounds (SendMeterTrio::inBar).getHeight();

    // A full bar's core runs from 2 pixels below the inset's top to 2 above its bottom.
    EXPECT_NEAR ((float) in.getY(), 2.0f, 1.0f);
    EXPECT_NEAR ((float) in.getHeight(), barHeight - 4.0f, 1.0f);
    // With a height of 93, half ducking starts its core near 2 + 46.5 = 48.5 and ends on the same
    // row as the full bar.
    EXPECT_NEAR ((float) duck.getY(), 2.0f + barHeight / 2.0f, 1.0f);
    EXPECT_NEAR ((float) duck.getBottom(), in.getBottom(), 1.0f);
    EXPECT_TRUE (out.isEmpty());

    // The captions and the title are printed.
    EXPECT_GT (countPixels (image, trio.getTitleArea(), isVisible), 0);
    for (int i = 0; i < SendMeterTrio::numBars; ++i)
        EXPECT_GT (countPixels (image, trio.getCaptionArea ((SendMeterTrio::Bar) i),
                                [] (juce::Colour c) { return c.getBrightness() > 0.5f; }), 0) << i;
}

TEST_F (LevelMeterTest, TrioRepaintsOnlyWhenABarChanges)
{
    struct CountingTrio final : SendMeterTrio
    {
        CountingTrio() : SendMeterTrio ("REVERB") {}
        void paint (juce::Graphics& g) override
        {
            ++paints;
            SendMeterTrio::paint (g);
        }
        int paints = 0;
    };

    CountingTrio trio;
    trio.setBounds (100, 100, 90, 60);
    // Repaint requests lead to paint calls only for a component that is showing in a window.
    trio.addToDesktop (0);
    trio.setVisible (true);
    // The window's first paints (its own and the server's exposure) are over before the count starts.
    uitest::waitFor ([&] { return trio.paints > 0; });
    // Waits for 300 ms without a paint, in steps of 20. One paint sets the quiet time back to 0,
    // and after about 5 seconds the loop gives up.
    for (int quiet = 0, waited = 0; quiet < 300 && waited < 5000; waited += 20)
    {
        const int before = trio.paints;
        uitest::pumpMessages (20);
        quiet = trio.paints == before ? quiet + 20 : 0;
    }

    // Each row is compared with the one before it, since the trio keeps its levels. The last row
    // moves the out bar from 30 / 72 to 31 / 72, and that small step must still repaint.
    const struct
    {
        float inDb, duckDb, outDb;
        bool repaints;
    } ticks[] = {
        { -20.0f, 0.0f, -30.0f, true },
        { -20.0f, 0.0f, -30.0f, false },
        { -100.0f, 0.0f, -30.0f, true },
        { -80.0f, 0.0f, -30.0f, false },  // both below the bar's floor
        { -80.0f, 6.0f, -30.0f, false },  // both without ducking
        { -80.0f, -3.0f, -30.0f, true },
        { -80.0f, -3.0f, -29.0f, true },
    };

    for (const auto& t : ticks)
    {
        SCOPED_TRACE (juce::String (t.inDb) + " / " + juce::String (t.duckDb) + " / " + juce::String (t.outDb));
        const int before = trio.paints;
        trio.setLevels (t.inDb, t.duckDb, t.outDb);
        // A repaint is waited for, so that none arrives late in the next tick.
        if (t.repaints)
            uitest::waitFor ([&] { return trio.paints != before; }, 10000);
        else
            uitest::pumpMessages (150);
        EXPECT_EQ (trio.paints > before, t.repaints);
    }

    trio.removeFromDesktop();
}
