/*
 * Presses, deletes, renames and paints macro buttons in a live editor, then checks the switch
 * parameter, the drawn text and the stored names that result. The fixture's Pointer supplies the
 * mouse events, and a SwitchWatch records the parameter's values and gestures from the listener
 * side. Painting tests compare snapshots with the areas that MacroButton::layoutFace reports.
 * Rename tests put a FakeDesktopServices in place before the dialog opens, then answer it through
 * that object. Hold modes and links belong to the processor's engine and outlast a button, so the
 * tests that loop over cases set them afresh for each one.
 */
#include "MacroTestFixture.h"

#include "engines/MacroNamesStore.h"
#include "ui/look/CardColourSource.h"

using namespace macrotest;

namespace
{
class MacroButtonTest : public MacroFixture
{
};

// Stands in for the panel behind a row of buttons. It reports a colour but paints nothing itself,
// so a snapshot of it holds just its buttons; the transparent default means that it has no card
// colour of its own.
struct Card final : juce::Component, CardColourSource
{
    juce::Colour getCardColour() const override { return colour; }
    juce::Colour colour = juce::Colours::transparentBlack;
};
} // namespace

TEST_F (MacroButtonTest, ALeftClickSwitchesAToggleMacroInOneGesture)
{
    auto& button = addButton (2);
    SwitchWatch watch (switchOf (2));
    // Button indexes count from 0 and parameter IDs from 1, so index 2 drives macro_3_on.
    ASSERT_EQ (button.getSwitchParamID(), "macro_3_on");

    pointer.click (button);
    EXPECT_FLOAT_EQ (watch.value(), 1.0f);
    EXPECT_TRUE (button.getToggleState());
    // One click is one gesture however long it lasts, so both counts rise by one per click and
    // stay equal.
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);

    pointer.click (button);
    EXPECT_FLOAT_EQ (watch.value(), 0.0f);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (watch.begins, 2);
    EXPECT_EQ (watch.ends, 2);
}

TEST_F (MacroButtonTest, WhetherAPressHoldsIsDecidedWhenItStarts)
{
    auto& button = addButton (4);
    const struct
    {
        // The hold mode is set before the press and again before the release. The two floats are
        // the switch values expected between those moments and after the release.
        bool holdAtPress, holdAtRelease;
        float whilePressed, afterRelease;
    } cases[] = {
        { true, true, 1.0f, 0.0f },
        { true, false, 1.0f, 0.0f },   // switched to Toggle while held: still a hold press
        { false, true, 0.0f, 1.0f },   // switched to Hold while pressed: still a click
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hold at press " << c.holdAtPress << ", at release " << c.holdAtRelease);
        // Resets the switch before the watch is attached, so the reset is not among the values and
        // gestures counted below.
        switchOf (4).setValueNotifyingHost (0.0f);
        engine().setHold (4, c.holdAtPress);
        SwitchWatch watch (switchOf (4));

        pointer.press (button);
        uitest::pumpMessages (100);   // held a while, as a hand does
        EXPECT_FLOAT_EQ (watch.value(), c.whilePressed);
        EXPECT_EQ (button.getToggleState(), c.whilePressed > 0.5f);

        // Changes the mode in the middle of the press. The expected end value follows holdAtPress,
        // which shows that the release does not read the mode again.
        engine().setHold (4, c.holdAtRelease);
        pointer.release();
        EXPECT_NE (button.getState(), juce::Button::buttonDown);
        EXPECT_FLOAT_EQ (watch.value(), c.afterRelease);
        EXPECT_EQ (button.getToggleState(), c.afterRelease > 0.5f);
        EXPECT_EQ (watch.begins, watch.ends);
        // A hold press makes two complete gestures, one setting 1 at the press and one setting 0
        // at the release. A toggle click makes a single one.
        EXPECT_EQ (watch.begins, c.holdAtPress ? 2 : 1);
    }
}

TEST_F (MacroButtonTest, ARightPressOpensThePopupAndNeverChangesTheSwitch)
{
    auto& button = addButton (0);
    for (bool hold : { false, true })
    {
        SCOPED_TRACE (hold ? "hold" : "toggle");
        engine().setHold (0, hold);
        // A new watch per mode starts with an empty record, so the checks for hold cannot be met
        // by what happened under toggle.
        SwitchWatch watch (switchOf (0));

        pointer.click (button, Pointer::right);
        EXPECT_NE (button.getState(), juce::Button::buttonDown);
        EXPECT_FLOAT_EQ (watch.value(), 0.0f);
        // Stricter than the value check above: a switch that went to 1 and back to 0 would read 0
        // but leave two entries here.
        EXPECT_TRUE (watch.values.empty());
        EXPECT_EQ (watch.begins, 0);
        EXPECT_EQ (openCallOuts().size(), 1u);

        // Without this the call-out of the toggle pass would still be open in the hold pass, which
        // expects exactly one.
        tracker().closeAll();
        EXPECT_TRUE (openCallOuts().empty());
    }

    // The swallowed release leaves the next left click working.
    engine().setHold (0, false);
    pointer.click (button);
    EXPECT_FLOAT_EQ (switchOf (0).getValue(), 1.0f);
}

TEST_F (MacroButtonTest, AButtonDeletedDuringAHoldPressReleasesItsSwitch)
{
    auto& button = addButton (1);
    engine().setHold (1, true);
    // The watch refers to the parameter, which the processor owns, so it can still be read once
    // the button is gone.
    SwitchWatch watch (switchOf (1));

    pointer.press (button);
    ASSERT_FLOAT_EQ (watch.value(), 1.0f);

    // Deletes the button in the middle of its press; the reference must not be used after this
    // line. No release event arrives, so the button's own end has to set the switch back to 0, in
    // a second gesture.
    buttons.removeObject (&button);
    EXPECT_FLOAT_EQ (watch.value(), 0.0f);
    EXPECT_EQ (watch.begins, 2);
    EXPECT_EQ (watch.ends, 2);
}

TEST_F (MacroButtonTest, TheBadgeShowsHoldAndTheLinkCountWhenThereIsRoom)
{
    const struct
    {
        // The face keeps 6 pixels free on each side, so the text height is the height less 12. The
        // badge needs 30 of them: 42 - 12 = 30 shows it, 41 - 12 = 29 does not.
        int height;
        bool hold;
        int links;
        const char* badge;
    } cases[] = {
        { 48, true, 3, "HOLD - 3 linked" },
        { 40, true, 3, "" },        // 28 pixels of text height: the name only
        { 42, true, 0, "HOLD" },    // 30 pixels: room for the badge
        { 41, false, 2, "" },
        { 48, false, 0, "" },       // a toggle without links
        { 48, false, 1, "1 linked" },
    };

    const char* linkIDs[] = { "control_gate_amount", "character_low_gain", "air_high" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.height << " px, hold " << c.hold << ", " << c.links << " links");
        const auto layout = MacroButton::layoutFace (96, c.height, c.hold, c.links);
        EXPECT_EQ (layout.badgeText, c.badge);

        const int textHeight = c.height - 12;
        if (juce::String (c.badge).isNotEmpty())
        {
            // The badge takes the lowest 13 pixels of the text area and the name the rest. At
            // height 48 the text height is 36, so the badge starts at 6 + 36 - 13 = 29 and the
            // name is 23 high.
            EXPECT_EQ (layout.badgeArea, juce::Rectangle<int> (6, 6 + textHeight - 13, 84, 13));
            EXPECT_EQ (layout.nameArea, juce::Rectangle<int> (6, 6, 84, textHeight - 13));
        }
        else
        {
            EXPECT_EQ (layout.nameArea, juce::Rectangle<int> (6, 6, 84, textHeight));
        }

        // What the painted button shows: its name always, the badge row only with a badge.
        for (auto* id : linkIDs)
            engine().removeLink (5, id);
        // The engine keeps links from one case to the next, so the loop above removes the three
        // IDs first. Otherwise the painted count would include links of earlier cases.
        for (int i = 0; i < c.links; ++i)
            ASSERT_TRUE (engine().addLink (5, linkIDs[i]));
        engine().setHold (5, c.hold);

        auto& button = addButton (5, { 10, 10, 96, c.height });
        // Asks for the row with hold on and one link, so that a case without a badge still has a
        // place to look for stray text. countTextPixels returns 0 if the area is empty.
        const auto badgeRow = MacroButton::layoutFace (96, c.height, true, 1).badgeArea;
        EXPECT_GT (countTextPixels (button, layout.nameArea), 10);
        if (juce::String (c.badge).isNotEmpty())
            EXPECT_GT (countTextPixels (button, badgeRow), 10);
        else
            EXPECT_EQ (countTextPixels (button, badgeRow), 0);
        // Each case places its button at the same spot, so the old one goes first.
        buttons.removeObject (&button);
    }

    // Outside the box the layout gives no area below zero.
    const auto tiny = MacroButton::layoutFace (8, 8, true, 4);
    // A side of 8 less the 12 of margin would be -4; the layout gives 0 instead.
    EXPECT_TRUE (tiny.badgeText.isEmpty());
    EXPECT_EQ (tiny.nameArea, juce::Rectangle<int> (6, 6, 0, 0));
}

TEST_F (MacroButtonTest, ALinkAddedElsewhereRepaintsTheCountAtOnce)
{
    auto& button = addButton (0);
    // Waits for the window's first paint, so that it cannot be taken later for the repaint under
    // test.
    ASSERT_TRUE (waitFor ([&] { return button.paints > 0; }));
    const auto badgeRow = MacroButton::layoutFace (96, 48, true, 1).badgeArea;
    EXPECT_EQ (countTextPixels (button, badgeRow), 0);
    // Lets paints that are already due arrive before the count is noted.
    uitest::pumpMessages (100);
    // Snapshots paint too: count only what the window paints.
    const int before = button.paints;

    ASSERT_TRUE (engine().addLink (0, "control_gate_amount"));
    // No snapshot is taken while waiting, because it would raise the count by itself. The pixel
    // check comes after it for that reason.
    EXPECT_TRUE (waitFor ([&] { return button.paints > before; }));
    EXPECT_GT (countTextPixels (button, badgeRow), 10);
}

TEST_F (MacroButtonTest, RenamingStoresTheTrimmedNameAndBlankNamesChangeNothing)
{
    const struct
    {
        const char* typed;
        int result;
        const char* shown;
        // Tells whether a names file should exist afterwards. A blank or cancelled entry must not
        // even create one holding the default name.
        bool stored;
    } cases[] = {
        { "  Lead Vox  ", 1, "Lead Vox", true },
        { "   ", 1, "Macro 3", false },
        { "", 1, "Macro 3", false },
        { "Lead Vox", 0, "Macro 3", false },   // "Cancel"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "'" << c.typed << "', result " << c.result);
        // Removes the name stored by the case before. The button has to be made after this to
        // start as "Macro 3".
        velmor::test::clearSettingsFolder();
        uitest::FakeDesktopServices desktop;
        auto& button = addButton (2);
        ASSERT_EQ (button.getMacroName(), "Macro 3");

        button.showRenameDialog();
        ASSERT_EQ (desktop.dialogs.size(), 1u);
        const auto& dialog = desktop.dialogs[0].dialog;
        EXPECT_EQ (dialog.title, "Rename Macro");
        EXPECT_TRUE (dialog.message.isEmpty());
        EXPECT_EQ (dialog.icon, juce::MessageBoxIconType::NoIcon);
        ASSERT_EQ (dialog.fields.size(), 1);
        EXPECT_EQ (dialog.fields[0].name, "name");
        EXPECT_EQ (dialog.fields[0].initialText, "Macro 3");
        ASSERT_EQ (dialog.buttons.size(), 2);
        EXPECT_EQ (dialog.buttons[0].text, "Rename");
        EXPECT_EQ (dialog.buttons[0].result, 1);
        EXPECT_EQ (dialog.buttons[0].key, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (dialog.buttons[1].text, "Cancel");
        EXPECT_EQ (dialog.buttons[1].result, 0);
        EXPECT_EQ (dialog.buttons[1].key, juce::KeyPress (juce::KeyPress::escapeKey));

        // The last case types a valid name but answers 0, so it is the result that stops the
        // rename there, not the text.
        ASSERT_TRUE (desktop.answerDialog (c.result, { c.typed }));
        EXPECT_FALSE (desktop.isNewestDialogOpen());
        EXPECT_EQ (button.getMacroName(), c.shown);
        EXPECT_EQ (getMacroNamesFile().existsAsFile(), c.stored);

        // As after a restart: a new button reads the stored name.
        auto& again = addButton (2, { 120, 10, 96, 48 });
        EXPECT_EQ (again.getMacroName(), c.shown);
        if (c.stored)
            EXPECT_EQ (loadMacroNames()[2], c.shown);

        // Removes both buttons, so the next case starts with a new one that takes its name from
        // the cleared folder.
        buttons.clear();
    }
}

TEST_F (MacroButtonTest, OnlyTheOpenRenameDialogIsAnswered)
{
    uitest::FakeDesktopServices desktop;
    auto& button = addButton (2);

    button.showRenameDialog();
    button.showRenameDialog();
    // Closed dialogs stay in the list, so the replaced one can still be inspected at index 0.
    ASSERT_EQ (desktop.dialogs.size(), 2u);
    EXPECT_FALSE (*desktop.dialogs[0].open);   // replaced, and closed
    EXPECT_TRUE (*desktop.dialogs[1].open);

    // What the modal manager does with a replaced dialog: it still calls back, with 0.
    auto replaced = desktop.dialogs[0].onDone;
    replaced (0, { "Macro 3" });
    EXPECT_TRUE (desktop.isNewestDialogOpen());
    // Even an accepting result from the replaced dialog is ignored: no rename, and no names file.
    replaced (1, { "Stale" });
    EXPECT_EQ (button.getMacroName(), "Macro 3");
    EXPECT_FALSE (getMacroNamesFile().existsAsFile());

    ASSERT_TRUE (desktop.answerDialog (1, { "Fresh" }));
    EXPECT_EQ (button.getMacroName(), "Fresh");
    EXPECT_EQ (loadMacroNames()[2], "Fresh");
}

TEST_F (MacroButtonTest, ARenameDialogOutlivingItsButtonDoesNothing)
{
    uitest::FakeDesktopServices desktop;
    auto& button = addButton (6);
    button.showRenameDialog();
    // Copies the callback while the button exists, so that it can be called after the button and
    // its dialog have gone.
    auto late = desktop.dialogs[0].onDone;

    buttons.removeObject (&button);
    // Deleting the button closes its dialog, which leaves nothing to answer.
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    EXPECT_FALSE (desktop.answerDialog (1, { "Ghost" }));

    // Calls back with no field texts at all, then with an accepting answer. Neither may reach the
    // deleted button or store a name.
    late (0, {});
    late (1, { "Ghost" });
    EXPECT_FALSE (getMacroNamesFile().existsAsFile());
}

TEST_F (MacroButtonTest, ScreenshotARowOfButtonsInEveryTheme)
{
    // Names, holds, links and switch values are set once, before the loop, and the buttons built
    // for each theme pick them up.
    setMacroName (3, "Lead Vocal Doubler Wide");
    engine().setHold (2, true);
    ASSERT_TRUE (engine().addLink (2, "control_gate_amount"));
    ASSERT_TRUE (engine().addLink (2, "air_high"));
    for (auto* id : { "character_low_gain", "character_mid_gain", "character_high_gain" })
        ASSERT_TRUE (engine().addLink (3, id));
    switchOf (1).setValueNotifyingHost (1.0f);
    switchOf (3).setValueNotifyingHost (1.0f);
    uitest::pumpMessages (50);

    // Five columns of 96 pixels with gaps of 8: the last starts at 8 + 4 * 104 = 424 and ends at
    // 520, which leaves 8 at the right edge.
    constexpr int rowWidth = 5 * 104 + 8, rowHeight = 64;
    juce::Image sheet (juce::Image::RGB, rowWidth, rowHeight * numThemes, true);
    juce::Graphics g (sheet);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        setCurrentTheme (theme);

        // Declared before the row, so the buttons are destroyed before the card that is their
        // parent.
        Card card;
        card.setSize (rowWidth, rowHeight);
        // Theme 8 draws on a light card.
        if (theme == ThemeIndex::nubri)
            card.colour = juce::Colour (0xffa7e00b);

        juce::OwnedArray<MacroButton> row;
        for (int i = 0; i < 5; ++i)
        {
            auto* button = row.add (std::make_unique<MacroButton> (i, processor->apvts, processor->midiLearn, processor->hotkeys,
                                                                   processor->macroEngine));
            // The fifth button is 40 high, too low for a badge, so the picture also shows a face
            // with the name alone.
            button->setBounds (8 + i * 104, 8, 96, i == 4 ? 40 : 48);
            card.addAndMakeVisible (*button);
        }

        // The card's snapshot is see-through between the buttons, so the background has to be
        // filled in before the picture is drawn over it.
        g.setColour (card.colour.isTransparent() ? getThemeBackgroundColour() : card.colour);
        g.fillRect (0, theme * rowHeight, rowWidth, rowHeight);
        const auto picture = card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
        g.drawImageAt (picture, 0, theme * rowHeight);

        // The names are written in the text colour of the card they sit on (these two have no links
        // and no hold).
        for (auto* button : { row[0], row[4] })
        {
            // layoutFace works from the button's own corner; adding the button's position moves
            // the area into the card's picture.
            const auto name = MacroButton::layoutFace (button->getWidth(), button->getHeight(), false, 0).nameArea
                              + button->getPosition();
            // Smoothed text edges blend with the background, so it is the pixel nearest to the
            // expected colour that counts, with a distance of up to 8 allowed.
            EXPECT_LE (uitest::nearestDistance (picture, name, getCardTextColour (*button)), 8) << theme << ", " << button->getMacroName();
        }

        if (theme == ThemeIndex::nubri)
        {
            EXPECT_TRUE (isOnLightCard (*row[0]));
            EXPECT_EQ (getCardTextColour (*row[0]), cardTextOnLightCard);
        }
    }

    uitest::writeScreenshot (sheet, "macro-buttons-themes");
}
