#pragma once

#include "common/TestHelpers.h"
#include "ui/PanelTestHelpers.h"
#include "ui/UiTestHelpers.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/VelmorLookAndFeel.h"

#include "engines/MacroEngine.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What the module panels live in: the interface's look-and-feel, the macro engine and an owner for
// call-outs, as the main view and the editor give them; the hover target and the write counter
// come from PanelTestHelpers.h.
namespace paneltest
{
// A window-sized background for one component, with the look-and-feel and the macro engine.
struct Host final : juce::Component, MacroEngineHost, PopupTracker
{
    explicit Host (MacroEngine* engineIn = nullptr) : engine (engineIn) { setLookAndFeel (&lookAndFeel); }
    ~Host() override
    {
        closeAll();
        setLookAndFeel (nullptr);
    }

    MacroEngine* getMacroEngine() override { return engine; }
    void paint (juce::Graphics& g) override { g.fillAll (getThemeBackgroundColour()); }

    // Adds the component at those bounds and sizes the host around everything it holds.
    void place (juce::Component& component, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (component);
        component.setBounds (bounds);
        auto all = getLocalBounds();
        for (auto* child : getChildren())
            all = all.getUnion (child->getBounds());
        setSize (all.getRight(), all.getBottom());
    }

    // Shows the host as a window on the private X server, for real presses.
    void show (juce::Point<int> topLeft = { 40, 40 })
    {
        setTopLeftPosition (topLeft);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
        uitest::pumpMessages (300);
    }

    VelmorLookAndFeel lookAndFeel;
    MacroEngine* engine;
};

// Makes the theme current and lets its (asynchronous) announcement arrive.
inline void switchTheme (int index)
{
    setCurrentTheme (index);
    uitest::pumpMessages (20);
}

// The theme of a test, and theme 0 again afterwards.
struct ScopedTheme
{
    explicit ScopedTheme (int index) { switchTheme (index); }
    ~ScopedTheme() { switchTheme (0); }
};

// The ARGB value of a colour, for readable failures.
inline juce::String argb (juce::Colour c)
{
    return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8);
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += matches (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

inline bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

// A processor, a hover target and a host window for the panels of one test.
class PanelTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        processor = velmor::test::makeProcessor();
        host = std::make_unique<Host> (&processor->macroEngine);
    }

    void TearDown() override
    {
        host.reset();
        uitest::pumpMessages (30);
        processor.reset();
        SettingsTest::TearDown();
    }

    juce::AudioProcessorValueTreeState& tree() { return processor->apvts; }
    void set (const juce::String& id, float plain) { velmor::test::setParameter (*processor, id, plain); }
    float get (const juce::String& id) { return velmor::test::getParameter (*processor, id); }

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<Host> host;
    RecordingHoverTarget hover;
};

// Every descendant of the root that is of the type, depth first.
template <typename Type>
std::vector<Type*> findAll (juce::Component& root)
{
    std::vector<Type*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        auto nested = findAll<Type> (*child);
        found.insert (found.end(), nested.begin(), nested.end());
    }
    return found;
}
} // namespace paneltest
