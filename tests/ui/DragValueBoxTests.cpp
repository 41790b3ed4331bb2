/*
 * Checks the box that holds a number or an index into a list of choices and is changed by
 * dragging, by the wheel or by typing. The fixture shows a real window on an X display and works
 * the box with faked pointer and key input; the plain tests call the box's methods and its
 * editor's handlers directly and need no window. A counter hooked to onChange tells which actions
 * notify the owner. Values are first set silently, then the action runs, then value and counter
 * are compared. The waits matter, since input and the deletion of a closed editor both come
 * through the message queue.
 */
#include "ui/look/DragValueBox.h"

#include "ui/FakeInput.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using uitest::screenPointIn;

namespace
{
// Sets the range first, because setValue clamps to the range in force at that moment. It notifies
// nobody, so counters stay at zero, and it returns the same box so that a makeBox call can be
// passed straight in.
DragValueBox& numberBox (DragValueBox& box, double minimum, double maximum, double step, double value)
{
    box.setRange (minimum, maximum, step);
    box.setValue (value, false);
    return box;
}

// A shown window holding one box, with a counter of its change calls.
class DragValueBoxWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with an empty box and a window that was never shown.
        ASSERT_TRUE (input.isOpen()) << "no X display";
        window.setBounds (300, 300, 400, 400);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        // The window has to be on screen and in front before faked input can reach it.
        uitest::pumpMessages (200);
    }

    void TearDown() override
    {
        box.reset();
        window.removeFromDesktop();
        uitest::pumpMessages (50);
    }

    // Replaces the box of the previous call, so a reference returned earlier is no longer valid.
    // The counter is cleared last, after the messages from showing the box have run. Range, value
    // and choices are left to the caller.
    DragValueBox& makeBox (int mode)
    {
        box = std::make_unique<DragValueBox> (mode);
        box->onChange = [this] { ++changes; };
        box->setBounds (140, 186, 120, 28);
        window.addAndMakeVisible (*box);
        uitest::pumpMessages (50);
        changes = 0;
        return *box;
    }

    juce::Point<int> centre() { return screenPointIn (*box, 0.5f, 0.5f); }

    // Screen y grows downwards, so the pixels are subtracted; a negative count drags down.
    void dragUp (int pixels) { input.drag (centre(), centre() - juce::Point<int> (0, pixels)); }

    void wheel (float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = details.isSmooth = details.isInertial = false;
        // Through the window's peer, as the platform delivers it: X itself has no sideways wheel.
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                            box->getBounds().getCentre().toFloat(), juce::Time::currentTimeMillis(), details);
        uitest::pumpMessages (30);
    }

    // Gives null when the double click opened no editor. The box deletes the editor once typing
    // ends, so callers that look at it afterwards keep it in a SafePointer.
    juce::TextEditor* startTyping()
    {
        input.doubleClick (centre());
        return box->getInlineEditor();
    }

    struct Window final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    };

    uitest::FakeInput input;
    Window window;
    std::unique_ptr<DragValueBox> box;
    int changes = 0;
};
} // namespace

TEST (DragValueBox, DisplayTextFollowsTheStepAndTheChoices)
{
    const struct
    {
        const char* what;
        int mode;
        // The step decides the decimals: from 1 upwards none are shown (12.6 as 13), below 1 there
        // is one (2.345 as 2.3), even for a whole 7.
        double step, value;
        const char* suffix;
        juce::StringArray choices;
        int index;
        const char* shown;
    } cases[] = {
        { "whole numbers from a step of 1", DragValueBox::numberMode, 1.0, 12.6, " ms", {}, 0, "13 ms" },
        { "a step above 1", DragValueBox::numberMode, 5.0, 120.0, " BPM", {}, 0, "120 BPM" },
        { "one decimal from a step of 0.1", DragValueBox::numberMode, 0.1, 2.345, "", {}, 0, "2.3" },
        { "one decimal below 1", DragValueBox::numberMode, 0.5, 7.0, "s", {}, 0, "7.0s" },
        { "any mode but 1 holds a number", 7, 1.0, 3.0, "", { "A" }, 0, "3" },
        { "a choice", DragValueBox::choiceMode, 1.0, 0.0, " ms", { "1/2", "1/4", "1/8" }, 2, "1/8" },
        { "an empty list shows nothing", DragValueBox::choiceMode, 1.0, 0.0, "", {}, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DragValueBox box (c.mode);
        // Range, suffix and choices are set in both modes, so the half that a mode does not use
        // must not show: a choice appears without its " ms", and a number ignores its list.
        numberBox (box, -1000.0, 1000.0, c.step, c.value);
        box.setSuffix (c.suffix);
        box.setChoices (c.choices);
        box.setChoiceIndex (c.index, false);
        EXPECT_EQ (box.getDisplayText(), c.shown);
    }
}

TEST (DragValueBox, SettersClampAndNotifyOnlyWhenAsked)
{
    DragValueBox box (DragValueBox::numberMode);
    int changes = 0;
    box.onChange = [&changes] { ++changes; };

    EXPECT_EQ (box.getValue(), 0.0);
    box.setRange (10.0, 20.0, 1.0);
    EXPECT_EQ (box.getValue(), 0.0);  // a new range does not move the value ...
    box.setValue (25.0, false);
    EXPECT_EQ (box.getValue(), 20.0);  // ... the next change is clamped
    EXPECT_EQ (changes, 0);
    box.setValue (12.0, true);
    EXPECT_EQ (box.getValue(), 12.0);
    EXPECT_EQ (changes, 1);

    DragValueBox choices (DragValueBox::choiceMode);
    choices.onChange = [&changes] { ++changes; };
    choices.setChoices ({ "A", "B", "C" });
    choices.setChoiceIndex (9, false);
    EXPECT_EQ (choices.getChoiceIndex(), 2);
    // Unlike a new range, a shorter list moves the index at once, here from 2 to 0.
    choices.setChoices ({ "A" });
    EXPECT_EQ (choices.getChoiceIndex(), 0);
    choices.setChoices ({});
    // With no entries the index rests at 0. The notification still goes out although the index was
    // 0 before, which takes the counter from 1 to 2.
    choices.setChoiceIndex (-3, true);
    EXPECT_EQ (choices.getChoiceIndex(), 0);
    EXPECT_EQ (changes, 2);
}

// The expected value is start + upwards * 100 / 150, snapped to the step and held within 0 to 100.
// So 75 pixels from 0 give 50, and 300 pixels from 50 would give 250 but stop at 100.
TEST_F (DragValueBoxWindow, NumberDragsCoverTheRangeInOneHundredFiftyPixelsSnapAndClamp)
{
    const struct
    {
        double step, start;
        int upwards;
        double expected;
    } cases[] = {
        { 1.0, 50.0, 0, 50.0 },
        { 1.0, 0.0, 75, 50.0 },
        { 1.0, 0.0, 150, 100.0 },
        { 1.0, 50.0, 300, 100.0 },
        { 1.0, 50.0, -300, 0.0 },
        { 10.0, 0.0, 20, 10.0 },   // 13.3 snaps to 10
        { 10.0, 0.0, 25, 20.0 },   // 16.7 snaps to 20
        { 0.0, 0.0, 30, 20.0 },    // no step, no snap
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.upwards) + " px from " + juce::String (c.start) + " in steps of " + juce::String (c.step));
        numberBox (makeBox (DragValueBox::numberMode), 0.0, 100.0, c.step, c.start);
        dragUp (c.upwards);
        EXPECT_NEAR (box->getValue(), c.expected, 1.0e-9);
        // Only more than zero is asked, since one drag can arrive as several moves that each
        // notify. A press without movement must not notify at all.
        EXPECT_EQ (changes > 0, c.upwards != 0);
    }
}

// The distance is rounded to whole entries: 30 pixels are 1.5 and move two, from 1 to 3, while 9
// pixels are 0.45 and move none. The ends of the list hold.
TEST_F (DragValueBoxWindow, ChoiceDragsStepOneEntryPerTwentyPixels)
{
    const struct
    {
        juce::StringArray choices;
        int start, upwards, expected;
    } cases[] = {
        { { "A", "B", "C", "D", "E" }, 1, 30, 3 },
        { { "A", "B", "C", "D", "E" }, 1, 9, 1 },
        { { "A", "B", "C", "D", "E" }, 1, -30, 0 },
        { { "A", "B", "C", "D", "E" }, 1, 200, 4 },
        { {}, 0, 30, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.upwards) + " px from " + juce::String (c.start));
        auto& b = makeBox (DragValueBox::choiceMode);
        b.setChoices (c.choices);
        b.setChoiceIndex (c.start, false);
        dragUp (c.upwards);
        EXPECT_EQ (b.getChoiceIndex(), c.expected);
        // StringArray gives an empty string for an index it does not have, so the empty list is
        // compared with a blank text.
        EXPECT_EQ (b.getDisplayText(), c.choices[c.expected]);
    }
}

// Only the sign of deltaY counts, not its size: 0.1 and 0.2 both move one step of 5. A purely
// sideways wheel has a deltaY of 0, which is not up, so it goes from 50 to 45.
TEST_F (DragValueBoxWindow, WheelUpStepsUpEveryOtherWheelStepsDown)
{
    const struct
    {
        const char* what;
        float deltaX, deltaY;
        double number;
        int choice;
    } cases[] = {
        { "up", 0.0f, 0.2f, 55.0, 2 },
        { "down", 0.0f, -0.2f, 45.0, 0 },
        { "sideways only", 0.3f, 0.0f, 45.0, 0 },
        { "sideways and up", -0.3f, 0.1f, 55.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        numberBox (makeBox (DragValueBox::numberMode), 0.0, 100.0, 5.0, 50.0);
        wheel (c.deltaX, c.deltaY);
        EXPECT_EQ (box->getValue(), c.number);
        EXPECT_EQ (changes, 1);

        auto& choices = makeBox (DragValueBox::choiceMode);
        choices.setChoices ({ "Low", "Mid", "High" });
        choices.setChoiceIndex (1, false);
        wheel (c.deltaX, c.deltaY);
        EXPECT_EQ (choices.getChoiceIndex(), c.choice);
    }

    // The ends hold.
    numberBox (makeBox (DragValueBox::numberMode), 0.0, 100.0, 5.0, 98.0);
    // A step of 5 from 98 would pass the end, so the value stops at 100.
    wheel (0.0f, 1.0f);
    EXPECT_EQ (box->getValue(), 100.0);
}

TEST_F (DragValueBoxWindow, TypedNumbersApplyOnReturnOrFocusLossAndEscapeKeepsTheValue)
{
    numberBox (makeBox (DragValueBox::numberMode), 0.0, 200.0, 1.0, 50.0);

    // A double click opens an editor over the box with the value, all selected and focused.
    juce::Component::SafePointer<juce::TextEditor> editor (startTyping());
    // The SafePointer turns null when the editor is deleted, which lets the checks below see the
    // deletion without touching freed memory.
    ASSERT_NE (editor, nullptr);
    // The editor starts with two decimals although a step of 1 shows none in the box.
    EXPECT_EQ (editor->getText(), "50.00");
    EXPECT_EQ (editor->getBounds(), box->getLocalBounds());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    // All five characters of "50.00" are selected, so the first one typed replaces them.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 5));

    // No minus sign can be typed; a value beyond the range is clamped.
    input.type ("-250");
    EXPECT_EQ (editor->getText(), "250");
    input.key (XK_Return);
    // The key travels through the X server, so its effect is waited for.
    uitest::waitFor ([&] { return box->getValue() != 50.0; });
    EXPECT_EQ (box->getValue(), 200.0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box->getInlineEditor(), nullptr);
    EXPECT_EQ (editor, nullptr);

    // Escape leaves the value, also once the focus loss that follows it has arrived.
    editor = startTyping();
    ASSERT_NE (editor, nullptr);
    input.type ("7");
    input.key (XK_Escape);
    uitest::pumpMessages (200);
    EXPECT_EQ (box->getValue(), 200.0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box->getInlineEditor(), nullptr);
    EXPECT_EQ (editor, nullptr);

    // Clicking elsewhere takes the focus and applies; of more than one point, the leading number.
    const struct
    {
        const char* typed;
        // 12.5 stays as typed although the step is 1: typing clamps to the range but does not snap
        // as a drag does.
        double value;
    } focusLosses[] = { { "12.5", 12.5 }, { "1.2.3", 1.2 } };

    for (const auto& c : focusLosses)
    {
        SCOPED_TRACE (c.typed);
        // A click moves the keyboard focus only to a component that wants it, so a plain one would
        // leave the editor open.
        struct FocusTaker final : juce::Component
        {
            FocusTaker() { setWantsKeyboardFocus (true); }
        } other;
        window.addAndMakeVisible (other);
        other.setBounds (10, 10, 40, 40);

        editor = startTyping();
        ASSERT_NE (editor, nullptr);
        input.type (c.typed);
        input.click (screenPointIn (other, 0.5f, 0.5f), uitest::leftButton);
        uitest::pumpMessages (100);
        EXPECT_NEAR (box->getValue(), c.value, 1.0e-9);
        EXPECT_EQ (box->getInlineEditor(), nullptr);
    }
}

TEST_F (DragValueBoxWindow, TheRightButtonAndChoiceModeOpenNoEditor)
{
    numberBox (makeBox (DragValueBox::numberMode), 0.0, 100.0, 1.0, 40.0);

    // The right button belongs to the box's right-click menu: no drag, no typing.
    input.moveTo (centre());
    input.press (uitest::rightButton, true);
    // With the left button these 60 pixels would add 40 (60 * 100 / 150), so a value still at 40
    // shows that the drag was refused.
    input.moveTo (centre() - juce::Point<int> (0, 60));
    input.press (uitest::rightButton, false);
    // Two quick presses make a right double click, which must not open the editor as a left one
    // does.
    for (int i = 0; i < 2; ++i)
    {
        input.press (uitest::rightButton, true);
        input.press (uitest::rightButton, false);
    }
    uitest::pumpMessages (100);
    EXPECT_EQ (box->getValue(), 40.0);
    EXPECT_EQ (box->getInlineEditor(), nullptr);
    EXPECT_EQ (changes, 0);

    auto& choices = makeBox (DragValueBox::choiceMode);
    choices.setChoices ({ "A", "B" });
    EXPECT_EQ (startTyping(), nullptr);
    // The child count also rules out an editor that was added but is not reported by
    // getInlineEditor.
    EXPECT_EQ (choices.getNumChildComponents(), 0);
}

// An editor closes in two steps. The box lets go of it and takes it off at once, but the object is
// deleted by a later message, because the handler that closes it is a member of that very editor
// and is still running.
TEST (DragValueBox, TheEditorLeavesAtOnceAndIsDeletedLaterWithoutAnsweringTwice)
{
    enum class Ending { returnKey, focusLoss, escapeKey };
    const struct
    {
        const char* what;
        Ending ending;
        double value;
    } cases[] = {
        { "Return", Ending::returnKey, 80.0 },
        { "focus loss", Ending::focusLoss, 80.0 },
        { "Escape", Ending::escapeKey, 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DragValueBox box (DragValueBox::numberMode);
        numberBox (box, 0.0, 100.0, 1.0, 30.0);
        int changes = 0;
        box.onChange = [&changes] { ++changes; };
        box.setSize (100, 24);

        box.beginTextEdit();
        juce::Component::SafePointer<juce::TextEditor> editor (box.getInlineEditor());
        ASSERT_NE (editor, nullptr);
        editor->setText ("80", false);

        // The framework calls these from the editor's own message handling.
        auto& callback = c.ending == Ending::returnKey ? editor->onReturnKey
                       : c.ending == Ending::focusLoss ? editor->onFocusLost : editor->onEscapeKey;
        // The reference names the editor's own function object and not a copy, so the box has to
        // cope with being called from inside the editor.
        callback();
        EXPECT_EQ (box.getValue(), c.value);
        EXPECT_EQ (changes, c.ending == Ending::escapeKey ? 0 : 1);
        EXPECT_EQ (box.getInlineEditor(), nullptr);
        ASSERT_NE (editor, nullptr);  // not deleted inside its own callback
        EXPECT_EQ (editor->getParentComponent(), nullptr);

        // Whatever arrives from it afterwards (the focus loss of its removal) settles nothing again.
        editor->setText ("5", false);
        // The handlers may be empty once the box has let go, and calling an empty std::function
        // throws.
        if (editor->onFocusLost)
            editor->onFocusLost();
        if (editor->onReturnKey)
            editor->onReturnKey();
        // The text is now 5, so a second commit would show in the value and not just in the
        // counter.
        EXPECT_EQ (box.getValue(), c.value);
        EXPECT_EQ (changes, c.ending == Ending::escapeKey ? 0 : 1);

        uitest::pumpMessages (30);
        EXPECT_EQ (editor, nullptr);
    }

    // An owner may delete the box from its change callback, inside the editor's Return.
    auto box = std::make_unique<DragValueBox> (DragValueBox::numberMode);
    numberBox (*box, 0.0, 100.0, 1.0, 10.0);
    box->setSize (100, 24);
    double seen = 0.0;
    // The value is read first: after the reset the box is gone, and with it the onChange member
    // that holds this lambda, so nothing may follow.
    box->onChange = [&box, &seen] { seen = box->getValue(); box.reset(); };
    box->beginTextEdit();
    juce::Component::SafePointer<juce::TextEditor> editor (box->getInlineEditor());
    ASSERT_NE (editor, nullptr);
    editor->setText ("64", false);
    editor->onReturnKey();
    // Getting here means that the Return handler came back although its box was deleted halfway,
    // so it must not touch the box after the change call.
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (seen, 64.0);
    ASSERT_NE (editor, nullptr);
    // A late focus loss with no box left to answer it: the handler has to notice that and do
    // nothing.
    editor->onFocusLost();
    uitest::pumpMessages (30);
    EXPECT_EQ (editor, nullptr);

    // A box destroyed while typing takes its editor along, after its late messages.
    box = std::make_unique<DragValueBox> (DragValueBox::numberMode);
    box->setSize (100, 24);
    box->beginTextEdit();
    editor = box->getInlineEditor();
    box.reset();
    // Destroying the box leaves the editor to the message queue too, so it is still alive here and
    // goes only when messages run.
    ASSERT_NE (editor, nullptr);
    editor->onFocusLost();
    uitest::pumpMessages (30);
    EXPECT_EQ (editor, nullptr);
}
