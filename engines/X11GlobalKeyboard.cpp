/*
 * Reports bound hotkeys while another process has the keyboard focus, by grabbing their
 * combinations on the X11 root window and polling the connection from a JUCE timer. install()
 * stores the handler, looks at the focus and starts the timer; the ticks follow the focus, rebuild
 * the grabs when it changes sides, and turn X events into handler calls. Two free functions
 * convert between framework key codes and X keysyms. The grab list mirrors what was asked of the
 * server, and the pressed list pairs presses with releases. Builds for other platforms get a class
 * whose install() fails.
 */
#include "GlobalKeyboard.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <unistd.h>

namespace
{
// Key codes as the framework's editor reports them on X11.
constexpr int extendedKeyFlag = 0x10000000;

int keyCodeForKeysym (KeySym sym)
{
    // Letters fold to upper case, so a key gives the same code with or without Shift. This test
    // must precede the printable range, which would return 'a' unchanged.
    if (sym >= XK_a && sym <= XK_z)
        return (int) (sym - XK_a) + 'A';
    if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
        return (int) sym;
    if ((sym & 0xff000000) == 0x01000000)     // Unicode keysyms
        return (int) (sym & 0x00ffffff);

    switch (sym)
    {
        case XK_Tab: case XK_Return: case XK_Escape: case XK_BackSpace:
            return (int) (sym & 0xff);
        // X reports Shift+Tab as a keysym of its own; it maps to Tab, and the Shift shows in the
        // modifier flags.
        case XK_ISO_Left_Tab:
            return XK_Tab & 0xff;
        case XK_Left: case XK_Right: case XK_Up: case XK_Down: case XK_Page_Up: case XK_Page_Down:
        case XK_End: case XK_Home: case XK_Delete: case XK_Insert:
            // The flag keeps these apart from characters: XK_Left is 0xff51 and becomes
            // 0x10000051, while plain 0x51 is 'Q'.
            return (int) (sym & 0xff) | extendedKeyFlag;
        default:
            break;
    }

    if (sym >= XK_F1 && sym <= XK_F35)
        return (int) (sym & 0xff) | extendedKeyFlag;

    return 0;
}

// The way back from a key code to the keysym of the unshifted key, for looking up its physical
// keycode. Gives NoSymbol for codes without a counterpart, such as 0.
KeySym keysymForKeyCode (int code)
{
    // Tested first, since a flagged code is also above 0xff and would otherwise pass for a Unicode
    // character.
    if ((code & extendedKeyFlag) != 0)
        return (KeySym) (0xff00 | (code & 0xff));
    if (code == 0x08 || code == 0x09 || code == 0x0d || code == 0x1b)
        return (KeySym) (0xff00 | code);
    if (code >= 'A' && code <= 'Z')
        return (KeySym) (code - 'A' + XK_a);
    if (code >= 0x20 && code <= 0xff)
        return (KeySym) code;
    if (code > 0xff)
        return (KeySym) (0x01000000 | code);
    return NoSymbol;
}

// Packs Shift, Control and Mod1 as 1, 2 and 4, the same bits that updateGrabs() unpacks;
// Control+Shift gives 3. The lock bits are dropped, so caps lock does not change what the handler
// sees.
int modifierFlagsForState (unsigned int state)
{
    return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & ControlMask) != 0 ? 2 : 0) | ((state & Mod1Mask) != 0 ? 4 : 0);
}

// Without a handler of its own a process dies of any X error (a window that vanished, a key
// another program has grabbed already). The handler is process-wide, so it is swapped in only
// around our own requests, which are all synchronised before it goes.
class ScopedErrorTrap
{
public:
    explicit ScopedErrorTrap (Display* d) : display (d)
    {
        // Errors of earlier requests arrive first and still go to the handler that was in place
        // for them.
        XSync (display, False);
        previous = XSetErrorHandler (&ScopedErrorTrap::onError);
    }

    ~ScopedErrorTrap()
    {
        // X errors arrive asynchronously: without this wait, one caused inside the scope could
        // reach the restored handler.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

private:
    static int onError (Display*, XErrorEvent*) { return 0; }

    Display* display;
    XErrorHandler previous = nullptr;
};

// Claims exactly the bound key combinations on the root window, and only while another process
// has the focus: our own windows then get every key as usual. A claimed key press reaches us
// instead of the focused program; an unclaimed one never passes through here.
class X11GlobalKeyboard final : public GlobalKeyboard,
                                private juce::Timer
{
public:
    ~X11GlobalKeyboard() override
    {
        // Must come before the connection closes, because releasing the grabs needs it.
        remove();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool install (KeyHandler newHandler) override
    {
        if (! openDisplay())
            return false;

        handler = std::move (newHandler);
        installed = true;
        // Both flags must be set before updateGrabs(), which claims nothing unless the keyboard is
        // installed and the focus is elsewhere.
        focusElsewhere = isAnotherProcessFocused();
        updateGrabs();
        startTimer (timerIntervalMs);
        return true;
    }

    void remove() override
    {
        stopTimer();
        if (! installed)
            return;

        // With the flags cleared first, updateGrabs() only releases. Keys still held are then
        // forgotten without a release call.
        installed = false;
        focusElsewhere = false;
        updateGrabs();
        pressed.clear();
        handler = nullptr;
    }

    bool isInstalled() const override { return installed; }

    // Takes effect at once while installed with the focus elsewhere; otherwise the list is kept
    // for the next time the grabs are built.
    void setBoundKeys (std::vector<HotkeyCombo> keys) override
    {
        boundKeys = std::move (keys);
        updateGrabs();
    }

    bool isAnotherProcessFocused() override
    {
        if (! openDisplay())
            return false;

        const ScopedErrorTrap trap (display);
        Window focus = None;
        int revert = 0;
        XGetInputFocus (display, &focus, &revert);

        const auto root = DefaultRootWindow (display);
        // PointerRoot is a special value, not a window, so it can't be walked up like one.
        if (focus == PointerRoot)
        {
            // Focus follows the pointer: the top-level window under it.
            Window rootReturn = None, child = None;
            int rx, ry, wx, wy;
            unsigned int mask;
            XQueryPointer (display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
            focus = child;
        }

        // No focused window counts as not elsewhere, so nothing is claimed in that state.
        if (focus == None || focus == root)
            return false;

        // The owner is the process named by the first _NET_WM_PID on the way up to the root; a
        // window without one anywhere belongs to some other client.
        const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        for (auto window = focus; window != None && window != root;)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;

            if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                    &count, &remaining, &data) == Success && data != nullptr)
            {
                // Xlib delivers 32-bit property items as unsigned long, even where that type is 64
                // bits wide, hence the cast.
                const auto pid = (count == 1 && format == 32) ? *reinterpret_cast<unsigned long*> (data) : 0ul;
                XFree (data);
                if (pid != 0)
                    return pid != (unsigned long) getpid();
            }

            Window rootReturn = None, parent = None, * children = nullptr;
            unsigned int numChildren = 0;
            // The query fails when the window has vanished; the walk then ends and the focus
            // counts as another process's.
            if (XQueryTree (display, window, &rootReturn, &parent, &children, &numChildren) == 0)
                break;
            if (children != nullptr)
                XFree (children);
            window = parent;
        }

        return true;
    }

    // Asks the server for the physical key state, so it works without a grab and whichever window
    // has the focus. A key missing from the current layout counts as up.
    bool isKeyDown (int keyCode) override
    {
        if (! openDisplay())
            return false;

        const auto sym = keysymForKeyCode (keyCode);
        const auto code = sym != NoSymbol ? XKeysymToKeycode (display, sym) : 0;
        if (code == 0)
            return false;

        char keys[32] = {};
        XQueryKeymap (display, keys);
        // The map has one bit for each of 256 keycodes: keycode 38 is bit 6 of byte 4.
        return (keys[code / 8] & (1 << (code % 8))) != 0;
    }

    // One round of the message-thread poll: follows the focus and delivers the X events.
    void timerCallback() override
    {
        if (! installed)
            return;

        // The focus check costs several round trips to the server, so it runs on every fifth tick,
        // about every 50 ms.
        if (++ticksSinceFocusCheck >= focusCheckTicks)
        {
            ticksSinceFocusCheck = 0;
            const bool elsewhere = isAnotherProcessFocused();
            if (elsewhere != focusElsewhere)
            {
                focusElsewhere = elsewhere;
                updateGrabs();
            }
        }

        const ScopedErrorTrap trap (display);

        // Tested again before each event, because a handler call may have changed it.
        while (installed && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == KeyPress)
                handlePress (event.xkey);
            else if (event.type == KeyRelease)
                handleRelease ((unsigned int) event.xkey.keycode, event.xkey.state);
        }

        // Comes after the queue is drained, so a release event that did arrive is reported first,
        // with its real modifiers.
        if (installed)
            releaseKeysSeenUp();
    }

private:
    static constexpr int timerIntervalMs = 10;
    static constexpr int focusCheckTicks = 5;

    // Opens the connection on first use and tries only once: after a failure, later calls return
    // false without another attempt.
    bool openDisplay()
    {
        if (display == nullptr && ! triedToOpen)
        {
            triedToOpen = true;
            display = XOpenDisplay (nullptr);
            if (display != nullptr)
                findLockMasks();
        }
        return display != nullptr;
    }

    // Num lock and scroll lock have no fixed modifier bit, so their keycodes are searched for in
    // the server's modifier table. Num lock in row 4, for example, gives 1 << 4, which is
    // Mod2Mask.
    void findLockMasks()
    {
        auto* map = XGetModifierMapping (display);
        if (map == nullptr)
            return;

        const auto numLock = XKeysymToKeycode (display, XK_Num_Lock);
        const auto scrollLock = XKeysymToKeycode (display, XK_Scroll_Lock);

        for (int modifier = 0; modifier < 8; ++modifier)
        {
            for (int k = 0; k < map->max_keypermod; ++k)
            {
                const auto code = map->modifiermap[modifier * map->max_keypermod + k];
                // Unused table slots hold 0, and so does the keycode of a key the keyboard lacks;
                // without the zero test the two would match.
                if (code != 0 && code == numLock)
                    numLockMask |= (1u << modifier);
                if (code != 0 && code == scrollLock)
                    scrollLockMask |= (1u << modifier);
            }
        }

        XFreeModifiermap (map);
    }

    // Releases every recorded grab, then claims the bound keys afresh if they are wanted now.
    // Called whenever the bindings, the installation or the side of the focus changes.
    void updateGrabs()
    {
        if (display == nullptr)
            return;

        const ScopedErrorTrap trap (display);
        const auto root = DefaultRootWindow (display);

        for (const auto& grab : grabs)
            XUngrabKey (display, (int) grab.first, grab.second, root);
        grabs.clear();

        if (! installed || ! focusElsewhere)
            return;

        // Caps lock, num lock and scroll lock must not stop a hotkey: claim every combination.
        const unsigned int lockMasks[] = { LockMask, numLockMask, scrollLockMask };

        for (const auto& key : boundKeys)
        {
            const auto sym = keysymForKeyCode (key.keyCode);
            const auto code = sym != NoSymbol ? XKeysymToKeycode (display, sym) : 0;
            if (code == 0)
                continue;

            const unsigned int mods = ((key.modifiers & 1) != 0 ? ShiftMask : 0u)
                                    | ((key.modifiers & 2) != 0 ? ControlMask : 0u)
                                    | ((key.modifiers & 4) != 0 ? Mod1Mask : 0u);

            // The three bits of variant pick lock masks: 5 is binary 101, so caps lock and scroll
            // lock together.
            for (unsigned int variant = 0; variant < 8; ++variant)
            {
                unsigned int locks = 0;
                for (unsigned int bit = 0; bit < 3; ++bit)
                    if ((variant & (1u << bit)) != 0)
                        locks |= lockMasks[bit];

                const std::pair<unsigned int, unsigned int> grab { code, mods | locks };
                // A lock without a modifier has mask 0, which makes variants repeat: with no
                // scroll lock, 4 to 7 equal 0 to 3. Keys bound twice are caught here too.
                if (std::find (grabs.begin(), grabs.end(), grab) != grabs.end())
                    continue;

                // Asynchronous modes keep keyboard and pointer events flowing while the grab is
                // active.
                XGrabKey (display, (int) code, grab.second, root, False, GrabModeAsync, GrabModeAsync);
                grabs.push_back (grab);
            }
        }
    }

    int keyCodeForEvent (unsigned int keycode, unsigned int state) const
    {
        const auto sym = XkbKeycodeToKeysym (display, (KeyCode) keycode, 0, (state & ShiftMask) != 0 ? 1 : 0);
        return keyCodeForKeysym (sym);
    }

    void handlePress (XKeyEvent& event)
    {
        // Other keys typed while this one is held belong to the focused program, not to us.
        XUngrabKeyboard (display, event.time);

        const auto keycode = (unsigned int) event.keycode;
        // A press repeated while the key is held is listed once, so that a single release ends it.
        if (std::find (pressed.begin(), pressed.end(), keycode) == pressed.end())
            pressed.push_back (keycode);

        const bool consumed = handler != nullptr
                           && handler (keyCodeForEvent (keycode, event.state), modifierFlagsForState (event.state), true);

        if (! consumed)
        {
            // Claimed but not used (the focus moved to us meanwhile): hand it to the focused window.
            Window focus = None;
            int revert = 0;
            XGetInputFocus (display, &focus, &revert);
            if (focus != None && focus != PointerRoot)
            {
                XEvent copy;
                copy.xkey = event;
                copy.xkey.window = focus;
                // With propagation on, the copy climbs to an ancestor window if the focused one
                // did not select key presses.
                XSendEvent (display, focus, True, KeyPressMask, &copy);
            }
        }
    }

    // Both the release event and the key-state check end here. A key that is not listed is
    // ignored, so whichever comes second does nothing.
    void handleRelease (unsigned int keycode, unsigned int state)
    {
        const auto position = std::find (pressed.begin(), pressed.end(), keycode);
        if (position == pressed.end())
            return;

        pressed.erase (position);
        if (handler != nullptr)
            handler (keyCodeForEvent (keycode, state), modifierFlagsForState (state), false);
    }

    // After the ungrab the key-up goes to the focused program: notice it in the key state instead.
    void releaseKeysSeenUp()
    {
        if (pressed.empty())
            return;

        char keys[32] = {};
        XQueryKeymap (display, keys);

        // Runs backwards because handleRelease() erases the entry, which shifts only those already
        // visited.
        for (int i = (int) pressed.size(); --i >= 0;)
        {
            const auto keycode = pressed[(size_t) i];
            if ((keys[keycode / 8] & (1 << (keycode % 8))) == 0)
                handleRelease (keycode, 0);
        }
    }

    Display* display = nullptr;
    bool triedToOpen = false;
    bool installed = false;
    bool focusElsewhere = false;
    int ticksSinceFocusCheck = 0;
    KeyHandler handler;
    std::vector<HotkeyCombo> boundKeys;
    // Keycode and full modifier mask of each requested grab, as XUngrabKey needs them.
    std::vector<std::pair<unsigned int, unsigned int>> grabs;
    // X keycodes, not framework key codes, of presses whose release has not been reported yet.
    std::vector<unsigned int> pressed;
    unsigned int numLockMask = 0, scrollLockMask = 0;
};
} // namespace

std::unique_ptr<GlobalKeyboard> createPlatformGlobalKeyboard()
{
    return std::make_unique<X11GlobalKeyboard>();
}

#else

namespace
{
// Keeps callers free of platform checks: installation fails, and the focus and key queries answer
// false.
class NoGlobalKeyboard final : public GlobalKeyboard
{
public:
    bool install (KeyHandler) override { return false; }
    void remove() override {}
    bool isInstalled() const override { return false; }
    void setBoundKeys (std::vector<HotkeyCombo>) override {}
    bool isAnotherProcessFocused() override { return false; }
    bool isKeyDown (int) override { return false; }
};
} // namespace

std::unique_ptr<GlobalKeyboard> createPlatformGlobalKeyboard()
{
    return std::make_unique<NoGlobalKeyboard>();
}

#endif
