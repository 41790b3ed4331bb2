/*
 * Turns presses into writes of the macro's switch parameter by two routes. A toggle click runs
 * through juce::Button and the attachment; a hold press bypasses the base class and writes 1 on
 * the press and 0 on the release. mouseDown records the kind of press in rightClickPending or
 * holdPressed, and mouseDrag and mouseUp go by those flags, so the three must be changed together.
 * A right press opens the popup, whose rename action leads back here to the rename dialog. Engine
 * changes just trigger a repaint, and painting reads the mode and link count anew.
 */
#include "MacroButton.h"

#include "MacroPopup.h"
#include "engines/MacroEngine.h"
#include "engines/MacroNamesStore.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Vodovev3E.h"

// The parameter id is built from the clamped index, while macroIndex keeps the value given. An
// index past the end therefore drives the last macro's switch, but isMacroIndex keeps it out of
// the name store and of the hold and link queries in this class.
MacroButton::MacroButton (int index, juce::AudioProcessorValueTreeState& tree, MidiLearnEngine& midi,
                          HotkeyLearnEngine& hotkeys, MacroEngine& engine)
    : juce::Button ("Macro " + juce::String (index + 1)),
      macroIndex (index),
      paramID (MacroEngine::getMacroParamID (juce::jlimit (0, MacroEngine::numMacros - 1, index))),
      apvts (tree),
      midiLearnEngine (midi),
      hotkeyLearnEngine (hotkeys),
      macroEngine (engine)
{
    // Index 0 has the button text "Macro 1"; the face draws macroName instead, which stays empty
    // for an index out of range.
    setButtonText (getName());
    if (isMacroIndex())
        macroName = loadMacroNames()[macroIndex];

    // A click has to change the toggle state, since that change is what the attachment writes to
    // the parameter.
    setClickingTogglesState (true);
    // Keys belong to the hotkeys: a focused macro button would take Return and space and click itself.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, paramID, *this);
    macroEngine.addChangeListener (this);
}

MacroButton::~MacroButton()
{
    macroEngine.removeChangeListener (this);
    // reset empties the pointer before it deletes the dialog, so an answer sent during the
    // deletion finds no open dialog and is dropped.
    renameDialog.reset();
    // Detached before the last write below, so that the parameter change does not come back to a
    // button being destroyed.
    attachment.reset();

    // Nothing would ever release a hold press whose button is gone.
    if (std::exchange (holdPressed, false))
        setSwitch (0.0f);
}

bool MacroButton::isMacroIndex() const noexcept
{
    return macroIndex >= 0 && macroIndex < MacroEngine::numMacros;
}

// The value is normalised, 0 for off and 1 for on. The begin and end calls let a host record the
// write as one complete edit.
void MacroButton::setSwitch (float value)
{
    if (auto* parameter = apvts.getParameter (paramID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }
}

//==============================================================================
void MacroButton::mouseDown (const juce::MouseEvent& e)
{
    // Tested first and kept from the base class, so a right press neither clicks nor changes the
    // switch.
    if (e.mods.isRightButtonDown())
    {
        rightClickPending = true;
        showRightClickMenu();
        return;
    }

    // Cleared on each other press, in case the release of an earlier right press never arrived;
    // mouseUp would otherwise swallow this one.
    rightClickPending = false;

    // Hold or toggle is decided here: a mode change during the press does not change how it ends.
    if (isMacroIndex() && macroEngine.isHold (macroIndex))
    {
        // Remembered for mouseUp and for the destructor, which both owe the matching 0. The base
        // class is skipped because its click on release would flip the switch as well.
        holdPressed = true;
        setSwitch (1.0f);
        return;
    }

    juce::Button::mouseDown (e);
}

void MacroButton::mouseUp (const juce::MouseEvent& e)
{
    if (! rightClickPending && ! holdPressed)
    {
        juce::Button::mouseUp (e);
        return;
    }

    // Taking the focus on the press drew the button pressed; its own release never ran to undo it.
    setState (isEnabled() && isMouseOver() ? buttonOver : buttonNormal);

    // A right press ends here, without writing the switch.
    if (std::exchange (rightClickPending, false))
        return;

    holdPressed = false;
    setSwitch (0.0f);
}

void MacroButton::mouseDrag (const juce::MouseEvent& e)
{
    // A press the button did not take must not leave it drawn pressed.
    if (rightClickPending || holdPressed)
        return;

    juce::Button::mouseDrag (e);
}

//==============================================================================
MacroButton::FaceLayout MacroButton::layoutFace (int width, int height, bool hold, int numLinks)
{
    // A hold macro with three links gets "HOLD - 3 linked"; a toggle macro without links gets no
    // badge at all.
    juce::StringArray items;
    if (hold)
        items.add ("HOLD");
    if (numLinks > 0)
        items.add (juce::String (numLinks) + " linked");

    // Six pixels are kept free on each side; tiny buttons get an empty area, not a negative one.
    const juce::Rectangle<int> textArea (6, 6, juce::jmax (0, width - 12), juce::jmax (0, height - 12));

    FaceLayout layout;
    layout.nameArea = textArea;

    // The badge needs a text area at least 30 high. A button 42 high just reaches that and splits
    // it into 17 for the name and 13 for the badge; at 41 the name keeps all 29.
    if (! items.isEmpty() && textArea.getHeight() >= 30)
    {
        layout.badgeArea = layout.nameArea.removeFromBottom (13);
        if (layout.badgeArea.getWidth() > 0)
            layout.badgeText = items.joinIntoString (" - ");
    }

    return layout;
}

void MacroButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawBevelButton (g, getLocalBounds().toFloat(), getToggleState(), down, highlighted);

    // An index out of range is drawn as a toggle macro without links.
    const bool hold = isMacroIndex() && macroEngine.isHold (macroIndex);
    const int numLinks = isMacroIndex() ? macroEngine.getNumLinks (macroIndex) : 0;
    const auto layout = layoutFace (getWidth(), getHeight(), hold, numLinks);

    g.setColour (isOnLightCard (*this) ? cardTextOnLightCard : cardTextOnDarkCard);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawFittedText (macroName, layout.nameArea, juce::Justification::centred, 2, 0.0f);

    if (layout.badgeText.isNotEmpty())
    {
        g.setColour (getCardTextColour (*this).withAlpha (0.75f));
        g.setFont (juce::Font (9.0f, juce::Font::plain));
        g.drawFittedText (layout.badgeText, layout.badgeArea, juce::Justification::centred, 1);
    }
}

// Mode and link count are not cached in the button, so repainting is enough to show a change.
void MacroButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

//==============================================================================
void MacroButton::showRightClickMenu()
{
    // The popup may outlive the button (its box belongs to the editor): renaming asks first.
    auto onRename = [safe = juce::Component::SafePointer<MacroButton> (this)]
    {
        if (safe != nullptr)
            safe->showRenameDialog();
    };

    launchCallOut (createMacroPopupContent (std::move (onRename), midiLearnEngine, hotkeyLearnEngine, macroEngine, macroIndex, paramID),
                   *this);
}

void MacroButton::showRenameDialog()
{
    DesktopServices::Dialog dialog;
    dialog.title = "Rename Macro";
    dialog.fields.add ({ "name", macroName });
    dialog.buttons.add (makeConfirmButton ("Rename"));
    dialog.buttons.add (makeCancelButton());

    // The old dialog goes before the serial rises. An answer sent while it is deleted finds
    // renameDialog empty, and a later one carries the old number: once dialog 1 is replaced by
    // dialog 2, answer 1 no longer matches.
    renameDialog.reset();
    const int serial = ++renameDialogSerial;

    renameDialog = getDesktopServices().showDialog (dialog,
        [safe = juce::Component::SafePointer<MacroButton> (this), serial] (int result, const juce::StringArray& fieldTexts)
        {
            // A replaced or deleted dialog may still be answered (with 0): only the open one counts.
            if (safe == nullptr || safe->renameDialogSerial != serial || safe->renameDialog == nullptr)
                return;

            safe->renameDialogFinished (result, fieldTexts);
        });
}

// Result 1 accepts the name and any other result leaves it. A missing field reads as an empty
// string, which counts as no name.
void MacroButton::renameDialogFinished (int result, const juce::StringArray& fieldTexts)
{
    if (result == 1)
    {
        // The store keeps names as given.
        const auto newName = fieldTexts[0].trim();
        // "  Lead  " is stored as "Lead", while a name of blanks alone keeps the old one.
        if (newName.isNotEmpty())
        {
            macroName = newName;
            if (isMacroIndex())
                setMacroName (macroIndex, newName);
            repaint();
        }
    }

    // Done for every result, so a second answer from the same dialog finds none open and is
    // ignored.
    renameDialog.reset();
}
