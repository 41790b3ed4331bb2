#pragma once

#include "ui/look/DesktopServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HotkeyLearnEngine;
class MacroEngine;
class MidiLearnEngine;

// One of the twelve macro buttons: a click switches a toggle macro, a hold macro is on while the
// button is pressed. Shows the macro's name and a badge with "HOLD" and the number of linked
// settings; a right press opens the macro's popup. Message thread only.
class MacroButton : public juce::Button,
                    public juce::ChangeListener
{
public:
    MacroButton (int macroIndex, juce::AudioProcessorValueTreeState& apvts, MidiLearnEngine& midiLearnEngine,
                 HotkeyLearnEngine& hotkeyLearnEngine, MacroEngine& macroEngine);
    ~MacroButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The macro's popup, in a call-out box at the button.
    void showRightClickMenu();
    // "Rename Macro"; replaces a rename dialog already open.
    void showRenameDialog();

    int getMacroIndex() const noexcept { return macroIndex; }
    const juce::String& getSwitchParamID() const noexcept { return paramID; }
    const juce::String& getMacroName() const noexcept { return macroName; }

    // Where the face puts the name and the badge for a button of that size.
    struct FaceLayout
    {
        juce::Rectangle<int> nameArea, badgeArea;
        juce::String badgeText;   // empty: no badge drawn
    };
    static FaceLayout layoutFace (int width, int height, bool hold, int numLinks);

private:
    bool isMacroIndex() const noexcept;
    // Writes the switch as one gesture; nothing when the tree lacks it.
    void setSwitch (float value);
    void renameDialogFinished (int result, const juce::StringArray& fieldTexts);

    int macroIndex;
    juce::String paramID;
    juce::String macroName;
    juce::AudioProcessorValueTreeState& apvts;
    MidiLearnEngine& midiLearnEngine;
    HotkeyLearnEngine& hotkeyLearnEngine;
    MacroEngine& macroEngine;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    std::unique_ptr<DesktopServices::Pending> renameDialog;
    // Tells the open rename dialog's answer from a replaced one's.
    int renameDialogSerial = 0;
    bool rightClickPending = false;
    bool holdPressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroButton)
};
