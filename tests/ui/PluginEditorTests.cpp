/*
 * Runs the plug-in's editor as a host would and checks its fixed frame, theme changes, keyboard
 * input and update notice. Keys pass from the editor to the processor's hotkey engine, whose
 * answer decides whether the host gets them back. The update check belongs to the processor and
 * starts when it is made; the editor polls for its result, shows at most one notice and then stops
 * its timer. Answers therefore have to be served before the processor is created, and an editor
 * has to be destroyed before its processor.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/FakeInput.h"
#include "ui/ShellFixture.h"
#include "ui/UiTestHelpers.h"
#include "ui/look/Themes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmor::test;

namespace
{
using Editor = VelmorAudioProcessorEditor;

constexpr const char* download = "https://downloads.example.com/velmor-1.3.zip";

int countAlertWindows()
{
    return uitest::countDesktopWindows<juce::AlertWindow>();
}

// Null when no alert is open. With several open it returns the first one found, so the tests check
// the count beforehand.
juce::AlertWindow* findAlertWindow()
{
    const auto windows = uitest::desktopWindows<juce::AlertWindow>();
    return windows.empty() ? nullptr : windows.front();
}

std::unique_ptr<Editor> makeEditor (VelmorAudioProcessor& processor)
{
    // createEditor hands over ownership. Callers declare the editor after the processor, so it is
    // destroyed first even when a failed assertion leaves the test early.
    return std::unique_ptr<Editor> (dynamic_cast<Editor*> (processor.createEditor()));
}

// Binds the key to the voice mute as a user does: learn, then press.
void bindMuteTo (VelmorAudioProcessor& processor, const juce::KeyPress& key)
{
    // Learning takes the very next key, so nothing may press another one in between. The true
    // returned says that the key was consumed.
    processor.hotkeys.startLearningParameter ("global_voice_mute");
    ASSERT_TRUE (processor.hotkeys.handleKeyDown (key, processor.apvts));
}

// The framework's own dialogs, with the browser replaced: a real notice, no real browser.
struct RecordingBrowser final : DesktopServices
{
    // Installs itself for its own lifetime and puts back null at the end, so its scope must not
    // overlap that of another replacement. It overrides openUrl alone, so dialogs still appear as
    // real windows.
    RecordingBrowser() { setDesktopServices (this); }
    ~RecordingBrowser() override { setDesktopServices (nullptr); }
    void openUrl (const juce::URL& url) override { opened.push_back (url.toString (true)); }
    std::vector<juce::String> opened;
};

class EditorTest : public uitest::ShellFixture
{
protected:
    void expectNothingLeftOpen() override { EXPECT_EQ (countAlertWindows(), 0); }

    // A processor whose update check asks the loopback service for this answer, checked already.
    std::unique_ptr<VelmorAudioProcessor> processorAnswered (const juce::String& route, const LoopbackServer::Answer& answer)
    {
        // The route is set up first because the processor sends its request as soon as it exists.
        // When this returns the result is in, and an editor made next finds it without waiting for
        // the network.
        server.serveUpdateChecks (route, answer);
        auto processor = makeProcessor();
        EXPECT_TRUE (waitForCheck (*processor));
        return processor;
    }

    LoopbackServer server;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, FixedSizeShellInTheInterfacesLookAroundTheMainView)
{
    auto processor = makeProcessor();
    auto editor = makeEditor (*processor);
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (editor->resizableCorner, nullptr);
    // Without this the window would not pass key presses to the editor.
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    auto& mainView = editor->getMainView();
    EXPECT_EQ (mainView.getParentComponent(), editor.get());
    EXPECT_TRUE (mainView.isVisible());
    EXPECT_EQ (mainView.getBounds(), editor->getLocalBounds());
    EXPECT_NE (dynamic_cast<VelmorLookAndFeel*> (&mainView.getLookAndFeel()), nullptr);
    // The timer is the poll for the update check, which runs from construction until a result has
    // been handled.
    EXPECT_TRUE (editor->isTimerRunning());

    // Destroyed, the editor leaves nothing set on the tree it was given.
    editor.reset();
    uitest::pumpMessages (20);
}

TEST_F (EditorTest, BackgroundAndControlsFollowTheTheme)
{
    auto processor = makeProcessor();

    // A child that counts the look-and-feel changes announced to it, as every control re-reads then.
    struct Watcher final : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    // Going through all themes covers each one twice: once as the theme an editor is built in and
    // once as the theme it changes to.
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (getThemeName (theme));

        // Built in the theme ...
        setCurrentTheme (theme);
        uitest::pumpMessages (10);
        auto editor = makeEditor (*processor);
        // The pixel near the top left corner is clear of controls, so it shows the background
        // itself.
        EXPECT_EQ (uitest::snapshot (*editor).getPixelAt (4, 4), getTheme (theme)[Palette::background]);

        // ... and after a change to the next one.
        Watcher watcher;
        editor->getMainView().addAndMakeVisible (watcher);
        juce::Label label;
        watcher.addAndMakeVisible (label);
        // The last theme wraps round to theme 0.
        const int next = (theme + 1) % numThemes;
        // Counted after the watcher was added, so that just the theme change can raise it.
        const int before = watcher.changes;
        setCurrentTheme (next);
        uitest::pumpMessages (30);
        const auto& palette = getTheme (next);
        EXPECT_EQ (uitest::snapshot (*editor).getPixelAt (4, 4), palette[Palette::background]);
        EXPECT_EQ (editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), palette[Palette::background]);
        // The label has no colour of its own and asks the look-and-feel inherited through the
        // watcher. The new colour shows that the look-and-feel was updated, not just the
        // background.
        EXPECT_EQ (label.findColour (juce::Label::textColourId), palette[Palette::labelText]);
        EXPECT_GT (watcher.changes, before);
        // The watcher is a local that the main view does not own, so it is taken out before its
        // scope ends.
        editor->getMainView().removeChildComponent (&watcher);
    }
}

TEST_F (EditorTest, KeysGoToTheHotkeyEngineAndItsAnswerIsReturned)
{
    auto processor = makeProcessor();
    bindMuteTo (*processor, juce::KeyPress ('m'));
    auto editor = makeEditor (*processor);

    const struct
    {
        const char* what;
        juce::KeyPress key;
        bool consumed;
        float muteAfter;
    } presses[] = {
        { "bound key", juce::KeyPress ('m'), true, 1.0f },
        { "unbound key", juce::KeyPress ('q'), false, 1.0f },
        { "bound key with a modifier it lacks", juce::KeyPress ('m', juce::ModifierKeys::shiftModifier, 'M'), false, 1.0f },
        { "bound key again", juce::KeyPress ('M'), true, 0.0f },
    };

    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.what);
        EXPECT_EQ (editor->keyPressed (p.key), p.consumed);
        EXPECT_EQ (getParameter (*processor, "global_voice_mute"), p.muteAfter);
        // Key state changes are passed on in both directions, so the host still gets the presses
        // and releases that the hotkeys do not use.
        EXPECT_FALSE (editor->keyStateChanged (true));
        EXPECT_FALSE (editor->keyStateChanged (false));
    }

    // A key being learned is consumed and bound.
    processor->hotkeys.startLearningParameter ("control_active");
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('k')));
    EXPECT_EQ (processor->hotkeys.getParameterBindingText ("control_active"), "Key: K");
}

TEST_F (EditorTest, ARealKeyPressReachesTheShownEditorWithoutAClick)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen()) << "no X display";

    for (const bool inWindow : { false, true })
    {
        SCOPED_TRACE (inWindow ? "inside a top-level window, as the standalone program shows it" : "on the desktop itself");
        auto processor = makeProcessor();
        bindMuteTo (*processor, juce::KeyPress ('m'));
        auto editor = makeEditor (*processor);

        // The pointer is elsewhere: the key must not depend on what lies under it.
        input.moveTo ({ 1900, 1190 });

        // Declared after the editor, so the window is destroyed first. It shows the editor without
        // owning it, and deleting the editor stays with the unique_ptr.
        std::unique_ptr<juce::DocumentWindow> window;
        if (inWindow)
        {
            window = std::make_unique<juce::DocumentWindow> ("VELMOR", juce::Colours::black, 0);
            window->setUsingNativeTitleBar (false);
            // The second argument sizes the window to fit the editor.
            window->setContentNonOwned (editor.get(), true);
            window->setTopLeftPosition (40, 40);
            window->setVisible (true);
        }
        else
        {
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        uitest::pumpMessages (400);

        // False asks about the editor itself: focus on one of its children would not count.
        EXPECT_TRUE (editor->hasKeyboardFocus (false));
        input.key (XK_m);
        EXPECT_TRUE (uitest::waitFor ([&] { return getParameter (*processor, "global_voice_mute") == 1.0f; }));
        // The wait goes on after the mute was seen at 1. If one press were handled twice, the
        // second toggle would bring it back to 0 in this time.
        uitest::pumpMessages (100);
        EXPECT_EQ (getParameter (*processor, "global_voice_mute"), 1.0f) << "toggled again";

        // The window goes before the editor it shows, and the pumped messages clear both from the
        // desktop before the next round.
        window.reset();
        editor.reset();
        uitest::pumpMessages (50);
    }
}

//==============================================================================
TEST_F (EditorTest, UpdateNoticeOffersTheDownloadOnceAndOnlyWhenANewerVersionExists)
{
    uitest::FakeDesktopServices desktop;
    const juce::String sentence = "VELMOR v1.3 is available. You're currently on v1.2.0.";

    const struct
    {
        const char* name;
        LoopbackServer::Answer answer;
        bool notice;
        juce::String message;
        int result;
        std::vector<juce::String> opens;
    } cases[] = {
        { "notes", { 200, answerJson ("1.3", download, "Faster start-up.\nFewer clicks.") }, true,
          sentence + "\r\n\r\nFaster start-up.\nFewer clicks.", 1, { download } },
        { "no-notes", { 200, answerJson ("1.3", download) }, true, sentence, 1, { download } },
        { "not-now", { 200, answerJson ("1.3", download, "Notes") }, true, sentence + "\r\n\r\nNotes", 0, {} },
        { "no-address", { 200, answerJson ("1.3") }, true, sentence, 1, {} },
        { "plain-http-address", { 200, answerJson ("1.3", "http://downloads.example.com/velmor.zip") }, true, sentence, 1, {} },
        { "up-to-date", { 200, answerJson ("1.2.0", download) }, false, {}, 0, {} },
        { "older", { 200, answerJson ("1.1.9", download) }, false, {}, 0, {} },
        { "refused", { 500, answerJson ("1.3", download) }, false, {}, 0, {} },
        { "unsuccessful", { 200, answerJson ("1.3", download, {}, "false") }, false, {}, 0, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one fake, so its lists are emptied to make the counts below belong to
        // this case alone.
        desktop.dialogs.clear();
        desktop.openedUrls.clear();

        // Each case has a route of its own, named after it.
        auto processor = processorAnswered (c.name, c.answer);
        auto editor = makeEditor (*processor);
        uitest::waitFor ([&] { return ! editor->isTimerRunning(); }, 4000);

        // Whatever the outcome, the poll is over.
        EXPECT_FALSE (editor->isTimerRunning());
        ASSERT_EQ (desktop.dialogs.size(), c.notice ? 1u : 0u);
        // The editor's own flag has to agree with the dialog that was recorded.
        EXPECT_EQ (editor->isUpdateNoticeShown(), c.notice);
        if (! c.notice)
            continue;

        const auto& notice = desktop.dialogs.back().dialog;
        EXPECT_EQ (notice.title, "Update Available");
        EXPECT_EQ (notice.message, c.message);
        EXPECT_EQ (notice.icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_TRUE (notice.fields.isEmpty());
        ASSERT_EQ (notice.buttons.size(), 2);
        EXPECT_EQ (notice.buttons[0].text, "Download Update");
        EXPECT_EQ (notice.buttons[0].result, 1);
        // Return and Escape stand for the two buttons.
        EXPECT_EQ (notice.buttons[0].key, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (notice.buttons[1].text, "Not Now");
        EXPECT_EQ (notice.buttons[1].result, 0);
        EXPECT_EQ (notice.buttons[1].key, juce::KeyPress (juce::KeyPress::escapeKey));

        // The answer is handled within this call, so the opened address and the editor's flag can
        // be checked at once.
        ASSERT_TRUE (desktop.answerDialog (c.result));
        EXPECT_EQ (desktop.openedUrls, c.opens);
        EXPECT_FALSE (editor->isUpdateNoticeShown());
        EXPECT_FALSE (desktop.isNewestDialogOpen());

        // Shown once: nothing more comes.
        uitest::pumpMessages (Editor::updatePollMs + 100);
        EXPECT_EQ (desktop.dialogs.size(), 1u);
    }

    // No update service: the check fails at once and nothing is shown.
    clearSettingsFolder();
    // The settings were cleared before this processor was made, since it looks for the service
    // while starting its check.
    auto processor = makeProcessor();
    ASSERT_TRUE (waitForCheck (*processor));
    auto editor = makeEditor (*processor);
    uitest::waitFor ([&] { return ! editor->isTimerRunning(); }, 4000);
    EXPECT_FALSE (editor->isTimerRunning());
    // The last case emptied the list and showed no notice, so an empty list speaks for this
    // editor.
    EXPECT_TRUE (desktop.dialogs.empty());
}

TEST_F (EditorTest, ALateCheckShowsTheNoticeWithinOnePollAndEveryNewEditorShowsItAgain)
{
    uitest::FakeDesktopServices desktop;
    // The last argument makes the server hold the request back until the test releases it, so the
    // check stays undecided for as long as the test needs.
    server.serveUpdateChecks ("held", { 200, answerJson ("2.0", download), {}, 0, true });

    auto processor = makeProcessor();
    // Waiting for the request to arrive shows that the check is under way and not merely about to
    // start.
    ASSERT_TRUE (server.waitForHeldRequest (5000));
    auto editor = makeEditor (*processor);
    // After three polls without a result the timer has to be still running, or the late answer
    // would go unseen.
    uitest::pumpMessages (3 * Editor::updatePollMs);
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_TRUE (desktop.dialogs.empty());

    server.releaseHeldRequests();
    ASSERT_TRUE (waitForCheck (*processor));
    // Timing starts once the processor has the result, so the delay measured is the editor's and
    // not the network's. The loop pumps in short slices of 5 ms to notice the dialog soon after it
    // appears, and gives up after 5 seconds.
    const auto arrived = juce::Time::getMillisecondCounter();
    while (desktop.dialogs.empty() && juce::Time::getMillisecondCounter() - arrived < 5000)
        uitest::pumpMessages (5);

    // One poll interval, with room for a busy machine's late timer.
    EXPECT_LE ((int) (juce::Time::getMillisecondCounter() - arrived), Editor::updatePollMs + 1000);
    ASSERT_EQ (desktop.dialogs.size(), 1u);
    EXPECT_EQ (desktop.dialogs[0].dialog.message, "VELMOR v2.0 is available. You're currently on v1.2.0.");
    EXPECT_FALSE (editor->isTimerRunning());

    // A plug-in window closed and opened again on the same processor shows it again, once.
    editor.reset();
    EXPECT_FALSE (desktop.isNewestDialogOpen());
    editor = makeEditor (*processor);
    uitest::waitFor ([&] { return desktop.dialogs.size() == 2; }, 4000);
    EXPECT_EQ (desktop.dialogs.size(), 2u);
    EXPECT_TRUE (desktop.isNewestDialogOpen());
}

TEST_F (EditorTest, ClosingTheEditorWithTheNoticeUpRemovesItAndOpensNothing)
{
    // Answered through the replaceable services: the editor closes what it opened.
    {
        // This fake lives in a block of its own, so it is gone before the recording browser takes
        // its place below.
        uitest::FakeDesktopServices desktop;
        auto processor = processorAnswered ("fake", { 200, answerJson ("1.3", download, "Notes") });
        auto editor = makeEditor (*processor);
        uitest::waitFor ([&] { return desktop.isNewestDialogOpen(); }, 4000);
        ASSERT_TRUE (desktop.isNewestDialogOpen());

        editor.reset();
        EXPECT_FALSE (desktop.isNewestDialogOpen());
        // The dialog was closed along with the editor, so there is nothing to answer and no
        // address can be opened.
        EXPECT_FALSE (desktop.answerDialog (1));
        EXPECT_TRUE (desktop.openedUrls.empty());
    }

    // The framework's own notice window vanishes with the editor.
    RecordingBrowser browser;
    auto processor = processorAnswered ("real", { 200, answerJson ("1.3", download, "Notes") });
    auto editor = makeEditor (*processor);
    uitest::waitFor ([&] { return countAlertWindows() == 1; }, 4000);
    ASSERT_EQ (countAlertWindows(), 1);
    // Owned by the framework and valid just while the notice is open: it must not be used after
    // the editor is reset.
    auto* alert = findAlertWindow();
    EXPECT_EQ (alert->getName(), "Update Available");
    EXPECT_EQ (alert->getNumButtons(), 2);

    editor.reset();
    // The window may be taken away by a later message, so the count is read after pumping.
    uitest::pumpMessages (50);
    EXPECT_EQ (countAlertWindows(), 0);
    EXPECT_TRUE (browser.opened.empty());
}

TEST_F (EditorTest, ReturnOnTheNoticeOpensTheDownloadPageAndEscapeOpensNothing)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen()) << "no X display";
    RecordingBrowser browser;

    const struct
    {
        KeySym key;
        std::vector<juce::String> opens;
    } cases[] = { { XK_Return, { download } }, { XK_Escape, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key == XK_Return ? "Return" : "Escape");
        browser.opened.clear();
        // The two rounds use different routes, so neither can receive the other's answer.
        auto processor = processorAnswered (c.key == XK_Return ? "return" : "escape", { 200, answerJson ("1.3", download) });
        auto editor = makeEditor (*processor);
        editor->setTopLeftPosition (40, 40);
        // A real key needs a real window, so the editor goes on the desktop here, where the other
        // notice tests leave it off screen.
        editor->addToDesktop (0);
        editor->setVisible (true);
        uitest::waitFor ([&] { return countAlertWindows() == 1; }, 4000);
        ASSERT_EQ (countAlertWindows(), 1);
        // The notice takes the keyboard focus: the key goes to it, not to the editor below.
        uitest::waitFor ([&] { auto* alert = findAlertWindow(); return alert != nullptr && alert->hasKeyboardFocus (true); }, 4000);
        // True includes children, because the focus may lie on one of the notice's buttons. A key
        // sent before this could land in the editor and leave the notice open.
        ASSERT_TRUE (findAlertWindow()->hasKeyboardFocus (true));
        uitest::pumpMessages (100);

        input.key (c.key);
        uitest::waitFor ([&] { return countAlertWindows() == 0; });
        // The window can vanish before its result has been delivered, so messages are pumped once
        // more before the flag and the opened address are read.
        uitest::pumpMessages (100);
        EXPECT_EQ (countAlertWindows(), 0);
        EXPECT_FALSE (editor->isUpdateNoticeShown());
        EXPECT_EQ (browser.opened, c.opens);

        // The editor goes while this round's processor still exists, and its window is off the
        // desktop before the next round looks for focus.
        editor.reset();
        uitest::pumpMessages (50);
    }
}
