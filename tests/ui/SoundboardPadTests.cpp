// The pad tile: which files it accepts and what it calls its pads, the callback each press and release
// gives, file drags, and how it draws its states.

#include "StageTestRig.h"

#include "ui/editor/SoundboardPad.h"
#include "ui/look/CardColourSource.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include <string>

using namespace stagetest;

namespace
{
// A tile whose callbacks write what they were asked into one list.
struct RecordedPad
{
    explicit RecordedPad (int index = 2) : pad (index)
    {
        pad.onClickEmpty = [this] { calls.push_back ("clickEmpty"); };
        pad.onTrigger = [this] { calls.push_back ("trigger"); };
        pad.onRelease = [this] { calls.push_back ("release"); };
        pad.onRightClick = [this] { calls.push_back ("rightClick"); };
        pad.onFilesDropped = [this] (const juce::StringArray& files) { drops.push_back (files); };
    }

    SoundboardPad pad;
    std::vector<std::string> calls;
    std::vector<juce::StringArray> drops;
};

class SoundboardPadTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentTheme (0); }
    void TearDown() override
    {
        host.reset();
        setCurrentTheme (0);
    }

    void showInWindow (SoundboardPad& pad, juce::Rectangle<int> bounds = { 20, 20, 136, 56 })
    {
        host = std::make_unique<paneltest::Host>();
        host->setSize (200, 120);
        host->place (pad, bounds);
        host->show();
    }

    std::unique_ptr<paneltest::Host> host;
};

juce::Image paintTile (SoundboardPad& pad, int width, int height)
{
    pad.setSize (width, height);
    return uitest::snapshot (pad);
}

// What the key alone paints, without name, track or bar.
juce::Image paintBareKey (int width, int height, bool lit)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    Vodovev3E::drawPowerKey (g, { 0.0f, 0.0f, (float) width, (float) height }, lit, false, false, true);
    return image;
}

juce::Image paintBareWell (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    Vodovev3E::drawInsetRect (g, { 4.0f, 4.0f, (float) width - 8.0f, (float) height - 8.0f }, 10.0f);
    return image;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int different = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            different += paneltest::closeTo (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;
    return different;
}

// The bar's near-white against the dark key and its track.
bool isBarColour (juce::Colour c)
{
    return c.getBrightness() > 0.75f;
}
} // namespace

//==============================================================================
TEST (PadFiles, AcceptedExtensionsAndTileNames)
{
    const struct
    {
        const char* path;
        bool supported;
        const char* name;
    } cases[] = {
        { "A.WAV", true, "A" },
        { "notes.txt", false, "notes" },
        { "xwav", false, "xwav" },
        { "", false, "" },
        { "/a/.hidden", false, ".hidden" },
        { "/a/take.2.wav", true, "take.2" },
        { "/music/Kick Drum.Flac", true, "Kick Drum" },
        { "/music/loop.aif", true, "loop" },
        { "/music/loop.aiff.bak", false, "loop.aiff" },
        { "/music/v.m4a", true, "v" },
        { "/music/x.ogg", true, "x" },
        { "/music/y.mp3", true, "y" },
        { "/mp3/noext", false, "noext" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (isSupportedAudioFile (c.path), c.supported);
        EXPECT_EQ (getPadDisplayName (c.path), juce::String (c.name));
    }
}

//==============================================================================
TEST_F (SoundboardPadTest, EachPressAndReleaseGivesItsCallback)
{
    const struct
    {
        const char* what;
        const char* name;
        int button;
        std::vector<std::string> expected;
    } cases[] = {
        { "left on an empty tile", "", uitest::leftButton, { "clickEmpty", "release" } },
        { "left on a loaded tile", "kick", uitest::leftButton, { "trigger", "release" } },
        { "middle on a loaded tile", "kick", 2, { "trigger", "release" } },
        // A right press only opens the options: it neither triggers nor releases the pad.
        { "right on a loaded tile", "kick", uitest::rightButton, { "rightClick" } },
        { "right on an empty tile", "", uitest::rightButton, { "rightClick" } },
    };

    RecordedPad recorded;
    showInWindow (recorded.pad);
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        recorded.calls.clear();
        recorded.pad.setSampleName (c.name);
        input.click (uitest::screenPointIn (recorded.pad, 0.5f, 0.5f), c.button);
        EXPECT_EQ (recorded.calls, c.expected);
    }
}

TEST_F (SoundboardPadTest, TakesADragOnlyWithAnAudioFileAndHandsOnEveryPathInOrder)
{
    RecordedPad recorded;
    showInWindow (recorded.pad);

    // Files of other kinds alone: no highlight, no drop.
    EXPECT_FALSE (dragFiles (recorded.pad, { "/tmp/notes.txt", "/tmp/clip.mp4" }, DragEnd::stay));
    EXPECT_FALSE (recorded.pad.isDragHovering());
    dragFiles (recorded.pad, { "/tmp/notes.txt", "/tmp/clip.mp4" }, DragEnd::drop);
    EXPECT_TRUE (recorded.drops.empty());

    // With one ".flac" among them the tile lights up, and leaving puts it out again.
    const juce::StringArray mixed { "/tmp/notes.txt", "/tmp/kick.FLAC", "/tmp/folder" };
    EXPECT_TRUE (dragFiles (recorded.pad, mixed, DragEnd::stay));
    EXPECT_TRUE (recorded.pad.isDragHovering());
    dragFiles (recorded.pad, mixed, DragEnd::leave);
    EXPECT_FALSE (recorded.pad.isDragHovering());
    EXPECT_TRUE (recorded.drops.empty());

    EXPECT_TRUE (dragFiles (recorded.pad, mixed, DragEnd::drop));
    EXPECT_FALSE (recorded.pad.isDragHovering());
    ASSERT_EQ (recorded.drops.size(), 1u);
    EXPECT_EQ (recorded.drops[0], mixed);
}

TEST_F (SoundboardPadTest, ProgressIsClampedAndANonNumberCountsAsNone)
{
    SoundboardPad pad (0);
    EXPECT_EQ (pad.getProgress(), 0.0f);

    const struct
    {
        float given, kept;
    } progressCases[] = { { 0.25f, 0.25f }, { 1.5f, 1.0f }, { -0.5f, 0.0f }, { std::nanf (""), 0.0f }, { 0.001f, 0.001f } };
    for (const auto& c : progressCases)
    {
        pad.setProgress (c.given);
        EXPECT_EQ (pad.getProgress(), c.kept) << c.given;
    }
}

//==============================================================================
TEST_F (SoundboardPadTest, DrawsAnEmptyWellAndALitKeyWithItsNameAndBar)
{
    RecordedPad empty (0), loaded (4), lit (7), hovered (9), longName (11);
    loaded.pad.setSampleName ("kick");
    lit.pad.setSampleName ("Applause Long Take");
    lit.pad.setPlaying (true);
    lit.pad.setProgress (0.4f);
    longName.pad.setSampleName ("A very long sample name that cannot fit on three lines of this small tile at all");

    host = std::make_unique<paneltest::Host>();
    host->setSize (10, 10);
    int x = 8;
    for (auto* r : { &empty, &loaded, &lit, &hovered, &longName })
    {
        host->place (r->pad, { x, 8, 136, 56 });
        x += 144;
    }
    host->show();
    dragFiles (hovered.pad, { "/tmp/a.wav" }, DragEnd::stay);

    const auto sheet = uitest::snapshot (*host);
    uitest::writeScreenshot (sheet, "pad-tiles");

    // The empty well prints its invitation in the muted text colour; a loaded tile prints its name in white.
    const auto mutedBrightness = getThemeMutedTextColour().getBrightness();
    const auto emptyImage = paintTile (empty.pad, 136, 56);
    EXPECT_GT (countDifferentPixels (emptyImage, paintBareWell (136, 56), { 8, 8, 120, 40 }), 60);
    EXPECT_GT (paneltest::countPixels (emptyImage, { 8, 8, 120, 40 }, [&] (juce::Colour c)
                                       { return c.getBrightness() > mutedBrightness * 0.8f; }), 15);
    EXPECT_EQ (paneltest::countPixels (emptyImage, { 8, 8, 120, 40 }, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 0);
    const auto loadedImage = paintTile (loaded.pad, 136, 56);
    EXPECT_GT (paneltest::countPixels (loadedImage, { 10, 10, 116, 28 }, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), 20);

    // Lit differs from unlit on the key's rim, not only where the bar is.
    const auto litImage = paintTile (lit.pad, 136, 56);
    lit.pad.setPlaying (false);
    const auto unlitImage = paintTile (lit.pad, 136, 56);
    EXPECT_GT (countDifferentPixels (litImage, unlitImage, { 0, 0, 136, 30 }), 100);

    // Hovering files tint the well.
    const auto hoverImage = uitest::snapshot (hovered.pad);
    EXPECT_GT (countDifferentPixels (hoverImage, emptyImage, { 8, 8, 120, 4 }), 100);
}

// On theme 8's light cards the theme's muted grey and its accent would all but vanish: the invitation
// and the drag tint are drawn dark there.
TEST_F (SoundboardPadTest, TheInvitationAndTheDragTintShowOnALightCard)
{
    struct Card final : juce::Component, CardColourSource
    {
        juce::Colour getCardColour() const override { return juce::Colour (0xffa7e00b); }
        // Light only in theme 8, as the module card draws itself.
        void paint (juce::Graphics& g) override
        {
            g.fillAll (currentThemeIndex() == ThemeIndex::nubri ? getCardColour() : getThemeBackgroundColour());
        }
    } card;
    SoundboardPad pad (0);
    card.setSize (136, 56);
    card.addAndMakeVisible (pad);
    pad.setBounds (card.getLocalBounds());

    for (int theme : { 0, 8 })
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        const auto image = uitest::snapshot (card);
        const auto well = image.getPixelAt (20, 28).getBrightness();
        // The darkest pixels of the text against the brightest: a clear step in either direction.
        float darkest = 1.0f, brightest = 0.0f;
        for (int y = 20; y < 40; ++y)
            for (int x = 40; x < 96; ++x)
            {
                darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
            }
        EXPECT_GT (juce::jmax (well - darkest, brightest - well), 0.3f) << "well " << well;

        // Files dragged over it tint the well visibly.
        pad.fileDragEnter ({ "/tmp/a.wav" }, 0, 0);
        const auto hovered = uitest::snapshot (card).getPixelAt (20, 28).getBrightness();
        pad.fileDragExit ({ "/tmp/a.wav" });
        EXPECT_GT (std::abs (hovered - well), 0.08f) << "well " << well << ", hovered " << hovered;
    }
}

TEST_F (SoundboardPadTest, AStartedPadShowsAtLeastASliverAndANarrowTileHasNoTrack)
{
    SoundboardPad pad (0);
    pad.setSampleName ("kick");
    const int h = 56, barY = h - 12;

    // 0.001 of a 71 px bar is far less than a pixel: the fill still covers 2 px from the track's start.
    pad.setProgress (0.001f);
    const auto sliver = paintTile (pad, 100, h);
    EXPECT_TRUE (isBarColour (sliver.getPixelAt (15, barY))) << paneltest::argb (sliver.getPixelAt (15, barY));
    EXPECT_FALSE (isBarColour (sliver.getPixelAt (17, barY)));
    EXPECT_FALSE (isBarColour (sliver.getPixelAt (40, barY)));

    pad.setProgress (0.5f);
    const auto half = paintTile (pad, 100, h);
    EXPECT_TRUE (isBarColour (half.getPixelAt (48, barY)));
    EXPECT_FALSE (isBarColour (half.getPixelAt (52, barY)));

    // The band of the track: a 100 px tile draws one there, a 28 px tile only its key.
    pad.setProgress (0.0f);
    const juce::Rectangle<int> band (0, h - 16, 100, 8);
    EXPECT_GT (countDifferentPixels (paintTile (pad, 100, h), paintBareKey (100, h, false), band), 20);
    EXPECT_EQ (countDifferentPixels (paintTile (pad, 28, h), paintBareKey (28, h, false), band.withWidth (28)), 0);

    // Started, the narrow tile still draws its 2 px fill.
    pad.setProgress (0.3f);
    const auto narrow = paintTile (pad, 28, h);
    EXPECT_TRUE (isBarColour (narrow.getPixelAt (15, barY))) << paneltest::argb (narrow.getPixelAt (15, barY));
}
