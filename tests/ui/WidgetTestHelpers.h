#pragma once

#include "ui/UiTestHelpers.h"
#include "ui/look/CardColourSource.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Widgets drawn as a panel draws them: with the interface's look-and-feel, on a background.
namespace widgettest
{
// A plain background holding one widget that fills it.
struct Host final : juce::Component
{
    Host (juce::Component& widgetIn, int width, int height, juce::Colour backgroundIn = juce::Colours::black)
        : widget (widgetIn), background (backgroundIn)
    {
        setLookAndFeel (&lookAndFeel);
        setSize (width, height);
        addAndMakeVisible (widget);
        widget.setBounds (getLocalBounds());
    }
    ~Host() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (background); }
    juce::Image snapshot() { return uitest::snapshot (*this); }

    VelmorLookAndFeel lookAndFeel;
    juce::Component& widget;
    juce::Colour background;
};

// A module card's colour as the controls inside it find it.
struct Card : juce::Component, CardColourSource
{
    explicit Card (juce::Colour colourIn = juce::Colours::transparentBlack) : colour (colourIn) {}
    juce::Colour getCardColour() const override { return colour; }
    void paint (juce::Graphics& g) override { g.fillAll (colour.getAlpha() != 0 ? colour : getThemeSurfaceColour()); }

    juce::Colour colour;
};

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    return countPixels (image, image.getBounds(), matches);
}

// The smallest rectangle holding every pixel that matches; empty when none does.
inline juce::Rectangle<int> boundsOf (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

inline bool isTransparent (juce::Colour c) { return c.getAlpha() == 0; }
inline bool isVisible (juce::Colour c) { return c.getAlpha() != 0; }

inline bool isReddish (juce::Colour c)
{
    return c.getRed() - c.getGreen() > 100 && c.getRed() - c.getBlue() > 100;
}

inline bool isWhitish (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

// Paints the component alone into a transparent image.
inline juce::Image paintAlone (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Keeps the current theme for a test and puts theme 0 back afterwards.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentTheme (0); }
    void TearDown() override { setCurrentTheme (0); }
};
} // namespace widgettest
