#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

// Text contrast as the web's accessibility rule measures it (at least 4.5 : 1 for text), read off
// pictures of the interface at the size the user sees them: a small text whose strokes never cover
// a whole pixel reads dimmer than its colour, and is measured so.
namespace contrasttest
{
inline double linear (juce::uint8 channel)
{
    const double c = (double) channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

inline double luminance (juce::Colour c)
{
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

inline double ratio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The component painted as it shows, its translucent parts laid over what the window shows behind.
inline juce::Image snapshotOver (juce::Component& component, juce::Colour behind)
{
    const auto shot = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    juce::Image flat (juce::Image::RGB, shot.getWidth(), shot.getHeight(), false);
    juce::Graphics g (flat);
    g.fillAll (behind.withAlpha (1.0f));
    g.drawImageAt (shot, 0, 0);
    return flat;
}

struct Reading
{
    juce::Colour text, background;
    double ratio = 0.0;
};

// In an area of the picture that holds one text: the background is the colour most of the area's
// pixels have, the text the pixel that stands out most from it.
inline Reading readText (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto pixels = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    Reading reading;
    int most = 0;
    for (const auto& [argb, count] : counts)
        if (count > most)
        {
            most = count;
            reading.background = juce::Colour (argb);
        }

    for (const auto& entry : counts)
    {
        const auto colour = juce::Colour (entry.first);
        const double r = ratio (colour, reading.background);
        if (r > reading.ratio)
        {
            reading.ratio = r;
            reading.text = colour;
        }
    }
    return reading;
}

inline juce::String describe (const Reading& reading)
{
    return juce::String (reading.ratio, 2) + " : 1, text 0x" + reading.text.toDisplayString (false) + " on 0x"
           + reading.background.toDisplayString (false);
}
// Every showing label and text key under root, read off the picture of pictured (a key's text clear
// of its outline): each must reach 4.5 : 1. Returns how many were read.
inline int expectEveryTextReads (const juce::Image& image, juce::Component& pictured, juce::Component& root)
{
    int texts = 0;
    for (auto* child : root.getChildren())
    {
        if (! child->isShowing())
            continue;
        const auto area = pictured.getLocalArea (child, child->getLocalBounds());
        juce::String text;
        juce::Rectangle<int> read;
        if (auto* label = dynamic_cast<juce::Label*> (child))
            std::tie (text, read) = std::pair { label->getText(), area };
        else if (auto* key = dynamic_cast<juce::TextButton*> (child))
            std::tie (text, read) = std::pair { key->getButtonText(), area.reduced (6, 5) };

        if (text.isNotEmpty())
        {
            const auto reading = readText (image, read);
            EXPECT_GE (reading.ratio, 4.5) << text << ": " << describe (reading);
            ++texts;
        }
        texts += expectEveryTextReads (image, pictured, *child);
    }
    return texts;
}
} // namespace contrasttest
