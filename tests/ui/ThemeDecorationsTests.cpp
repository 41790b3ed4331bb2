#include "ui/look/ThemeDecorations.h"

#include "ui/editor/PluginEditor.h"
#include "ui/look/LevelMeter.h"
#include "ui/look/StickerArt.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"
#include "ui/panels/ModuleFrame.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The theme outlives a single test, so the fixture starts each one in the cat theme and puts theme
// 0 back afterwards, even when an assertion has failed.
class Decorations : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentTheme (ThemeIndex::cat); }
    void TearDown() override { setCurrentTheme (0); }
};

// A card stand-in: one colour, with whatever else the test paints on it.
struct Patch final : juce::Component
{
    // The size is set here because no parent lays this component out, and a zero-sized card would
    // have no room for a sticker.
    Patch (int width, int height, std::function<void (juce::Graphics&)> extraIn = {}) : extra (std::move (extraIn))
    {
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override
    {
        // The opaque fill comes first so that the area extra leaves alone is one flat colour,
        // which is what counts as empty in these tests.
        g.fillAll (juce::Colour (0xff4a3a2e));
        if (extra)
            extra (g);
    }

    std::function<void (juce::Graphics&)> extra;
};

std::vector<int> spritesOf (const std::vector<DecorationPlacement>& placements)
{
    std::vector<int> sprites;
    for (const auto& p : placements)
        sprites.push_back (p.sprite);
    return sprites;
}

// The sticker's drawn size t, back from its scale.
float stickerSize (const DecorationPlacement& p)
{
    // The assets belong to the current theme, so call this while the theme that produced the
    // placement is still set; otherwise the sprite index refers to another sheet.
    const auto& assets = getThemeDecorationAssets();
    const auto& sprite = assets.sprites[(size_t) p.sprite];
    // Undoes scale = t / (longest side - 2 * pad) * 0.9. For a 206 x 246 sprite with pad 3 the
    // figure is 240 long, so t = 96 gives scale 0.36, and 0.36 / 0.9 * 240 is 96 again.
    return p.scale / 0.9f * (float) (juce::jmax (sprite.getWidth(), sprite.getHeight()) - 2 * assets.pad);
}
} // namespace

TEST_F (Decorations, OnlyTheDecoratedThemesDecorateCardsOfAtLeast80Pixels)
{
    // 79 is one pixel under the limit, tried once as width and once as height, with the other side
    // large enough that it can't be the reason for an empty result.
    Patch card (120, 120), narrow (79, 300), low (300, 79);
    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);
        const bool decorated = theme == ThemeIndex::dinoJungle || theme == ThemeIndex::cat;
        EXPECT_EQ (computeThemeDecorations (card, 1).size(), decorated ? 1u : 0u) << theme;
        EXPECT_TRUE (computeThemeDecorations (narrow, 1).empty()) << theme;
        EXPECT_TRUE (computeThemeDecorations (low, 1).empty()) << theme;
    }
}

TEST_F (Decorations, AnEmptySquareCardGetsOneStickerInItsMiddle)
{
    Patch card (120, 120);
    const struct
    {
        int theme;
        int sprite;
        float angle;
    } cases[] = {
        // The first sticker of seed 0's order, and the angle of the random number after the shuffle.
        { ThemeIndex::cat, 6, -0.1200697f },
        { ThemeIndex::dinoJungle, 19, 0.0069440f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        setCurrentTheme (c.theme);
        const auto placements = computeThemeDecorations (card, 0);
        ASSERT_EQ (placements.size(), 1u);
        const auto& p = placements[0];
        EXPECT_EQ (p.sprite, c.sprite);
        // The expected spot is 58, not the exact centre 60, so a change to how spots are searched
        // shows up here even if the sticker still looks centred.
        EXPECT_FLOAT_EQ (p.x, 58.0f);
        EXPECT_FLOAT_EQ (p.y, 58.0f);
        const auto& rectangle = getThemeDecorationAssets().rectangles[(size_t) c.sprite];
        // 73.6 is the drawn size t on this card, and the 6 is the sheet's pad of 3 on both sides.
        // This is the formula that stickerSize inverts.
        EXPECT_NEAR (p.scale, 73.6f / (float) (juce::jmax (rectangle.getWidth(), rectangle.getHeight()) - 6) * 0.9f, 1e-5f);
        EXPECT_NEAR (p.angle, c.angle, 1e-5f);
    }
}

// Each list is a full permutation of 0 to count - 1, pinned number by number, because any change
// to the random sequence or the swap order would give existing cards different stickers. Seed 0
// starts with 6 and 19, the sprites the square card test expects, and 2616196413 is the hash of
// "Control".
TEST_F (Decorations, StickerOrderIsTheSeedsShuffle)
{
    const struct
    {
        juce::uint64 seed;
        std::vector<int> cats, dinosaurs;
    } cases[] = {
        { 0, { 6, 4, 3, 7, 5, 8, 2, 1, 9, 10, 0 }, { 19, 2, 4, 13, 9, 17, 15, 12, 21, 5, 14, 11, 10, 20, 6, 16, 8, 18, 1, 7, 3, 22, 23, 0 } },
        { 2616196413u, { 0, 9, 8, 2, 7, 3, 6, 1, 5, 10, 4 }, { 22, 23, 0, 15, 7, 16, 11, 21, 5, 17, 4, 3, 20, 1, 19, 13, 9, 6, 12, 18, 2, 14, 10, 8 } },
        { 0xffffffffu, { 10, 1, 6, 5, 0, 7, 4, 2, 8, 3, 9 }, { 8, 0, 6, 12, 10, 3, 19, 17, 5, 16, 15, 2, 20, 18, 14, 4, 11, 1, 9, 13, 22, 23, 7, 21 } },
        // A seed past 2^63: the products wrap, the low 48 bits stay exact.
        { (1ull << 63) + 5u, { 4, 7, 5, 9, 10, 2, 3, 8, 1, 6, 0 }, { 11, 2, 6, 5, 22, 18, 16, 17, 1, 7, 9, 23, 21, 14, 12, 19, 13, 20, 8, 10, 3, 4, 15, 0 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getStickerOrder (11, c.seed), c.cats) << c.seed;
        EXPECT_EQ (getStickerOrder (24, c.seed), c.dinosaurs) << c.seed;
    }
    // With one sticker there is nothing to swap, and with none the shuffle must return an empty
    // order instead of reading a first element.
    EXPECT_EQ (getStickerOrder (1, 5), std::vector<int> { 0 });
    EXPECT_TRUE (getStickerOrder (0, 5).empty());
}

// The expected values fit "multiply by 31, add the next character", starting at 0. "Zirla" runs
// 90, 2895, 89859, 2785737, 86357944 and stays in range; "Control" reaches 62745738557, which
// wraps modulo 2^32 to 2616196413. Signed or 64-bit arithmetic would give other seeds for such
// longer titles.
TEST_F (Decorations, TitleSeedsHashInUnsigned32Bits)
{
    const struct
    {
        const char* title;
        juce::uint32 seed;
    } cases[] = {
        { "", 0 }, { "A", 65 }, { "Control", 2616196413u }, { "Zirla", 86357944u },
        { "Character Atmosphere Texture Motion", 3263127266u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getDecorationSeed (c.title), c.seed) << c.title;
    // Code points, not bytes.
    EXPECT_EQ (getDecorationSeed (juce::String (juce::CharPointer_UTF8 ("\xc3\x84"))), 196u);
}

TEST_F (Decorations, TheSameCardAndSeedGiveTheSamePlacementsAndAnotherSeedAnotherOrder)
{
    Patch card (600, 400);
    const auto first = computeThemeDecorations (card, getDecorationSeed ("Control"));
    const auto again = computeThemeDecorations (card, getDecorationSeed ("Control"));
    const auto other = computeThemeDecorations (card, getDecorationSeed ("Atmosphere"));

    ASSERT_EQ (first.size(), 3u);
    ASSERT_EQ (again.size(), 3u);
    // The floats are compared exactly on purpose: the same card and seed must repeat the same
    // calculation, not merely come close.
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].sprite, again[i].sprite);
        EXPECT_EQ (first[i].x, again[i].x);
        EXPECT_EQ (first[i].y, again[i].y);
        EXPECT_EQ (first[i].scale, again[i].scale);
        EXPECT_EQ (first[i].angle, again[i].angle);
    }
    // The lists are compared in order, so the same three sprites on swapped spots would also count
    // as different.
    EXPECT_NE (spritesOf (first), spritesOf (other));

    // The three spots are the same; stickers keep clear of each other.
    ASSERT_EQ (other.size(), 3u);
    // The seed picks the sprites while the card's painting picks the spots, hence equal positions
    // for both titles. Two stickers of size 96 must have centres more than 95 apart; the one pixel
    // is tolerance, as is the small amount added to the 96 limit.
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ (first[i].x, other[i].x);
        EXPECT_EQ (first[i].y, other[i].y);
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT (juce::Point<float> (first[i].x, first[i].y).getDistanceFrom ({ first[j].x, first[j].y }),
                       (stickerSize (first[i]) + stickerSize (first[j])) / 2.0f - 1.0f);
        EXPECT_LE (stickerSize (first[i]), 96.0f + 1e-3f);
    }
}

TEST_F (Decorations, StickersGoOnlyWhereTheCardIsEmpty)
{
    // A busy block on the left: knobs, texts.
    const juce::Rectangle<float> busy (20, 20, 160, 260);
    // The block is captured by value because the lambda is stored in the card and runs later,
    // whenever the card is painted.
    Patch card (400, 300, [busy] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        g.fillRect (busy);
    });

    const auto placements = computeThemeDecorations (card, 7);
    ASSERT_FALSE (placements.empty());
    for (const auto& p : placements)
    {
        // x and y are the sticker's centre, so its area is a square of side t around them, with
        // the tilt left out.
        const float half = stickerSize (p) / 2.0f;
        EXPECT_FALSE (juce::Rectangle<float> (p.x - half, p.y - half, 2 * half, 2 * half).intersects (busy))
            << p.x << ", " << p.y << " size " << 2 * half;
    }

    // Noise everywhere leaves no free spot at all.
    Patch noisy (300, 300, [] (juce::Graphics& g) {
        // The fixed seed, created anew in each paint, makes every painting of the card identical.
        juce::Random random (42);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
            {
                // Forcing the alpha bits to 255 keeps each random pixel opaque, so the flat
                // background can't show through and even out the noise.
                g.setColour (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
                g.fillRect (x, y, 1, 1);
            }
    });
    EXPECT_TRUE (computeThemeDecorations (noisy, 7).empty());

    // A card with only a thin free band across it gets nothing.
    Patch crowded (300, 300, [] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        // Stripes two pixels wide with two-pixel gaps fill the top and bottom 130 rows, leaving a
        // band 300 wide but just 40 high, from y = 130 to 169. Width alone must not earn a
        // sticker.
        for (int x = 0; x < 300; x += 4)
        {
            g.fillRect (x, 0, 2, 130);
            g.fillRect (x, 170, 2, 130);
        }
    });
    EXPECT_TRUE (computeThemeDecorations (crowded, 7).empty());
}

TEST_F (Decorations, EachSheetIsBuiltOnceAndKeptAcrossThemeChanges)
{
    setCurrentTheme (ThemeIndex::cat);
    const auto* cats = &getThemeDecorationAssets();
    // Copying a juce::Image shares its pixel data. Holding this copy keeps those pixels alive, so
    // the later comparison can't match by a reused address.
    const auto firstCat = cats->sprites.at (0);

    setCurrentTheme (ThemeIndex::dinoJungle);
    const auto* dinosaurs = &getThemeDecorationAssets();
    EXPECT_NE (dinosaurs, cats);

    setCurrentTheme (ThemeIndex::cat);
    EXPECT_EQ (&getThemeDecorationAssets(), cats);
    // The very same pixels, not a second drawing of the sheet.
    EXPECT_TRUE (getThemeDecorationAssets().sprites.at (0) == firstCat);

    // Every other theme uses the dinosaurs.
    setCurrentTheme (0);
    // Theme 0 gets no stickers, yet asking for its assets still has to return a usable sheet.
    EXPECT_EQ (&getThemeDecorationAssets(), dinosaurs);
}

// The sheets are loaded directly here, so the result doesn't depend on the current theme. The
// count checks use ASSERT because the loop below indexes both vectors up to that count.
TEST_F (Decorations, SheetsHoldOneFigurePerRectangleAndNothingElse)
{
    const struct
    {
        const char* name;
        ThemeDecorationAssets assets;
        int width, height, count;
    } sheets[] = {
        { "cats", loadCatSpriteSheet(), StickerArt::catSheetWidth, StickerArt::catSheetHeight, 11 },
        { "dinosaurs", loadDinoSpriteSheet(), StickerArt::dinoSheetWidth, StickerArt::dinoSheetHeight, 24 },
    };

    for (const auto& sheet : sheets)
    {
        SCOPED_TRACE (sheet.name);
        const auto& assets = sheet.assets;
        ASSERT_EQ ((int) assets.sprites.size(), sheet.count);
        ASSERT_EQ ((int) assets.rectangles.size(), sheet.count);
        EXPECT_EQ (assets.pad, 3);

        for (int i = 0; i < sheet.count; ++i)
        {
            SCOPED_TRACE (i);
            const auto& sprite = assets.sprites[(size_t) i];
            const auto& rectangle = assets.rectangles[(size_t) i];
            EXPECT_EQ (sprite.getBounds(), rectangle.withZeroOrigin());
            EXPECT_TRUE (juce::Rectangle<int> (sheet.width, sheet.height).contains (rectangle));

            // Transparent in the margin, a solid figure inside.
            int opaque = 0, inMargin = 0;
            for (int y = 0; y < sprite.getHeight(); ++y)
                for (int x = 0; x < sprite.getWidth(); ++x)
                {
                    const auto alpha = sprite.getPixelAt (x, y).getAlpha();
                    // The margin is the three outermost pixels on every side, matching the pad
                    // checked above. Ink there would mean a figure is cut off or a neighbour on
                    // the sheet reaches into its rectangle.
                    const bool margin = x < 3 || y < 3 || x >= sprite.getWidth() - 3 || y >= sprite.getHeight() - 3;
                    inMargin += margin && alpha != 0 ? 1 : 0;
                    opaque += alpha == 255 ? 1 : 0;
                }
            EXPECT_EQ (inMargin, 0);
            // More than a sixth of the pixels must be fully opaque, which catches a blank or
            // barely drawn figure. A 206 x 246 sprite needs over 8446 of them.
            EXPECT_GT (opaque, sprite.getWidth() * sprite.getHeight() / 6);
        }
    }

    EXPECT_EQ (StickerArt::getCatRectangles()[7], juce::Rectangle<int> (0, 0, 206, 246));
    EXPECT_EQ (StickerArt::getDinoRectangles()[23], juce::Rectangle<int> (1602, 250, 211, 186));

    // Look at them.
    uitest::writeScreenshot (StickerArt::drawCatSheet(), "stickers-cats");
    uitest::writeScreenshot (StickerArt::drawDinoSheet(), "stickers-dinosaurs");
}

TEST_F (Decorations, OnlyTheCatThemeHasAPaw)
{
    const auto paw = getPawImage (ThemeIndex::cat);
    ASSERT_TRUE (paw.isValid());
    EXPECT_EQ (paw.getWidth(), 221);
    EXPECT_EQ (paw.getHeight(), 219);
    EXPECT_EQ (paw.getPixelAt (110, 160).getAlpha(), 255); // the main pad
    EXPECT_EQ (paw.getPixelAt (110, 44).getAlpha(), 0);    // between the toes
    EXPECT_EQ (paw.getPixelAt (2, 216).getAlpha(), 0);
    // Image equality compares the shared pixel data, not the colours, so this holds only if a
    // second request returns the same image instead of drawing it again.
    EXPECT_TRUE (getPawImage (ThemeIndex::cat) == paw);

    // -1 is not a theme index at all; the lookup must answer it with an invalid image too.
    for (int theme : { -1, 0, 4, 5, 7, 8, 9, 10 })
        EXPECT_FALSE (getPawImage (theme).isValid()) << theme;

    uitest::writeScreenshot (paw, "paw");
}

TEST_F (Decorations, PlacementsDrawOnlyInTheDecoratedThemes)
{
    // Index 99 is beyond both sheets, which have 11 and 24 sprites, so drawing has to skip it
    // without reading past the end.
    const std::vector<DecorationPlacement> placements { { 0, 50, 50, 0.4f, 0.1f }, { 99, 20, 20, 1.0f, 0.0f } };
    auto drawn = [&] {
        // The image starts fully transparent, so any alpha found later was put there by the
        // drawing.
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        // If the caller's opacity leaked into the stickers, the solid centre would come out near
        // alpha 51 instead of 255.
        g.setOpacity (0.2f);
        drawThemeDecorations (g, placements);
        return image;
    };

    setCurrentTheme (ThemeIndex::cat);
    const auto image = drawn();
    // The sticker's centre is solid whatever the caller's opacity; the unknown sprite draws nothing.
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);

    setCurrentTheme (ThemeIndex::crimson);
    EXPECT_EQ (drawn().getPixelAt (50, 50).getAlpha(), 0);
}

TEST_F (Decorations, NoStickerOnAnyCardCoversAKnobRingOrACaption)
{
    // The processor is declared before the editor so that it is destroyed after it; the editor
    // works on the processor that created it.
    auto processor = velmor::test::makeProcessor();
    std::unique_ptr<VelmorAudioProcessorEditor> editor (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& view = editor->getMainView();

    // The visible components of that kind below the root, as the user sees them.
    const auto visibleBelow = [] (juce::Component& root, auto* kind)
    {
        using Kind = std::remove_pointer_t<decltype (kind)>;
        std::vector<Kind*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
                if (child->isVisible())
                {
                    if (auto* typed = dynamic_cast<Kind*> (child))
                        found.push_back (typed);
                    walk (*child);
                }
        };
        walk (root);
        return found;
    };

    for (const int theme : { ThemeIndex::dinoJungle, ThemeIndex::cat })
    {
        setCurrentTheme (theme);
        // Delivers the pending theme change at once. No message loop runs between these steps, so
        // without it listeners could still be in the previous theme when the snapshot is taken.
        getThemeBroadcaster().dispatchPendingMessages();
        int stickers = 0;

        for (const int mode : { MainView::strip, MainView::stage, MainView::instrument })
        {
            view.setViewMode (mode);
            // Painting places the stickers.
            uitest::snapshot (*editor);

            for (auto* card : visibleBelow (*editor, (ModuleFrame*) nullptr))
            {
                SCOPED_TRACE (getThemeName (theme) + ", view " + juce::String (mode) + ", " + card->getTitleLabel().getText());

                // Areas that must stay uncovered, all converted to the card's own coordinates,
                // since the sticker bounds they are compared with are relative to the card.
                std::vector<std::pair<juce::String, juce::Rectangle<float>>> kept;
                for (auto* slider : visibleBelow (*card, (juce::Slider*) nullptr))
                    if (slider->isRotary())
                        kept.push_back ({ "a knob ring", card->getLocalArea (slider, getRotaryKnobBounds (*slider)) });
                for (auto* label : visibleBelow (*card, (juce::Label*) nullptr))
                    if (label->getText().isNotEmpty())
                        kept.push_back ({ "\"" + label->getText() + "\"", card->getLocalArea (label, label->getLocalBounds().toFloat()) });
                for (auto* meters : visibleBelow (*card, (SendMeterTrio*) nullptr))
                    for (const auto& area : { meters->getTitleArea(), meters->getCaptionArea (SendMeterTrio::inBar),
                                              meters->getCaptionArea (SendMeterTrio::duckBar), meters->getCaptionArea (SendMeterTrio::outBar) })
                        kept.push_back ({ "meter caption", card->getLocalArea (meters, area.toFloat()) });

                for (const auto& placement : card->getDecorations())
                {
                    // Takes the bounds from the shared helper instead of stickerSize, and also
                    // requires them to lie wholly inside the card, where nothing gets clipped.
                    const auto sticker = getDecorationBounds (placement);
                    EXPECT_TRUE (card->getLocalBounds().toFloat().contains (sticker));
                    for (const auto& [what, area] : kept)
                        EXPECT_FALSE (sticker.intersects (area)) << "sticker " << sticker.toString() << " over " << what << " " << area.toString();
                    ++stickers;
                }
            }
        }
        // Cards with room to spare still get their stickers.
        EXPECT_GE (stickers, 10) << getThemeName (theme);
    }
    view.setViewMode (MainView::strip);
}
