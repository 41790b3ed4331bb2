/*
 * Finds bare spots on a card, places up to three slightly turned stickers there and draws them. A
 * snapshot of the card becomes a grid of 3-pixel cells, knobs and captions are marked busy in it,
 * and each sticker goes to the free cell farthest from anything busy. A placement holds a sprite
 * index, a centre, a scale and an angle but no image, so the bounds and the drawing look the
 * sprite up in the current theme's sheet. The seed settles the order and the angles: the same
 * card, theme and seed give the same placements.
 */
#include "ThemeDecorations.h"

#include "ui/look/DragValueBox.h"
#include "ui/look/LevelMeter.h"
#include "ui/look/StickerArt.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
bool isDecoratedTheme()
{
    const int theme = currentThemeIndex();
    return theme == ThemeIndex::dinoJungle || theme == ThemeIndex::cat;
}

// A 48-bit linear congruential generator. The product overflows 64 bits, but its low 48 bits, all
// that the modulus keeps, are exact in unsigned arithmetic.
class StickerRandom
{
public:
    // The seed may be wider than 48 bits: the mask in the first step drops what lies above them.
    explicit StickerRandom (juce::uint64 seed) : state (seed) {}

    juce::uint32 next() noexcept
    {
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        // Takes bits 16 to 47. The lowest bits of such a generator repeat after short periods, so
        // they are left out.
        return (juce::uint32) (state >> 16);
    }

    // A number in [0, 1).
    double nextUnit() noexcept { return (double) next() / 4294967296.0; }

private:
    juce::uint64 state;
};

std::vector<int> shuffledOrder (int count, StickerRandom& random)
{
    std::vector<int> order ((size_t) juce::jmax (0, count));
    for (int i = 0; i < count; ++i)
        order[(size_t) i] = i;
    for (int j = count - 1; j >= 1; --j)
    {
        // Scales a 32-bit draw to 0 up to j without a division: with j = 3, a draw of 2147483648
        // gives 2. The result cannot exceed j, so the swap stays inside the vector.
        const auto other = (int) (((juce::uint64) random.next() * (juce::uint64) (j + 1)) >> 32);
        std::swap (order[(size_t) j], order[(size_t) other]);
    }
    return order;
}

ThemeDecorationAssets cutSheet (const juce::Image& sheet, const std::vector<juce::Rectangle<int>>& rectangles)
{
    ThemeDecorationAssets assets;
    for (const auto& rectangle : rectangles)
    {
        assets.rectangles.push_back (rectangle);
        // A clipped image refers to the sheet's pixels instead of copying them, so the sprites
        // keep the sheet alive.
        assets.sprites.push_back (sheet.getClippedImage (rectangle));
    }
    return assets;
}

// Greater than the distances measured on a card, so a cell still holding it has not been reached
// from a busy one. The search for the best spot skips such cells.
constexpr float unplaced = 1000000.0f;
constexpr int cell = 3;

// The free-space map: for each 3 × 3 cell, 0 when it is busy or near an edge, else unplaced.
std::vector<float> findFreeCells (const juce::Image& image, int columns, int rows)
{
    std::vector<float> cells ((size_t) (columns * rows), 0.0f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const int referenceX = juce::jmin (image.getWidth() - 1, 6);

    // The sum of the four channel differences. Below 19 a pixel passes as bare card: 4 off in
    // every channel makes 16 and passes, 5 off makes 20 and does not.
    auto difference = [] (juce::Colour a, juce::Colour b) {
        return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) + std::abs ((int) a.getRed() - (int) b.getRed())
               + std::abs ((int) a.getGreen() - (int) b.getGreen()) + std::abs ((int) a.getBlue() - (int) b.getBlue());
    };

    for (int row = 0; row < rows; ++row)
    {
        // Each row compares with a pixel near the left edge of its own band: cards shade top to bottom.
        const auto reference = pixels.getPixelColour (referenceX, cell * row + 1);
        for (int column = 0; column < columns; ++column)
        {
            // A margin of five cells, 15 pixels, stays busy on every side. It also guarantees the
            // distance pass busy cells to start from when the rest of the card is bare.
            if (column < 5 || column >= columns - 5 || row < 5 || row >= rows - 5)
                continue;

            // One differing pixel of the nine makes the whole cell busy.
            bool free = true;
            for (int dy = 0; dy < cell && free; ++dy)
                for (int dx = 0; dx < cell && free; ++dx)
                    free = difference (pixels.getPixelColour (cell * column + dx, cell * row + dy), reference) < 19;
            if (free)
                cells[(size_t) (row * columns + column)] = unplaced;
        }
    }
    return cells;
}

// What a sticker must never cover besides the busy pixels: every knob's tick ring and every
// caption. Faint ticks and short words leave gaps that the snapshot reads as bare card.
std::vector<juce::Rectangle<float>> findReservedAreas (juce::Component& card)
{
    std::vector<juce::Rectangle<float>> areas;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // A hidden child is skipped together with everything inside it.
            if (! child->isVisible())
                continue;

            const auto inCard = [&card, child] (juce::Rectangle<float> area) { return card.getLocalArea (child, area); };
            // A slider that is not rotary reserves nothing itself, but a label with text inside it
            // is still found by the visit below.
            if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->isRotary())
            {
                areas.push_back (inCard (getRotaryKnobBounds (*slider)));
            }
            else if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
            {
                areas.push_back (inCard (label->getLocalBounds().toFloat()));
            }
            else if (auto* meters = dynamic_cast<SendMeterTrio*> (child))
            {
                areas.push_back (inCard (meters->getTitleArea().toFloat()));
                for (int bar = 0; bar < SendMeterTrio::numBars; ++bar)
                    areas.push_back (inCard (meters->getCaptionArea ((SendMeterTrio::Bar) bar).toFloat()));
            }
            else if (dynamic_cast<DragValueBox*> (child) != nullptr)
            {
                // Its caption is printed inside it.
                areas.push_back (inCard (child->getLocalBounds().toFloat()));
            }
            visit (*child);
        }
    };
    visit (card);
    return areas;
}

void markBusy (std::vector<float>& cells, int columns, int rows, juce::Rectangle<float> area)
{
    // Rounds outwards, so a partly covered cell counts as busy: an area from x = 10 to 20 marks
    // columns 3 to 6. The limits keep an area reaching past the card inside the grid, and one
    // wholly outside marks nothing.
    const int firstColumn = juce::jmax (0, (int) std::floor (area.getX() / (float) cell));
    const int lastColumn = juce::jmin (columns, (int) std::ceil (area.getRight() / (float) cell));
    const int firstRow = juce::jmax (0, (int) std::floor (area.getY() / (float) cell));
    const int lastRow = juce::jmin (rows, (int) std::ceil (area.getBottom() / (float) cell));
    for (int row = firstRow; row < lastRow; ++row)
        for (int column = firstColumn; column < lastColumn; ++column)
            cells[(size_t) (row * columns + column)] = 0.0f;
}

bool touchesAny (juce::Rectangle<float> bounds, const std::vector<juce::Rectangle<float>>& areas)
{
    // Rectangles that merely share an edge do not intersect.
    return std::any_of (areas.begin(), areas.end(), [bounds] (const auto& area) { return area.intersects (bounds); });
}

// Every cell within the radius (strictly inside) is cleared, and every other one still free is set
// back to unplaced for the next distance pass.
void clearAround (std::vector<float>& cells, int columns, int rows, int column, int row, float radius)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            auto& value = cells[(size_t) (r * columns + c)];
            // Distances are in cells, not pixels. A radius of 1.5 clears the cell and its eight
            // neighbours, since a diagonal neighbour has 2 against 2.25. Cells already at 0 stay
            // busy.
            const float dx = (float) (c - column), dy = (float) (r - row);
            if (dx * dx + dy * dy < radius * radius)
                value = 0.0f;
            else if (value > 0.0f)
                value = unplaced;
        }
}

// Chamfer distance of every free cell to the nearest busy one: a forward and a backward sweep.
void measureDistances (std::vector<float>& cells, int columns, int rows)
{
    auto relax = [&] (int column, int row) {
        auto& value = cells[(size_t) (row * columns + column)];
        // Busy cells are the sources and keep their 0; free cells can only be lowered.
        if (value <= 0.0f)
            return;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int c = column + dx, r = row + dy;
                if ((dx == 0 && dy == 0) || c < 0 || r < 0 || c >= columns || r >= rows)
                    continue;
                // 1.4 stands in for the square root of 2: a cell three columns and one row away
                // gets 1.4 + 1 + 1 = 3.4, where the straight distance is about 3.16.
                const float step = (dx == 0 || dy == 0) ? 1.0f : 1.4f;
                value = juce::jmin (value, cells[(size_t) (r * columns + c)] + step);
            }
    };

    // Values change in place, so the order of the sweeps matters. This one carries distances right
    // and down; the second runs in reverse to carry them left and up from busy cells that the
    // first met too late.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            relax (column, row);
    for (int row = rows - 1; row >= 0; --row)
        for (int column = columns - 1; column >= 0; --column)
            relax (column, row);
}
} // namespace

juce::AffineTransform getDecorationTransform (const DecorationPlacement& placement)
{
    const auto& sprites = getThemeDecorationAssets().sprites;
    // The index is checked against the sheet of the theme current now, whichever theme the
    // placement was computed under. Out of range gives the identity here and an empty rectangle in
    // getDecorationBounds.
    if (placement.sprite < 0 || (size_t) placement.sprite >= sprites.size())
        return {};

    const auto& sprite = sprites[(size_t) placement.sprite];
    // The sprite's middle moves to the origin first, so it scales and turns about its centre, and
    // the placement's x and y are where that centre lands.
    return juce::AffineTransform::translation (-(float) sprite.getWidth() / 2.0f, -(float) sprite.getHeight() / 2.0f)
        .scaled (placement.scale)
        .rotated (placement.angle)
        .translated (placement.x, placement.y);
}

juce::Rectangle<float> getDecorationBounds (const DecorationPlacement& placement)
{
    const auto& sprites = getThemeDecorationAssets().sprites;
    if (placement.sprite < 0 || (size_t) placement.sprite >= sprites.size())
        return {};
    // The upright box around the turned sprite, so it is larger than the sprite itself at any
    // slant.
    return sprites[(size_t) placement.sprite].getBounds().toFloat().transformedBy (getDecorationTransform (placement));
}

juce::Colour getDecorationTint()
{
    return currentThemeIndex() == ThemeIndex::cat ? juce::Colour (0xff6b4b36) : juce::Colour (0xff3f6a4c);
}

ThemeDecorationAssets loadCatSpriteSheet()
{
    return cutSheet (StickerArt::drawCatSheet(), StickerArt::getCatRectangles());
}

ThemeDecorationAssets loadDinoSpriteSheet()
{
    return cutSheet (StickerArt::drawDinoSheet(), StickerArt::getDinoRectangles());
}

const ThemeDecorationAssets& getThemeDecorationAssets()
{
    // Each sheet is drawn at its first use and kept for the life of the process.
    if (currentThemeIndex() == ThemeIndex::cat)
    {
        static const auto cats = loadCatSpriteSheet();
        return cats;
    }
    // Every theme other than the cat one gets this sheet, undecorated ones too. Computing and
    // drawing therefore test isDecoratedTheme before they come here.
    static const auto dinosaurs = loadDinoSpriteSheet();
    return dinosaurs;
}

juce::Image getPawImage (int themeIndex)
{
    if (themeIndex != ThemeIndex::cat)
        return {};
    static const auto paw = StickerArt::drawPaw();
    return paw;
}

juce::uint32 getDecorationSeed (const juce::String& title)
{
    // Multiplies by 31 and adds each character, wrapping at 32 bits: "ab" gives 97 * 31 + 98 =
    // 3105, and an empty title gives 0.
    juce::uint32 hash = 0;
    for (auto t = title.getCharPointer(); ! t.isEmpty();)
        hash = hash * 31u + (juce::uint32) t.getAndAdvance();
    return hash;
}

std::vector<int> getStickerOrder (int count, juce::uint64 seed)
{
    // computeThemeDecorations also shuffles with the first draws of its generator, so the same
    // seed with the sheet's sprite count gives the order used there.
    StickerRandom random (seed);
    return shuffledOrder (count, random);
}

std::vector<DecorationPlacement> computeThemeDecorations (juce::Component& component, juce::uint64 seed)
{
    const int width = component.getWidth(), height = component.getHeight();
    if (! isDecoratedTheme() || width < 80 || height < 80)
        return {};

    const auto& assets = getThemeDecorationAssets();
    // At scale 1 a snapshot pixel is a component pixel, so cell positions need no conversion. The
    // snapshot paints the component with its children, and stickers drawn during that paint would
    // count as busy.
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    // Whole cells only, so the pixel reads stay inside the image: a width of 100 gives 33 columns,
    // and the last pixel column is not examined.
    const int columns = juce::jmin (width, snapshot.getWidth()) / cell;
    const int rows = juce::jmin (height, snapshot.getHeight()) / cell;
    if (columns <= 0 || rows <= 0)
        return {};

    auto cells = findFreeCells (snapshot, columns, rows);
    const auto reserved = findReservedAreas (component);
    for (const auto& area : reserved)
        markBusy (cells, columns, rows, area);

    StickerRandom random (seed);
    const auto order = shuffledOrder ((int) assets.sprites.size(), random);

    // The smallest sticker a free spot may take. A spot whose sticker would still cover a ring or a
    // caption at that size is given up for the next best one, a bounded number of times.
    constexpr float smallestSize = 24.0f * 2.0f * 0.92f;
    // Shared by all the stickers. Each try costs one, successful or not, because each runs a full
    // distance pass.
    int spotsLeft = 64;

    std::vector<DecorationPlacement> placements;
    for (size_t k = 0; k < 3 && k < order.size(); ++k)
    {
        // Drawn once per sticker, outside the retry loop: the angle stays the same from spot to
        // spot, and giving up a spot does not shift the draws of later stickers.
        const double u = random.nextUnit();
        const auto& sprite = assets.sprites[(size_t) order[k]];
        const float longest = (float) juce::jmax (sprite.getWidth(), sprite.getHeight()) - 2.0f * (float) assets.pad;

        for (bool placed = false; ! placed;)
        {
            if (spotsLeft-- <= 0)
                return placements;

            measureDistances (cells, columns, rows);

            int best = -1;
            float bestValue = 0.0f;
            for (int i = 0; i < columns * rows; ++i)
            {
                const float value = cells[(size_t) i];
                // The strict comparison gives a tie to the first cell in reading order, the
                // topmost and then the leftmost.
                if (value < unplaced && (best < 0 || value > bestValue))
                {
                    best = i;
                    bestValue = value;
                }
            }

            // The distance in cells becomes a radius in pixels, less 5 for clearance. A best value
            // of 9 gives 22 and ends the search, since no other cell can do better; 10 gives 25
            // and goes on. The stickers placed so far are returned.
            if (best < 0 || 3.0f * bestValue - 5.0f < 24.0f)
                return placements;

            const int column = best % columns, row = best / columns;
            // A best value of 15 gives a radius of 40 and a size of 73.6; from a little over 19
            // the cap of 96 applies. With a longest side of 200 the size 73.6 makes a scale of
            // about 0.33. The centre is the middle pixel of the cell, and the angle lies within
            // 0.225 radians, about 13 degrees, either way.
            float size = juce::jmin ((3.0f * bestValue - 5.0f) * 2.0f * 0.92f, 96.0f);
            DecorationPlacement placement { order[k], (float) (cell * column + 1), (float) (cell * row + 1),
                                            size / longest * 0.9f, (float) ((juce::jmin (u, 0.9999999) - 0.5) * 0.45) };

            // The free spot is round, the sticker a turned rectangle: its corners may reach a ring.
            while (size >= smallestSize && touchesAny (getDecorationBounds (placement), reserved))
            {
                // Size and scale shrink together, so the size tested against the minimum matches
                // the sticker tested against the areas. Even from 96 the loop ends by the
                // thirteenth step, at about 43.
                size *= 0.94f;
                placement.scale *= 0.94f;
            }

            if (size < smallestSize)
            {
                // Clearing around the rejected cell makes the next pass choose another one for the
                // same sticker. Half the distance is cleared, so the outer part of the free spot
                // can still be tried.
                clearAround (cells, columns, rows, column, row, juce::jmax (1.5f, bestValue / 2.0f));
                continue;
            }

            // The clearing below works in cells: a size of 73.6 clears (36.8 + 14) / 3, about 16.9
            // cells or 51 pixels, around the centre.
            placements.push_back (placement);
            placed = true;

            // Keep the next sticker clear of this one.
            clearAround (cells, columns, rows, column, row, (size / 2.0f + 14.0f) / 3.0f);
        }
    }
    return placements;
}

void drawThemeDecorations (juce::Graphics& g, const std::vector<DecorationPlacement>& placements)
{
    // Placements kept from a decorated theme draw nothing once the current theme has no stickers.
    if (placements.empty() || ! isDecoratedTheme())
        return;

    const auto& assets = getThemeDecorationAssets();
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // An opaque colour: the stickers draw at full opacity.
    g.setColour (juce::Colours::black);

    for (const auto& placement : placements)
    {
        if (placement.sprite < 0 || (size_t) placement.sprite >= assets.sprites.size())
            continue;
        // Most paints are a meter's or a pad's small area.
        if (g.clipRegionIntersects (getDecorationBounds (placement).getSmallestIntegerContainer().expanded (1)))
            g.drawImageTransformed (assets.sprites[(size_t) placement.sprite], getDecorationTransform (placement), false);
    }
}
