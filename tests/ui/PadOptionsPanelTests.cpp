// The pad options panel in its call-out on a real processor's engines: layout, what it reads when it
// opens, and what each control does to the pad, its MIDI note and its hotkey.

#include "StageTestRig.h"

#include "engines/PadPlayer.h"
#include "ui/editor/PadOptionsPanel.h"
#include "ui/look/Contrast.h"
#include "ui/look/PopupTracking.h"

#include "ui/ContrastTestHelpers.h"

#include "../engines/PadLoading.h"

using namespace stagetest;

namespace
{
// Zero-based: index 3 is the pad the titles call "Pad 4", and the same index picks its entry in
// the stored JSON array.
constexpr int pad = 3;

// Fixture that joins a real processor to a host window with an anchor, driven by fake input and
// fake desktop services. A test sets the engines first, then calls open(), because the panel reads
// the pad once through refreshFromPad. It clicks through click() and checks the engines directly,
// and waits on closes() where the panel should go away.
class PadOptionsTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        processor = velmor::test::makeProcessor();
        // The 256-sample block size is the one feedNoteOn() later passes to processBlock.
        processor->prepareToPlay (48000.0, 256);

        host = std::make_unique<paneltest::Host>();
        host->setSize (300, 200);
        host->place (anchor, { 20, 20, 136, 56 });
        host->show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test clicks without
        // working input.
        ASSERT_TRUE (input.isOpen());
    }

    void TearDown() override
    {
        // The host goes and pending messages run while the processor still exists, because an
        // opened panel was handed the addresses of its engines. Resetting the processor first
        // could leave a panel holding dangling pointers.
        host.reset();
        uitest::pumpMessages (20);
        processor.reset();
        // The theme is shared state that outlives a test, so one that ended on another theme must
        // not pass it on.
        setCurrentTheme (0);
        SettingsTest::TearDown();
    }

    // Opens the panel of the pad in a call-out at the anchor, as the stage view does.
    SoundboardPadOptionsPanel* open (bool withEngines = true, int freeHeight = 5000)
    {
        // Returns null if the panel did not survive the message pump, which is why callers assert
        // on the result before using it. With withEngines false, refreshFromPad is skipped and the
        // panel has no pad or engines. The default freeHeight of 5000 is far above the panel's
        // 792, so it is shown without scrolling.
        auto panel = std::make_unique<SoundboardPadOptionsPanel>();
        if (withEngines)
            panel->refreshFromPad (pad, "Pad 4: kick", &processor->soundboard, &processor->midiLearn, &processor->hotkeys);
        // Taken before the move below: afterwards the content owns the panel and the local pointer
        // is empty.
        panelAlive = panel.get();
        launchCallOut (makePadOptionsCallOutContent (std::move (panel), freeHeight), anchor);
        uitest::pumpMessages (150);
        return panelAlive.getComponent();
    }

    bool isOpen() const { return panelAlive != nullptr && ! openCallOuts().empty(); }
    // Waits for both to be gone, as the call-out and its panel need not disappear within the click
    // itself. Any raw panel pointer a test holds is dangling once this returns true.
    bool closes() { return waitFor ([this] { return panelAlive == nullptr && openCallOuts().empty(); }); }

    // Clicks the centre through the fake input at screen coordinates, so the component must really
    // be showing there; no click handler is called directly.
    void click (juce::Component& c) { input.click (uitest::screenPointIn (c, 0.5f, 0.5f), uitest::leftButton); }

    // Sends the note through processBlock at sample 0 of a silent block. The call is synchronous,
    // so learning or playback can be checked as soon as it returns. Channels count from 1, as in
    // JUCE.
    void feedNoteOn (int channel, int note)
    {
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
        processor->processBlock (block, midi);
    }

    SoundboardEngine& soundboard() { return processor->soundboard; }

    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<paneltest::Host> host;
    juce::Component anchor;
    // Turns null by itself when the component is deleted, which is how isOpen() and closes()
    // notice the end of a panel they do not own.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> panelAlive;
    uitest::FakeInput input;
    // Records the dialogs the panel asks for, so a test can read their text and answer with a
    // chosen button result.
    uitest::FakeDesktopServices desktop;
};
} // namespace

TEST (PadOptionsLayout, FillsItsColumnTo792)
{
    // Built with no pad and no host, so the size and positions must come from the panel alone.
    SoundboardPadOptionsPanel panel;
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 240, 792));

    // Buttons in a group sit 30 apart, 26 high plus a gap of 4: the seventh mode button is at 60 +
    // 6 * 30 = 240 and the fourth behaviour at 298 + 3 * 30 = 388. The last row ends at 752 + 28 =
    // 780, which leaves a margin of 12 below it in 792. Moving one row means shifting all the rows
    // under it.
    const struct
    {
        const char* what;
        const juce::Component* c;
        int y, height;
    } rows[] = {
        { "title", &panel.titleLabel, 12, 24 },
        { "PLAYBACK", &panel.playbackHeading, 44, 16 },
        { "ONE SHOT", panel.modeButtons[0], 60, 26 },
        { "HOLD", panel.modeButtons[1], 90, 26 },
        { "PLAY/PAUSE", panel.modeButtons[6], 240, 26 },
        { "RETRIGGER BEHAVIOR", &panel.retriggerHeading, 282, 16 },
        { "Restart", panel.retriggerButtons[0], 298, 26 },
        { "Queue", panel.retriggerButtons[3], 388, 26 },
        { "note", &panel.retriggerNote, 418, 28 },
        { "VOLUME", &panel.volumeHeading, 458, 16 },
        { "slider", &panel.volumeSlider, 474, 28 },
        { "MIDI", &panel.midiHeading, 514, 16 },
        { "MIDI label", &panel.midiBindingLabel, 530, 18 },
        { "Learn MIDI Note", &panel.learnMidiButton, 548, 26 },
        { "Clear MIDI Binding", &panel.clearMidiButton, 578, 26 },
        { "HOTKEY", &panel.hotkeyHeading, 616, 16 },
        { "hotkey label", &panel.hotkeyBindingLabel, 632, 18 },
        { "Learn Hotkey", &panel.learnHotkeyButton, 650, 26 },
        { "Clear Hotkey Binding", &panel.clearHotkeyButton, 680, 26 },
        { "Clear Pad", &panel.clearPadButton, 718, 28 },
        { "Done", &panel.doneButton, 752, 28 },
    };

    for (const auto& r : rows)
    {
        // All rows share x 12 and width 216, so 12 + 216 + 12 fills the panel's width of 240.
        EXPECT_EQ (r.c->getBounds(), juce::Rectangle<int> (12, r.y, 216, r.height)) << r.what;
        EXPECT_TRUE (r.c->isVisible()) << r.what;
    }

    // Nothing is given a pad yet: the behaviours show, disabled.
    for (auto* b : panel.retriggerButtons)
        EXPECT_FALSE (b->isEnabled());
}

TEST_F (PadOptionsTest, OpensOnWhatThePadHoldsAndEnablesBehavioursOnlyForRetrigger)
{
    // Set once, outside the loop: the passes change only the mode, so the behaviour and gain must
    // read the same under every mode.
    soundboard().setPadRetrigger (pad, (int) RetriggerMode::queue);
    soundboard().setPadGainDb (pad, -6.5f);

    for (int mode = 0; mode < numPadModes; ++mode)
    {
        SCOPED_TRACE (padModeNames[mode]);
        soundboard().setPadMode (pad, (PadMode) mode);
        // A new panel for each mode, so the states checked come from this refresh and not from an
        // earlier one.
        SoundboardPadOptionsPanel panel;
        panel.refreshFromPad (pad, "Pad 4: kick", &soundboard(), &processor->midiLearn, &processor->hotkeys);

        EXPECT_EQ (panel.titleLabel.getText(), "Pad 4: kick");
        for (int m = 0; m < numPadModes; ++m)
            EXPECT_EQ (panel.modeButtons[m]->getToggleState(), m == mode) << m;
        // Queue is the behaviour at index 3, and it stays selected even in modes where the buttons
        // are disabled.
        for (int r = 0; r < numRetriggerModes; ++r)
            EXPECT_EQ (panel.retriggerButtons[r]->getToggleState(), r == 3) << r;

        // Outside retrigger mode the section is greyed but stays in place, so the rows below do
        // not move.
        const bool enabled = mode == (int) PadMode::retrigger;
        EXPECT_EQ (panel.retriggerHeading.isEnabled(), enabled);
        EXPECT_EQ (panel.retriggerNote.isEnabled(), enabled);
        for (auto* b : panel.retriggerButtons)
        {
            EXPECT_EQ (b->isEnabled(), enabled);
            EXPECT_TRUE (b->isVisible());
        }

        // -6.5 has an exact binary form, so the float gain survives the widening to double and the
        // comparison can be strict.
        EXPECT_DOUBLE_EQ (panel.volumeSlider.getValue(), -6.5);
        EXPECT_EQ (panel.volumeSlider.getTextFromValue (panel.volumeSlider.getValue()), "-6.5dB");
        EXPECT_EQ (panel.midiBindingLabel.getText(), "Not bound");
        EXPECT_EQ (panel.hotkeyBindingLabel.getText(), "Not bound");
    }

    // An index outside the pads reads as mode 0, behaviour 0 and 0 dB.
    SoundboardPadOptionsPanel outside;
    outside.refreshFromPad (12, "Pad 13 (empty)", &soundboard(), &processor->midiLearn, &processor->hotkeys);
    EXPECT_TRUE (outside.modeButtons[0]->getToggleState());
    EXPECT_TRUE (outside.retriggerButtons[0]->getToggleState());
    EXPECT_EQ (outside.volumeSlider.getValue(), 0.0);
    // Mode 0 is not retrigger, so the behaviours end up disabled for this index too.
    EXPECT_FALSE (outside.retriggerButtons[0]->isEnabled());
}

TEST_F (PadOptionsTest, ModeAndBehaviourClicksActAtOnce)
{
    // Set before open(), as the panel reads the mode only then; in another mode the behaviour
    // buttons would be disabled and the click below would do nothing.
    soundboard().setPadMode (pad, PadMode::retrigger);
    soundboard().setPadRetrigger (pad, (int) RetriggerMode::restart);
    auto* panel = open();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->retriggerButtons[1]->isEnabled());

    click (*panel->retriggerButtons[1]);
    EXPECT_EQ (soundboard().getPadRetrigger (pad), (int) RetriggerMode::overlap);
    EXPECT_TRUE (panel->retriggerButtons[1]->getToggleState());
    EXPECT_FALSE (panel->retriggerButtons[0]->getToggleState());

    // ONE SHOT disables the behaviours at once and keeps the chosen one.
    click (*panel->modeButtons[0]);
    EXPECT_EQ (soundboard().getPadMode (pad), PadMode::oneShot);
    EXPECT_FALSE (panel->retriggerButtons[1]->isEnabled());
    EXPECT_EQ (soundboard().getPadRetrigger (pad), (int) RetriggerMode::overlap);

    // The selected mode clicked again stays selected and is set again.
    soundboard().setPadMode (pad, PadMode::loop); // changed elsewhere meanwhile
    // The panel still shows button 0 as selected, so this click changes no toggle state. The
    // engine returns from loop to one shot only if the button acts on each click, not just on a
    // change of selection.
    click (*panel->modeButtons[0]);
    EXPECT_TRUE (panel->modeButtons[0]->getToggleState());
    EXPECT_EQ (soundboard().getPadMode (pad), PadMode::oneShot);

    click (*panel->modeButtons[2]);
    EXPECT_EQ (soundboard().getPadMode (pad), PadMode::loop);
    EXPECT_FALSE (panel->modeButtons[0]->getToggleState());
    EXPECT_TRUE (isOpen());
}

TEST_F (PadOptionsTest, TheVolumeFollowsADragAndWritesThePadsOnceAtItsEnd)
{
    auto* panel = open();
    ASSERT_NE (panel, nullptr);
    auto& slider = panel->volumeSlider;
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), "0.0dB");
    EXPECT_EQ (slider.getMinimum(), -12.0);
    EXPECT_EQ (slider.getMaximum(), 12.0);
    EXPECT_EQ (slider.getInterval(), 0.1);

    const auto store = SoundboardEngine::getSoundboardFile();
    // With the file gone, its existence later proves a write. JUCE's deleteFile also returns true
    // when there was nothing to delete.
    ASSERT_TRUE (store.deleteFile());

    // The track runs left of the value box; its middle is 0 dB.
    const auto start = uitest::screenPointIn (slider, 0.35f, 0.5f);
    input.moveTo (start);
    input.press (uitest::leftButton, true);
    float previous = soundboard().getPadGainDb (pad);
    for (int step = 1; step <= 4; ++step)
    {
        // Each offset is measured from the start point, so the steps reach 12, 24, 36 and 48
        // pixels to the left. The drag starts at 0.35 * 216, about 76 pixels in, so the last step
        // is still about 28 pixels inside the slider.
        input.moveTo (start - juce::Point<int> (12 * step, 0));
        const float now = soundboard().getPadGainDb (pad);
        // The gain must drop at each step, which shows that the engine follows the drag live while
        // the file waits for the release.
        EXPECT_LT (now, previous) << "step " << step;
        previous = now;
    }
    EXPECT_FALSE (store.exists()) << "written during the drag";
    input.press (uitest::leftButton, false);

    ASSERT_TRUE (store.existsAsFile());
    const float gain = soundboard().getPadGainDb (pad);
    EXPECT_LT (gain, -1.0f);
    // The file's root is an array indexed by pad. JSON numbers come back as double, so the value
    // is narrowed to float before it is compared with the engine's gain.
    EXPECT_FLOAT_EQ ((float) (double) juce::JSON::parse (store.loadFileAsString())[pad]["gain"], gain);
    // Tenths are not exact in binary, so the gain is scaled and compared with the nearest whole
    // number: -5.3 gives about -53, while -5.34 gives -53.4 and fails.
    EXPECT_NEAR (gain * 10.0f, std::round (gain * 10.0f), 1.0e-3f) << "not a step of 0.1 dB";
    EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (slider.getValue(), 1) + "dB");
}

TEST_F (PadOptionsTest, LearnsAMidiNoteFromTheNextNoteOnAndClearsIt)
{
    auto* panel = open();
    ASSERT_NE (panel, nullptr);

    click (panel->learnMidiButton);
    EXPECT_EQ (panel->midiBindingLabel.getText(), "Waiting for a MIDI note...");
    EXPECT_TRUE (isOpen());

    feedNoteOn (2, 61);
    // The binding exists as soon as the block is processed, while the panel's label still has its
    // old text.
    EXPECT_EQ (processor->midiLearn.getPadBindingText (pad), "Note 61 (Ch 2)");
    uitest::pumpMessages (100);
    EXPECT_EQ (panel->midiBindingLabel.getText(), "Waiting for a MIDI note...") << "the panel does not refresh itself";

    // The bound note plays the pad.
    ASSERT_TRUE (velmor::test::loadAndWait (soundboard(), pad, writeToneWav ("kick.wav")));
    // Learning ended with the first note, so the same note now triggers the pad instead of binding
    // again. The sample has to be loaded first for playback to show.
    feedNoteOn (2, 61);
    EXPECT_TRUE (soundboard().isPadPlaying (pad));

    click (panel->clearMidiButton);
    EXPECT_EQ (panel->midiBindingLabel.getText(), "Not bound");
    EXPECT_TRUE (processor->midiLearn.getPadBindingText (pad).isEmpty());
}

TEST_F (PadOptionsTest, LearnHotkeyAsksFirstForAHoldPad)
{
    soundboard().setPadMode (pad, PadMode::hold);
    auto* panel = open();
    ASSERT_NE (panel, nullptr);

    click (panel->learnHotkeyButton);
    ASSERT_EQ (desktop.dialogs.size(), 1u);
    const auto& asked = desktop.dialogs.back().dialog;
    EXPECT_EQ (asked.title, "Hotkey + Hold Mode");
    EXPECT_TRUE (asked.message.startsWith ("This pad is set to Hold playback."));
    EXPECT_TRUE (asked.message.endsWith ("\n\nContinue binding a hotkey anyway?"));
    EXPECT_EQ (asked.icon, juce::MessageBoxIconType::WarningIcon);
    ASSERT_EQ (asked.buttons.size(), 2);
    EXPECT_EQ (asked.buttons[0].text, "Continue");
    EXPECT_EQ (asked.buttons[0].result, 1);
    EXPECT_EQ (asked.buttons[1].text, "Cancel");
    EXPECT_EQ (asked.buttons[1].result, 0);
    // Learning must not start while the question is open, or the next key would be bound before
    // the user has agreed.
    EXPECT_FALSE (processor->hotkeys.isLearning());

    // Result 0 is Cancel: the panel stays open and its warning flag is cleared, so the next click
    // can ask again.
    ASSERT_TRUE (desktop.answerDialog (0));
    uitest::pumpMessages (100);
    EXPECT_TRUE (isOpen());
    EXPECT_FALSE (panel->isHoldWarningOpen());
    EXPECT_FALSE (processor->hotkeys.isLearning());

    click (panel->learnHotkeyButton);
    ASSERT_EQ (desktop.dialogs.size(), 2u);
    // Result 1 is Continue. Learning belongs to the processor's hotkeys, so it goes on after the
    // panel has closed.
    ASSERT_TRUE (desktop.answerDialog (1));
    EXPECT_TRUE (processor->hotkeys.isLearning());
    EXPECT_TRUE (closes());

    // The return value of true means the key was taken. The lower-case k is reported as "Key: K".
    EXPECT_TRUE (processor->hotkeys.handleKeyDown (juce::KeyPress ('k'), processor->apvts));
    EXPECT_EQ (processor->hotkeys.getPadBindingText (pad), "Key: K");

    // Any other mode learns at once; reopened, the panel shows the binding and clears it.
    soundboard().setPadMode (pad, PadMode::oneShot);
    // The earlier pointer died with the closed panel, so it must be replaced before any further
    // use.
    panel = open();
    EXPECT_EQ (panel->hotkeyBindingLabel.getText(), "Key: K");
    click (panel->clearHotkeyButton);
    EXPECT_EQ (panel->hotkeyBindingLabel.getText(), "Not bound");
    EXPECT_TRUE (processor->hotkeys.getPadBindingText (pad).isEmpty());

    click (panel->learnHotkeyButton);
    // The count is still 2, so no question was asked this time.
    EXPECT_EQ (desktop.dialogs.size(), 2u);
    EXPECT_TRUE (processor->hotkeys.isLearning());
    EXPECT_TRUE (closes());
}

TEST_F (PadOptionsTest, AQuestionOutlivingItsPanelDoesNothing)
{
    soundboard().setPadMode (pad, PadMode::hold);
    auto* panel = open();
    ASSERT_NE (panel, nullptr);
    click (panel->learnHotkeyButton);
    ASSERT_TRUE (desktop.isNewestDialogOpen());

    // "Done" closes the panel, and with it the question.
    click (panel->doneButton);
    ASSERT_TRUE (closes());
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    // The dialog closed together with its panel, so there is nothing left to answer and the call
    // reports false.
    EXPECT_FALSE (desktop.answerDialog (1));

    // Even a late answer through the kept callback learns nothing.
    if (auto callback = desktop.dialogs.back().onDone)
        callback (1, {});
    EXPECT_FALSE (processor->hotkeys.isLearning());
}

TEST_F (PadOptionsTest, ClearPadEmptiesThePadKeepsItsBindingsAndCloses)
{
    // Sample, mode, gain and note all get values other than their defaults, so each reset, and the
    // one thing kept, can be told apart from a pad that was never set up.
    ASSERT_TRUE (velmor::test::loadAndWait (soundboard(), pad, writeToneWav ("kick.wav")));
    soundboard().setPadMode (pad, PadMode::loop);
    soundboard().setPadGainDb (pad, 3.0f);
    processor->midiLearn.startLearningPad (pad);
    feedNoteOn (1, 40);

    auto* panel = open();
    ASSERT_NE (panel, nullptr);
    click (panel->clearPadButton);
    EXPECT_TRUE (closes());
    EXPECT_FALSE (soundboard().hasPadSample (pad));
    EXPECT_TRUE (soundboard().getPadPath (pad).isEmpty());
    EXPECT_EQ (soundboard().getPadMode (pad), PadMode::oneShot);
    EXPECT_EQ (soundboard().getPadGainDb (pad), 0.0f);
    // The note binding is held by midiLearn, not by the soundboard, and clearing the pad leaves it
    // alone.
    EXPECT_EQ (processor->midiLearn.getPadBindingText (pad), "Note 40 (Ch 1)");

    // Without engines it closes all the same, as "Done" does.
    for (const char* text : { "Clear Pad", "Done", "Learn Hotkey" })
    {
        SCOPED_TRACE (text);
        // The panel was not refreshed from a pad here, so these buttons must cope with having no
        // engines. The pointer is replaced on each pass because the previous panel has been
        // deleted.
        panel = open (false);
        ASSERT_NE (panel, nullptr);
        click (*findTextButton (*panel, text));
        EXPECT_TRUE (closes());
    }
}

TEST_F (PadOptionsTest, AShortDisplayScrollsThePanelSoItsLastButtonsStayReachable)
{
    // Tall enough: the call-out shows the panel itself.
    {
        auto panel = std::make_unique<SoundboardPadOptionsPanel>();
        auto* raw = panel.get();
        // 792 is the exact height of the panel, so this checks the boundary: a height that just
        // fits must not add a scrolling wrapper.
        const auto content = makePadOptionsCallOutContent (std::move (panel), 792);
        EXPECT_EQ (content.get(), raw);
    }

    auto* panel = open (true, 500);
    ASSERT_NE (panel, nullptr);
    // A JUCE viewport puts its content inside an inner holder, so the viewport is two parents up.
    // The cast gives null if the panel was not wrapped.
    auto* viewport = dynamic_cast<juce::Viewport*> (panel->getParentComponent()->getParentComponent());
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getHeight(), 500);
    // The scroll bar's width is added to the panel's 240, so the bar covers no controls and no
    // horizontal scrolling is needed.
    EXPECT_EQ (viewport->getWidth(), 240 + viewport->getScrollBarThickness());
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());
    // The viewport moves the panel as it scrolls, so only the size is compared; the full 792 must
    // be kept and not squeezed into 500.
    EXPECT_EQ (panel->getBounds().withZeroOrigin(), juce::Rectangle<int> (240, 792));
    EXPECT_EQ (panel->doneButton.getBounds(), juce::Rectangle<int> (12, 752, 216, 28));
    // The extra 40 leaves room for the call-out's own frame around the content.
    EXPECT_LE (openCallOuts().front()->getHeight(), 500 + 40);

    // The viewport limits the position to 792 - 500 = 292. "Done" then shows from 752 - 292 = 460
    // to 488, inside the visible 500, where the click can reach it.
    viewport->setViewPosition (0, 792);
    uitest::pumpMessages (50);
    click (panel->doneButton);
    EXPECT_TRUE (closes());
}

TEST_F (PadOptionsTest, LabelsFollowAThemeChangeAndScreenshot)
{
    ASSERT_TRUE (velmor::test::loadAndWait (soundboard(), pad, writeToneWav ("kick.wav")));
    soundboard().setPadMode (pad, PadMode::retrigger);
    soundboard().setPadRetrigger (pad, (int) RetriggerMode::overlap);
    soundboard().setPadGainDb (pad, -6.0f);
    processor->midiLearn.startLearningPad (pad);
    feedNoteOn (1, 36);

    for (int theme : { 0, 8 })
    {
        SCOPED_TRACE (theme);
        paneltest::switchTheme (theme);
        // The second sheet shows the behaviours disabled.
        soundboard().setPadMode (pad, theme == 0 ? PadMode::retrigger : PadMode::hold);
        auto* panel = open();
        ASSERT_NE (panel, nullptr);

        uitest::writeScreenshot (uitest::snapshot (*openCallOuts().front()), "pad-options-theme-" + juce::String (theme));
        const auto surface = getThemeSurfaceColour();
        // Pixel x 4 lies in the margin left of the rows, which start at 12, so it shows the bare
        // panel surface.
        EXPECT_TRUE (paneltest::closeTo (uitest::snapshot (*panel).getPixelAt (4, 400), surface)) << paneltest::argb (surface);

        host->closeAll();
        // The old call-out must be gone before the next pass, or openCallOuts().front() could
        // still be the previous one.
        ASSERT_TRUE (closes());
    }

    // A theme change recolours the labels by their roles.
    SoundboardPadOptionsPanel panel;
    // The loop left theme 8 active when this panel was built, so the colours below can match theme
    // 5 only if the labels were recoloured by the change.
    paneltest::switchTheme (5);
    EXPECT_EQ (panel.titleLabel.findColour (juce::Label::textColourId), getThemeColour (Palette::text));
    EXPECT_EQ (panel.volumeHeading.findColour (juce::Label::textColourId), getThemeColour (Palette::labelText));
    // The muted grey, lifted where it would be dim on the panel, and still dimmer than the title.
    const auto muted = panel.hotkeyBindingLabel.findColour (juce::Label::textColourId);
    EXPECT_GE (getContrastRatio (muted, getThemeSurfaceColour()), smallTextContrast);
    EXPECT_LT (getRelativeLuminance (muted), getRelativeLuminance (getThemeColour (Palette::text)));
}

TEST_F (PadOptionsTest, EveryTextStandsOutFromItsBackgroundInEveryTheme)
{
    ASSERT_TRUE (velmor::test::loadAndWait (soundboard(), pad, writeToneWav ("kick.wav")));
    // Retrigger mode enables the behaviours, so their texts are checked in their normal colours
    // and not greyed.
    soundboard().setPadMode (pad, PadMode::retrigger);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (getThemeName (theme).toStdString());
        // Opened, then the theme changed under it: the labels take their roles' colours.
        auto* panel = open();
        ASSERT_NE (panel, nullptr);
        // Each panel opens in the theme of the previous pass and is then switched: the one for
        // theme 3 opens in theme 2. Text that kept its old colour would show up against the new
        // background. On the first pass theme 0 is already active.
        paneltest::switchTheme (theme);
        uitest::pumpMessages (50);

        auto& box = *openCallOuts().front();
        const auto image = contrasttest::snapshotOver (box, getThemeBackgroundColour());
        const int texts = contrasttest::expectEveryTextReads (image, box, *panel);
        // Guards against an empty pass: if the search found few or no texts, the contrast check
        // alone would have little to fail on.
        EXPECT_GE (texts, 20);
        host->closeAll();
        ASSERT_TRUE (closes());
    }
}
