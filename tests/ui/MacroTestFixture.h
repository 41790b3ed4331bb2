#pragma once

#include "engines/MacroEngine.h"
#include "ui/editor/MacroButton.h"
#include "ui/editor/PluginEditor.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include "ui/FakeInput.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

// Xlib's event names would hide the framework's classes of the same names in the tests.
#undef KeyPress
#undef KeyRelease

#include <functional>
#include <memory>
#include <vector>

namespace macrotest
{
// Counts the paints that reach the button, to see that a change repaints it.
struct CountingMacroButton final : MacroButton
{
    using MacroButton::MacroButton;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        ++paints;
        MacroButton::paintButton (g, highlighted, down);
    }

    int paints = 0;
};

// A switch's parameter, watched: its values and the gestures around them.
struct SwitchWatch final : juce::AudioProcessorParameter::Listener
{
    explicit SwitchWatch (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~SwitchWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { values.push_back (value); }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    float value() const { return parameter.getValue(); }

    juce::RangedAudioParameter& parameter;
    std::vector<float> values;
    int begins = 0, ends = 0;
};

// The private X server's pointer, moved and pressed over components: the framework receives the
// events as from a hand on a mouse, with hover, focus and modal blocking as they come.
class Pointer
{
public:
    static constexpr int left = uitest::leftButton, right = uitest::rightButton;

    bool isOpen() const { return input.isOpen(); }

    void moveTo (juce::Component& target) { input.moveTo (target.getScreenBounds().getCentre()); }

    // Presses over the target and holds the button a moment, as a hand does.
    void press (juce::Component& target, int button = left)
    {
        moveTo (target);
        input.press (button, true);
    }

    void release (int button = left) { input.press (button, false); }

    void click (juce::Component& target, int button = left)
    {
        press (target, button);
        release (button);
        // Far enough apart that no two clicks make a double click.
        uitest::pumpMessages (300);
    }

private:
    uitest::FakeInput input;
};

using uitest::openCallOuts;

// Pumps the message loop until the condition holds or two seconds have passed.
inline bool waitFor (const std::function<bool()>& condition)
{
    return uitest::waitFor (condition, 2000);
}

inline void collect (juce::Component& root, const std::function<bool (juce::Component&)>& matches, std::vector<juce::Component*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (matches (*child))
            found.push_back (child);
        collect (*child, matches, found);
    }
}

template <typename Type>
std::vector<Type*> findAll (juce::Component& root, const std::function<bool (Type&)>& matches = {})
{
    std::vector<juce::Component*> found;
    collect (root, [&] (juce::Component& c)
    {
        auto* typed = dynamic_cast<Type*> (&c);
        return typed != nullptr && (! matches || matches (*typed));
    }, found);

    std::vector<Type*> typed;
    for (auto* c : found)
        typed.push_back (dynamic_cast<Type*> (c));
    return typed;
}

inline juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    auto found = findAll<juce::TextButton> (root, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
    return found.empty() ? nullptr : found.front();
}

inline std::vector<juce::Label*> findLabels (juce::Component& root, const juce::String& text)
{
    return findAll<juce::Label> (root, [&] (juce::Label& l) { return l.getText() == text; });
}

// Pixels of the button's face that its texts changed within the area.
inline int countTextPixels (MacroButton& button, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return 0;

    const auto painted = uitest::snapshot (button);
    juce::Image face (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (face);
        drawBevelButton (g, button.getLocalBounds().toFloat(), button.getToggleState(), false, false);
    }

    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = painted.getPixelAt (x, y), b = face.getPixelAt (x, y);
            const int distance = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                               + std::abs (a.getBlue() - b.getBlue());
            changed += distance > 60 ? 1 : 0;
        }
    }
    return changed;
}

// The real editor on the desktop, with macro buttons placed in it as the main view places them.
class MacroFixture : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE (pointer.isOpen()) << "no X display";
        setCurrentTheme (0);
        makeProcessorAndEditor();
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        SettingsTest::TearDown();
    }

    void makeProcessorAndEditor()
    {
        closeEditor();
        processor = velmor::test::makeProcessor();
        editor.reset (processor->createEditor());
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        uitest::pumpMessages (200);
    }

    // As the editor goes with its main view: its call-outs first, then the buttons.
    void closeEditor()
    {
        editor.reset();
        buttons.clear();
        uitest::pumpMessages (20);
    }

    CountingMacroButton& addButton (int index, juce::Rectangle<int> bounds = { 10, 10, 96, 48 })
    {
        auto* button = buttons.add (std::make_unique<CountingMacroButton> (index, processor->apvts, processor->midiLearn,
                                                                           processor->hotkeys, processor->macroEngine));
        button->setBounds (bounds);
        editor->addAndMakeVisible (*button);
        return *button;
    }

    PopupTracker& tracker() { return dynamic_cast<PopupTracker&> (*editor); }

    juce::RangedAudioParameter& switchOf (int index) { return *processor->apvts.getParameter (MacroEngine::getMacroParamID (index)); }

    MacroEngine& engine() { return processor->macroEngine; }

    Pointer pointer;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::OwnedArray<CountingMacroButton> buttons;
};
} // namespace macrotest
