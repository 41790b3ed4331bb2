// The plug-in's windows as a host shows them on a real X server: the editor's fixed size, a host's
// parameter change drawn on its knob, and two instances side by side sharing the theme and the
// master preset file. Clicks and keys go through XTest, pixels come from the server's screen.
#include "PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <set>

// Xlib's event-type macros would shadow the framework's class of the same name.
#undef KeyPress
#undef KeyRelease

using namespace velmor::host;

namespace
{
// Shows real windows: runs on a private X server (see CMakeLists.txt).
class PluginWindowsHostTest : public PluginHostTest
{
protected:
    void SetUp() override
    {
        PluginHostTest::SetUp();
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr) << "no X display";
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
        PluginHostTest::TearDown();
    }

    std::unique_ptr<juce::AudioProcessorEditor> showEditor (Instance& instance, juce::Point<int> origin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        if (editor == nullptr)
            return editor;
        editor->setTopLeftPosition (origin.x, origin.y);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        pumpMessages (800);
        return editor;
    }

    // The plug-in's own window inside the host's: the first child of the host's window.
    juce::Rectangle<int> pluginWindowBounds (juce::AudioProcessorEditor& editor)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return {};
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &root, &parent, &children, &count);
        juce::Rectangle<int> bounds;
        if (count > 0)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (display, children[0], &attributes);
            bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
        }
        if (children != nullptr)
            XFree (children);
        return bounds;
    }

    // The screen's pixels in the rectangle, 0xrrggbb each.
    std::vector<unsigned long> grab (juce::Rectangle<int> area)
    {
        XSync (display, False);
        std::vector<unsigned long> pixels;
        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                 (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y) & 0xffffff);
        XDestroyImage (image);
        return pixels;
    }

    unsigned long pixelAt (juce::Point<int> p) { return grab ({ p.x, p.y, 1, 1 }).front(); }

    static int countDifferent (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
    {
        int n = 0;
        for (size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
            n += a[i] != b[i] ? 1 : 0;
        return n;
    }

    void click (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XFlush (display);
        pumpMessages (150);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        pumpMessages (60);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        pumpMessages (400);
    }

    void key (KeySym keysym)
    {
        const auto code = XKeysymToKeycode (display, keysym);
        // One flush for both: a release held back past the auto-repeat delay would add presses.
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
        pumpMessages (100);
    }

    void type (const char* letters)
    {
        for (const char* c = letters; *c != 0; ++c)
            key ((KeySym) *c);
    }

    // The keyboard to the window that holds the point, as a window manager gives it on a click.
    void focusWindowAt (juce::Point<int> p)
    {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XSync (display, False);
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        if (child != 0)
            XSetInputFocus (display, child, RevertToParent, CurrentTime);
        XSync (display, False);
        pumpMessages (200);
    }

    // The shown windows straight under the root: a menu or a dialog that comes up is a new one.
    std::set<Window> shownWindows()
    {
        XSync (display, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);
        std::set<Window> shown;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown.insert (children[i]);
        }
        if (children != nullptr)
            XFree (children);
        return shown;
    }

    // Clicks what opens a menu or a dialog and waits until it is up, so that no key goes before it.
    bool clickToOpen (juce::Point<int> p)
    {
        const auto before = shownWindows();
        focusWindowAt (p);
        click (p);
        const bool opened = waitFor ([&]
                                     {
                                         const auto now = shownWindows();
                                         return std::any_of (now.begin(), now.end(), [&] (Window w) { return before.count (w) == 0; });
                                     }, 5000);
        pumpMessages (300); // it takes the keyboard once it is up
        return opened;
    }

    static bool waitFor (const std::function<bool()>& condition, int milliseconds = 3000)
    {
        for (int waited = 0; waited < milliseconds; waited += 20)
        {
            if (condition())
                return true;
            pumpMessages (20);
        }
        return condition();
    }

    Display* display = nullptr;
};

// Where the editor's controls are, from its top-left corner (the editor lays these out itself).
const juce::Point<int> themesButton { 103, 40 }, saveButton { 437, 40 }, deleteButton { 511, 40 };
const juce::Rectangle<int> outputKnob { 1076, 652, 56, 56 }, inputKnob { 12, 652, 56, 56 };
} // namespace

TEST_F (PluginWindowsHostTest, TheEditorKeepsItsSizeAndDrawsAHostsParameterChangeOnItsKnob)
{
    prepare (*plugin, 48000.0, 256);
    const juce::Point<int> origin { 30, 30 };
    auto editor = showEditor (*plugin, origin);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (pluginWindowBounds (*editor).withZeroOrigin(), juce::Rectangle<int> (1200, 720));

    // A host that tries to resize it gets nothing bigger from the plug-in.
    editor->setSize (1400, 800);
    pumpMessages (300);
    EXPECT_EQ (pluginWindowBounds (*editor).withZeroOrigin(), juce::Rectangle<int> (1200, 720));
    editor->setSize (1200, 720);
    pumpMessages (300);

    const auto before = grab (outputKnob + origin);
    const auto inputBefore = grab (inputKnob + origin);
    setNormalised (*plugin, "global_output_gain_db", 0.95f);
    // The knobs follow their parameters on a 66 ms tick, and the repaint follows at once.
    pumpMessages (150);
    EXPECT_GT (countDifferent (before, grab (outputKnob + origin)), 20) << "the output knob did not move";
    EXPECT_EQ (countDifferent (inputBefore, grab (inputKnob + origin)), 0) << "the input knob moved too";
}

TEST_F (PluginWindowsHostTest, TwoInstancesFollowOneThemeAndShareTheMasterPresetFile)
{
    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    prepare (*plugin, 48000.0, 256);
    prepare (*second, 48000.0, 256);

    // Side by side, the second overlapping the first's lower right and on top.
    const juce::Point<int> originA { 0, 0 }, originB { 700, 470 };
    auto editorA = showEditor (*plugin, originA);
    auto editorB = showEditor (*second, originB);
    ASSERT_NE (editorA, nullptr);
    ASSERT_NE (editorB, nullptr);
    const auto marginA = originA + juce::Point<int> { 4, 4 };
    const auto marginB = originB + juce::Point<int> { 1195, 4 };
    const auto backgroundA = pixelAt (marginA), backgroundB = pixelAt (marginB);
    EXPECT_EQ (backgroundA, backgroundB);

    // The third theme from the first window's themes menu: both windows repaint in it.
    ASSERT_TRUE (clickToOpen (originA + themesButton)) << "no themes menu";
    for (int i = 0; i < 3; ++i)
        key (XK_Down);
    key (XK_Return);
    const auto themeFile = pluginSettingsFile ("theme.settings");
    ASSERT_TRUE (waitFor ([&] { return themeFile.loadFileAsString().trim() == "v2:2"; })) << themeFile.loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return pixelAt (marginA) != backgroundA && pixelAt (marginB) == pixelAt (marginA); }))
        << std::hex << pixelAt (marginA) << " " << pixelAt (marginB);

    // A preset saved in the first window and another saved, then deleted, in the second.
    const auto presets = pluginSettingsFile ("masterPresets.json");
    const auto saveIn = [&] (juce::Point<int> origin, const char* name)
    {
        EXPECT_TRUE (clickToOpen (origin + saveButton)) << "no name dialog";
        type (name);
        key (XK_Return);
        return waitFor ([&] { return presets.loadFileAsString().contains (name); });
    };
    ASSERT_TRUE (saveIn (originA, "alpha")) << presets.loadFileAsString();
    ASSERT_TRUE (saveIn (originB, "beta")) << presets.loadFileAsString();

    // DELETE removes the shown preset at once, with nothing to confirm.
    focusWindowAt (originB + deleteButton);
    click (originB + deleteButton);
    EXPECT_TRUE (waitFor ([&] { return ! presets.loadFileAsString().contains ("beta"); })) << presets.loadFileAsString();
    EXPECT_TRUE (presets.loadFileAsString().contains ("alpha")) << presets.loadFileAsString();

    editorB.reset();
    editorA.reset();
    pumpMessages (200);
}
