#pragma once

#include "ui/UiTestHelpers.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/Themes.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

// What module-panel tests share: a hover target that records, a count of parameter writes, and
// expectations on bounds.
namespace paneltest
{
struct RecordingHoverTarget final : HoverInfoTarget
{
    void showHoverInfo (const juce::String& text) override { shown.add (text); current = text; }
    void clearHoverInfo() override { current.clear(); }

    juce::StringArray shown;
    juce::String current;
};

// Counts every write of the watched parameters, whoever makes it.
class WriteCounter final : private juce::AudioProcessorParameter::Listener
{
public:
    WriteCounter (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
    {
        for (const auto& id : ids)
            if (auto* parameter = tree.getParameter (id))
            {
                parameter->addListener (this);
                watched.push_back (parameter);
                names[parameter->getParameterIndex()] = id;
            }
        EXPECT_EQ ((int) watched.size(), ids.size()) << "a watched parameter is missing";
    }

    ~WriteCounter() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
    }

    int total() const { return (int) written.size(); }
    int of (const juce::String& id) const { return (int) std::count (written.begin(), written.end(), id); }
    void reset() { written.clear(); }
    juce::String describe() const
    {
        juce::StringArray list;
        for (const auto& id : written)
            list.add (id);
        return list.joinIntoString (", ");
    }

private:
    void parameterValueChanged (int index, float) override { written.push_back (names[index]); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<juce::AudioProcessorParameter*> watched;
    std::map<int, juce::String> names;
    std::vector<juce::String> written;
};

// The component's bounds in its parent, for a table of expected layouts.
struct ExpectedBounds
{
    const char* name;
    const juce::Component* component;
    juce::Rectangle<int> bounds;
};

inline void expectBounds (std::initializer_list<ExpectedBounds> expected)
{
    for (const auto& e : expected)
        EXPECT_EQ (e.component->getBounds(), e.bounds) << e.name;
}

// A fresh processor in theme 0 and a recording hover target for the panels of one test.
class ContentTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        processor = velmor::test::makeProcessor();
    }

    void TearDown() override
    {
        processor.reset();
        setCurrentTheme (0);
        SettingsTest::TearDown();
    }

    RecordingHoverTarget hover;
    std::unique_ptr<VelmorAudioProcessor> processor;
};

// Keeps theme 0 around each test.
class ThemedTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentTheme (0); }
    void TearDown() override { setCurrentTheme (0); }
};
} // namespace paneltest
