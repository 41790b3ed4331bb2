#pragma once

#include "ui/UiTestHelpers.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/PopupTracking.h"

#include "engines/MacroEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Call-outs on the desktop, menu contents and the macro host the right-click menus look for.
namespace menutest
{
// A window that holds controls, finds them the macro engine and closes their call-outs, as the
// main view and the editor do together.
struct MacroHost : juce::Component, MacroEngineHost, PopupTracker
{
    explicit MacroHost (MacroEngine* engineIn) : engine (engineIn) {}
    MacroEngine* getMacroEngine() override { return engine; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    MacroEngine* engine;
};

// The call-outs on the desktop that are shown.
inline std::vector<juce::CallOutBox*> openCallOuts()
{
    std::vector<juce::CallOutBox*> boxes;
    for (auto* box : uitest::openCallOuts())
        if (box->isVisible())
            boxes.push_back (box);
    return boxes;
}

inline int numCallOuts()
{
    return (int) openCallOuts().size();
}

// The content of the newest visible call-out; nullptr when none is open.
inline juce::Component* newestCallOutContent()
{
    const auto boxes = openCallOuts();
    if (boxes.empty())
        return nullptr;

    // The box's one child that is not its own decoration is the content.
    auto* box = boxes.back();
    return box->getNumChildComponents() > 0 ? box->getChildComponent (box->getNumChildComponents() - 1) : nullptr;
}

template <typename Type>
Type* findChildWithText (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
        {
            if constexpr (std::is_base_of_v<juce::Button, Type>)
            {
                if (typed->getButtonText() == text)
                    return typed;
            }
            else if (typed->getText() == text)
            {
                return typed;
            }
        }

        if (auto* nested = findChildWithText<Type> (*child, text))
            return nested;
    }
    return nullptr;
}

inline juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    return findChildWithText<juce::TextButton> (root, text);
}

inline juce::Label* findLabel (juce::Component& root, const juce::String& text)
{
    return findChildWithText<juce::Label> (root, text);
}

// The texts of a content's visible rows (buttons and labels), top to bottom.
inline juce::StringArray shownRows (juce::Component& content)
{
    std::vector<juce::Component*> rows;
    for (auto* child : content.getChildren())
        if (child->isVisible() && (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Label*> (child) != nullptr))
            rows.push_back (child);

    std::stable_sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });

    juce::StringArray texts;
    for (auto* row : rows)
        texts.add (dynamic_cast<juce::Button*> (row) != nullptr ? static_cast<juce::Button*> (row)->getButtonText()
                                                                 : static_cast<juce::Label*> (row)->getText());
    return texts;
}

// Clicks a button as the framework does for a click, then lets posted messages arrive.
inline void click (juce::Button& button, int pumpMilliseconds = 50)
{
    button.triggerClick();
    uitest::pumpMessages (pumpMilliseconds);
}

// A mouse press on the component at a local position, as its listeners receive it.
inline juce::MouseEvent pressAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

inline juce::MouseEvent rightPressAt (juce::Component& component, juce::Point<float> position = { 5.0f, 5.0f },
                                      int extraModifiers = 0)
{
    return pressAt (component, position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extraModifiers));
}

// Closes whatever call-outs are open, through their owners or directly.
inline void closeAllCallOuts()
{
    for (auto* box : openCallOuts())
        box->dismiss();
    uitest::pumpMessages (100);
}

// A processor and the macro host shown on the desktop, for the menus of one test.
class MenuHostTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        processor = velmor::test::makeProcessor();
        host = std::make_unique<MacroHost> (&processor->macroEngine);
        host->setBounds (200, 200, 500, 300);
        host->addToDesktop (0);
        host->setVisible (true);
    }

    void TearDown() override
    {
        host.reset();
        uitest::pumpMessages (50);
        processor.reset();
        SettingsTest::TearDown();
    }

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<MacroHost> host;
};
} // namespace menutest
