#pragma once

#include "ui/look/DesktopServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SoundboardEngine;
class MidiLearnEngine;
class HotkeyLearnEngine;

// The call-out of a right-clicked pad: its playback mode, retrigger behaviour, volume, MIDI note and
// hotkey, and "Clear Pad". Every control acts on the engines at once; what it shows is read when it
// opens and afterwards changed only by its own clicks. The call-out box owns it; the editor closes the
// box when it goes, so the engine pointers never outlive the processor. Message thread only.
class SoundboardPadOptionsPanel : public juce::Component,
                                  private juce::ChangeListener
{
public:
    static constexpr int panelWidth = 240;
    static constexpr int panelHeight = 792;

    SoundboardPadOptionsPanel();
    ~SoundboardPadOptionsPanel() override;

    void refreshFromPad (int padIndex, const juce::String& title, SoundboardEngine* soundboard,
                         MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys);
    void updateRetriggerEnablement();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Reached by tests and by whoever shows the panel.
    juce::Label titleLabel;
    juce::Label playbackHeading { {}, "PLAYBACK" };
    juce::OwnedArray<juce::TextButton> modeButtons;
    juce::Label retriggerHeading { {}, "RETRIGGER BEHAVIOR" };
    juce::OwnedArray<juce::TextButton> retriggerButtons;
    juce::Label retriggerNote { {}, "Overlap: new voice per trigger (up to 8 at once). Queue: one at a time, up to 8 pending." };
    juce::Label volumeHeading { {}, "VOLUME" };
    juce::Slider volumeSlider;
    juce::Label midiHeading { {}, "MIDI" };
    juce::Label midiBindingLabel;
    juce::TextButton learnMidiButton { "Learn MIDI Note" };
    juce::TextButton clearMidiButton { "Clear MIDI Binding" };
    juce::Label hotkeyHeading { {}, "HOTKEY" };
    juce::Label hotkeyBindingLabel;
    juce::TextButton learnHotkeyButton { "Learn Hotkey" };
    juce::TextButton clearHotkeyButton { "Clear Hotkey Binding" };
    juce::TextButton clearPadButton { "Clear Pad" };
    juce::TextButton doneButton { "Done" };

    bool isHoldWarningOpen() const noexcept { return holdWarning != nullptr; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool hasPad() const noexcept;
    void modeClicked (int mode);
    void retriggerClicked (int behaviour);
    void learnHotkeyClicked();
    void holdWarningAnswered (int result);
    void startHotkeyLearnAndClose();
    void endGainDrag();
    void close();

    int padIndex = -1;
    SoundboardEngine* soundboard = nullptr;
    MidiLearnEngine* midiLearn = nullptr;
    HotkeyLearnEngine* hotkeys = nullptr;
    bool gainDragOpen = false;
    std::unique_ptr<DesktopServices::Pending> holdWarning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPadOptionsPanel)
};

// What a call-out shows for the panel: the panel itself, or, when the height free for it is below the
// panel's, a vertical viewport that high around it, so that its last buttons stay reachable.
std::unique_ptr<juce::Component> makePadOptionsCallOutContent (std::unique_ptr<SoundboardPadOptionsPanel> panel,
                                                               int freeHeight);

// The height a call-out's content can take on the display that shows the control.
int getCallOutFreeHeight (const juce::Component& control);
