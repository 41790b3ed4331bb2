#pragma once

#include <functional>
#include <memory>
#include <vector>

// A key as the hotkey engine compares it: the framework's key code (letters as capitals) and the
// keyboard modifier flags shift 1, ctrl 2, alt 4.
struct HotkeyCombo
{
    int keyCode = 0;
    int modifiers = 0;

    bool operator== (const HotkeyCombo& other) const noexcept
    {
        return keyCode == other.keyCode && modifiers == other.modifiers;
    }
};

// What the hotkey engine needs of the desktop to see keys typed into other programs. One
// instance serves the whole process; everything runs on the message thread.
class GlobalKeyboard
{
public:
    // Called on the message thread for every key the platform reports while installed. For a key
    // press the answer says whether it is consumed (the focused program never sees it).
    using KeyHandler = std::function<bool (int keyCode, int modifiers, bool isDown)>;

    virtual ~GlobalKeyboard() = default;

    // False when the desktop offers no global keyboard access (no X display, say).
    virtual bool install (KeyHandler handler) = 0;
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

    // The key presses that may be consumed. A platform that has to claim keys up front claims
    // exactly these and lets every other key through untouched.
    virtual void setBoundKeys (std::vector<HotkeyCombo> keys) = 0;

    // Whether the keyboard focus is in a window of another process.
    virtual bool isAnotherProcessFocused() = 0;
    // Whether the key with that key code is down right now, wherever the focus is.
    virtual bool isKeyDown (int keyCode) = 0;
};

// The desktop's implementation: X11 on Linux.
std::unique_ptr<GlobalKeyboard> createPlatformGlobalKeyboard();
