#pragma once

#include "engines/MacroEngine.h"
#include "ui/editor/MacroButton.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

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

// Stands in for the editor: a window on the desktop that owns the macro buttons and, as the editor
// does, deletes the popups launched from inside it when it goes.
struct EditorStandIn final : juce::Component, PopupTracker
{
    juce::OwnedArray<CountingMacroButton> buttons;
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

inline void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr) << "not on the desktop";
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, top->getLocalPoint (&target, local).toFloat(), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

inline void press (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = target.getLocalBounds().getCentre();
    sendMouse (target, centre, {});
    sendMouse (target, centre, button);
}

inline void release (juce::Component& target)
{
    sendMouse (target, target.getLocalBounds().getCentre(), {});
}

inline void click (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    press (target, button);
    release (target);
}

inline std::vector<juce::CallOutBox*> openCallOuts()
{
    std::vector<juce::CallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

// Pumps the message loop until the condition holds or two seconds have passed.
inline bool waitFor (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 2000; waited += 10)
    {
        if (condition())
            return true;
        uitest::pumpMessages (10);
    }
    return condition();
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

class MacroFixture : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        makeProcessorAndEditor();
    }

    void TearDown() override
    {
        editor.reset();
        uitest::pumpMessages (20);
        processor.reset();
        SettingsTest::TearDown();
    }

    void makeProcessorAndEditor()
    {
        editor.reset();
        processor = velmor::test::makeProcessor();
        editor = std::make_unique<EditorStandIn>();
        editor->setBounds (100, 100, 520, 200);
        editor->addToDesktop (0);
        editor->setVisible (true);
        uitest::pumpMessages (20);
    }

    CountingMacroButton& addButton (int index, juce::Rectangle<int> bounds = { 10, 10, 96, 48 })
    {
        auto* button = editor->buttons.add (std::make_unique<CountingMacroButton> (index, processor->apvts, processor->midiLearn,
                                                                                   processor->hotkeys, processor->macroEngine));
        button->setBounds (bounds);
        editor->addAndMakeVisible (*button);
        return *button;
    }

    juce::RangedAudioParameter& switchOf (int index) { return *processor->apvts.getParameter (MacroEngine::getMacroParamID (index)); }

    MacroEngine& engine() { return processor->macroEngine; }

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<EditorStandIn> editor;
};
} // namespace macrotest
