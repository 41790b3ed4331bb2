// What the editor repaints while it plays: a pad's progress asks for its bar alone, and the card
// shadows the main view keeps between paints follow a change of layout or theme.

#include "PanelTestRig.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/SoundboardPad.h"

#include <gtest/gtest.h>

namespace
{
// Notes every area a component asks to repaint, in place of its cached image; paints nothing.
struct RepaintRecorder final : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        asked.push_back (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> asked;
};

class EditorRepaintTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        paneltest::switchTheme (0);
    }

    void TearDown() override
    {
        host.reset();
        paneltest::switchTheme (0);
        SettingsTest::TearDown();
    }

    std::unique_ptr<paneltest::Host> host;
};

// Pixels of two same-sized images that differ by more than rounding.
int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                || std::abs (p.getBlue() - q.getBlue()) > 2)
                ++count;
        }
    return count;
}
} // namespace

TEST_F (EditorRepaintTest, APadsProgressRepaintsOnlyItsBarAndOnlyWhenTheBarGrows)
{
    SoundboardPad pad (0);
    pad.setBounds (0, 0, 136, 56);
    pad.setVisible (true);
    auto* recorder = new RepaintRecorder (pad);
    pad.setCachedComponentImage (recorder); // the pad owns it
    const auto bar = pad.getProgressTrack().expanded (1.0f).getSmallestIntegerContainer();

    struct Case
    {
        const char* name;
        juce::String sampleName;
        float from, to;
        bool repaints;
    };
    const Case cases[] = {
        { "a pad starts", "voice.wav", 0.0f, 0.01f, true },
        { "a pad moves on", "voice.wav", 0.25f, 0.5f, true },
        { "a step too small to draw", "voice.wav", 0.5f, 0.5001f, false },
        { "a pad stops", "voice.wav", 0.5f, 0.0f, true },
        { "an empty tile shows no bar", "", 0.0f, 0.5f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pad.setSampleName (c.sampleName);
        pad.setProgress (c.from);
        recorder->asked.clear();

        pad.setProgress (c.to);

        EXPECT_EQ (! recorder->asked.empty(), c.repaints);
        for (const auto& area : recorder->asked)
            EXPECT_TRUE (bar.contains (area)) << area.toString() << " outside the bar " << bar.toString();
    }
}

TEST_F (EditorRepaintTest, TheCardShadowsFollowTheLayoutAndTheTheme)
{
    auto processor = velmor::test::makeProcessor();
    // The first editor on a fresh processor writes the first module presets after its panels are
    // built, and their value boxes follow on the panels' timers: once it has been open, every editor
    // opens on the values it shows.
    std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditor()).reset();

    struct Case
    {
        const char* name;
        int theme;
        int viewMode;
    };
    // Midas Noir's shadows have a colour of their own; the stage page moves and hides cards.
    const Case cases[] = {
        { "the stage page", 0, MainView::stage },
        { "the instrument page", 0, MainView::instrument },
        { "another theme", ThemeIndex::midasNoir, MainView::strip },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Painted once as it opens, then changed.
        paneltest::switchTheme (0);
        std::unique_ptr<VelmorAudioProcessorEditor> editor (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        uitest::snapshot (*editor);
        paneltest::switchTheme (c.theme);
        editor->getMainView().setViewMode (c.viewMode);
        uitest::pumpMessages (20);
        const auto changed = uitest::snapshot (*editor);
        editor.reset();

        // Opened in that state.
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditor()));
        editor->getMainView().setViewMode (c.viewMode);
        uitest::pumpMessages (20);
        const auto fresh = uitest::snapshot (*editor);
        editor.reset();

        EXPECT_EQ (countDifferentPixels (changed, fresh), 0);
    }
}
