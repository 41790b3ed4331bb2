// Runs under run-x11-hotkey-test.sh: a private X server on which another program's window has
// the keyboard focus and logs the key presses it receives.

#include "common/TestHelpers.h"
#include "engines/EngineTestHelpers.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress   // an X event type; juce::KeyPress is meant below

#include <unistd.h>

using namespace velmor::test;

namespace
{
// The condition is tested before the clock, so one that already holds returns without pumping. It
// may be called many times, so it must bear repetition. Pumping between checks lets timers and
// other message-loop work run, which a plain sleep would block.
template <typename Condition>
bool pumpUntil (Condition done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (2);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    pumpMessages (milliseconds);
}

// Xlib's default handler ends the process on a protocol error; this one lets the test carry on.
int onXError (Display*, XErrorEvent*) { return 0; }

class XTestKeyboard
{
public:
    // The error handler belongs to the whole process, not to this connection, and stays set after
    // the object is gone.
    XTestKeyboard() : display (XOpenDisplay (nullptr)) { XSetErrorHandler (onXError); }
    ~XTestKeyboard() { if (display != nullptr) XCloseDisplay (display); }

    // Presses the keys in order and releases them in reverse, as a person types a chord.
    void type (std::initializer_list<KeySym> keys)
    {
        // XTest fakes physical keys, so a keysym only selects its key and adds no shift state: a
        // shifted letter needs XK_Shift_L in the list.
        std::vector<KeyCode> codes;
        for (auto sym : keys)
            codes.push_back (XKeysymToKeycode (display, sym));
        for (auto code : codes)
            XTestFakeKeyEvent (display, code, True, CurrentTime);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            XTestFakeKeyEvent (display, *code, False, CurrentTime);
        // Waits until the server has processed the fake keys, not until their receivers have
        // reacted; the tests must still poll for results.
        XSync (display, False);
    }

    Display* const display;
};

// Whether another client holds the key, unmodified, on the root window: the server refuses this
// connection the same grab then. The hook claims and lets go of its keys on its own timer.
bool refusedAGrab = false;

bool isKeyClaimedElsewhere (Display* display, KeySym sym)
{
    refusedAGrab = false;
    // The handler is a plain function pointer and cannot capture, so it reports through
    // refusedAGrab.
    auto* previous = XSetErrorHandler ([] (Display*, XErrorEvent* e)
    {
        refusedAGrab = refusedAGrab || e->error_code == BadAccess;
        return 0;
    });
    const auto code = XKeysymToKeycode (display, sym);
    const auto root = DefaultRootWindow (display);
    // Modifiers 0 means exactly none, so the answer says nothing about the same key with Control
    // or Caps Lock.
    XGrabKey (display, code, 0, root, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply; without this round trip the flag would be read before a BadAccess
    // could arrive.
    XSync (display, False);
    const bool claimed = refusedAGrab;
    // A probe that succeeds is itself a grab, and keeping it would take the key from the focused
    // window and block a later claim.
    if (! claimed)
        XUngrabKey (display, code, 0, root);
    // Any error from the ungrab must arrive while the local handler is still in place.
    XSync (display, False);
    XSetErrorHandler (previous);
    return claimed;
}

// Rereads the whole file on each call, so polling sees presses appended since.
juce::String echoLog()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELMOR_KEY_ECHO_LOG", {})).loadFileAsString();
}
} // namespace

class GlobalHotkeysX11 : public SettingsTest {};

TEST_F (GlobalHotkeysX11, BoundKeysFireAndStayFromTheFocusedProgramOthersReachIt)
{
    ASSERT_TRUE (echoLog().startsWith ("ready")) << "run me through run-x11-hotkey-test.sh";
    XTestKeyboard keys;
    ASSERT_NE (keys.display, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE (XTestQueryExtension (keys.display, &event, &error, &major, &minor));

    auto processor = makeProcessor();
    PadRecorder pads;
    auto& hotkeys = processor->hotkeys;
    hotkeys.setPadControl (&pads);

    hotkeys.startLearningParameter (ParamIDs::globalVoiceMute);
    ASSERT_TRUE (hotkeys.handleKeyDown (juce::KeyPress ('m'), processor->apvts));
    hotkeys.startLearningPad (3);
    ASSERT_TRUE (hotkeys.handleKeyDown (juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0), processor->apvts));
    hotkeys.startLearningPad (5);
    ASSERT_TRUE (hotkeys.handleKeyDown (juce::KeyPress (juce::KeyPress::F7Key), processor->apvts));

    processor->setGlobalHotkeysEnabled (true);
    auto* keyboard = HotkeyLearnEngine::getGlobalKeyboard();
    ASSERT_NE (keyboard, nullptr);
    ASSERT_TRUE (keyboard->isInstalled());
    ASSERT_TRUE (keyboard->isAnotherProcessFocused());
    // Typed before the claim, the m would reach the echo window and upset the count of "press m"
    // below.
    ASSERT_TRUE (pumpUntil ([&] { return isKeyClaimedElsewhere (keys.display, XK_m); }));

    auto mute = [&] { return getParameter (*processor, ParamIDs::globalVoiceMute); };

    keys.type ({ XK_m });
    EXPECT_TRUE (pumpUntil ([&] { return mute() == 1.0f; }));

    keys.type ({ XK_Control_L, XK_b });
    keys.type ({ XK_F7 });
    // Each pad hotkey logs a "t" entry and an "r" entry, so two chords make four.
    EXPECT_TRUE (pumpUntil ([&] { return pads.log.size() >= 4; }));
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t3", "r3", "t5", "r5" }));

    // Caps lock on: still the same hotkey.
    keys.type ({ XK_Caps_Lock });
    // Caps Lock is part of the modifier state that X grabs match exactly. This second m toggles
    // mute from 1 back to 0.
    keys.type ({ XK_m });
    EXPECT_TRUE (pumpUntil ([&] { return mute() == 0.0f; }));
    // The lock state lives in the server and would otherwise carry over into the keys that follow.
    keys.type ({ XK_Caps_Lock });

    // Unbound keys, and a bound key with other modifiers, go to the focused program.
    keys.type ({ XK_k });
    keys.type ({ XK_Shift_L, XK_m });
    // z is a marker typed last: once it is logged, the k and the shifted m before it have been
    // logged too.
    keys.type ({ XK_z });
    EXPECT_TRUE (pumpUntil ([] { return echoLog().contains ("press z"); }));
    pumpFor (100);

    const auto log = echoLog();
    EXPECT_TRUE (log.contains ("press k"));
    EXPECT_TRUE (log.contains ("press Control_L"));   // a lone modifier is no hotkey
    // Equal first and last positions also hold when there is no match (-1 and -1), so the next
    // check is needed as well.
    EXPECT_EQ (log.indexOf ("press m"), log.lastIndexOf ("press m")) << log;   // only the shifted one
    EXPECT_TRUE (log.contains ("press m"));
    EXPECT_FALSE (log.contains ("press b")) << log;
    EXPECT_FALSE (log.contains ("press F7")) << log;
    EXPECT_EQ (mute(), 0.0f);

    processor->setGlobalHotkeysEnabled (false);
    keys.type ({ XK_b });
    keys.type ({ XK_Control_L, XK_b });
    EXPECT_TRUE (pumpUntil ([] { return echoLog().contains ("press b"); }));
    pumpFor (100);
    EXPECT_EQ (pads.log.size(), 4u);
}

TEST_F (GlobalHotkeysX11, OurOwnWindowInFrontGetsEveryKey)
{
    XTestKeyboard keys;
    ASSERT_NE (keys.display, nullptr);

    auto processor = makeProcessor();
    auto& hotkeys = processor->hotkeys;
    hotkeys.startLearningParameter (ParamIDs::globalVoiceMute);
    ASSERT_TRUE (hotkeys.handleKeyDown (juce::KeyPress ('q'), processor->apvts));
    processor->setGlobalHotkeysEnabled (true);
    pumpFor (100);

    // A window of this process takes the focus, as the editor would.
    auto* display = keys.display;
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    // Xlib reads format 32 data as an array of long, even where long has 64 bits.
    const unsigned long pid = (unsigned long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     (const unsigned char*) &pid, 1);
    XSelectInput (display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow (display, window);
    XEvent event;
    // Focus can only go to a viewable window, so the server's notice about the mapping is awaited
    // first.
    XWindowEvent (display, window, StructureNotifyMask, &event);
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);

    ASSERT_TRUE (pumpUntil ([] { return ! HotkeyLearnEngine::getGlobalKeyboard()->isAnotherProcessFocused(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! isKeyClaimedElsewhere (display, XK_q); }));

    keys.type ({ XK_q });
    // Nothing signals that a hotkey did not fire, so this allows a fixed time for a wrong one to
    // show.
    pumpFor (200);
    EXPECT_EQ (getParameter (*processor, ParamIDs::globalVoiceMute), 0.0f);

    bool windowGotQ = false;
    while (XCheckWindowEvent (display, window, KeyPressMask, &event))
        windowGotQ = windowGotQ || XLookupKeysym (&event.xkey, 0) == XK_q;
    EXPECT_TRUE (windowGotQ);

    XDestroyWindow (display, window);
    XSync (display, False);
}
