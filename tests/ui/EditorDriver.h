#pragma once

// A processor and its editor in a real, shown and focused window on the private X server, driven as
// a user drives it: clicks and keys through XTest, so the X server and the framework do the
// hit-testing and focus; the desktop seams answered by the test; MIDI and audio fed into
// processBlock; timers run while the driver waits.

#include "ui/editor/PluginEditor.h"
#include "ui/editor/SettingsWindow.h"

#include "common/TestHelpers.h"
#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/UiTestHelpers.h"
#include "ui/look/Themes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace e2e
{
using Wrapper = juce::AudioProcessor::WrapperType;
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
constexpr auto plugIn = juce::AudioProcessor::wrapperType_VST3;

inline const char* wrapperName (Wrapper wrapper) { return wrapper == standalone ? "standalone" : "plug-in"; }

// Every component below the root (the root included) that is of the type, showing, and passes the
// test, in depth-first order.
template <typename Type = juce::Component>
std::vector<Type*> findAll (juce::Component& root, const std::function<bool (Type&)>& accept = {})
{
    std::vector<Type*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (! c.isVisible())
            return;
        if (auto* typed = dynamic_cast<Type*> (&c))
            if (c.isShowing() && (! accept || accept (*typed)))
                found.push_back (typed);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

template <typename Type = juce::Component>
Type* findFirst (juce::Component& root, const std::function<bool (Type&)>& accept = {})
{
    const auto all = findAll<Type> (root, accept);
    return all.empty() ? nullptr : all.front();
}

inline juce::Button* findButtonIn (juce::Component& root, const juce::String& text)
{
    return findFirst<juce::Button> (root, [&] (juce::Button& b) { return b.getButtonText() == text; });
}

inline juce::Label* findLabelIn (juce::Component& root, const juce::String& text)
{
    return findFirst<juce::Label> (root, [&] (juce::Label& l) { return l.getText() == text; });
}

inline juce::Component* findNamedIn (juce::Component& root, const juce::String& name)
{
    return findFirst<juce::Component> (root, [&] (juce::Component& c) { return c.getName() == name; });
}

// The windows of this process on the desktop that are showing, the editor's own included.
inline std::vector<juce::Component*> desktopWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            windows.push_back (c);
    return windows;
}

template <typename Type>
Type* findWindow()
{
    for (auto* window : desktopWindows())
        if (auto* typed = dynamic_cast<Type*> (window))
            return typed;
    return nullptr;
}

// A shown popup menu's items as a user reads them: the item's component and its text.
struct MenuItem
{
    juce::Component* component;
    juce::String text;
};

// The framework's popup menu windows, oldest first (a submenu comes after its parent).
inline std::vector<juce::Component*> popupMenuWindows()
{
    std::vector<juce::Component*> menus;
    for (auto* window : desktopWindows())
        if (window->getName() == "menu" || juce::String (typeid (*window).name()).contains ("MenuWindow"))
            menus.push_back (window);
    return menus;
}

inline std::vector<MenuItem> menuItems (juce::Component& menuWindow)
{
    std::vector<MenuItem> items;
    for (auto* child : menuWindow.getChildren())
        if (child->isVisible())
            if (auto* handler = child->getAccessibilityHandler())
                items.push_back ({ child, handler->getTitle() });
    return items;
}

inline juce::StringArray menuTexts (juce::Component& menuWindow)
{
    juce::StringArray texts;
    for (const auto& item : menuItems (menuWindow))
        texts.add (item.text);
    return texts;
}

class EditorDriver
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit EditorDriver (Wrapper wrapperIn = plugIn, juce::Point<int> originIn = { 40, 40 })
        : wrapper (wrapperIn), origin (originIn)
    {
        EXPECT_TRUE (input.isOpen()) << "no X display";
        // Whatever the test before left open must be gone, or it would block the first clicks.
        juce::PopupMenu::dismissAllActiveMenus();
        waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 3000);
        processorPtr = velmor::test::makeProcessor (wrapper);
        processorPtr->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processorPtr->prepareToPlay (sampleRate, blockSize);
        openEditor();
    }

    ~EditorDriver()
    {
        closeEditor();
        processorPtr->releaseResources();
        processorPtr.reset();
        uitest::pumpMessages (20);
    }

    EditorDriver (const EditorDriver&) = delete;
    EditorDriver& operator= (const EditorDriver&) = delete;

    //==========================================================================
    // The editor, built by the processor as a host asks for it, on the desktop with the focus.
    void openEditor()
    {
        closeEditor();
        editorPtr.reset (dynamic_cast<VelmorAudioProcessorEditor*> (processorPtr->createEditorIfNeeded()));
        ASSERT_NE (editorPtr, nullptr);
        editorPtr->setTopLeftPosition (origin.x, origin.y);
        editorPtr->addToDesktop (0);
        editorPtr->setVisible (true);
        editorPtr->toFront (true);
        // Not in the way of anything this window shows when it comes up.
        parkPointer();
        waitUntil ([this] { return editorPtr->hasKeyboardFocus (true); }, 3000);
        uitest::pumpMessages (200);
    }

    // Closes what is still open first, as the editor does it when it goes.
    void closeEditor()
    {
        if (editorPtr == nullptr)
            return;
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages (20);
        editorPtr.reset();
        uitest::pumpMessages (50);
    }

    VelmorAudioProcessor& processor() { return *processorPtr; }
    VelmorAudioProcessorEditor& editor() { return *editorPtr; }
    MainView& view() { return editorPtr->getMainView(); }
    bool hasEditor() const { return editorPtr != nullptr; }
    Wrapper getWrapper() const { return wrapper; }

    //==========================================================================
    // Runs the message loop, so that timers fire and posted messages arrive.
    static void pump (int milliseconds) { uitest::pumpMessages (milliseconds); }

    // Pumps until the condition holds or the time is up; says whether it held.
    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
    {
        return uitest::waitFor (condition, timeoutMs);
    }

    //==========================================================================
    // Where a click on the component lands: the middle of its part on the screen.
    static juce::Point<int> screenPointOf (juce::Component& c, juce::Point<float> fraction = { 0.5f, 0.5f })
    {
        return uitest::screenPointIn (c, fraction.x, fraction.y);
    }

    // True when a press at the point reaches the component (or one of its children) and no other.
    static bool isHitAt (juce::Component& c, juce::Point<int> screenPoint)
    {
        auto* hit = juce::Desktop::getInstance().findComponentAt (screenPoint);
        return hit != nullptr && (hit == &c || c.isParentOf (hit));
    }

    // A click with the button at a point of the component, through the X server. False (and
    // nothing sent) when something else lies on top there.
    bool click (juce::Component& c, int button = uitest::leftButton, juce::Point<float> fraction = { 0.5f, 0.5f })
    {
        const auto point = screenPointOf (c, fraction);
        if (! isHitAt (c, point))
            return false;

        sendClickWhenUnblocked (input, c, point, button, [this] (int ms) { pump (ms); });
        return true;
    }

    // A menu or call-out that was just closed stays modal for a moment, and a blocked button takes
    // a click as nothing: the click goes once the component is free.
    static void sendClickWhenUnblocked (uitest::FakeInput& input, juce::Component& c, juce::Point<int> point, int button,
                                        const std::function<void (int)>& settle, int settleMs = 450)
    {
        juce::Component::SafePointer<juce::Component> target (&c);
        waitUntil ([target] { return target == nullptr || ! target->isCurrentlyBlockedByAnotherModalComponent(); }, 1000);
        if (target == nullptr)
            return;
        input.moveTo (point);
        input.press (button, true);
        input.press (button, false);
        settle (settleMs);
    }

    bool rightClick (juce::Component& c, juce::Point<float> fraction = { 0.5f, 0.5f })
    {
        return click (c, uitest::rightButton, fraction);
    }

    // The press and release, then a pause long enough that the next click is not a double click.
    void clickAt (juce::Point<int> screenPoint, int button = uitest::leftButton, int settleMs = 450)
    {
        input.moveTo (screenPoint);
        input.press (button, true);
        input.press (button, false);
        pump (settleMs);
    }

    bool clickButton (const juce::String& text, int button = uitest::leftButton)
    {
        auto* b = findButton (text);
        EXPECT_NE (b, nullptr) << "no button \"" << text << "\" showing";
        return b != nullptr && click (*b, button);
    }

    // The pointer moved out of the way, over no window of ours.
    void parkPointer() { input.moveTo ({ 1900, 1150 }); }

    // A key pressed and released on the X server: it goes to whatever holds the keyboard focus.
    void pressKey (KeySym keysym) { input.key (keysym); }
    void type (const juce::String& text) { input.type (text); }

    // A key handed straight to the editor, as its window hands it the keys it gets.
    bool keyToEditor (const juce::KeyPress& key)
    {
        const bool used = editorPtr->keyPressed (key);
        pump (20);
        return used;
    }

    uitest::FakeInput& fakeInput() { return input; }

    //==========================================================================
    // One block through processBlock with this MIDI and a sine (or silence) at the input; the output.
    juce::AudioBuffer<float> process (const juce::MidiBuffer& midi = {}, float inputAmplitude = 0.0f, int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        if (inputAmplitude > 0.0f)
            velmor::test::fillSine (buffer, 440.0, sampleRate, inputAmplitude, samplesProcessed);
        juce::MidiBuffer events (midi);
        processorPtr->processBlock (buffer, events);
        samplesProcessed += numSamples;
        return buffer;
    }

    void controlChange (int channel, int controller, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        process (midi);
    }

    // The loudest sample over the blocks (a few, so that loading and fades settle).
    float peakOver (int blocks, const juce::MidiBuffer& firstMidi = {}, float inputAmplitude = 0.0f)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            const auto out = process (i == 0 ? firstMidi : juce::MidiBuffer(), inputAmplitude);
            peak = juce::jmax (peak, out.getMagnitude (0, out.getNumSamples()));
        }
        return peak;
    }

    //==========================================================================
    // Finders over what the editor shows now (the current page only: hidden pages do not count).
    template <typename Type = juce::Component>
    std::vector<Type*> all (const std::function<bool (Type&)>& accept = {}) { return findAll<Type> (*editorPtr, accept); }

    template <typename Type = juce::Component>
    Type* first (const std::function<bool (Type&)>& accept = {}) { return findFirst<Type> (*editorPtr, accept); }

    juce::Button* findButton (const juce::String& text) { return findButtonIn (*editorPtr, text); }
    juce::Label* findLabel (const juce::String& text) { return findLabelIn (*editorPtr, text); }
    juce::Component* findNamed (const juce::String& name) { return findNamedIn (*editorPtr, name); }

    //==========================================================================
    // The newest popup menu, once it is up.
    juce::Component* waitForMenu (size_t depth = 1)
    {
        waitUntil ([depth] { return popupMenuWindows().size() >= depth; }, 2000);
        const auto menus = popupMenuWindows();
        return menus.size() >= depth ? menus[depth - 1] : nullptr;
    }

    // Clicks the button that opens a popup menu; the menu, or nullptr.
    juce::Component* openMenuFrom (juce::Component& opener)
    {
        if (popupMenuWindows().empty() && ! click (opener))
            return nullptr;
        return waitForMenu();
    }

    // Walks a popup menu that is open by pointer: hovers each submenu's item until it opens, and
    // clicks the last. False when an item is missing.
    bool chooseMenuPath (const juce::StringArray& path) { return walkMenu (path, true); }

    // Hovers down the path so that the last item's submenu is open too.
    bool openMenuPath (const juce::StringArray& path) { return walkMenu (path, false); }

    bool walkMenu (const juce::StringArray& path, bool clickLast)
    {
        for (int level = 0; level < path.size(); ++level)
        {
            auto* menu = waitForMenu ((size_t) level + 1);
            if (menu == nullptr)
                return false;
            juce::Component* item = nullptr;
            for (const auto& entry : menuItems (*menu))
                if (entry.text == path[level])
                    item = entry.component;
            if (item == nullptr)
                return false;

            const bool last = clickLast && level == path.size() - 1;
            if (last)
            {
                // A menu ignores a release in its first quarter second, and highlights the item
                // under the pointer on its own timer (a release before that chooses nothing): rest
                // on the item until it is lit before pressing.
                pump (300);
                input.moveTo (screenPointOf (*item));
                juce::Component::SafePointer<juce::Component> shown (item);
                waitUntil ([shown]
                           {
                               auto* handler = shown != nullptr ? shown->getAccessibilityHandler() : nullptr;
                               return handler == nullptr || handler->getCurrentState().isSelected();
                           }, 2000);
                if (shown == nullptr)
                    return false;
                clickAt (screenPointOf (*item), uitest::leftButton, 100);
                if (! waitUntil ([level] { return popupMenuWindows().size() <= (size_t) level; }, 2000))
                    return false;
                pump (100);
            }
            else
            {
                input.moveTo (screenPointOf (*item, { 0.3f, 0.5f }));
                // The submenu opens after the pointer rests a moment.
                if (! waitUntil ([level] { return popupMenuWindows().size() >= (size_t) level + 2; }, 2000))
                    return false;
                pump (300);
            }
        }
        return true;
    }

    // The settings window, opened from the gear as a user opens it; nullptr when it never came up.
    SettingsWindow* openSettings()
    {
        if (findWindow<SettingsWindow>() == nullptr && ! click (view().topBar.settingsButton))
            return nullptr;
        waitUntil ([] { return findWindow<SettingsWindow>() != nullptr; }, 3000);
        return findWindow<SettingsWindow>();
    }

    //==========================================================================
    void setTheme (int index)
    {
        setCurrentTheme (index);
        pump (40);
    }

    juce::Image snapshot() { return uitest::snapshot (*editorPtr); }

    uitest::FakeDesktopServices services;

private:
    Wrapper wrapper;
    juce::Point<int> origin;
    uitest::FakeInput input;
    std::unique_ptr<VelmorAudioProcessor> processorPtr;
    std::unique_ptr<VelmorAudioProcessorEditor> editorPtr;
    int samplesProcessed = 0;
};

// A fresh settings folder in theme 0 and an editor driven for one wrapper type; whatever the test
// left open is closed after it.
class DriverTest : public velmor::test::SettingsTest
{
protected:
    // Call from SetUp, after the base's: the folder is emptied first, so the editor starts fresh.
    void startDriver (Wrapper type)
    {
        setCurrentTheme (0);
        uitest::pumpMessages (20);
        driver = std::make_unique<EditorDriver> (type);
    }

    void TearDown() override
    {
        driver.reset();
        menutest::closeAllCallOuts();
        setCurrentTheme (0);
        uitest::pumpMessages (20);
        SettingsTest::TearDown();
    }

    std::unique_ptr<EditorDriver> driver;
};
} // namespace e2e
