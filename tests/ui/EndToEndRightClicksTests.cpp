// Right-clicks change nothing: every visible control of every page right-clicked through the X
// server, and what opens dismissed again. No parameter moves, no toggle flips, no page changes,
// at most one popup opens, and nothing is written or asked of the desktop.

#include "ui/EditorDriver.h"

#include "ui/editor/SoundboardPad.h"
#include "ui/look/DragValueBox.h"

#include <gtest/gtest.h>

#include <map>

using namespace e2e;

namespace
{
// What a right-click must leave as it was.
struct EditorState
{
    // Normalised values in the processor's own order, compared exactly, since a right-click should
    // not even rewrite a value with a rounding error.
    std::vector<float> parameters;
    std::map<juce::Component*, juce::String> controls;  // toggle states, box items, texts
    int viewMode = 0;

    bool operator== (const EditorState& other) const
    {
        return parameters == other.parameters && controls == other.controls && viewMode == other.viewMode;
    }
};

// Takes the list of controls from the caller, so two captures made with the same list have the
// same keys and can be compared entry by entry. A lit toggle named "Mute" becomes "1 Mute". A
// control that is neither button, box nor slider gets an empty text.
EditorState captureState (EditorDriver& driver, const std::vector<juce::Component*>& controls)
{
    EditorState state;
    for (auto* parameter : driver.processor().getParameters())
        state.parameters.push_back (parameter->getValue());
    for (auto* c : controls)
    {
        juce::String text;
        if (auto* button = dynamic_cast<juce::Button*> (c))
            text << (int) button->getToggleState() << " " << button->getButtonText();
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            text << box->getSelectedId() << " " << box->getText();
        else if (auto* slider = dynamic_cast<juce::Slider*> (c))
            text << slider->getValue() << " " << slider->getMinValue() << " " << slider->getMaxValue();
        state.controls[c] = text;
    }
    state.viewMode = driver.view().getViewMode();
    return state;
}

// Names a control for the failure messages by its type, its button text, the title of the nearest
// module frame around it and its place on the screen. The type name is whatever the compiler's
// typeid gives.
juce::String describe (juce::Component& c)
{
    juce::String text = typeid (c).name();
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        text << " \"" << button->getButtonText() << "\"";
    for (auto* parent = c.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* frame = dynamic_cast<ModuleFrame*> (parent))
        {
            text << " in " << frame->getTitleLabel().getText();
            break;
        }
    return text << " at " << c.getScreenBounds().toString();
}

// The controls a user can aim at on the page: the framework's buttons, sliders and boxes, the value
// boxes and the pads; none inside another control (a knob's slider counts, not its parts).
std::vector<juce::Component*> visibleControls (EditorDriver& driver)
{
    auto isControl = [] (juce::Component& c)
    {
        return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
               || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<DragValueBox*> (&c) != nullptr
               || dynamic_cast<SoundboardPad*> (&c) != nullptr;
    };

    std::vector<juce::Component*> controls;
    for (auto* c : driver.all<juce::Component> ([&] (juce::Component& c) { return isControl (c); }))
    {
        bool nested = false;
        // Climbs through all ancestors, not just the parent, because a part may sit several plain
        // components deep inside its control.
        for (auto* parent = c->getParentComponent(); parent != nullptr && ! nested; parent = parent->getParentComponent())
            nested = isControl (*parent);
        // Drops controls laid out with next to no size, which a user could not aim at.
        if (! nested && c->getWidth() > 2 && c->getHeight() > 2)
            controls.push_back (c);
    }
    return controls;
}

int openPopups()
{
    // Call-outs and popup menus are separate kinds of window in JUCE, so both are counted; an open
    // submenu would count as one more.
    return menutest::numCallOuts() + (int) popupMenuWindows().size();
}

class RightClicks : public DriverTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        startDriver (standalone);
    }

    // Pumps at the end because dismissed windows may go away only when their messages run. Without
    // that, the counts taken next could still include them.
    static void dismissEverything()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        menutest::closeAllCallOuts();
        uitest::pumpMessages (60);
    }

    // Right-clicks every control of the page shown now; returns how many were reached.
    int sweepPage (const std::string& page)
    {
        const auto controls = visibleControls (*driver);
        // A page that failed to appear would otherwise pass with nothing swept.
        EXPECT_GT (controls.size(), 5u) << page;
        const auto before = captureState (*driver, controls);
        const auto filesBefore = velmor::test::settingsFolder().findChildFiles (juce::File::findFiles, true).size();
        const auto windowsBefore = desktopWindows().size();
        int reached = 0;

        for (auto* control : controls)
        {
            // The click can run code that deletes the control, which would leave the raw pointer
            // dangling. The SafePointer turns null instead and is checked before the control is
            // used again.
            juce::Component::SafePointer<juce::Component> safe (control);
            const auto point = EditorDriver::screenPointOf (*control);
            // Covered by another control (a caption over a knob's face, say): that one is swept itself.
            if (! EditorDriver::isHitAt (*control, point))
                continue;
            // Described before the click, while the control is known to exist, so the trace stays
            // usable even if it goes away.
            const auto what = describe (*control);
            SCOPED_TRACE (page + ": " + what.toStdString());

            driver->clickAt (point, uitest::rightButton, 120);
            ++reached;
            EXPECT_LE (openPopups(), 1) << "a second popup opened";
            auto& asked = driver->services;
            EXPECT_TRUE (asked.dialogs.empty() && asked.choosers.empty() && asked.openedUrls.empty() && asked.notices.empty())
                << "a right-click asked the desktop for something: "
                << (asked.dialogs.empty() ? juce::String() : asked.dialogs.back().dialog.title)
                << (asked.choosers.empty() ? juce::String() : asked.choosers.back().request.title);
            // Emptied after each control, so one unwanted request is reported once and not again
            // for every control that follows.
            asked.dialogs.clear();
            asked.choosers.clear();
            asked.openedUrls.clear();
            asked.notices.clear();

            // Everything is closed before the state is compared, so a change made by dismissing a
            // menu counts against the right-click as well.
            dismissEverything();
            EXPECT_EQ (openPopups(), 0);
            EXPECT_EQ (desktopWindows().size(), windowsBefore) << "a window stayed open";
            if (safe == nullptr)
            {
                ADD_FAILURE() << "the control went away";
                // The list may hold other deleted controls too, so the sweep of this page ends
                // here.
                return reached;
            }

            // Always compared with the state before the first click. After a difference the sweep
            // stops, as every later control would report the same one again.
            const auto after = captureState (*driver, controls);
            if (! (after == before))
            {
                for (size_t i = 0; i < after.parameters.size() && i < before.parameters.size(); ++i)
                    if (after.parameters[i] != before.parameters[i])
                        ADD_FAILURE() << "parameter " << driver->processor().getParameters()[(int) i]->getName (64)
                                      << " moved from " << before.parameters[i] << " to " << after.parameters[i];
                // Both captures come from the same list, so at() finds each key.
                for (const auto& [c, text] : before.controls)
                    if (after.controls.at (c) != text)
                        ADD_FAILURE() << describe (*c) << " changed from \"" << text << "\" to \"" << after.controls.at (c) << "\"";
                EXPECT_EQ (after.viewMode, before.viewMode);
                return reached;
            }
        }

        EXPECT_EQ (velmor::test::settingsFolder().findChildFiles (juce::File::findFiles, true).size(), filesBefore)
            << page << ": a right-click wrote a file";
        return reached;
    }
};
} // namespace

//==============================================================================
TEST_F (RightClicks, ChangeNothingOnAnyPage)
{
    const struct
    {
        const char* page;
        int mode;
    } pages[] = {
        { "strip", MainView::strip },
        { "stage", MainView::stage },
        { "instrument", MainView::instrument },
    };

    for (const auto& p : pages)
    {
        driver->view().setViewMode (p.mode);
        driver->pump (150);
        // sweepPage() returns only the controls it could click. Covered ones are skipped, so this
        // limit guards against a page where something lies over most of them.
        const int reached = sweepPage (p.page);
        std::cout << "[ swept ] " << p.page << ": " << reached << " controls" << std::endl;
        EXPECT_GT (reached, 10) << p.page;
    }
}

TEST_F (RightClicks, ChangeNothingOnTheCompactPages)
{
    // The main view narrower than the compact limit lays out its swipeable pages.
    auto& view = driver->view();
    // 100 pixels under the limit, so the view is clearly compact; its height stays as it was.
    view.setBounds (0, 0, MainView::compactWidthLimit - 100, view.getHeight());
    driver->pump (100);
    ASSERT_TRUE (view.isCompactActive());

    for (int page = 0; page < MainView::numCompactPages; ++page)
    {
        view.setCompactPage (page);
        // Pages slide into place. Screen points taken during the slide would miss their controls,
        // so the position has to reach its target first.
        ASSERT_TRUE (driver->waitUntil ([&] { return view.getPagePosition() == view.getTargetPosition(); }));
        driver->pump (100);
        const auto name = "compact page " + std::to_string (page);
        const int reached = sweepPage (name);
        std::cout << "[ swept ] " << name << ": " << reached << " controls" << std::endl;
        // The limit is lower than on the wide pages, where more than 10 controls must be reached.
        EXPECT_GT (reached, 3) << name;
    }
}
