#pragma once

#include "processor/PluginProcessor.h"
#include "ui/editor/MainView.h"
#include "ui/look/DesktopServices.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/VelmorLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor window: a thin shell around the main view. It owns the interface's look-and-feel,
// paints the theme's background, follows theme changes, hands every key to the hotkey engine and
// shows a one-time notice when the update check found a newer version. Call-outs launched from
// its controls are recorded here and deleted with it. Destroying it saves nothing.
class VelmorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public PopupTracker,
                                   public juce::ChangeListener,
                                   public juce::Timer,
                                   private juce::FocusChangeListener
{
public:
    static constexpr int defaultWidth = 1200;
    static constexpr int defaultHeight = 720;
    static constexpr int updatePollMs = 250;

    explicit VelmorAudioProcessorEditor (VelmorAudioProcessor&);
    ~VelmorAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    // The theme broadcaster's change.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // Polls the update check until it is complete, then stops for good.
    void timerCallback() override;
    void showUpdateNotice();
    bool isUpdateNoticeShown() const noexcept { return updateNotice != nullptr; }

    MainView& getMainView() noexcept { return mainView; }

private:
    // Hotkeys must work as soon as the window is up, without a first click: the editor takes the
    // keyboard focus whenever it comes on screen, and whenever its window takes it.
    struct FocusOnShow final : juce::ComponentMovementWatcher
    {
        explicit FocusOnShow (VelmorAudioProcessorEditor& e) : juce::ComponentMovementWatcher (&e), editor (e) {}
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { editor.takeFocusSoon(); }
        void componentVisibilityChanged() override { editor.takeFocusSoon(); }
        VelmorAudioProcessorEditor& editor;
    };

    // Keys that reach the window while the window itself holds the focus (it takes it when it is
    // activated, before handing it on) still go to the hotkeys.
    struct WindowKeys final : juce::KeyListener
    {
        explicit WindowKeys (VelmorAudioProcessorEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        bool keyStateChanged (bool isKeyDown, juce::Component*) override;
        VelmorAudioProcessorEditor& editor;
    };

    void parentHierarchyChanged() override;
    void listenToWindowKeys();
    void globalFocusChanged (juce::Component* focused) override;
    // The visibility callbacks come before the window is mapped, when a grab cannot take yet.
    void takeFocusSoon();
    void takeFocusIfShowing();
    void openDownloadPage();

    VelmorAudioProcessor& velmorProcessor;
    VelmorLookAndFeel lookAndFeel;
    MainView mainView;
    // The update notice while it is up; deleting it closes it without an answer.
    std::unique_ptr<DesktopServices::Pending> updateNotice;
    // Tied to the editor, so that it shows only the editor's own help texts.
    juce::TooltipWindow tooltips { this };
    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;
    FocusOnShow focusOnShow { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorAudioProcessorEditor)
};
