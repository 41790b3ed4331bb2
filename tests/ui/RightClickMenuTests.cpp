/*
 * Exercises the right-click menu from its bare content up to open call-outs: which rows the given
 * engines, parameter ID and macro action produce, what its buttons do, and whether its texts are
 * readable in every theme. Content is either inspected directly or launched from a control in the
 * host window, and listeners get their presses as direct mouseDown calls. Menus close and open
 * through posted messages, so the tests pump the message loop before they check, and close what is
 * still open before the listeners go.
 */
#include "ui/look/AddToMacroMenu.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"
#include "ui/look/Themes.h"

#include "ui/ContrastTestHelpers.h"
#include "ui/MenuTestHelpers.h"

#include <gtest/gtest.h>

using menutest::findButton;
using menutest::findLabel;
using menutest::MacroHost;
using menutest::numCallOuts;
using menutest::rightPressAt;
using menutest::shownRows;

namespace
{
class RightClickMenu : public menutest::MenuHostTest
{
protected:

    // Adds a control to the host window.
    template <typename Control>
    Control& add (std::unique_ptr<Control> control, juce::Rectangle<int> bounds = { 20, 20, 80, 80 })
    {
        // The reference is taken before ownership moves into the vector. The component itself
        // stays at its address, so the reference remains valid.
        auto& c = *control;
        c.setBounds (bounds);
        host->addAndMakeVisible (c);
        controls.push_back (std::move (control));
        return c;
    }

    // Owns the controls, which the host holds only as children. They outlive the test body, so
    // listeners and attachments declared there are gone before the controls they refer to.
    std::vector<std::unique_ptr<juce::Component>> controls;
};
} // namespace

TEST_F (RightClickMenu, RowsAndHeightFollowTheEnginesIdAndMacroAction)
{
    struct Case
    {
        bool midi, hotkey;
        const char* paramID;
        bool addAction;
        const char* membership;
        int height;
        juce::StringArray rows;
    };

    const Case cases[] = {
        { false, false, "", false, "", 40, { "RESET" } },
        { false, false, "", false, "Macro 2", 40, { "RESET" } },
        { false, false, "", true, "", 78, { "RESET", "Add to Macro..." } },
        { false, false, "", true, "Macro 2", 94, { "RESET", "In: Macro 2", "Add to Macro..." } },
        { true, false, "", false, "", 40, { "RESET" } },
        { true, false, "motion_intensity", false, "", 96, { "RESET", "Not bound", "MIDI Learn" } },
        { false, true, "motion_intensity", false, "", 96, { "RESET", "Not bound", "Hotkey Learn" } },
        { true, false, "motion_intensity", true, "", 134, { "RESET", "Not bound", "MIDI Learn", "Add to Macro..." } },
        { true, false, "motion_intensity", true, "Macro 2", 150,
          { "RESET", "Not bound", "MIDI Learn", "In: Macro 2", "Add to Macro..." } },
        { true, true, "motion_intensity", false, "", 152, { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn" } },
        { true, true, "motion_intensity", true, "", 190,
          { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn", "Add to Macro..." } },
        { true, true, "motion_intensity", true, "Macro 2, Macro 5", 206,
          { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn", "In: Macro 2, Macro 5", "Add to Macro..." } },
    };

    juce::Component control;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " " + c.rows.joinIntoString ("|"));
        // A null engine or an empty function stands for something the menu leaves out. The content
        // is built and read here without being launched.
        auto content = createRightClickPopupContent (control, [] {}, c.midi ? &processor->midiLearn : nullptr,
                                                     c.hotkey ? &processor->hotkeys : nullptr, c.paramID,
                                                     c.addAction ? std::function<void()> ([] {}) : nullptr, c.membership);
        EXPECT_EQ (content->getWidth(), 175);
        EXPECT_EQ (content->getHeight(), c.height);
        EXPECT_EQ (shownRows (*content), c.rows);

        auto* reset = findButton (*content, "RESET");
        ASSERT_NE (reset, nullptr);
        // As the only row RESET is 24 high, which with 8 above and below gives 40; in a longer
        // menu it is 26.
        EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (8, 8, 159, c.height == 40 ? 24 : 26));
        EXPECT_EQ (reset->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff0000));
    }

    // The fullest menu's rows stack at their fixed offsets, the rest stays empty below.
    auto full = createRightClickPopupContent (control, [] {}, &processor->midiLearn, &processor->hotkeys,
                                              "motion_intensity", [] {}, "Macro 2");
    // Hotkey Learn ends at 134, the membership line fits in between, and the macro button runs
    // from 158 to 184, which leaves 22 of the 206 below it.
    EXPECT_EQ (findButton (*full, "Hotkey Learn")->getBounds(), juce::Rectangle<int> (8, 108, 159, 26));
    EXPECT_EQ (findButton (*full, "Add to Macro...")->getBounds(), juce::Rectangle<int> (8, 158, 159, 26));
}

TEST_F (RightClickMenu, ResetRunsOnlyWhileTheControlExistsAndAlwaysCloses)
{
    struct Case
    {
        const char* name;
        bool hasAction;
        bool removeControl;
        int expectedRuns;
    };

    const Case cases[] = {
        { "an empty action only closes", false, false, 0 },
        { "an action runs once", true, false, 1 },
        { "a removed control's action does not run", true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Owned by the loop and not by the fixture, so that a case can destroy it while its menu
        // is open.
        auto control = std::make_unique<juce::Component>();
        control->setBounds (10, 10, 40, 40);
        host->addAndMakeVisible (*control);

        int runs = 0;
        std::function<void()> action;
        if (c.hasAction)
            action = [&runs] { ++runs; };

        auto& box = launchCallOut (createRightClickPopupContent (*control, action, nullptr, nullptr, {}, nullptr, {}), *control);
        uitest::pumpMessages (30);
        auto* reset = findButton (box, "RESET");
        ASSERT_NE (reset, nullptr);

        // The menu was built for this control. With the control gone, RESET must still close the
        // menu but leave the action alone.
        if (c.removeControl)
            control.reset();
        menutest::click (*reset, 300);

        EXPECT_EQ (runs, c.expectedRuns);
        // Both counts have to return to zero, the open call-outs and those the host tracks.
        EXPECT_EQ (numCallOuts(), 0);
        EXPECT_EQ (host->getNumOpen(), 0);
    }
}

TEST_F (RightClickMenu, AddToMacroClosesTheMenuBeforeItsActionRuns)
{
    auto& control = add (std::make_unique<juce::Component>());

    bool ran = false;
    // Starts as true, so the test also fails if the posted check does not run.
    bool menuShownAfterAction = true;
    // Turns null when the box is deleted, so the posted check can ask about a box that may be
    // gone. The action captures it by reference because the box is known only once launchCallOut
    // has returned.
    juce::Component::SafePointer<juce::CallOutBox> menuBox;

    auto& box = launchCallOut (createRightClickPopupContent (control, {}, nullptr, nullptr, {}, [&]
    {
        ran = true;
        // A message posted now arrives after the menu's own closing message only when the menu
        // was told to close first.
        juce::MessageManager::callAsync ([&] { menuShownAfterAction = menuBox != nullptr && menuBox->isVisible(); });
    }, {}), control);
    menuBox = &box;
    uitest::pumpMessages (30);

    menutest::click (*findButton (box, "Add to Macro..."), 300);
    EXPECT_TRUE (ran);
    EXPECT_FALSE (menuShownAfterAction);
    EXPECT_EQ (numCallOuts(), 0);
}

// A right press on a control reaches its listener, which builds the menu from what it was given.
TEST_F (RightClickMenu, ListenerOpensTheMenuOfItsFormWhereAMacroEngineIsReachable)
{
    // Macros count from 0 here and from 1 in the menu: the links 1 and 4 show as Macro 2 and Macro
    // 5.
    processor->macroEngine.addLink (1, "motion_intensity");
    processor->macroEngine.addLink (4, "motion_intensity");

    struct Case
    {
        const char* name;
        int form;
        const char* idsProperty;
        bool inHost;
        juce::StringArray rows;
    };

    // Form 1 is given no ID and relies on the control's property, so it offers the macro row only
    // with IDs and a reachable engine. Its two-ID case has no membership line because neither ID
    // is linked. Forms 2 and 3 get the ID through the constructor.
    const Case cases[] = {
        { "form 1 without IDs", 1, nullptr, true, { "RESET" } },
        { "form 1 with two IDs", 1, "character_low_cut,character_high_cut", true, { "RESET", "Add to Macro..." } },
        { "form 1 outside a macro host", 1, "motion_intensity", false, { "RESET" } },
        { "form 2 names the macros holding it", 2, nullptr, true,
          { "RESET", "Not bound", "MIDI Learn", "In: Macro 2, Macro 5", "Add to Macro..." } },
        { "form 3", 3, nullptr, true,
          { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn", "In: Macro 2, Macro 5", "Add to Macro..." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component window;   // a window of its own: no MacroEngineHost above
        window.setBounds (0, 0, 200, 200);

        RightPressSafeSlider slider;
        slider.setBounds (20, 20, 60, 60);
        (c.inHost ? static_cast<juce::Component&> (*host) : window).addAndMakeVisible (slider);
        if (c.idsProperty != nullptr)
            setControlParamIds (slider, c.idsProperty);

        std::unique_ptr<RightClickReset> listener;
        if (c.form == 1)
            listener = std::make_unique<RightClickReset> (slider, [] {});
        else if (c.form == 2)
            listener = std::make_unique<RightClickReset> (slider, [] {}, &processor->midiLearn, "motion_intensity");
        else
            listener = std::make_unique<RightClickReset> (slider, [] {}, &processor->midiLearn, &processor->hotkeys,
                                                          "motion_intensity");

        // Constructing the listener is enough to mark the slider as having a right-click popup.
        EXPECT_TRUE (hasRightClickPopup (slider));
        EXPECT_FALSE (slider.isDoubleClickReturnEnabled());

        // Other presses are the control's own.
        listener->mouseDown (menutest::pressAt (slider, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        EXPECT_EQ (numCallOuts(), 0);

        // Called on the listener directly, so the slider's own handling of the press plays no part
        // in the result.
        listener->mouseDown (rightPressAt (slider));
        uitest::pumpMessages (30);
        auto* content = menutest::newestCallOutContent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (shownRows (*content), c.rows);

        // Done before the listener and the slider go, and so that the next case finds nothing open
        // when it checks its left press.
        menutest::closeAllCallOuts();
        listener.reset();
    }
}

TEST_F (RightClickMenu, AddToMacroFromTheMenuOpensThePickerAtTheSameControl)
{
    auto& slider = add (std::make_unique<RightPressSafeSlider>());
    RightClickReset listener (slider, [] {}, &processor->midiLearn, "motion_intensity");

    listener.mouseDown (rightPressAt (slider));
    uitest::pumpMessages (30);
    auto* menu = menutest::newestCallOutContent();
    ASSERT_NE (menu, nullptr);
    // The click below deletes the menu, so afterwards only this watching pointer may be asked
    // about it; the plain pointer would dangle.
    juce::Component::SafePointer<juce::Component> menuWatch (menu);

    menutest::click (*findButton (*menu, "Add to Macro..."), 300);
    EXPECT_EQ (menuWatch, nullptr);
    // One call-out and not two: the menu has closed and the picker has taken its place.
    ASSERT_EQ (numCallOuts(), 1);
    auto* picker = menutest::newestCallOutContent();
    EXPECT_NE (findButton (*picker, "Macro 12"), nullptr);
    EXPECT_EQ (host->getNumOpen(), 1);
    menutest::closeAllCallOuts();
}

TEST_F (RightClickMenu, LearnedMidiAndKeyBindingsShowInTheNextMenu)
{
    // Comes before the processBlock calls that bring in the controller messages; the block size
    // matches their buffers of 256 samples.
    processor->prepareToPlay (48000.0, 256);

    auto& knob = add (std::make_unique<RightPressSafeSlider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
    auto knobAttachment = attachSlider (processor->apvts, "motion_intensity", knob);
    RightClickReset knobListener (knob, [] {}, &processor->midiLearn, "motion_intensity");

    // Closes what is open first, so that the newest call-out is the menu of this press and not an
    // older one.
    auto openMenu = [] (RightClickReset& listener, juce::Component& control)
    {
        menutest::closeAllCallOuts();
        listener.mouseDown (rightPressAt (control));
        uitest::pumpMessages (30);
        return menutest::newestCallOutContent();
    };

    // Delivers one controller message at the start of a silent block, the way a plugin host would.
    auto sendController = [this] (int channel, int number, int value)
    {
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), 0);
        processor->processBlock (audio, midi);
    };

    auto* menu = openMenu (knobListener, knob);
    ASSERT_NE (menu, nullptr);
    menutest::click (*findButton (*menu, "MIDI Learn"), 300);
    EXPECT_EQ (numCallOuts(), 0);
    EXPECT_TRUE (processor->midiLearn.isLearning());

    // The first message completes the learning and binds controller 7 on channel 3. The second
    // uses the binding: 127, the highest controller value, must bring the knob to 100.
    sendController (3, 7, 64);
    EXPECT_FALSE (processor->midiLearn.isLearning());
    sendController (3, 7, 127);
    uitest::pumpMessages (100);
    EXPECT_NEAR (knob.getValue(), 100.0, 1.0e-3);   // the knob follows the controller

    menu = openMenu (knobListener, knob);
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (findLabel (*menu, "CC 7 (Ch 3)"), nullptr);
    auto* remove = findButton (*menu, "Remove MIDI Learn");
    ASSERT_NE (remove, nullptr);
    menutest::click (*remove, 300);
    // Removing empties the binding text, and the next menu offers learning again.
    EXPECT_TRUE (processor->midiLearn.getParameterBindingText ("motion_intensity").isEmpty());

    menu = openMenu (knobListener, knob);
    EXPECT_NE (findLabel (*menu, "Not bound"), nullptr);
    EXPECT_NE (findButton (*menu, "MIDI Learn"), nullptr);

    // A binding for any channel names no channel.
    velmor::test::writeSettingsFile ("midiBindings.json",
                                     R"([{"type":"parameter","channel":0,"isNoteOn":false,"ccOrNote":7,"paramID":"motion_intensity","padIndex":-1}])");
    // Takes in the file just written. Its channel 0 lies outside MIDI's 1 to 16, and the label
    // drops the channel part: CC 7 where the learned binding read CC 7 (Ch 3).
    processor->midiLearn.loadBindings();
    menu = openMenu (knobListener, knob);
    EXPECT_NE (findLabel (*menu, "CC 7"), nullptr);

    // A switch learns a key.
    auto& mute = add (std::make_unique<RightPressSafeTextButton> ("MUTE"), { 120, 20, 80, 30 });
    // The attachment ties the toggle state to the parameter, which lets the last check tell
    // whether the learned key also switched it.
    mute.setClickingTogglesState (true);
    juce::AudioProcessorValueTreeState::ButtonAttachment muteAttachment (processor->apvts, "global_voice_mute", mute);
    RightClickReset muteListener (mute, [] {}, &processor->midiLearn, &processor->hotkeys, "global_voice_mute");

    menu = openMenu (muteListener, mute);
    ASSERT_NE (menu, nullptr);
    menutest::click (*findButton (*menu, "Hotkey Learn"), 300);
    EXPECT_TRUE (processor->hotkeys.isLearning());

    const juce::KeyPress key ('M', juce::ModifierKeys::ctrlModifier, 0);
    // While learning, the press becomes the new binding. It counts as handled but does not switch
    // the parameter, so the button is still off below.
    EXPECT_TRUE (processor->hotkeys.handleKeyDown (key, processor->apvts));
    menu = openMenu (muteListener, mute);
    ASSERT_NE (menu, nullptr);
    // The expected text is taken from the key itself, so the test does not depend on how the
    // framework spells the modifier.
    EXPECT_NE (findLabel (*menu, "Key: " + key.getTextDescription()), nullptr);
    EXPECT_NE (findButton (*menu, "Remove Hotkey"), nullptr);
    EXPECT_FALSE (mute.getToggleState());

    menutest::closeAllCallOuts();
    processor->releaseResources();
}

TEST_F (RightClickMenu, TwoThumbSliderResetsTheThumbNearerToThePress)
{
    struct Case
    {
        float x;
        double low, high;
        double expectedLow, expectedHigh;
    };

    // 20..20000 over 400 px: x 200 reads 10010.
    const Case cases[] = {
        { 200.0f, 100.0, 5000.0, 100.0, 20000.0 },
        { 200.0f, 5010.0, 15010.0, 20.0, 15010.0 },   // exactly between the thumbs: the lower one
        { -50.0f, 100.0, 5000.0, 20.0, 5000.0 },      // left of the track reads the range start
        { 500.0f, 100.0, 5000.0, 100.0, 20000.0 },    // past the end reads the range end
    };

    // Without a text box the track has the full 400 pixels, on which the values in the table rest.
    auto& slider = add (std::make_unique<RightPressSafeSlider> (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox),
                        { 20, 20, 400, 30 });
    slider.setRange (20.0, 20000.0);
    setRangeControlParamIds (slider, "character_low_cut", "character_high_cut");
    auto listener = attachRangeSliderReset (slider, 20.0, 20000.0);
    EXPECT_TRUE (hasRightClickPopup (slider));

    // The press is turned into a value, and the thumb nearer to it goes to its own end of the
    // range. At x 200 the thumbs at 100 and 5000 are 9910 and 5010 away from 10010, so the upper
    // one goes to 20000. Thumbs at 5010 and 15010 are both 5000 away, and the lower one goes to
    // 20.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Puts both thumbs in place again, since the press of the case before has moved one.
        slider.setMinAndMaxValues (c.low, c.high, juce::dontSendNotification);
        listener->mouseDown (rightPressAt (slider, { c.x, 15.0f }));
        EXPECT_DOUBLE_EQ (slider.getMinValue(), c.expectedLow);
        EXPECT_DOUBLE_EQ (slider.getMaxValue(), c.expectedHigh);
    }
    // A plain right press resets at once and opens no menu.
    EXPECT_EQ (numCallOuts(), 0);

    // Ctrl with the right button offers the small add menu and resets nothing.
    slider.setMinAndMaxValues (100.0, 5000.0, juce::dontSendNotification);
    // Without Ctrl a press at this place would send the upper thumb to 20000, so the unchanged
    // 5000 shows that nothing was reset.
    listener->mouseDown (rightPressAt (slider, { 200.0f, 15.0f }, juce::ModifierKeys::ctrlModifier));
    uitest::pumpMessages (30);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 100.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 5000.0);
    ASSERT_EQ (numCallOuts(), 1);
    auto* content = menutest::newestCallOutContent();
    // There is no membership line because neither of the slider's two IDs is linked to a macro.
    EXPECT_EQ (shownRows (*content), juce::StringArray ("Add to Macro..."));
    EXPECT_EQ (content->getHeight(), 42);
    menutest::closeAllCallOuts();

    // A left press is the slider's own.
    listener->mouseDown (menutest::pressAt (slider, { 200.0f, 15.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    // Only the listener gets this press, so unchanged values mean that it ignored it.
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 100.0);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 5000.0);
    EXPECT_EQ (numCallOuts(), 0);
}

TEST_F (RightClickMenu, FullMenuScreenshot)
{
    // The links bring in the membership line, which completes the menu to its height of 206.
    processor->macroEngine.addLink (1, "global_voice_mute");
    processor->macroEngine.addLink (4, "global_voice_mute");

    auto& mute = add (std::make_unique<RightPressSafeTextButton> ("MUTE"), { 120, 20, 80, 30 });
    RightClickReset listener (mute, [] {}, &processor->midiLearn, &processor->hotkeys, "global_voice_mute");
    listener.mouseDown (rightPressAt (mute));
    uitest::pumpMessages (100);

    const auto boxes = menutest::openCallOuts();
    ASSERT_EQ (boxes.size(), 1u);
    auto* content = menutest::newestCallOutContent();
    ASSERT_EQ (content->getHeight(), 206);

    const auto image = uitest::snapshot (*boxes.front());
    uitest::writeScreenshot (image, "right-click-menu-full");

    // RESET is drawn in red on the framework's dark button.
    const auto resetArea = findButton (*content, "RESET")->getBounds() + content->getPosition();
    // The image shows the whole box while the button's bounds are relative to the content, which
    // is why resetArea has the content's position added.
    int reddish = 0;
    for (int y = resetArea.getY(); y < resetArea.getBottom(); ++y)
        for (int x = resetArea.getX(); x < resetArea.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // The edges of the letters blend into the button, so only clear reds count, and the
            // check asks for more than 20 of them instead of an exact number.
            reddish += (pixel.getRed() > 180 && pixel.getGreen() < 80 && pixel.getBlue() < 80) ? 1 : 0;
        }
    EXPECT_GT (reddish, 20);
    menutest::closeAllCallOuts();
}

TEST_F (RightClickMenu, EveryTextStandsOutFromItsBackgroundInEveryTheme)
{
    processor->macroEngine.addLink (1, "global_voice_mute");
    // The picker marks the macro that already holds the control.
    processor->macroEngine.addLink (3, "air_mid");
    juce::Component control;
    control.setBounds (120, 20, 80, 30);
    host->addAndMakeVisible (control);

    // The fullest control menu, with the binding texts of an unbound control; the small menu of a
    // control without one; both with a membership line; and the macro picker with a marked macro.
    const struct
    {
        const char* name;
        // Builds new content for each theme, because the call-out takes over the content it is
        // launched with.
        std::function<std::unique_ptr<juce::Component>()> make;
        // The number of rows that must be read, so that a menu with rows missing does not pass.
        // The control menu has RESET, two binding texts, two learn buttons, the membership line
        // and the macro button, which makes 7.
        int texts;
    } menus[] = {
        { "control menu", [&] { return createRightClickPopupContent (control, [] {}, &processor->midiLearn, &processor->hotkeys,
                                                                     "global_voice_mute", [] {}, "Macro 2"); }, 7 },
        { "add-to-macro menu", [&] { return createAddMenuContent (control, { "global_voice_mute" }, processor->macroEngine); }, 2 },
        { "macro picker", [&] { return createPickerContent (control, { "air_mid" }, processor->macroEngine); }, 14 },
    };

    for (int theme = 0; theme < numThemes; ++theme)
        for (const auto& menu : menus)
        {
            SCOPED_TRACE (getThemeName (theme) + ", " + menu.name);
            // Set before the content is built, so that colours picked during construction belong
            // to this theme too.
            setCurrentTheme (theme);
            auto& box = launchCallOut (menu.make(), control);
            ASSERT_TRUE (uitest::waitFor ([&box] { return box.isShowing(); }));

            // Over the editor it opens from.
            const auto image = contrasttest::snapshotOver (box, getThemeBackgroundColour());
            auto* content = menutest::newestCallOutContent();
            ASSERT_NE (content, nullptr);
            int texts = 0;
            for (auto* row : content->getChildren())
            {
                // A child that is not a button is taken to be a label, and the static cast below
                // relies on that. A new kind of row needs its own branch here.
                auto* button = dynamic_cast<juce::Button*> (row);
                // A button's text, clear of its outline.
                const auto area = box.getLocalArea (row, row->getLocalBounds()).reduced (button != nullptr ? 6 : 0, button != nullptr ? 5 : 0);
                const auto reading = contrasttest::readText (image, area);
                const auto text = button != nullptr ? button->getButtonText() : static_cast<juce::Label*> (row)->getText();
                // An expectation and not an assertion, so one faint text does not keep the other
                // rows from being checked.
                EXPECT_GE (reading.ratio, 4.5) << text << ": " << contrasttest::describe (reading);
                ++texts;
            }
            EXPECT_EQ (texts, menu.texts);
            menutest::closeAllCallOuts();
            // The next round takes the newest call-out for its own menu, so this one has to be
            // gone first.
            ASSERT_TRUE (uitest::waitFor ([] { return numCallOuts() == 0; }));
        }
}
