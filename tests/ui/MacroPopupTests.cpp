/*
 * Checks the popup that a macro button opens on a right click: its layout, link list, mode switch,
 * learn buttons, rename entry and colours. Layout tests build the content alone with makeContent,
 * while the others open it through a button so that the call-out, its closing and the button's
 * repaint take part. Components are found by their exact text in tree order, so a changed caption
 * or child order shows up here. Clicking and closing partly work through posted messages, hence
 * the waits. A popup pointer is good only until that popup closes, and tests fetch a new one after
 * reopening.
 */
#include "MacroTestFixture.h"

#include "ui/editor/MacroPopup.h"
#include "ui/look/Contrast.h"

#include "ui/ContrastTestHelpers.h"

using namespace macrotest;

namespace
{
class MacroPopupTest : public MacroFixture
{
protected:
    // Builds the content without a button or call-out box, and the caller owns it. Its bounds are
    // therefore those it gives itself, and an empty onRename is enough as long as Rename is not
    // clicked.
    std::unique_ptr<juce::Component> makeContent (int index, std::function<void()> onRename = {})
    {
        return createMacroPopupContent (std::move (onRename), processor->midiLearn, processor->hotkeys, processor->macroEngine, index,
                                        MacroEngine::getMacroParamID (index));
    }

    // Opens the button's popup as a user does, with a right click.
    juce::CallOutBox* openPopup (MacroButton& button)
    {
        pointer.click (button, Pointer::right);
        // Gives up after two seconds and returns null unless exactly one call-out is open, so a
        // popup left over from an earlier step also fails here. Callers check for null before they
        // use the box.
        if (! waitFor ([] { return openCallOuts().size() == 1; }))
            return nullptr;
        return openCallOuts().front();
    }

    static bool popupsClosed()
    {
        // Waits rather than looks once, since a call-out may close some messages after the click
        // that dismissed it.
        return waitFor ([] { return openCallOuts().empty(); });
    }

    // Sends a controller message with value 100 at the start of a silent stereo block, along the
    // path a host would use. Tests call prepareToPlay first, with the same block size of 256.
    // Channels count from 1.
    void feedControlChange (int channel, int controller)
    {
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, 100), 0);
        processor->processBlock (block, midi);
    }
};

// Finds the content's one viewport at whatever depth it sits. The reference lasts as long as the
// content.
juce::Viewport& viewportOf (juce::Component& content)
{
    auto viewports = findAll<juce::Viewport> (content);
    EXPECT_EQ (viewports.size(), 1u);
    return *viewports.front();
}

// Must match the popup's note word for word, because findLabels compares whole texts.
const char* const emptyNoteText = "Nothing linked yet. Right-click any knob, slider or toggle and choose Add to Macro.";
} // namespace

TEST_F (MacroPopupTest, LaysOutItsRowsIn270By336)
{
    auto content = makeContent (0);
    ASSERT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 270, 336));

    // Both binding labels read the same while nothing is bound, so their order in the tree tells
    // them apart: MIDI first, then hotkey.
    const auto notBound = findLabels (*content, "Not bound");
    ASSERT_EQ (notBound.size(), 2u);
    auto& viewport = viewportOf (*content);

    const struct
    {
        const char* what;
        juce::Component* component;
        // Bounds are relative to the parent. Down the column each block starts where the last
        // ended plus a gap: Rename ends at 10 + 26 = 36 and Mode starts at 44. The viewport ends
        // at 196 + 130 = 326, 10 above the lower edge.
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "Rename...", findButton (*content, "Rename..."), { 10, 10, 250, 26 } },
        { "Mode", findLabels (*content, "Mode").front(), { 10, 44, 36, 22 } },
        { "Toggle", findButton (*content, "Toggle"), { 48, 44, 103, 22 } },
        { "Hold", findButton (*content, "Hold"), { 155, 44, 103, 22 } },
        { "MIDI label", notBound[0], { 10, 74, 250, 16 } },
        { "MIDI Learn", findButton (*content, "MIDI Learn"), { 10, 90, 250, 26 } },
        { "hotkey label", notBound[1], { 10, 124, 250, 16 } },
        { "Hotkey Learn", findButton (*content, "Hotkey Learn"), { 10, 140, 250, 26 } },
        { "header", findLabels (*content, "Linked settings (0)").front(), { 10, 176, 250, 20 } },
        { "viewport", &viewport, { 10, 196, 250, 130 } },
        { "empty note", findLabels (*content, emptyNoteText).front(), { 12, 198, 246, 126 } },
    };

    for (const auto& c : cases)
    {
        // findButton returns null for a missing caption, so this stops the test, with the row's
        // name, before the pointer is used.
        ASSERT_NE (c.component, nullptr) << c.what;
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;
        EXPECT_TRUE (c.component->isVisible()) << c.what;
    }

    // Toggle is lit for a toggle macro, and the empty list still takes one row's height.
    EXPECT_TRUE (findButton (*content, "Toggle")->getToggleState());
    EXPECT_FALSE (findButton (*content, "Hold")->getToggleState());
    ASSERT_NE (viewport.getViewedComponent(), nullptr);
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), 26);
}

TEST_F (MacroPopupTest, SevenLinksScrollInRowsAsWideAsTheViewportLessItsScrollBar)
{
    const char* ids[] = { "control_gate_amount", "control_compressor_macro", "control_color_amount", "control_deesser_amount",
                          "character_low_gain", "power_amount", "air_high" };
    for (auto* id : ids)
        ASSERT_TRUE (engine().addLink (7, id));

    auto content = makeContent (7);
    auto& viewport = viewportOf (*content);
    auto* list = viewport.getViewedComponent();
    ASSERT_NE (list, nullptr);

    // The scroll bar takes its thickness from the row width. Rows laid out at the full width would
    // run under the bar or bring up a horizontal one.
    const int rowWidth = viewport.getWidth() - viewport.getScrollBarThickness();
    // Seven rows of 26 make 182, more than the 130 that the viewport shows.
    EXPECT_EQ (list->getHeight(), 182);
    EXPECT_EQ (list->getWidth(), rowWidth);
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());
    EXPECT_EQ (viewport.getViewWidth(), rowWidth);

    viewport.setViewPosition (0, 1000);
    // A request for 1000 is cut to the furthest useful position, 182 - 130 = 52, where the last
    // row sits at the lower edge.
    EXPECT_EQ (viewport.getViewPositionY(), 182 - 130);

    EXPECT_EQ (findLabels (*content, "Linked settings (7)").size(), 1u);
    // The note stays in the tree and is merely hidden, which is why it is found here and then
    // tested for visibility.
    EXPECT_FALSE (findLabels (*content, emptyNoteText).front()->isVisible());

    // Each row: the link's name and stored value, and its "Delete" at the right.
    const auto infos = engine().getLinkInfos (7);
    // The buttons come back in tree order, so entry i must belong to link i of the engine's list.
    // The checks below depend on both orders agreeing.
    const auto deletes = findAll<juce::TextButton> (*list, [] (juce::TextButton& b) { return b.getButtonText() == "Delete"; });
    ASSERT_EQ (deletes.size(), 7u);
    for (size_t i = 0; i < deletes.size(); ++i)
    {
        auto* row = deletes[i]->getParentComponent();
        // Row i starts at i * 26, so the third row is at 52, with no gap between rows.
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, (int) i * 26, rowWidth, 26));
        EXPECT_EQ (deletes[i]->getBounds(), juce::Rectangle<int> (rowWidth - 52, 2, 52, 22));
        EXPECT_EQ (findLabels (*row, infos[i].displayName + "  (" + infos[i].valueText + ")").size(), 1u) << infos[i].displayName;
    }
    // Links keep the order in which they were added. The shown name need not resemble the ID:
    // power_amount, added sixth, reads "Texture: Amount".
    EXPECT_EQ (infos[0].displayName, "Control: Gate");
    EXPECT_EQ (infos[5].displayName, "Texture: Amount");
}

TEST_F (MacroPopupTest, ALinkWhoseParameterIsGoneShowsItsIdAlone)
{
    // The first link names a parameter that the processor does not have, the second a real one.
    // The file has to be written before the processor that reads it is made.
    velmor::test::writeSettingsFile ("macroLinks.json",
                                     R"([{"hold":false,"links":[{"paramID":"retired_knob","value":0.5},)"
                                     R"({"paramID":"control_gate_amount","value":0.25}]}])");
    // SetUp has already built a processor without this file, so a second one is needed to load it.
    makeProcessorAndEditor();
    ASSERT_EQ (engine().getNumLinks (0), 2);

    auto content = makeContent (0);
    // The match is on the whole text, so a row that added an empty pair of brackets after the ID
    // would not be found.
    EXPECT_EQ (findLabels (*content, "retired_knob").size(), 1u);
    // Takes the value text from the engine instead of spelling it out, so the test does not depend
    // on how the parameter formats 0.25.
    const auto gate = engine().getLinkInfos (0)[1];
    EXPECT_TRUE (gate.valueText.isNotEmpty());
    EXPECT_EQ (findLabels (*content, "Control: Gate  (" + gate.valueText + ")").size(), 1u);
    EXPECT_EQ (findLabels (*content, "Linked settings (2)").size(), 1u);
}

TEST_F (MacroPopupTest, DeletingTheLastLinkShowsTheEmptyNoteAndClearsTheBadge)
{
    auto& button = addButton (0);
    ASSERT_TRUE (engine().addLink (0, "control_gate_amount"));
    const auto badgeRow = MacroButton::layoutFace (96, 48, true, 1).badgeArea;
    // Confirms that the badge is there to begin with; otherwise its absence at the end would prove
    // nothing.
    ASSERT_GT (countTextPixels (button, badgeRow), 10);

    auto* box = openPopup (button);
    ASSERT_NE (box, nullptr);
    auto* remove = findButton (*box, "Delete");
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (findLabels (*box, "Linked settings (1)").size(), 1u);
    EXPECT_FALSE (findLabels (*box, emptyNoteText).front()->isVisible());

    pointer.click (*remove);
    // The click posts the removal instead of doing it at once, so the count is awaited. The Delete
    // button goes with its row, and its pointer is not used again.
    ASSERT_TRUE (waitFor ([&] { return engine().getNumLinks (0) == 0; }));

    EXPECT_EQ (findLabels (*box, "Linked settings (0)").size(), 1u);
    EXPECT_TRUE (findLabels (*box, emptyNoteText).front()->isVisible());
    EXPECT_EQ (findButton (*box, "Delete"), nullptr);
    EXPECT_EQ (openCallOuts().size(), 1u);   // the popup stays open

    // The button must have heard of the change from the engine, since the test does not touch it.
    EXPECT_EQ (countTextPixels (button, badgeRow), 0);
}

TEST_F (MacroPopupTest, HoldIsStoredOnlyWhenItChangesAndTheBadgeShowsIt)
{
    auto& button = addButton (0);
    const auto badgeRow = MacroButton::layoutFace (96, 48, true, 1).badgeArea;
    auto* box = openPopup (button);
    ASSERT_NE (box, nullptr);
    auto* hold = findButton (*box, "Hold");
    auto* toggle = findButton (*box, "Toggle");
    const auto linksFile = MacroEngine::getMacroLinksFile();
    // With the file gone, its presence after a click shows that this click stored something. It is
    // deleted again before the click that should store nothing.
    linksFile.deleteFile();

    pointer.click (*hold);
    EXPECT_TRUE (engine().isHold (0));
    EXPECT_TRUE (hold->getToggleState());
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_TRUE (linksFile.existsAsFile());
    EXPECT_TRUE (waitFor ([&] { return countTextPixels (button, badgeRow) > 10; })) << "no HOLD badge";

    linksFile.deleteFile();
    // Hold is already on. The second click must leave it lit, not switch it off, and must not
    // write the file.
    pointer.click (*hold);
    EXPECT_TRUE (engine().isHold (0));
    EXPECT_TRUE (hold->getToggleState());
    EXPECT_FALSE (linksFile.existsAsFile());

    pointer.click (*toggle);
    EXPECT_FALSE (engine().isHold (0));
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_FALSE (hold->getToggleState());
    EXPECT_TRUE (linksFile.existsAsFile());
    EXPECT_EQ (openCallOuts().size(), 1u);
}

TEST_F (MacroPopupTest, LearnButtonsArmTheEnginesCloseThePopupAndOfferRemovalNextTime)
{
    // Prepares the processor for the block that feedControlChange sends through it.
    processor->prepareToPlay (48000.0, 256);
    auto& button = addButton (3);
    const auto id = button.getSwitchParamID();

    const struct
    {
        // One row per kind of binding. teach sends the input that a learning engine turns into a
        // binding, bindingText reads the result, and labelIndex is the place of that kind's label
        // in the popup.
        const char* learn;
        const char* remove;
        std::function<void()> teach;
        std::function<juce::String()> bindingText;
        int labelIndex;
    } rows[] = {
        { "MIDI Learn", "Remove MIDI Learn", [&] { feedControlChange (1, 20); },
          [&] { return processor->midiLearn.getParameterBindingText (id); }, 0 },
        { "Hotkey Learn", "Remove Hotkey", [&] { processor->hotkeys.handleKeyDown (juce::KeyPress ('k'), processor->apvts); },
          [&] { return processor->hotkeys.getParameterBindingText (id); }, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.learn);
        auto* box = openPopup (button);
        ASSERT_NE (box, nullptr);
        auto* learn = findButton (*box, row.learn);
        ASSERT_NE (learn, nullptr);
        pointer.click (*learn);
        EXPECT_TRUE (popupsClosed());

        // The test does not start learning itself, so a binding can arise here only if the click
        // above armed the engine.
        row.teach();
        const auto text = row.bindingText();
        EXPECT_TRUE (text.isNotEmpty());

        // The first popup has closed and its pointers with it, so the new one is looked up from
        // scratch.
        box = openPopup (button);
        ASSERT_NE (box, nullptr);
        auto* remove = findButton (*box, row.remove);
        ASSERT_NE (remove, nullptr);
        // The removal caption takes the place of the learn caption. Whole texts are compared, so
        // "Remove MIDI Learn" does not count as "MIDI Learn".
        EXPECT_EQ (findButton (*box, row.learn), nullptr);
        auto labels = findAll<juce::Label> (*box, [&] (juce::Label& l) { return l.getText() == text || l.getText() == "Not bound"; });
        ASSERT_EQ (labels.size(), 2u);
        // In the MIDI pass the labels read binding, then "Not bound"; in the hotkey pass it is the
        // other way round, because the MIDI binding was removed at the end of the first pass.
        EXPECT_EQ (labels[(size_t) row.labelIndex]->getText(), text);

        pointer.click (*remove);
        EXPECT_TRUE (popupsClosed());
        EXPECT_TRUE (row.bindingText().isEmpty());
    }
}

TEST_F (MacroPopupTest, RenameOpensTheButtonsDialogAndClosesThePopup)
{
    // In place before the popup opens, so the rename dialog is recorded here and not shown on the
    // desktop.
    uitest::FakeDesktopServices desktop;
    auto& button = addButton (1);
    auto* box = openPopup (button);
    ASSERT_NE (box, nullptr);

    pointer.click (*findButton (*box, "Rename..."));
    EXPECT_TRUE (popupsClosed());
    ASSERT_EQ (desktop.dialogs.size(), 1u);
    EXPECT_EQ (desktop.dialogs[0].dialog.title, "Rename Macro");
    // Answers the dialog after its popup has gone, so the rename must not depend on the popup
    // still being there.
    ASSERT_TRUE (desktop.answerDialog (1, { "Bright" }));
    EXPECT_EQ (button.getMacroName(), "Bright");
}

TEST_F (MacroPopupTest, APopupOutlivingItsButtonRenamesNothing)
{
    uitest::FakeDesktopServices desktop;
    auto& button = addButton (1);
    auto* box = openPopup (button);
    ASSERT_NE (box, nullptr);

    // Deletes the button but leaves its popup open, so the popup's rename callback now points to a
    // button that no longer exists.
    buttons.removeObject (&button);
    ASSERT_EQ (openCallOuts().size(), 1u);

    pointer.click (*findButton (*box, "Rename..."));
    EXPECT_TRUE (popupsClosed());
    // The click still closes the popup, but no dialog may open for the deleted button.
    EXPECT_TRUE (desktop.dialogs.empty());
}

TEST_F (MacroPopupTest, ClosingTheEditorClosesThePopup)
{
    auto& button = addButton (0);
    ASSERT_TRUE (engine().addLink (0, "control_gate_amount"));
    auto* box = openPopup (button);
    ASSERT_NE (box, nullptr);

    // A SafePointer turns null when its component is deleted, so the checks below can tell deleted
    // from merely hidden without touching freed memory.
    juce::Component::SafePointer<juce::Component> popup (box);
    std::vector<juce::Component::SafePointer<juce::Component>> popupButtons;
    for (auto* b : findAll<juce::TextButton> (*box))
        popupButtons.emplace_back (b);
    // Rename, Toggle, Hold, the two learn buttons and one Delete for the single link.
    ASSERT_EQ (popupButtons.size(), 6u);

    // A "Delete" clicked just before: its posted step is still on its way when the editor goes.
    findButton (*box, "Delete")->onClick();
    // The handler was called directly because pointer.click pumps messages for 300 ms, which would
    // run the posted step while the editor still exists.
    editor.reset();
    EXPECT_EQ (popup, nullptr);
    EXPECT_TRUE (openCallOuts().empty());
    for (auto& b : popupButtons)
        EXPECT_EQ (b, nullptr);

    // The posted step finds its list gone and removes nothing.
    uitest::pumpMessages (100);
    // The link is still there: the posted step ran after its list had gone and did nothing.
    EXPECT_EQ (engine().getNumLinks (0), 1);
}

TEST_F (MacroPopupTest, ScreenshotThePopupWithLinksAndEmpty)
{
    // Macro 0 gets the five links and hold mode, while macro 1 is left as it is for the empty
    // picture.
    for (auto* id : { "control_gate_amount", "character_low_gain", "atmosphere_reverb_amount", "power_amount", "air_high" })
        ASSERT_TRUE (engine().addLink (0, id));
    engine().setHold (0, true);

    // The list's header is written in the text colour, the empty list's note in the muted one,
    // lifted to read on the call-out's body.
    const struct
    {
        int index;
        const char* name;
        juce::String label;
        juce::Colour colour;
    } shots[] = { { 0, "macro-popup-links", "Linked settings (5)", getThemeColour (Palette::text) },
                  { 1, "macro-popup-empty", emptyNoteText,
                    withContrastAgainst (getThemeColour (Palette::mutedText), getCallOutBodyColour(), smallTextContrast) } };

    for (const auto& shot : shots)
    {
        // The second button sits at x = 10 + 110 = 120, beside the first, which stays in the
        // editor.
        auto& button = addButton (shot.index, { 10 + shot.index * 110, 10, 96, 48 });
        auto* box = openPopup (button);
        ASSERT_NE (box, nullptr);
        uitest::pumpMessages (50);
        const auto image = uitest::snapshot (*box);
        const auto labels = findLabels (*box, shot.label);
        ASSERT_EQ (labels.size(), 1u) << shot.label;
        // areaIn gives the label's place within the box, so the colour is sought in that label's
        // pixels alone and not in other text of the same colour.
        EXPECT_LE (uitest::nearestDistance (image, uitest::areaIn (*box, *labels.front()), shot.colour), 8) << shot.name;
        uitest::writeScreenshot (image, shot.name);
        tracker().closeAll();
        // The next pass opens another popup, and openPopup accepts exactly one.
        ASSERT_TRUE (popupsClosed());
    }
}

TEST_F (MacroPopupTest, EveryTextStandsOutFromItsBackgroundInEveryTheme)
{
    for (auto* id : { "control_gate_amount", "atmosphere_reverb_amount" })
        ASSERT_TRUE (engine().addLink (0, id));
    auto& linked = addButton (0, { 10, 10, 96, 48 });
    auto& empty = addButton (1, { 120, 10, 96, 48 });

    for (int theme = 0; theme < numThemes; ++theme)
        for (auto* button : { &linked, &empty })
        {
            SCOPED_TRACE (getThemeName (theme) + (button == &linked ? ", with links" : ", empty"));
            // The theme changes while no popup is open, so each popup is built and painted in the
            // theme being tested.
            setCurrentTheme (theme);
            auto* box = openPopup (*button);
            ASSERT_NE (box, nullptr);
            uitest::pumpMessages (50);

            // Over the editor it opens from: every caption, binding line, note, link and key.
            const auto image = contrasttest::snapshotOver (*box, getThemeBackgroundColour());
            const int texts = contrasttest::expectEveryTextReads (image, *box, *box);
            // A lower bound on the number of texts checked, because a search that found none would
            // otherwise pass. Links add their own names and Delete buttons, hence 12 against 9.
            EXPECT_GE (texts, button == &linked ? 12 : 9);
            tracker().closeAll();
            ASSERT_TRUE (popupsClosed());
        }
    setCurrentTheme (0);
}

TEST_F (MacroPopupTest, LearnButtonsDoWhatTheySayWhenABindingComesOrGoesWhileOpen)
{
    processor->prepareToPlay (48000.0, 256);
    auto& button = addButton (4);
    const auto id = button.getSwitchParamID();
    auto& midi = processor->midiLearn;
    auto& hotkeys = processor->hotkeys;

    const struct
    {
        // The functions work on the engines directly, past the popup. start arms learning, deliver
        // sends the input to be learned, and unbind removes the binding.
        const char* learn;
        const char* remove;
        std::function<void()> start;
        std::function<void()> deliver;
        std::function<void()> unbind;
        std::function<juce::String()> bindingText;
        std::function<bool()> learning;
    } rows[] = {
        { "MIDI Learn", "Remove MIDI Learn", [&] { midi.startLearningParameter (id); }, [&] { feedControlChange (1, 21); },
          [&] { midi.removeParameterBindings (id); }, [&] { return midi.getParameterBindingText (id); },
          [&] { return midi.isLearning(); } },
        { "Hotkey Learn", "Remove Hotkey", [&] { hotkeys.startLearningParameter (id); },
          [&] { hotkeys.handleKeyDown (juce::KeyPress ('j'), processor->apvts); }, [&] { hotkeys.removeParameterBindings (id); },
          [&] { return hotkeys.getParameterBindingText (id); }, [&] { return hotkeys.isLearning(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.learn);

        // A binding made elsewhere while the popup says there is none: its "learn" learns, and removes nothing.
        auto* box = openPopup (button);
        ASSERT_NE (box, nullptr);
        // Binds while the popup is open. The popup is not rebuilt, so it still shows the learn
        // caption that it was opened with.
        row.start();
        row.deliver();
        const auto learned = row.bindingText();
        ASSERT_TRUE (learned.isNotEmpty());
        auto* learn = findButton (*box, row.learn);
        ASSERT_NE (learn, nullptr);
        pointer.click (*learn);
        EXPECT_TRUE (popupsClosed());
        // Had the click acted on the current binding instead of its caption, it would have removed
        // it. The old binding stays until new input arrives.
        EXPECT_EQ (row.bindingText(), learned);
        EXPECT_TRUE (row.learning());
        // Sends the same input again. This ends the learning and leaves a binding, which the
        // second half needs for the popup to offer a removal.
        row.deliver();
        EXPECT_FALSE (row.learning());

        // The binding removed elsewhere while the popup offers its removal: the click starts no learning.
        box = openPopup (button);
        ASSERT_NE (box, nullptr);
        // Takes the binding away under the open popup, so its removal button now has nothing to
        // remove.
        row.unbind();
        auto* remove = findButton (*box, row.remove);
        ASSERT_NE (remove, nullptr);
        pointer.click (*remove);
        EXPECT_TRUE (popupsClosed());
        // A button that simply switched between learning and removing would start learning here.
        // This also leaves the engine idle and unbound.
        EXPECT_FALSE (row.learning());
        EXPECT_TRUE (row.bindingText().isEmpty());
    }
}
