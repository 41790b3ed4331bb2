// Nothing outlives the editor: whatever popup is open when a host deletes the editor (and, in a
// plug-in, the processor after it) goes with it, and answering or clicking it afterwards does nothing.
// Then the editor opened and closed many times with a popup open while the audio thread runs.

#include "ui/EditorDriver.h"

#include "engines/PadPlayer.h"
#include "ui/editor/SettingsWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace e2e;

namespace
{
// Generous: a sanitizer build on a loaded machine is slow to open things.
constexpr int openTimeoutMs = 6000;

// A processor and its editor in a shown, focused window, deleted when and in the order the test
// says (the driver closes menus itself first; here the editor must do it).
struct Rig
{
    explicit Rig (Wrapper wrapper)
    {
        processor = velmor::test::makeProcessor (wrapper);
        processor->setRateAndBufferSizeDetails (EditorDriver::sampleRate, EditorDriver::blockSize);
        processor->prepareToPlay (EditorDriver::sampleRate, EditorDriver::blockSize);
    }

    ~Rig()
    {
        editor.reset();
        if (processor != nullptr)
            processor->releaseResources();
        processor.reset();
        uitest::pumpMessages (20);
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        input.moveTo ({ 1900, 1150 });
        EditorDriver::waitUntil ([this] { return editor->hasKeyboardFocus (true); }, openTimeoutMs);
        uitest::pumpMessages (200);
    }

    MainView& view() { return editor->getMainView(); }

    // A click through the X server at the middle of the component; false when something else is on top.
    bool click (juce::Component& c, int button = uitest::leftButton)
    {
        // A window that has just opened may not be in its place yet.
        juce::Component::SafePointer<juce::Component> target (&c);
        if (! EditorDriver::waitUntil ([target] { return target != nullptr && EditorDriver::isHitAt (*target, EditorDriver::screenPointOf (*target)); },
                                       openTimeoutMs))
            return false;
        EditorDriver::sendClickWhenUnblocked (input, c, EditorDriver::screenPointOf (c), button, [] (int ms) { uitest::pumpMessages (ms); }, 400);
        return true;
    }

    void clickAt (juce::Point<int> point, int button = uitest::leftButton)
    {
        input.moveTo (point);
        input.press (button, true);
        input.press (button, false);
        uitest::pumpMessages (400);
    }

    uitest::FakeDesktopServices services;
    uitest::FakeInput input;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<VelmorAudioProcessorEditor> editor;
};

// What is left to do with a popup once its editor is gone.
enum class Answer
{
    clickWhereItWas,  // click the screen point one of its controls had
    dialog,           // press the newest fake dialog's first button
    chooser,          // choose a file in the newest fake chooser
    none
};

struct Opened
{
    bool ok = false;
    Answer answer = Answer::none;
    juce::Point<int> point;
};

Opened clickPoint (juce::Component* c)
{
    if (c == nullptr)
        return {};
    return { true, Answer::clickWhereItWas, EditorDriver::screenPointOf (*c) };
}

juce::Component* newestCallOutButton (const juce::String& text)
{
    auto* content = menutest::newestCallOutContent();
    return content != nullptr ? findButtonIn (*content, text) : nullptr;
}

// The button, once a call-out showing it is up (the one before may still be closing).
juce::Component* waitForCallOutButton (const juce::String& text)
{
    EditorDriver::waitUntil ([&] { return newestCallOutButton (text) != nullptr; }, openTimeoutMs);
    return newestCallOutButton (text);
}

juce::Component* newestMenuItem (const juce::String& text)
{
    const auto menus = popupMenuWindows();
    if (menus.empty())
        return nullptr;
    for (const auto& item : menuItems (*menus.back()))
        if (item.text == text)
            return item.component;
    return nullptr;
}

bool waitForMenu() { return EditorDriver::waitUntil ([] { return ! popupMenuWindows().empty(); }, openTimeoutMs); }
bool waitForDialog (Rig& rig, size_t before)
{
    return EditorDriver::waitUntil ([&] { return rig.services.dialogs.size() == before + 1; }, openTimeoutMs);
}

Opened rightClickMenu (Rig& rig)
{
    if (! rig.click (rig.view().bottomBar.muteButton, uitest::rightButton))
        return {};
    return clickPoint (waitForCallOutButton ("RESET"));
}

Opened addToMacroPicker (Rig& rig)
{
    if (! rig.click (rig.view().controlContent.compressorKnob.slider, uitest::rightButton))
        return {};
    auto* add = waitForCallOutButton ("Add to Macro...");
    if (add == nullptr || ! rig.click (*add))
        return {};
    return clickPoint (waitForCallOutButton ("Macro 1"));
}

bool showStage (Rig& rig)
{
    if (rig.view().stageView.isShowing())
        return true;
    // The page is only the way to the popups under test, so its button is pressed in process: a
    // sanitizer build loses too many clicks on a window that has just come up.
    auto* stage = findButtonIn (*rig.editor, "Stage");
    if (stage == nullptr)
        return false;
    stage->triggerClick();
    return EditorDriver::waitUntil ([&rig] { return rig.view().stageView.isShowing(); }, openTimeoutMs);
}

Opened macroPopup (Rig& rig)
{
    if (! showStage (rig) || ! rig.click (*rig.view().macroButtons[0], uitest::rightButton))
        return {};
    return clickPoint (waitForCallOutButton ("Rename..."));
}

Opened macroRenameDialog (Rig& rig)
{
    auto popup = macroPopup (rig);
    auto* rename = newestCallOutButton ("Rename...");
    const auto before = rig.services.dialogs.size();
    if (! popup.ok || rename == nullptr || ! rig.click (*rename) || ! waitForDialog (rig, before))
        return {};
    return { true, Answer::dialog, {} };
}

Opened padOptions (Rig& rig)
{
    if (! showStage (rig) || ! rig.click (rig.view().stageView.getPad (0), uitest::rightButton))
        return {};
    return clickPoint (waitForCallOutButton ("Clear Pad"));
}

Opened padHoldQuestion (Rig& rig)
{
    rig.processor->soundboard.setPadMode (0, PadMode::hold);
    auto options = padOptions (rig);
    auto* learn = newestCallOutButton ("Learn Hotkey");
    const auto before = rig.services.dialogs.size();
    if (! options.ok || learn == nullptr || ! rig.click (*learn) || ! waitForDialog (rig, before))
        return {};
    return { true, Answer::dialog, {} };
}

Opened masterPresetMenu (Rig& rig)
{
    if (! rig.click (rig.view().topBar.presetNameButton) || ! waitForMenu())
        return {};
    return clickPoint (newestMenuItem ("Export Selected Preset..."));
}

Opened themesMenu (Rig& rig)
{
    if (! rig.click (rig.view().topBar.themesButton) || ! waitForMenu())
        return {};
    return clickPoint (newestMenuItem (getThemeName (3)));
}

Opened dialogFrom (Rig& rig, juce::Component& button)
{
    const auto before = rig.services.dialogs.size();
    if (! rig.click (button) || ! waitForDialog (rig, before))
        return {};
    return { true, Answer::dialog, {} };
}

Opened saveDialog (Rig& rig) { return dialogFrom (rig, rig.view().topBar.savePresetButton); }

Opened exportDialog (Rig& rig)
{
    // Only a saved preset exports.
    if (! saveDialog (rig).ok || ! rig.services.answerDialog (1, { "Warm Room" }))
        return {};
    uitest::pumpMessages (100);
    auto menu = masterPresetMenu (rig);
    auto* item = newestMenuItem ("Export Selected Preset...");
    const auto before = rig.services.dialogs.size();
    if (! menu.ok || item == nullptr)
        return {};
    // A menu ignores a release in its first quarter second, and picks the item the pointer rests on.
    uitest::pumpMessages (300);
    rig.input.moveTo (EditorDriver::screenPointOf (*item));
    uitest::pumpMessages (600);
    rig.clickAt (EditorDriver::screenPointOf (*item));
    if (! waitForDialog (rig, before))
        return {};
    return { true, Answer::dialog, {} };
}

Opened eqSaveDialog (Rig& rig)
{
    auto* instrument = findButtonIn (*rig.editor, "Instrument");
    if (instrument == nullptr || ! rig.click (*instrument))
        return {};
    return dialogFrom (rig, rig.view().instrumentPage.eqView.saveButton);
}

Opened pendingChooser (Rig& rig)
{
    const auto before = rig.services.choosers.size();
    if (! showStage (rig) || ! rig.click (rig.view().stageView.getPad (0))
        || ! EditorDriver::waitUntil ([&] { return rig.services.choosers.size() == before + 1; }, openTimeoutMs))
        return {};
    return { true, Answer::chooser, {} };
}

Opened settingsWithAboutTimer (Rig& rig)
{
    if (! rig.click (rig.view().topBar.settingsButton))
        return {};
    auto* window = rig.view().topBar.getSettingsWindow();
    if (window == nullptr || ! EditorDriver::waitUntil ([window] { return window->isShowing(); }, openTimeoutMs))
        return {};
    auto* about = findButtonIn (*window, "About");
    if (about == nullptr || ! rig.click (*about))
        return {};
    return clickPoint (findButtonIn (*window, "General"));
}

Opened updateNotice (Rig& rig)
{
    const auto before = rig.services.dialogs.size();
    rig.editor->showUpdateNotice();
    if (! waitForDialog (rig, before))
        return {};
    return { true, Answer::dialog, {} };
}

struct PopupKind
{
    const char* name;
    Opened (*open) (Rig&);
};

const PopupKind popupKinds[] = {
    { "right-click menu", rightClickMenu },
    { "add-to-macro picker", addToMacroPicker },
    { "macro popup", macroPopup },
    { "macro rename dialog", macroRenameDialog },
    { "pad options", padOptions },
    { "pad hold question", padHoldQuestion },
    { "master-preset menu", masterPresetMenu },
    { "themes menu", themesMenu },
    { "save dialog", saveDialog },
    { "export dialog", exportDialog },
    { "EQ save dialog", eqSaveDialog },
    { "pending file chooser", pendingChooser },
    { "settings window with its About timer", settingsWithAboutTimer },
    { "update notice", updateNotice },
};

// Every window of this process still on the desktop, with its type, for the failure message.
juce::StringArray desktopLeftovers()
{
    juce::StringArray left;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            left.add (juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"" + (c->isShowing() ? " showing" : " hidden"));
    return left;
}

class EditorLifetime : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        uitest::pumpMessages (20);
    }

    void TearDown() override
    {
        menutest::closeAllCallOuts();
        juce::PopupMenu::dismissAllActiveMenus();
        setCurrentTheme (0);
        uitest::pumpMessages (50);
        SettingsTest::TearDown();
    }
};

class EditorLifetimeEveryWrapper : public EditorLifetime,
                                  public testing::WithParamInterface<Wrapper>
{
};

std::string wrapperTestName (const testing::TestParamInfo<Wrapper>& info)
{
    return info.param == standalone ? "Standalone" : "PlugIn";
}
} // namespace

TEST_P (EditorLifetimeEveryWrapper, EveryPopupGoesWithTheEditorAndAnsweringItLaterDoesNothing)
{
    for (const auto& kind : popupKinds)
    {
        SCOPED_TRACE (kind.name);
        velmor::test::settingsFolder().getChildFile ("masterPresets.json").deleteFile();
        const int themeBefore = currentThemeIndex();
        {
            Rig rig (GetParam());
            rig.openEditor();
            ASSERT_TRUE (rig.editor != nullptr);

            auto opened = kind.open (rig);
            for (int attempt = 0; attempt < 3 && ! opened.ok; ++attempt)
            {
                // A slow machine (a sanitizer build) can lose a click on a box that has just
                // opened, and a menu opened while the window is not yet focused closes at once:
                // again from the start, with the keyboard back on the editor.
                menutest::closeAllCallOuts();
                juce::PopupMenu::dismissAllActiveMenus();
                uitest::pumpMessages (500);
                rig.editor->toFront (true);
                EditorDriver::waitUntil ([&rig] { return rig.editor->hasKeyboardFocus (true); }, openTimeoutMs);
                opened = kind.open (rig);
            }
            ASSERT_TRUE (opened.ok) << "could not open the " << kind.name;

            const auto muteBefore = velmor::test::getParameter (*rig.processor, "global_voice_mute");
            rig.editor.reset();
            if (GetParam() == plugIn)
            {
                rig.processor->releaseResources();
                rig.processor.reset();
            }

            // Menus, call-outs, dialogs and the settings window close; timers that ran for them stop.
            uitest::pumpMessages (3000);
            EXPECT_TRUE (desktopLeftovers().isEmpty()) << desktopLeftovers().joinIntoString ("; ");

            switch (opened.answer)
            {
                case Answer::clickWhereItWas: rig.clickAt (opened.point); break;
                case Answer::dialog:
                    EXPECT_FALSE (rig.services.answerDialog (1, { "Late Name" })) << "the dialog is still open";
                    break;
                case Answer::chooser:
                    EXPECT_FALSE (rig.services.answerChooser ({ juce::File ("/tmp/late.wav") })) << "the chooser is still open";
                    break;
                case Answer::none: break;
            }
            uitest::pumpMessages (200);

            // Nothing of the late answer reached the processor or the stores.
            if (rig.processor != nullptr)
                EXPECT_EQ (velmor::test::getParameter (*rig.processor, "global_voice_mute"), muteBefore);
            EXPECT_TRUE (desktopLeftovers().isEmpty()) << desktopLeftovers().joinIntoString ("; ");
        }
        EXPECT_EQ (currentThemeIndex(), themeBefore);
        EXPECT_FALSE (velmor::test::settingsFolder().getChildFile ("masterPresets.json").loadFileAsString().contains ("Late Name"));
    }
}

// As a host does it: the plug-in's editor.
TEST_F (EditorLifetime, TheEditorOpensAndClosesAHundredTimesWithAPopupOpenWhileAudioRuns)
{
    Rig rig (plugIn);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, EditorDriver::blockSize);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (i + blocks * EditorDriver::blockSize)));
            rig.processor->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // Kinds that open in a moment; the slower ones (settings, dialogs behind menus) are covered above.
    const PopupKind quick[] = {
        { "right-click menu", rightClickMenu }, { "macro popup", macroPopup },       { "pad options", padOptions },
        { "master-preset menu", masterPresetMenu }, { "themes menu", themesMenu }, { "save dialog", saveDialog },
        { "pending file chooser", pendingChooser }, { "update notice", updateNotice },
    };
    std::mt19937 random (20261227u);
    std::uniform_int_distribution<size_t> pick (0, std::size (quick) - 1);

    for (int round = 0; round < 100; ++round)
    {
        const auto& kind = quick[pick (random)];
        SCOPED_TRACE ("round " + std::to_string (round) + ": " + kind.name);
        rig.openEditor();
        ASSERT_TRUE (rig.editor != nullptr);
        EXPECT_TRUE (kind.open (rig).ok) << "could not open the " << kind.name;
        rig.editor.reset();
        uitest::pumpMessages (60);
        EXPECT_TRUE (desktopLeftovers().isEmpty()) << desktopLeftovers().joinIntoString ("; ");
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
}

INSTANTIATE_TEST_SUITE_P (Wrappers, EditorLifetimeEveryWrapper, testing::Values (standalone, plugIn), wrapperTestName);
