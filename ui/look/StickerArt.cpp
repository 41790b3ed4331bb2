/*
 * Draws two sticker sheets and a paw print from vector paths, with no image data. Maker functions
 * such as sittingCat or longNeck return a Figure: filled parts from back to front, plus detail
 * callbacks that run after the parts. drawFigure measures the parts, fits them into a cell and
 * paints shadow, white border, fills and details in that order. drawSheet walks a table of cells,
 * and a cell's index selects the maker and its colours, so the order of the tables matters. The
 * makers work in loose units of about 0 to 100, since the fit depends on measured bounds.
 */
#include "StickerArt.h"

#include <cmath>
#include <functional>

namespace StickerArt
{
namespace
{
using juce::Colour;
using juce::Path;
using P = juce::Point<float>;
using R = juce::Rectangle<float>;

Path ellipsePath (R area)
{
    Path p;
    p.addEllipse (area);
    return p;
}

// One sticker: filled parts in order (their union is the silhouette) and the details drawn over them,
// all in the figure's own coordinates.
struct Figure
{
    struct Part
    {
        Path path;
        Colour colour;
    };

    // Call order is paint order: a later part covers an earlier one where they overlap, so tails
    // and far limbs usually go in before the body.
    void add (Path path, Colour colour) { parts.push_back ({ std::move (path), colour }); }
    void addEllipse (R area, Colour colour) { add (ellipsePath (area), colour); }
    void addRounded (R area, float corner, Colour colour)
    {
        Path p;
        p.addRoundedRectangle (area, corner);
        add (std::move (p), colour);
    }

    std::vector<Part> parts;
    // Run after the parts are filled, so a detail can show on top of a part that was added later.
    // They are called once the maker has returned and must capture what they need by value. They
    // neither widen the measured bounds nor get a border.
    std::vector<std::function<void (juce::Graphics&)>> details;
};

// Also serves as a marker: addCatHead compares a coat's eye colour with it to decide whether to
// draw a slit pupil. The coats below copy it, so it has to be defined above them.
const Colour ink { 0xff2b2330 };
const Colour white { 0xffffffff };

// The open line through the points in turn.
Path lineThrough (std::initializer_list<P> points)
{
    Path p;
    bool first = true;
    for (auto point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
        first = false;
    }
    return p;
}

Path polygon (std::initializer_list<P> points, float rounding = 0.0f)
{
    auto p = lineThrough (points);
    // Closed before rounding, so that the corner at the first point is rounded like the others.
    p.closeSubPath();
    return rounding > 0.0f ? p.createPathWithRoundedCorners (rounding) : p;
}

// Every line of the stickers is drawn with round joins and ends.
juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Turns an open line into a fillable outline. A line added as a part this way gets the white
// border and the shadow, which a line stroked in a detail does not.
Path stroked (const Path& line, float width)
{
    Path out;
    roundStroke (width).createStrokedPath (out, line);
    return out;
}

// The point of a cubic curve at t: a at 0 and d at 1. At 0.5 the four points weigh 0.125, 0.375,
// 0.375 and 0.125, so the curve is drawn towards b and c without reaching them.
P bezier (P a, P b, P c, P d, float t)
{
    const float u = 1.0f - t;
    return a * (u * u * u) + b * (3.0f * u * u * t) + c * (3.0f * u * t * t) + d * (t * t * t);
}

// A band along a cubic curve whose width runs from startWidth to endWidth: tails and necks.
Path taperedBand (P a, P b, P c, P d, float startWidth, float endWidth)
{
    // 32 steps give 33 points on each side, joined by straight lines.
    constexpr int steps = 32;
    std::vector<P> left, right;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const auto point = bezier (a, b, c, d, t);
        // The direction comes from two points just before and after t. At the ends the clamping
        // leaves a one-sided difference, which still points along the curve.
        const auto ahead = bezier (a, b, c, d, juce::jmin (1.0f, t + 0.01f)) - bezier (a, b, c, d, juce::jmax (0.0f, t - 0.01f));
        // The floor avoids a division by zero where the two neighbouring points coincide.
        const float length = juce::jmax (1.0e-4f, std::hypot (ahead.x, ahead.y));
        const P normal (-ahead.y / length, ahead.x / length);
        // The width changes linearly with t: from 9 to 7 it is 8 half way, so each side lies 4
        // from the centre line.
        const float half = (startWidth + (endWidth - startWidth) * t) / 2.0f;
        left.push_back (point + normal * half);
        right.push_back (point - normal * half);
    }

    Path p;
    // Runs out along the left side and back along the right, which makes one closed outline.
    p.startNewSubPath (left.front());
    for (size_t i = 1; i < left.size(); ++i)
        p.lineTo (left[i]);
    for (auto it = right.rbegin(); it != right.rend(); ++it)
        p.lineTo (*it);
    p.closeSubPath();
    return p;
}

// The band and its two round ends, filled one by one: a union whatever way each one winds.
void addTaperedCurve (Figure& f, P a, P b, P c, P d, float startWidth, float endWidth, Colour colour)
{
    f.add (taperedBand (a, b, c, d, startWidth, endWidth), colour);
    // The circles have the band's own width at each end, so they round it off without a step.
    f.add (ellipsePath (R (startWidth, startWidth).withCentre (a)), colour);
    f.add (ellipsePath (R (endWidth, endWidth).withCentre (d)), colour);
}

void strokeLine (juce::Graphics& g, std::initializer_list<P> points, float width, Colour colour)
{
    g.setColour (colour);
    g.strokePath (lineThrough (points), roundStroke (width));
}

// The control point is not on the curve. A collar from y = 52 with its control at 60 and its end
// at 52 sinks only to 56 in the middle.
void strokeCurve (juce::Graphics& g, P from, P control, P to, float width, Colour colour)
{
    Path p;
    p.startNewSubPath (from);
    p.quadraticTo (control, to);
    g.setColour (colour);
    g.strokePath (p, roundStroke (width));
}

// Draws the figure scaled into the rectangle with a white die-cut border and a soft shadow under it.
void drawFigure (juce::Graphics& g, juce::Rectangle<int> cell, const Figure& figure, bool mirrored = false)
{
    // The border is stroked centred on the outline, so half of its 11 pixels lies outside the
    // figure. The margin leaves room for that half, the shadow's drop and a little air: 3 + 5.5 +
    // 3 + 1 = 12.5 pixels on each side.
    constexpr float border = 11.0f, shadowDrop = 3.0f, margin = 3.0f + border / 2.0f + shadowDrop + 1.0f;

    // Only the parts are measured. A figure without any area returns early, which also keeps the
    // scale below from dividing by zero.
    R bounds;
    for (const auto& part : figure.parts)
        bounds = bounds.isEmpty() ? part.path.getBounds() : bounds.getUnion (part.path.getBounds());
    if (bounds.isEmpty())
        return;

    const auto target = cell.toFloat().reduced (margin);
    // The smaller ratio fits both directions without distortion. A cell of 182 by 216 leaves 157
    // by 191, so a figure of 100 by 100 is scaled by 1.57.
    const float scale = juce::jmin (target.getWidth() / bounds.getWidth(), target.getHeight() / bounds.getHeight());
    // The centre is moved to the origin first, so that mirroring flips the figure about its own
    // middle and not about x = 0.
    auto transform = juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY());
    if (mirrored)
        transform = transform.scaled (-1.0f, 1.0f);
    // Raised by half the shadow's drop, so that figure and shadow together sit in the middle of
    // the cell.
    transform = transform.scaled (scale).translated (target.getCentreX(), target.getCentreY() - shadowDrop / 2.0f);

    juce::Graphics::ScopedSaveState state (g);
    // Keeps a sticker from painting into its neighbours on the sheet.
    g.reduceClipRegion (cell);

    // The stroke is made in figure units and scaled afterwards. Dividing by the scale keeps the
    // border at 11 pixels in every cell: at 1.57 it is about 7 units wide.
    const auto outline = roundStroke (border / scale);
    auto eachPart = [&] (auto&& fn) {
        for (const auto& part : figure.parts)
            fn (part);
    };

    {
        // addTransform adds to the current transform, so the shadow needs a saved state of its
        // own. Without it the figure would be moved down as well and transformed twice.
        juce::Graphics::ScopedSaveState shadow (g);
        g.addTransform (transform.translated (0.0f, shadowDrop));
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        eachPart ([&] (const Figure::Part& part) { g.strokePath (part.path, outline); g.fillPath (part.path); });
    }

    g.addTransform (transform);
    g.setColour (white);
    // The borders of the parts are stroked before the first fill. Done part by part, the border of
    // a later part would leave a white line across an earlier one.
    eachPart ([&] (const Figure::Part& part) { g.strokePath (part.path, outline); });
    eachPart ([&] (const Figure::Part& part) { g.setColour (part.colour); g.fillPath (part.path); });

    for (const auto& detail : figure.details)
    {
        // Several details reduce the clip region to a body. Restoring the state afterwards keeps
        // that clip from cutting off the next detail, such as a face drawn after the stripes.
        juce::Graphics::ScopedSaveState detailState (g);
        detail (g);
    }
}

//==============================================================================
// Cats

struct Fur
{
    Colour base, stripe, light, eye;
    bool stripes;
    // The default for coats whose list ends at stripes. The lists are filled by position, so a new
    // member placed before this one would shift their values.
    Colour innerEar { 0xfff3a9b5 };
};

const Fur orangeTabby { Colour (0xfff0a04b), Colour (0xffc96f26), Colour (0xfffbe4c6), ink, true };
const Fur greyTabby { Colour (0xffa3abb5), Colour (0xff6e7782), Colour (0xffeceff2), ink, true };
// The eye colour differs from ink, so this coat gets slit pupils when its eyes are open. With
// stripes off, its stripe colour is not drawn.
const Fur blackCat { Colour (0xff34303a), Colour (0xff34303a), Colour (0xff4d4756), Colour (0xffe9cb4a), false, Colour (0xff9a6a7c) };
const Fur creamCat { Colour (0xfff6ecdc), Colour (0xffe3cba7), Colour (0xffffffff), ink, true };
const Fur brownTabby { Colour (0xffa8785a), Colour (0xff77523a), Colour (0xffeedac6), ink, true };
// No stripes here: walkingCat paints the patches itself.
const Fur calicoCat { Colour (0xfffaf6f0), Colour (0xffe9973f), Colour (0xffffffff), ink, false };
const Fur silverCat { Colour (0xffd3d8de), Colour (0xff9aa2ac), Colour (0xfff7f8fa), ink, true };

enum class Eyes { open, closed, happy };

// side is -1 for the left ear and 1 for the right. With the centre at (50, 34) and r = 23, the
// right tip lies at about (68.4, 4.6) before its corner is rounded.
Path earPath (P c, float r, float side)
{
    return polygon ({ { c.x + side * 0.95f * r, c.y - 0.2f * r }, { c.x + side * 0.8f * r, c.y - 1.28f * r }, { c.x + side * 0.18f * r, c.y - 0.8f * r } },
                    0.14f * r);
}

// The measures are multiples of r around the centre c, so one drawing serves from the small
// walking cat to the full-size face. The ears go in first and the head's oval covers their inner
// corners.
void addCatHead (Figure& f, P c, float r, const Fur& fur, Eyes eyes)
{
    f.add (earPath (c, r, -1.0f), fur.base);
    f.add (earPath (c, r, 1.0f), fur.base);
    f.addEllipse ({ c.x - r, c.y - 0.88f * r, 2.0f * r, 1.76f * r }, fur.base);

    // Capturing by copy matters: fur is a reference parameter, and [=] copies the Fur it refers
    // to, so the detail stays valid after this function has returned.
    f.details.push_back ([=] (juce::Graphics& g) {
        // Inner ears.
        g.setColour (fur.innerEar);
        for (float side : { -1.0f, 1.0f })
            g.fillPath (polygon ({ { c.x + side * 0.82f * r, c.y - 0.42f * r }, { c.x + side * 0.76f * r, c.y - 1.04f * r },
                                   { c.x + side * 0.36f * r, c.y - 0.74f * r } }, 0.08f * r));

        if (fur.stripes)
        {
            // The three forehead stripes lean together towards the eyes, because the lower end
            // uses only 0.8 of the sideways offset: 0.22 r at the top becomes 0.176 r.
            for (float dx : { -0.22f, 0.0f, 0.22f })
                strokeLine (g, { { c.x + dx * r, c.y - 0.8f * r }, { c.x + dx * r * 0.8f, c.y - 0.52f * r } }, 0.09f * r, fur.stripe);
            for (float side : { -1.0f, 1.0f })
                for (float dy : { 0.05f, 0.25f })
                    strokeLine (g, { { c.x + side * 0.98f * r, c.y + dy * r }, { c.x + side * 0.76f * r, c.y + (dy + 0.03f) * r } }, 0.07f * r, fur.stripe);
        }

        // Muzzle, blush, nose and mouth.
        g.setColour (fur.light.withAlpha (0.8f));
        // Partly transparent, so the muzzle takes on some of the fur colour underneath.
        g.fillEllipse (c.x - 0.36f * r, c.y + 0.1f * r, 0.72f * r, 0.44f * r);
        g.setColour (Colour (0xfff28fa2).withAlpha (0.55f));
        for (float side : { -1.0f, 1.0f })
            g.fillEllipse (R (0.26f * r, 0.15f * r).withCentre ({ c.x + side * 0.6f * r, c.y + 0.26f * r }));
        g.setColour (Colour (0xffe26f88));
        g.fillPath (polygon ({ { c.x - 0.12f * r, c.y + 0.14f * r }, { c.x + 0.12f * r, c.y + 0.14f * r }, { c.x, c.y + 0.28f * r } }, 0.04f * r));
        // Dark lines would vanish on dark fur. The black coat's largest channel is 0x3a, a
        // brightness of about 0.23, so it gets the pale colour for mouth, whiskers and closed
        // eyes.
        const auto mouthInk = fur.base.getBrightness() < 0.3f ? Colour (0xffd9cfe0) : ink;
        strokeCurve (g, { c.x, c.y + 0.28f * r }, { c.x - 0.04f * r, c.y + 0.4f * r }, { c.x - 0.18f * r, c.y + 0.36f * r }, 0.06f * r, mouthInk);
        strokeCurve (g, { c.x, c.y + 0.28f * r }, { c.x + 0.04f * r, c.y + 0.4f * r }, { c.x + 0.18f * r, c.y + 0.36f * r }, 0.06f * r, mouthInk);

        // Eyes.
        for (float side : { -1.0f, 1.0f })
        {
            const P eye (c.x + side * 0.4f * r, c.y - 0.08f * r);
            if (eyes == Eyes::open)
            {
                g.setColour (fur.eye);
                g.fillEllipse (R (0.3f * r, 0.38f * r).withCentre (eye));
                // Eyes in the ink colour stay plain dark ovals, on which a pupil of the same
                // colour could not be seen. A coloured eye gets a narrow upright one, a third of
                // its width.
                if (fur.eye != ink)
                {
                    g.setColour (ink);
                    g.fillEllipse (R (0.1f * r, 0.3f * r).withCentre (eye));
                }
                g.setColour (white);
                // The glint is shifted the same way in both eyes, up and to the right, as from one
                // light source.
                g.fillEllipse (R (0.11f * r, 0.11f * r).withCentre (eye.translated (0.05f * r, -0.08f * r)));
            }
            else
            {
                // y grows downwards, so the positive bend makes a sagging line for sleep and the
                // negative one an arch for a smile.
                const float bend = eyes == Eyes::closed ? 0.12f : -0.14f;
                strokeCurve (g, eye.translated (-0.15f * r, 0.0f), eye.translated (0.0f, bend * r), eye.translated (0.15f * r, 0.0f), 0.07f * r, mouthInk);
            }
        }

        // Whiskers, inside the head.
        g.setColour (mouthInk.withAlpha (0.55f));
        // The two whiskers on a side spread outwards: the upper one rises from 0.30 r to 0.24 r,
        // the lower one sinks from 0.40 r to 0.42 r.
        for (float side : { -1.0f, 1.0f })
            for (int k = 0; k < 2; ++k)
                g.drawLine (c.x + side * 0.42f * r, c.y + (0.3f + 0.1f * (float) k) * r, c.x + side * 0.9f * r, c.y + (0.24f + 0.18f * (float) k) * r, 0.04f * r);
    });
}

// Stripes across a body part, kept inside it.
void addBodyStripes (Figure& f, const Path& body, const Fur& fur, std::initializer_list<float> xs, float top, float bottom)
{
    if (! fur.stripes)
        return;
    // The array behind an initializer_list does not outlive the call, so the positions are copied
    // into a vector that the detail can keep.
    std::vector<float> positions (xs);
    f.details.push_back ([=] (juce::Graphics& g) {
        // The stripes have fixed ends and would stick out where the body curves away. The clip
        // trims them to its outline.
        g.reduceClipRegion (body);
        for (float x : positions)
            strokeCurve (g, { x - 4.0f, top }, { x + 3.0f, (top + bottom) / 2.0f }, { x - 2.0f, bottom }, 3.2f, fur.stripe);
    });
}

// The oval may reach past the body, as the clip cuts it off: longNeck passes one that ends at y =
// 88 for a body that ends at 80.
void addBelly (Figure& f, const Path& body, R area, Colour colour)
{
    f.details.push_back ([=] (juce::Graphics& g) {
        g.reduceClipRegion (body);
        g.setColour (colour);
        g.fillEllipse (area);
    });
}

void addToes (Figure& f, R paw, Colour colour)
{
    // For a paw 15 wide at x = 33 the centre is 40.5 and the two lines stand 2.7 to either side,
    // at 37.8 and 43.2. They start about a third of the way down and stop short of the edge.
    f.details.push_back ([=] (juce::Graphics& g) {
        for (float dx : { -0.18f, 0.18f })
            strokeLine (g, { { paw.getCentreX() + dx * paw.getWidth(), paw.getY() + 0.35f * paw.getHeight() },
                             { paw.getCentreX() + dx * paw.getWidth(), paw.getBottom() - 0.15f * paw.getHeight() } },
                        1.2f, colour.withAlpha (0.5f));
    });
}

Figure sittingCat (const Fur& fur, Eyes eyes, bool collar)
{
    Figure f;
    // The tail comes first, so that the body hides its root.
    addTaperedCurve (f, { 68, 88 }, { 92, 88 }, { 98, 62 }, { 86, 46 }, 9, 7, fur.base);
    const auto body = ellipsePath ({ 28, 48, 44, 48 });
    f.add (body, fur.base);
    addBelly (f, body, { 38, 60, 24, 36 }, fur.light);
    // The stripes begin at y = 56 because the head ends at 34 + 0.88 * 23 = 54.2. Being details,
    // they would be painted over the face if they started higher.
    addBodyStripes (f, body, fur, { 31.0f, 69.0f }, 56, 78);
    for (float x : { 33.0f, 52.0f })
    {
        f.addEllipse ({ x, 88, 15, 9 }, fur.base);
        addToes (f, { x, 88, 15, 9 }, ink);
    }
    addCatHead (f, { 50, 34 }, 23, fur, eyes);
    // Added after the head's details, so the collar lies over the chin and the bell over the
    // collar.
    if (collar)
        f.details.push_back ([] (juce::Graphics& g) {
            strokeCurve (g, { 35, 52 }, { 50, 60 }, { 65, 52 }, 4.0f, Colour (0xffd9475a));
            g.setColour (Colour (0xfff2c230));
            g.fillEllipse (R (8, 8).withCentre ({ 50, 59 }));
            g.setColour (ink.withAlpha (0.6f));
            g.fillEllipse (R (2.5f, 2.5f).withCentre ({ 50, 61 }));
        });
    return f;
}

Figure catFace (const Fur& fur)
{
    Figure f;
    // With r = 44 the ear tips reach to about y = -1.3 before rounding. That does no harm, since
    // drawFigure centres and scales by the measured bounds.
    addCatHead (f, { 50, 55 }, 44, fur, Eyes::open);
    return f;
}

Figure loafCat (const Fur& fur)
{
    Figure f;
    addTaperedCurve (f, { 84, 84 }, { 98, 88 }, { 92, 98 }, { 62, 97 }, 8, 6, fur.base);
    Path body;
    // The corner radius is half the height of 42, which makes both ends half circles.
    body.addRoundedRectangle (R { 8, 50, 84, 42 }, 21.0f);
    f.add (body, fur.base);
    // The stripes keep to the two sides, as the head spans x from 26 to 74 in the middle.
    addBodyStripes (f, body, fur, { 16.0f, 24.0f, 76.0f, 84.0f }, 54, 80);
    for (float x : { 33.0f, 55.0f })
        f.addEllipse ({ x, 84, 13, 8 }, fur.light);
    addCatHead (f, { 50, 46 }, 24, fur, Eyes::open);
    return f;
}

Figure sleepingCat (const Fur& fur)
{
    Figure f;
    const auto body = ellipsePath ({ 8, 34, 84, 58 });
    f.add (body, fur.base);
    addBodyStripes (f, body, fur, { 60.0f, 70.0f, 80.0f }, 38, 62);
    // The tail follows the body here, so it curls round in front of it and ends beneath the head,
    // which is added after it.
    addTaperedCurve (f, { 84, 72 }, { 94, 96 }, { 44, 104 }, { 22, 88 }, 12, 8, fur.base);
    addCatHead (f, { 34, 58 }, 22, fur, Eyes::closed);
    // Two little "z" marks of sleep.
    const auto z = [] (P at, float s) {
        // The points run along the top, down the diagonal and along the bottom. The line width
        // follows the size, so a mark of 12 is drawn 3.36 thick and one of 8 is 2.24 thick.
        return stroked (lineThrough ({ at, at.translated (s, 0), at.translated (0, s), at.translated (s, s) }), s * 0.28f);
    };
    // The marks are parts and not details, so they get their own borders and count in the bounds.
    // The cat is fitted together with them.
    f.add (z ({ 72, 10 }, 12), Colour (0xffbfd4ff));
    f.add (z ({ 88, 0 }, 8), Colour (0xffbfd4ff));
    return f;
}

Figure wavingCat (const Fur& fur)
{
    auto f = sittingCat (fur, Eyes::open, false);
    // The raised arm goes on top of the finished sitting cat. As a part it covers the head's fill,
    // but the face details are still painted after it.
    addTaperedCurve (f, { 62, 70 }, { 70, 62 }, { 74, 52 }, { 75, 42 }, 11, 10, fur.base);
    f.addEllipse ({ 67, 28, 17, 17 }, fur.base);
    // The pads are the last detail, so nothing the sitting cat brought along can cover them.
    f.details.push_back ([] (juce::Graphics& g) {
        g.setColour (Colour (0xffe88ea3));
        g.fillEllipse (R (7, 6).withCentre ({ 75.5f, 39 }));
        for (auto bean : { P (70.5f, 33), P (75.5f, 31), P (80.5f, 33) })
            g.fillEllipse (R (3.6f, 3.6f).withCentre (bean));
    });
    return f;
}

Figure walkingCat (const Fur& fur)
{
    Figure f;
    addTaperedCurve (f, { 24, 50 }, { 6, 46 }, { 2, 24 }, { 14, 12 }, 9, 7, fur.base);
    // The two inner legs are 30 long and the outer ones 34, which suggests the far pair. The body
    // is added next and hides their tops.
    for (float x : { 24.0f, 36.0f, 58.0f, 70.0f })
        f.addRounded ({ x, 58, 10, x == 36.0f || x == 58.0f ? 30.0f : 34.0f }, 5.0f, fur.base);
    const auto body = ellipsePath ({ 18, 38, 64, 32 });
    f.add (body, fur.base);
    // The two patches have fixed colours, whichever fur is passed in. The clip trims the parts
    // that stick out above the back.
    f.details.push_back ([body] (juce::Graphics& g) {
        g.reduceClipRegion (body);
        g.setColour (Colour (0xffe9973f));
        g.fillEllipse (22, 34, 26, 20);
        g.setColour (Colour (0xff3b3540));
        g.fillEllipse (54, 36, 18, 15);
    });
    addCatHead (f, { 80, 36 }, 19, fur, Eyes::open);
    // The clip repeats the head's oval from the call above: centre (80, 36) and r = 19 give a left
    // edge of 61, a top of 36 - 16.7 = 19.3 and a size of 38 by 33.4. If the head moves, this has
    // to move with it. The patch lies over the face, and its slight transparency lets the eye show
    // through.
    f.details.push_back ([] (juce::Graphics& g) {
        // A ginger patch over one ear and eye.
        g.reduceClipRegion (ellipsePath ({ 61, 19.3f, 38, 33.4f }));
        g.setColour (Colour (0xffe9973f).withAlpha (0.85f));
        g.fillEllipse (54, 12, 22, 18);
    });
    return f;
}

Figure boxCat (const Fur& fur)
{
    Figure f;
    const Colour card (0xffcf9c62), cardDark (0xffa8763f);
    // The head goes in first, so the front of the box hides its lower edge. The face details are
    // painted over the box, so they must end above the rim: the muzzle stops at 44 + 0.54 * 24 =
    // 57, and the rim is at 58.
    addCatHead (f, { 50, 44 }, 24, fur, Eyes::open);
    f.add (polygon ({ { 14, 58 }, { 2, 46 }, { 26, 44 }, { 38, 58 } }, 1.5f), cardDark);
    f.add (polygon ({ { 86, 58 }, { 98, 46 }, { 74, 44 }, { 62, 58 } }, 1.5f), cardDark);
    f.addRounded ({ 12, 58, 76, 40 }, 3.0f, card);
    for (float x : { 31.0f, 56.0f })
    {
        // Added after the box front and starting 5 units above the rim, so the paws hang over it.
        f.addEllipse ({ x, 53, 13, 9 }, fur.base);
        addToes (f, { x, 53, 13, 9 }, ink);
    }
    // A strip along the front and a seam below it, drawn over the box front only.
    f.details.push_back ([=] (juce::Graphics& g) {
        g.setColour (cardDark.withAlpha (0.8f));
        g.fillRect (R (12, 68, 76, 3));
        g.setColour (cardDark.withAlpha (0.5f));
        g.drawLine (50, 71, 50, 98, 1.5f);
    });
    return f;
}

Figure yarnCat (const Fur& fur)
{
    Figure f;
    addTaperedCurve (f, { 44, 86 }, { 58, 92 }, { 54, 72 }, { 48, 64 }, 8, 6, fur.base);
    const auto body = ellipsePath ({ 8, 50, 40, 44 });
    f.add (body, fur.base);
    addBelly (f, body, { 17, 62, 22, 30 }, fur.light);
    for (float x : { 12.0f, 29.0f })
        f.addEllipse ({ x, 87, 13, 8 }, fur.base);
    addCatHead (f, { 28, 38 }, 21, fur, Eyes::happy);

    const Colour yarn (0xffe6708f), yarnDark (0xffb94867);
    Path thread;
    // The thread starts at the ball's lower left edge and runs to the cat's paws. It goes in
    // before the ball, which covers the join.
    thread.startNewSubPath (64, 92);
    thread.cubicTo (54, 102, 40, 100, 36, 93);
    f.add (stroked (thread, 3.0f), yarn);
    f.addEllipse ({ 58, 60, 36, 36 }, yarn);
    f.details.push_back ([=] (juce::Graphics& g) {
        // Repeats the ball's oval, which is a part of its own above. The strands are drawn longer
        // than the ball and rely on this clip, so the two ovals have to stay equal.
        g.reduceClipRegion (ellipsePath ({ 58, 60, 36, 36 }));
        // Four strands side by side whose ends step by 8, 4 and 9 units, so they aren't parallel.
        // One more strand then crosses them.
        for (int k = 0; k < 4; ++k)
            strokeCurve (g, { 56.0f + 8.0f * (float) k, 62 }, { 74.0f + 4.0f * (float) k, 78 }, { 60.0f + 9.0f * (float) k, 98 }, 1.8f, yarnDark);
        strokeCurve (g, { 58, 74 }, { 76, 68 }, { 94, 80 }, 1.8f, yarnDark);
    });
    return f;
}

Figure stretchingCat (const Fur& fur)
{
    Figure f;
    addTaperedCurve (f, { 80, 46 }, { 94, 34 }, { 84, 14 }, { 96, 6 }, 9, 7, fur.base);
    for (float x : { 66.0f, 77.0f })
        f.addRounded ({ x, 48, 10, 44 }, 5.0f, fur.base);
    f.addRounded ({ 2, 80, 36, 10 }, 5.0f, fur.base);
    Path body;
    body.addEllipse (R (16, 44, 70, 28));
    // Turned about its own centre, (51, 58). The negative angle is anticlockwise on screen and
    // lifts the right end by about 10 units, so the rump is up and the chest is down by the
    // stretched front legs.
    body.applyTransform (juce::AffineTransform::rotation (-0.28f, 51, 58));
    f.add (body, fur.base);
    addBodyStripes (f, body, fur, { 46.0f, 58.0f, 70.0f }, 38, 66);
    addCatHead (f, { 22, 64 }, 18, fur, Eyes::happy);
    return f;
}

Figure archedCat (const Fur& fur)
{
    Figure f;
    addTaperedCurve (f, { 80, 62 }, { 92, 52 }, { 90, 26 }, { 98, 14 }, 9, 7, fur.base);
    for (float x : { 20.0f, 30.0f, 66.0f, 76.0f })
        f.addRounded ({ x, 62, 9, 32 }, 4.5f, fur.base);
    // The back is a band of constant width 24 instead of an ellipse. Its centre line rises from y
    // = 68 to 36.5 in the middle, so the upper edge peaks at about 24.5. It is added after the
    // legs and covers their tops.
    addTaperedCurve (f, { 24, 68 }, { 30, 26 }, { 70, 26 }, { 78, 68 }, 24, 24, fur.base);
    addCatHead (f, { 20, 54 }, 18, fur, Eyes::open);
    return f;
}

Figure tallCat (const Fur& fur)
{
    Figure f;
    const auto body = ellipsePath ({ 30, 40, 42, 56 });
    f.add (body, fur.base);
    addBelly (f, body, { 40, 52, 22, 42 }, fur.light);
    addBodyStripes (f, body, fur, { 33.0f, 69.0f }, 52, 80);
    // Follows the body, so the tail sweeps round in front of it. The paws come next and stand on
    // the tail.
    addTaperedCurve (f, { 68, 86 }, { 86, 104 }, { 22, 108 }, { 26, 90 }, 9, 7, fur.base);
    for (float x : { 37.0f, 51.0f })
        f.addEllipse ({ x, 88, 14, 8 }, fur.base);
    addCatHead (f, { 51, 30 }, 22, fur, Eyes::open);
    f.details.push_back ([] (juce::Graphics& g) {
        // Painted after the head's details. The collar and its tag keep these colours whatever the
        // coat.
        strokeCurve (g, { 36, 47 }, { 51, 55 }, { 66, 47 }, 4.0f, Colour (0xff4d8fd6));
        g.setColour (Colour (0xfff2c230));
        g.fillEllipse (R (8, 8).withCentre ({ 51, 54 }));
    });
    return f;
}

//==============================================================================
// Dinosaurs

struct Hide
{
    // base fills the near side, light the belly, and spot both the markings and the limbs meant to
    // look farther away.
    Colour base, light, spot;
};

// drawDinoSheet picks from this by a remainder over the table's length, so adding or removing an
// entry recolours many stickers.
const Hide hides[] = {
    { Colour (0xff79c267), Colour (0xffd8efb9), Colour (0xff4f9a4a) }, // green
    { Colour (0xfff3a04e), Colour (0xfffde2b8), Colour (0xffcf7430) }, // orange
    { Colour (0xffa98ad8), Colour (0xffe6dcf7), Colour (0xff7c5fb3) }, // purple
    { Colour (0xff4fb8ad), Colour (0xffc9efe7), Colour (0xff2f8a83) }, // teal
    { Colour (0xff6aa7e4), Colour (0xffd3e6fa), Colour (0xff437fc0) }, // blue
    { Colour (0xffee8fb4), Colour (0xfffbdbe7), Colour (0xffcf5f8d) }, // pink
    { Colour (0xffeed05a), Colour (0xfffbf1c4), Colour (0xffc9a52f) }, // yellow
};

void addDinoEye (Figure& f, P at, float size, bool happy)
{
    f.details.push_back ([=] (juce::Graphics& g) {
        // The happy eye is one arched line, its middle above its ends, and needs no white or
        // pupil.
        if (happy)
        {
            strokeCurve (g, at.translated (-0.45f * size, 0.1f * size), at.translated (0.0f, -0.55f * size), at.translated (0.45f * size, 0.1f * size),
                         0.22f * size, ink);
            return;
        }
        g.setColour (white);
        g.fillEllipse (R (size, size * 1.1f).withCentre (at));
        g.setColour (ink);
        // The pupil is shifted to the right, the way the side-on figures face. It is mirrored
        // together with the figure.
        g.fillEllipse (R (0.6f * size, 0.7f * size).withCentre (at.translated (0.12f * size, 0.05f * size)));
        g.setColour (white);
        g.fillEllipse (R (0.22f * size, 0.22f * size).withCentre (at.translated (0.22f * size, -0.12f * size)));
    });
}

// depth moves the control point, so the middle of the line drops by half of it: 2.0 gives a sag of
// 1 unit.
void addSmile (Figure& f, P from, P to, float depth)
{
    f.details.push_back ([=] (juce::Graphics& g) {
        strokeCurve (g, from, { (from.x + to.x) / 2.0f, (from.y + to.y) / 2.0f + depth }, to, 1.8f, ink);
    });
}

void addSpots (Figure& f, const Path& body, const Hide& hide, std::initializer_list<R> spots)
{
    // Copied for the same reason as the stripe positions: the list is gone by the time the detail
    // runs.
    std::vector<R> areas (spots);
    f.details.push_back ([=] (juce::Graphics& g) {
        g.reduceClipRegion (body);
        g.setColour (hide.spot);
        for (auto area : areas)
            g.fillEllipse (area);
    });
}

void addCheek (Figure& f, P at, float size)
{
    f.details.push_back ([=] (juce::Graphics& g) {
        g.setColour (Colour (0xfff28fa2).withAlpha (0.6f));
        g.fillEllipse (R (size, size * 0.6f).withCentre (at));
    });
}

Figure longNeck (const Hide& hide, bool happy)
{
    Figure f;
    // The tail runs to x = -8, outside the nominal space. The measured bounds take it in.
    addTaperedCurve (f, { 28, 64 }, { 12, 68 }, { 4, 80 }, { -8, 76 }, 14, 4, hide.base);
    // The two middle legs are shorter and in the spot colour, so they read as the far pair.
    for (float x : { 28.0f, 40.0f, 56.0f, 66.0f })
        f.addRounded ({ x, 66, 10, x == 28.0f || x == 66.0f ? 26.0f : 24.0f }, 4.0f, x == 40.0f || x == 56.0f ? hide.spot : hide.base);
    const auto body = ellipsePath ({ 22, 46, 54, 34 });
    f.add (body, hide.base);
    addBelly (f, body, { 30, 66, 40, 22 }, hide.light);
    addSpots (f, body, hide, { { 34, 46, 9, 7 }, { 48, 44, 10, 8 }, { 62, 48, 8, 6 } });
    // The neck covers part of the body, and the head added next covers the neck's end.
    addTaperedCurve (f, { 66, 56 }, { 80, 42 }, { 80, 22 }, { 86, 12 }, 16, 11, hide.base);
    f.addEllipse ({ 76, 1, 26, 16 }, hide.base);
    addDinoEye (f, { 90, 7 }, 6.5f, happy);
    addSmile (f, { 92, 12.5f }, { 99, 11 }, 2.0f);
    addCheek (f, { 86, 12.5f }, 5.0f);
    return f;
}

Figure tyrant (const Hide& hide, bool happy)
{
    Figure f;
    addTaperedCurve (f, { 30, 58 }, { 14, 64 }, { 4, 78 }, { -10, 84 }, 20, 4, hide.base);
    f.addRounded ({ 30, 62, 15, 30 }, 6.0f, hide.base);
    f.addEllipse ({ 24, 86, 24, 8 }, hide.base);
    f.addRounded ({ 46, 64, 13, 26 }, 6.0f, hide.spot);
    f.addEllipse ({ 42, 84, 22, 8 }, hide.spot);
    Path body;
    body.addEllipse (R (22, 32, 48, 42));
    // Turned about its own centre, (46, 53), so that the chest rises towards the head and the hips
    // sink over the legs.
    body.applyTransform (juce::AffineTransform::rotation (-0.35f, 46, 53));
    f.add (body, hide.base);
    addBelly (f, body, { 40, 46, 30, 34 }, hide.light);
    addTaperedCurve (f, { 62, 50 }, { 68, 52 }, { 70, 56 }, { 74, 56 }, 6, 4, hide.base);
    f.addRounded ({ 50, 6, 46, 28 }, 12.0f, hide.base);
    // The teeth are painted after the jaw line, so they cover it where they meet. They are 4 wide
    // and 6 apart, with their points about 4 below the line.
    f.details.push_back ([] (juce::Graphics& g) {
        // The jaw line with a row of small teeth.
        strokeCurve (g, { 66, 24 }, { 80, 27 }, { 95, 22 }, 1.8f, ink);
        g.setColour (white);
        for (float x : { 72.0f, 78.0f, 84.0f, 90.0f })
            g.fillPath (polygon ({ { x, 25.5f }, { x + 4.0f, 25.3f }, { x + 2.0f, 29.5f } }));
        g.setColour (ink);
        g.fillEllipse (R (2.5f, 2.0f).withCentre ({ 91, 12 }));
    });
    addSpots (f, body, hide, { { 26, 36, 8, 7 }, { 34, 30, 9, 8 } });
    addDinoEye (f, { 72, 14 }, 8.0f, happy);
    addCheek (f, { 66, 21 }, 6.0f);
    return f;
}

Figure horned (const Hide& hide, bool happy)
{
    Figure f;
    const Colour horn (0xffe3c98c);
    addTaperedCurve (f, { 18, 58 }, { 8, 60 }, { 2, 68 }, { -6, 66 }, 12, 3, hide.base);
    for (float x : { 18.0f, 30.0f, 50.0f, 60.0f })
        f.addRounded ({ x, 62, 11, 24 }, 4.5f, x == 30.0f || x == 50.0f ? hide.spot : hide.base);
    const auto body = ellipsePath ({ 12, 36, 58, 38 });
    f.add (body, hide.base);
    addBelly (f, body, { 22, 60, 40, 20 }, hide.light);
    Path frill;
    frill.addEllipse (R (52, 14, 34, 42));
    // Seven knobs along the frill's edge, on an ellipse of radii 18 and 22 around the frill's
    // centre. The angle is measured from the top and runs from -2.2 to 1.1: the fifth knob has
    // angle 0 and sits at (69, 13). The gap is at the lower right, where the face goes.
    for (int k = 0; k < 7; ++k)
    {
        const float a = -2.2f + 0.55f * (float) k;
        frill.addEllipse (R (9, 9).withCentre ({ 69.0f + 18.0f * std::sin (a), 35.0f - 22.0f * std::cos (a) }));
    }
    f.add (frill, hide.spot);
    // These two horns precede the face, which covers their feet. The nose horn comes after it and
    // stands on top.
    f.add (polygon ({ { 76, 34 }, { 81, 34 }, { 92, 14 } }, 1.0f), horn);
    f.add (polygon ({ { 84, 36 }, { 89, 36 }, { 100, 18 } }, 1.0f), horn);
    f.addEllipse ({ 64, 32, 34, 24 }, hide.base);
    f.add (polygon ({ { 91, 38 }, { 96, 40 }, { 101, 28 } }, 1.0f), horn);
    addSpots (f, body, hide, { { 20, 38, 9, 7 }, { 34, 34, 10, 8 } });
    addDinoEye (f, { 80, 41 }, 7.0f, happy);
    addSmile (f, { 86, 50 }, { 95, 48 }, 2.0f);
    addCheek (f, { 75, 49 }, 6.0f);
    return f;
}

Figure plated (const Hide& hide, bool happy)
{
    Figure f;
    const Colour plate (0xfff39a57);
    for (int k = 0; k < 5; ++k)
    {
        const float x = 22.0f + 11.0f * (float) k;
        // A sine over half a turn gives the row its arch: the five tops lie at about 28, 23, 21,
        // 23 and 28, highest over the middle of the back.
        const float top = 36.0f - 7.0f * std::sin ((float) k / 4.0f * juce::MathConstants<float>::pi) - 8.0f;
        // Every second plate is a little darker, so that neighbours stay distinct where they
        // touch.
        f.add (polygon ({ { x - 6.0f, 44 }, { x, top }, { x + 6.0f, 44 } }, 2.5f), k % 2 == 0 ? plate : plate.darker (0.15f));
    }
    addTaperedCurve (f, { 20, 62 }, { 6, 60 }, { -2, 52 }, { -10, 46 }, 13, 4, hide.base);
    // The two spikes are added after the tail and cover its tip.
    f.add (polygon ({ { -6, 50 }, { -4, 46 }, { -14, 36 } }, 1.0f), plate);
    f.add (polygon ({ { -10, 48 }, { -8, 44 }, { -20, 42 } }, 1.0f), plate);
    for (float x : { 20.0f, 32.0f, 54.0f, 64.0f })
        f.addRounded ({ x, 64, 10, 24 }, 4.5f, x == 32.0f || x == 54.0f ? hide.spot : hide.base);
    const auto body = ellipsePath ({ 14, 40, 62, 34 });
    f.add (body, hide.base);
    addBelly (f, body, { 24, 62, 44, 18 }, hide.light);
    addTaperedCurve (f, { 70, 58 }, { 76, 58 }, { 80, 58 }, { 84, 56 }, 14, 12, hide.base);
    f.addEllipse ({ 76, 46, 22, 17 }, hide.base);
    addSpots (f, body, hide, { { 30, 44, 8, 6 }, { 46, 42, 9, 7 }, { 60, 46, 7, 6 } });
    addDinoEye (f, { 88, 52 }, 6.0f, happy);
    addSmile (f, { 90, 58 }, { 96, 57 }, 1.5f);
    return f;
}

Figure flyer (const Hide& hide, bool happy)
{
    Figure f;
    const Colour beak (0xfff2c14e);
    // The wings go in first, so that the body overlaps their inner ends.
    f.add (polygon ({ { 44, 44 }, { 0, 26 }, { 10, 50 }, { 42, 62 } }, 4.0f), hide.spot);
    f.add (polygon ({ { 58, 44 }, { 100, 26 }, { 90, 50 }, { 60, 62 } }, 4.0f), hide.spot);
    for (float x : { 44.0f, 53.0f })
        f.addRounded ({ x, 64, 5, 14 }, 2.5f, beak);
    const auto body = ellipsePath ({ 39, 36, 24, 34 });
    f.add (body, hide.base);
    addBelly (f, body, { 45, 46, 12, 22 }, hide.light);
    f.add (polygon ({ { 46, 18 }, { 30, 4 }, { 52, 14 } }, 2.0f), hide.base);
    f.add (polygon ({ { 58, 22 }, { 84, 27 }, { 58, 31 } }, 1.5f), beak);
    // The head follows the crest and the beak and hides their roots.
    f.addEllipse ({ 40, 14, 22, 22 }, hide.base);
    f.details.push_back ([=] (juce::Graphics& g) {
        // Wing fingers.
        for (float side : { -1.0f, 1.0f })
            strokeCurve (g, { 51.0f + side * 8.0f, 46 }, { 51.0f + side * 24.0f, 44 }, { 51.0f + side * 40.0f, 34 }, 1.6f, hide.base.withAlpha (0.8f));
    });
    addDinoEye (f, { 54, 23 }, 6.0f, happy);
    addCheek (f, { 49, 29 }, 5.0f);
    return f;
}

Figure hatchling (const Hide& hide, bool happy)
{
    Figure f;
    const Colour shell (0xfff6eedb), shellSpot (0xffd9c7a2);
    addTaperedCurve (f, { 34, 48 }, { 26, 44 }, { 22, 40 }, { 20, 34 }, 7, 6, hide.base);
    addTaperedCurve (f, { 66, 48 }, { 74, 44 }, { 78, 40 }, { 80, 34 }, 7, 6, hide.base);
    // The middle one of the three crest points is 3 units taller. The body is added next and
    // covers their lower edges.
    for (float x : { 38.0f, 50.0f, 62.0f })
        f.add (polygon ({ { x - 6.0f, 12 }, { x, x == 50.0f ? -2.0f : 1.0f }, { x + 6.0f, 12 } }, 2.5f), hide.spot);
    f.addEllipse ({ 28, 6, 44, 46 }, hide.base);
    Path egg;
    egg.startNewSubPath (18, 56);
    // The broken rim: from (18, 56) the line goes up to 48 at odd steps and back to 56 at even
    // ones, and ends at (82, 56). The two curves then close the shell around the bottom.
    const float teeth[] = { 18, 26, 34, 42, 50, 58, 66, 74, 82 };
    for (size_t k = 1; k < std::size (teeth); ++k)
        egg.lineTo (teeth[k], k % 2 == 1 ? 48.0f : 56.0f);
    egg.cubicTo (84, 80, 70, 98, 50, 98);
    egg.cubicTo (30, 98, 16, 80, 18, 56);
    egg.closeSubPath();
    // The shell follows the body, so the hatchling shows only above the rim and in its notches.
    // Its face details lie above y = 48 and stay clear of the shell.
    f.add (egg.createPathWithRoundedCorners (1.5f), shell);
    f.details.push_back ([=] (juce::Graphics& g) {
        g.reduceClipRegion (egg);
        g.setColour (shellSpot);
        for (auto spot : { R (28, 64, 9, 7), R (52, 76, 11, 8), R (64, 60, 7, 6), R (36, 84, 8, 6) })
            g.fillEllipse (spot);
    });
    f.details.push_back ([=] (juce::Graphics& g) {
        g.setColour (hide.spot);
        g.fillEllipse (40, 8, 8, 6);
        g.fillEllipse (52, 6, 7, 5);
    });
    addDinoEye (f, { 41, 27 }, 8.0f, happy);
    addDinoEye (f, { 59, 27 }, 8.0f, happy);
    addSmile (f, { 45, 38 }, { 55, 38 }, 3.0f);
    addCheek (f, { 35, 35 }, 6.0f);
    addCheek (f, { 65, 35 }, 6.0f);
    return f;
}

juce::Image drawSheet (int width, int height, const std::vector<juce::Rectangle<int>>& cells,
                       const std::function<void (juce::Graphics&, int, juce::Rectangle<int>)>& drawSticker)
{
    // The image starts fully transparent, so the space around the stickers stays see-through.
    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (size_t i = 0; i < cells.size(); ++i)
        drawSticker (g, (int) i, cells[i]);
    return sheet;
}
} // namespace

// The order is the sticker's index in drawCatSheet, not its place on the sheet: index 7 is the
// cell at the top left. The table is built on the first call and lives until the program ends, so
// the returned reference stays valid.
const std::vector<juce::Rectangle<int>>& getCatRectangles()
{
    static const std::vector<juce::Rectangle<int>> cells {
        { 601, 0, 182, 216 }, { 1598, 0, 208, 174 }, { 1806, 0, 211, 169 }, { 0, 246, 196, 169 },
        { 783, 0, 209, 209 }, { 992, 0, 194, 207 }, { 1186, 0, 211, 207 }, { 0, 0, 206, 246 },
        { 394, 0, 207, 217 }, { 1397, 0, 201, 204 }, { 206, 0, 188, 235 },
    };
    return cells;
}

const std::vector<juce::Rectangle<int>>& getDinoRectangles()
{
    // 24 cells, four for each of the six kinds in drawDinoSheet. As with the cats, the position in
    // the list is the index.
    static const std::vector<juce::Rectangle<int>> cells {
        { 571, 0, 208, 223 }, { 189, 250, 234, 199 }, { 590, 250, 223, 196 }, { 0, 0, 206, 250 },
        { 1173, 250, 246, 190 }, { 206, 0, 175, 235 }, { 423, 250, 167, 197 }, { 1773, 0, 179, 204 },
        { 0, 451, 175, 184 }, { 813, 250, 190, 194 }, { 355, 451, 192, 173 }, { 779, 0, 217, 220 },
        { 1813, 250, 134, 185 }, { 1003, 250, 170, 193 }, { 1186, 0, 175, 208 }, { 0, 250, 189, 201 },
        { 1582, 0, 191, 205 }, { 1419, 250, 183, 189 }, { 381, 0, 190, 234 }, { 996, 0, 190, 217 },
        { 547, 451, 151, 171 }, { 175, 451, 180, 184 }, { 1361, 0, 221, 207 }, { 1602, 250, 211, 186 },
    };
    return cells;
}

juce::Image drawCatSheet()
{
    return drawSheet (catSheetWidth, catSheetHeight, getCatRectangles(), [] (juce::Graphics& g, int index, juce::Rectangle<int> cell) {
        switch (index)
        {
            case 0:  drawFigure (g, cell, sittingCat (orangeTabby, Eyes::open, true)); break;
            case 1:  drawFigure (g, cell, catFace (greyTabby)); break;
            case 2:  drawFigure (g, cell, loafCat (creamCat)); break;
            case 3:  drawFigure (g, cell, sleepingCat (silverCat)); break;
            case 4:  drawFigure (g, cell, wavingCat (blackCat)); break;
            case 5:  drawFigure (g, cell, walkingCat (calicoCat)); break;
            case 6:  drawFigure (g, cell, boxCat (brownTabby)); break;
            case 7:  drawFigure (g, cell, yarnCat (creamCat)); break;
            case 8:  drawFigure (g, cell, stretchingCat (orangeTabby)); break;
            // archedCat is built with its head on the left, so mirroring makes it face right.
            case 9:  drawFigure (g, cell, archedCat (blackCat), true); break;
            // Stands for index 10, the last of the eleven cells. A further cell would get this
            // same cat until it has a case of its own.
            default: drawFigure (g, cell, tallCat (greyTabby)); break;
        }
    });
}

juce::Image drawDinoSheet()
{
    using Maker = Figure (*) (const Hide&, bool);
    // The % 6 in the callback is tied to the length of this list. Being static, the list can be
    // used there without a capture.
    static const Maker species[] = { longNeck, tyrant, horned, plated, flyer, hatchling };
    return drawSheet (dinoSheetWidth, dinoSheetHeight, getDinoRectangles(), [] (juce::Graphics& g, int index, juce::Rectangle<int> cell) {
        // Six kinds in turn, each in four hides, some facing left, some smiling.
        const auto& hide = hides[(size_t) (index * 3 + index / 6) % std::size (hides)];
        // Only odd indices qualify, so the happy ones are tyrant, plated and hatchling. Index 7,
        // for instance, is a happy tyrant.
        const bool happy = index % 4 == 3;
        // These indices leave 1 or 4 modulo 6, so it is tyrant and flyer that are mirrored, in all
        // four of their hides.
        const bool mirrored = index % 3 == 1;
        drawFigure (g, cell, species[index % 6](hide, happy), mirrored);
    });
}

juce::Image drawPaw()
{
    // White shapes on a transparent ground. The coordinates below are pixels of this image, with
    // no fitting step as for the stickers.
    juce::Image paw (juce::Image::ARGB, pawWidth, pawHeight, true);
    juce::Graphics g (paw);
    g.setColour (juce::Colours::white);

    // The main pad: a rounded, slightly heart-shaped pad under four toes.
    Path pad;
    // The outline is symmetrical about x = 110.5: matching x values add up to 221, as 178 and 43
    // do. A change on one side needs its counterpart on the other.
    pad.startNewSubPath (110.5f, 96);
    pad.cubicTo (150, 96, 184, 150, 178, 182);
    // The lower edge returns to y = 198 at the middle while its control points lie deeper, which
    // leaves the shallow notch between two lobes.
    pad.cubicTo (172, 212, 140, 206, 110.5f, 198);
    pad.cubicTo (81, 206, 49, 212, 43, 182);
    pad.cubicTo (37, 150, 71, 96, 110.5f, 96);
    pad.closeSubPath();
    g.fillPath (pad);

    const struct
    {
        // The toes mirror each other about the same axis: 36 + 185 and 80 + 141 both make 221,
        // with opposite angles.
        P centre;
        float angle;
    } toes[] = { { { 36, 100 }, -0.5f }, { { 80, 44 }, -0.16f }, { { 141, 44 }, 0.16f }, { { 185, 100 }, 0.5f } };
    for (const auto& toe : toes)
    {
        Path bean;
        bean.addEllipse (R (46, 60).withCentre (toe.centre));
        // Turned about the toe's own centre, so the angle tilts it without moving it. Negative
        // angles lean to the left and positive ones to the right, which fans the toes outwards.
        bean.applyTransform (juce::AffineTransform::rotation (toe.angle, toe.centre.x, toe.centre.y));
        g.fillPath (bean);
    }
    return paw;
}
} // namespace StickerArt
