#pragma once

#include "ui/UiTestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's event-type macros would shadow the framework's class of the same name.
#undef KeyPress
#undef KeyRelease

// Input as a user makes it: XTest moves the private X server's pointer, presses its buttons and
// keys over shown windows, and the framework delivers the events.
namespace uitest
{
constexpr int leftButton = 1;
constexpr int rightButton = 3;
constexpr int wheelUp = 4, wheelDown = 5, wheelLeft = 6, wheelRight = 7;

// The test's own connection to the X server.
class FakeInput
{
public:
    FakeInput() : display (XOpenDisplay (nullptr)) {}
    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    FakeInput (const FakeInput&) = delete;
    FakeInput& operator= (const FakeInput&) = delete;

    bool isOpen() const { return display != nullptr; }

    // Returns once the framework has seen the pointer arrive, so a slow machine cannot let the next
    // press or a hover check land before the move. The source's screen position is the server's
    // live one, there before the motion is handled; the component put under the mouse shows that
    // the enters and exits have been sent. A drag keeps its component, and the next press or
    // release is handled after the motion anyway.
    void moveTo (juce::Point<int> screenPoint)
    {
        waitUntilMapped (screenPoint);
        const auto physical = (screenPoint.toFloat() * scale()).roundToInt();
        XTestFakeMotionEvent (display, -1, physical.x, physical.y, CurrentTime);
        settle();
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.findComponentAt (screenPoint) != nullptr)
            waitUntil ([&desktop, screenPoint]
                       { return desktop.getMainMouseSource().getScreenPosition().roundToInt().getDistanceFrom (screenPoint) <= 1; });
        if (! desktop.getMainMouseSource().isDragging())
            waitUntil ([&desktop, screenPoint]
                       { return desktop.getMainMouseSource().getComponentUnderMouse() == desktop.findComponentAt (screenPoint); });
    }

    // Returns once the framework has seen the button go down or up (wheel buttons are not held). A
    // release goes to the window that had the press, even when the pointer has left it or the press
    // closed what was under it, so a press the framework saw waits for its release too.
    void press (int button, bool down)
    {
        XTestFakeButtonEvent (display, (unsigned int) button, down ? True : False, CurrentTime);
        settle();
        if (button < leftButton || button > rightButton)
            return;
        const auto seen = [down] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() == down; };
        if (down)
        {
            pressSeen = juce::Desktop::getInstance().findComponentAt (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()) != nullptr;
            if (pressSeen)
                waitUntil (seen);
        }
        else if (std::exchange (pressSeen, false))
        {
            waitUntil (seen);
        }
    }

    void click (juce::Point<int> screenPoint, int button)
    {
        moveTo (screenPoint);
        press (button, true);
        press (button, false);
        // Far enough apart that no two clicks count as a double click.
        pumpMessages (450);
    }

    void doubleClick (juce::Point<int> screenPoint)
    {
        moveTo (screenPoint);
        for (int i = 0; i < 2; ++i)
        {
            XTestFakeButtonEvent (display, leftButton, True, CurrentTime);
            XTestFakeButtonEvent (display, leftButton, False, CurrentTime);
            XFlush (display);
            pumpMessages (30);
        }
        pumpMessages (450);
    }

    // One notch of a wheel (the X server's buttons 4 to 7), with the pointer at the point.
    void wheel (juce::Point<int> screenPoint, int button)
    {
        moveTo (screenPoint);
        press (button, true);
        press (button, false);
    }

    // A left-button drag in a few steps, released at the end.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        moveTo (from);
        press (leftButton, true);
        for (int step = 1; step <= 8; ++step)
            moveTo (from + (to - from) * step / 8);
        press (leftButton, false);
        pumpMessages (450);
    }

    void holdControl (bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, XK_Control_L), down ? True : False, CurrentTime);
        settle();
    }

    // Presses and releases the key of an X keysym (XK_a, XK_Return, XK_Escape, ...). Both go in one
    // request batch: a release held back past the server's auto-repeat delay (a busy message loop
    // can do that) would add repeated presses, and a repeat toggles a switch again.
    void key (KeySym keysym)
    {
        const auto code = XKeysymToKeycode (display, keysym);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
        pumpMessages (120);
    }

    // Types digits, letters and "." and "-" as their keys.
    void type (const juce::String& text)
    {
        for (auto c : text)
        {
            if (c == '.')
                key (XK_period);
            else if (c == '-')
                key (XK_minus);
            else
                key ((KeySym) juce::CharacterFunctions::toLowerCase (c));
        }
    }

private:
    static float scale()
    {
        const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        return primary != nullptr ? (float) primary->scale : 1.0f;
    }

    // Once the server has answered, it has handled the fake input and sent its events on to the
    // framework's connection (a starved server would still be holding them after a flush): the
    // pump then hands them out.
    void settle()
    {
        XSync (display, False);
        pumpMessages (60);
    }

    // Long enough for an X server starved by a machine running every test at once; a condition that
    // holds ends the wait at once.
    static void waitUntil (const std::function<bool()>& condition) { waitFor (condition, 5000); }

    // A window shown a moment ago may not be on the server's screen yet: input sent now would go
    // to whatever lies beneath it.
    void waitUntilMapped (juce::Point<int> screenPoint)
    {
        auto* hit = juce::Desktop::getInstance().findComponentAt (screenPoint);
        auto* peer = hit != nullptr ? hit->getPeer() : nullptr;
        if (peer == nullptr)
            return;
        const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        waitUntil ([this, window]
                   {
                       XWindowAttributes attributes {};
                       XSync (display, False);
                       return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
                   });
    }

    Display* display;
    bool pressSeen = false;
};

// A point inside the component at fractions of its width and height, on the screen.
inline juce::Point<int> screenPointIn (juce::Component& c, float fx, float fy)
{
    const auto area = c.getScreenBounds();
    return { area.getX() + juce::roundToInt ((float) area.getWidth() * fx), area.getY() + juce::roundToInt ((float) area.getHeight() * fy) };
}
} // namespace uitest
