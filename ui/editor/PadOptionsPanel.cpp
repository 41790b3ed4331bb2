/*
 * Builds the options panel of one soundboard pad and writes each change straight to the engines,
 * so no apply step exists. refreshFromPad must name the pad and hand over the engines before a
 * control has an effect; until then the handlers find no pad and write nothing. Mode, retrigger
 * and volume go to the soundboard, the bindings to the MIDI and hotkey learn engines, which may be
 * null. A volume drag is bracketed by beginGainDrag and endGainDrag, and refreshing, closing or
 * destroying the panel ends an open one. The last two functions fit the panel to the display
 * height left for its call-out.
 */
#include "PadOptionsPanel.h"

#include "engines/HotkeyLearnEngine.h"
#include "engines/MidiLearnEngine.h"
#include "engines/SoundboardEngine.h"
#include "ui/look/Contrast.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"

namespace
{
const juce::String notBound { "Not bound" };

void styleHeading (juce::Label& label)
{
    label.setFont (getUiFont (10.0f, true));
}

// A choice button, in the theme's on colours when it is the chosen one (read when the panel opens);
// its text darkened where the theme's white would not read on the bright on colour.
void styleChoice (juce::TextButton& button, int radioGroup)
{
    const auto onColour = getThemeColour (Palette::onColour);
    button.setClickingTogglesState (true);
    // In a JUCE radio group a click on the button already on leaves it on, so a choice can't be
    // emptied by clicking. The group works among siblings, and all choice buttons share this panel
    // as parent: modes use group 1 and retrigger choices group 2, or picking one kind would switch
    // off the other.
    button.setRadioGroupId (radioGroup);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::textColourOnId,
                      withContrastAgainst (getThemeColour (Palette::textOn), onColour, minimumTextContrast));
}

// The viewport a short display gets; it owns the panel.
class PadOptionsViewport final : public juce::Viewport
{
public:
    PadOptionsViewport (std::unique_ptr<SoundboardPadOptionsPanel> panel, int height)
    {
        setScrollBarsShown (true, false);
        // The bar's thickness is added to the panel's width so that the vertical bar stands beside
        // the controls instead of over them. The width has to be read before release() below
        // empties the pointer.
        const int width = panel->getWidth() + getScrollBarThickness();
        // The true hands ownership over: the viewport deletes the panel together with itself.
        setViewedComponent (panel.release(), true);
        setSize (width, height);
    }
};
} // namespace

SoundboardPadOptionsPanel::SoundboardPadOptionsPanel()
{
    titleLabel.setFont (getUiFont (13.0f, true));
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    for (auto* heading : { &playbackHeading, &retriggerHeading, &volumeHeading, &midiHeading, &hotkeyHeading })
        styleHeading (*heading);

    // The loop index is the value stored: modeClicked casts m to PadMode, and refreshFromPad
    // lights the button whose index equals the pad's mode. padModeNames therefore has to keep the
    // order of the enum.
    for (int m = 0; m < numPadModes; ++m)
    {
        auto* button = modeButtons.add (std::make_unique<juce::TextButton> (padModeNames[m]));
        styleChoice (*button, 1);
        // Turning one on turns the old one off with a click of its own: only the one now on acts.
        button->onClick = [this, m, button] { if (button->getToggleState()) modeClicked (m); };
    }

    for (int r = 0; r < numRetriggerModes; ++r)
    {
        // Here too the index is what is stored: r goes unchanged to setPadRetrigger and is
        // compared with getPadRetrigger on refresh, so reordering the names would change the
        // meaning of saved choices.
        auto* button = retriggerButtons.add (std::make_unique<juce::TextButton> (retriggerModeNames[r]));
        styleChoice (*button, 2);
        button->onClick = [this, r, button] { if (button->getToggleState()) retriggerClicked (r); };
    }

    retriggerNote.setFont (getUiFont (9.0f));
    retriggerNote.setJustificationType (juce::Justification::topLeft);
    // Squeezed onto one line, 9 px type is unreadable: it takes its two lines instead.
    retriggerNote.setMinimumHorizontalScale (1.0f);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
    volumeSlider.setRange (-12.0, 12.0, 0.1);
    volumeSlider.setNumDecimalPlacesToDisplay (1);
    volumeSlider.setTextValueSuffix ("dB");
    volumeSlider.setValue (0.0, juce::dontSendNotification);
    volumeSlider.onValueChange = [this]
    {
        // Runs for every step of a drag, so the new gain reaches the engine while the mouse still
        // moves; only the bracket around the drag waits for its end. refreshFromPad sets the
        // slider without notification and so doesn't come through here.
        if (hasPad())
            soundboard->setPadGainDb (padIndex, (float) volumeSlider.getValue());
    };
    // A drag writes the pads' store once, at its end.
    volumeSlider.onDragStart = [this]
    {
        if (hasPad() && ! gainDragOpen)
        {
            // The flag records that a begin was sent, so endGainDrag sends exactly one end for it.
            // Without a pad no begin is sent, and the matching drag end then does nothing.
            gainDragOpen = true;
            soundboard->beginGainDrag();
        }
    };
    volumeSlider.onDragEnd = [this] { endGainDrag(); };

    for (auto* label : { &midiBindingLabel, &hotkeyBindingLabel })
    {
        label->setFont (getUiFont (11.0f));
        label->setJustificationType (juce::Justification::centredLeft);
    }

    learnMidiButton.setTooltip ("Click, then send a Note On from your MIDI controller -- that note becomes this pad's trigger");
    learnMidiButton.onClick = [this]
    {
        if (midiLearn == nullptr || ! juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        // Unlike hotkey learning, this leaves the panel open. The waiting text below is only a
        // display state; the next refreshFromPad reads the actual binding from the engine.
        midiLearn->startLearningPad (padIndex);
        midiBindingLabel.setText ("Waiting for a MIDI note...", juce::dontSendNotification);
    };

    clearMidiButton.onClick = [this]
    {
        // Tests the learn engine and the index rather than hasPad(), since bindings belong to the
        // learn engines and can be edited without a soundboard.
        if (midiLearn == nullptr || ! juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        midiLearn->removePadBindings (padIndex);
        midiBindingLabel.setText (notBound, juce::dontSendNotification);
    };

    learnHotkeyButton.setTooltip ("Click, then press a key -- that key becomes this pad's trigger");
    learnHotkeyButton.onClick = [this] { learnHotkeyClicked(); };

    clearHotkeyButton.onClick = [this]
    {
        if (hotkeys == nullptr || ! juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        hotkeys->removePadBindings (padIndex);
        hotkeyBindingLabel.setText (notBound, juce::dontSendNotification);
    };

    clearPadButton.onClick = [this]
    {
        // The panel closes even when there was no pad to clear. Clearing comes first, while
        // padIndex and soundboard still describe the pad shown.
        if (hasPad())
            soundboard->clearPad (padIndex);
        close();
    };

    doneButton.onClick = [this] { close(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (playbackHeading);
    for (auto* button : modeButtons)
        addAndMakeVisible (button);
    addAndMakeVisible (retriggerHeading);
    for (auto* button : retriggerButtons)
        addAndMakeVisible (button);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &retriggerNote, &volumeHeading, &volumeSlider, &midiHeading, &midiBindingLabel, &learnMidiButton,
             &clearMidiButton, &hotkeyHeading, &hotkeyBindingLabel, &learnHotkeyButton, &clearHotkeyButton,
             &clearPadButton, &doneButton })
        addAndMakeVisible (c);

    addThemeListener (this);
    setSize (panelWidth, panelHeight);
    // No pad is set yet, so this starts the retrigger section disabled; refreshFromPad enables it
    // if the pad's mode asks for it.
    updateRetriggerEnablement();
}

SoundboardPadOptionsPanel::~SoundboardPadOptionsPanel()
{
    removeThemeListener (this);
    // Drops a pending hold-mode question along with the panel; its callback also checks a
    // SafePointer before touching the panel.
    holdWarning.reset();
    // A panel closed in the middle of a drag (the editor went) still leaves the store written.
    endGainDrag();
}

bool SoundboardPadOptionsPanel::hasPad() const noexcept
{
    return soundboard != nullptr && juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads);
}

void SoundboardPadOptionsPanel::refreshFromPad (int newPadIndex, const juce::String& title, SoundboardEngine* soundboardIn,
                                                MidiLearnEngine* midiLearnIn, HotkeyLearnEngine* hotkeysIn)
{
    // Has to come before the members change: an open drag must be ended on the soundboard that
    // received its begin, not on the new one.
    endGainDrag();
    padIndex = newPadIndex;
    soundboard = soundboardIn;
    midiLearn = midiLearnIn;
    hotkeys = hotkeysIn;

    const bool validPad = juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads);
    // Without a soundboard or with an index out of range the controls show neutral values: first
    // mode, first retrigger choice, 0 dB.
    const int mode = hasPad() ? (int) soundboard->getPadMode (padIndex) : 0;
    const int behaviour = hasPad() ? soundboard->getPadRetrigger (padIndex) : 0;
    const double gain = hasPad() ? (double) soundboard->getPadGainDb (padIndex) : 0.0;

    titleLabel.setText (title, juce::dontSendNotification);
    // The states are set without notification; otherwise showing a pad would run the click
    // handlers and write its settings back.
    for (int m = 0; m < modeButtons.size(); ++m)
        modeButtons[m]->setToggleState (m == mode, juce::dontSendNotification);
    for (int r = 0; r < retriggerButtons.size(); ++r)
        retriggerButtons[r]->setToggleState (r == behaviour, juce::dontSendNotification);
    volumeSlider.setValue (gain, juce::dontSendNotification);

    const auto midiText = midiLearn != nullptr && validPad ? midiLearn->getPadBindingText (padIndex) : juce::String();
    midiBindingLabel.setText (midiText.isNotEmpty() ? midiText : notBound, juce::dontSendNotification);
    const auto hotkeyText = hotkeys != nullptr && validPad ? hotkeys->getPadBindingText (padIndex) : juce::String();
    hotkeyBindingLabel.setText (hotkeyText.isNotEmpty() ? hotkeyText : notBound, juce::dontSendNotification);

    updateRetriggerEnablement();
    repaint();
}

void SoundboardPadOptionsPanel::updateRetriggerEnablement()
{
    // The retrigger choice only matters in retrigger mode. Disabling the buttons leaves their
    // toggle states and the pad's stored behaviour alone, so the choice is still there when the
    // mode returns.
    const bool enabled = hasPad() && soundboard->getPadMode (padIndex) == PadMode::retrigger;

    retriggerHeading.setEnabled (enabled);
    retriggerNote.setEnabled (enabled);
    for (auto* button : retriggerButtons)
        button->setEnabled (enabled);
}

void SoundboardPadOptionsPanel::modeClicked (int mode)
{
    if (! hasPad())
        return;

    soundboard->setPadMode (padIndex, static_cast<PadMode> (mode));
    // The enablement is read back from the engine, so the mode has to be written first.
    updateRetriggerEnablement();
}

void SoundboardPadOptionsPanel::retriggerClicked (int behaviour)
{
    if (hasPad())
        soundboard->setPadRetrigger (padIndex, behaviour);
}

void SoundboardPadOptionsPanel::learnHotkeyClicked()
{
    // Nothing to learn with: the call-out closes all the same, as it does once learning starts.
    if (hotkeys == nullptr || ! juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
    {
        close();
        return;
    }

    // Only a Hold pad raises the question below. Without a soundboard the mode can't be read, and
    // learning starts at once.
    if (soundboard == nullptr || soundboard->getPadMode (padIndex) != PadMode::hold)
    {
        startHotkeyLearnAndClose();
        return;
    }

    DesktopServices::Dialog dialog;
    dialog.title = "Hotkey + Hold Mode";
    dialog.message = "This pad is set to Hold playback. Hotkeys can trigger a Hold-mode pad, but reliably releasing it by "
                     "letting go of the key isn't guaranteed -- MIDI is the more reliable option for Hold-mode pads "
                     "specifically.\n\nContinue binding a hotkey anyway?";
    dialog.icon = juce::MessageBoxIconType::WarningIcon;
    dialog.buttons.add (makeConfirmButton ("Continue"));
    dialog.buttons.add (makeCancelButton());

    // The older question closes first; its answer, should one still come, finds no open question.
    holdWarning.reset();
    holdWarning = getDesktopServices().showDialog (dialog,
        [safe = juce::Component::SafePointer<SoundboardPadOptionsPanel> (this)] (int result, const juce::StringArray&)
        {
            if (safe != nullptr && safe->holdWarning != nullptr)
                safe->holdWarningAnswered (result);
        });
}

void SoundboardPadOptionsPanel::holdWarningAnswered (int result)
{
    holdWarning.reset();

    // Only result 1, the Continue answer, starts learning. After any other result the panel stays
    // open and the existing binding is untouched.
    if (result == 1)
        startHotkeyLearnAndClose();
}

void SoundboardPadOptionsPanel::startHotkeyLearnAndClose()
{
    // Uses hotkeys and padIndex unchecked: learnHotkeyClicked tests both before it starts learning
    // or asks the question.
    hotkeys->startLearningPad (padIndex);
    close();
}

void SoundboardPadOptionsPanel::endGainDrag()
{
    // Reads and clears the flag in one step, so the slider, refreshFromPad, close and the
    // destructor can all call this and only the first call after a begin reaches the engine.
    if (! std::exchange (gainDragOpen, false))
        return;

    if (soundboard != nullptr)
        soundboard->endGainDrag();
}

void SoundboardPadOptionsPanel::close()
{
    // The drag ends before the call-out is dismissed, while the panel and its soundboard pointer
    // are still in use.
    endGainDrag();
    dismissEnclosingCallOut (*this);
}

//==============================================================================
void SoundboardPadOptionsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getThemeSurfaceColour());
}

void SoundboardPadOptionsPanel::resized()
{
    // Margins of 12 px left, right and top; the column runs to the bottom edge. The fixed rows and
    // gaps below add up to 438 px and each choice button takes 30 (26 plus a gap of 4), so the
    // panel needs 450 px plus 30 per choice button. removeFromTop gives no more than what is left:
    // in a shorter panel the last rows shrink to nothing, so a new row needs a larger panelHeight.
    auto column = juce::Rectangle<int> (12, 12, juce::jmax (0, getWidth() - 24), juce::jmax (0, getHeight() - 12));

    auto place = [&column] (juce::Component& c, int height, int gapAfter)
    {
        c.setBounds (column.removeFromTop (height));
        column.removeFromTop (gapAfter);
    };

    place (titleLabel, 24, 8);
    place (playbackHeading, 16, 0);
    for (auto* button : modeButtons)
        place (*button, 26, 4);
    column.removeFromTop (12);
    place (retriggerHeading, 16, 0);
    for (auto* button : retriggerButtons)
        place (*button, 26, 4);
    place (retriggerNote, 28, 12);
    place (volumeHeading, 16, 0);
    place (volumeSlider, 28, 12);
    place (midiHeading, 16, 0);
    place (midiBindingLabel, 18, 0);
    place (learnMidiButton, 26, 4);
    place (clearMidiButton, 26, 12);
    place (hotkeyHeading, 16, 0);
    place (hotkeyBindingLabel, 18, 0);
    place (learnHotkeyButton, 26, 4);
    place (clearHotkeyButton, 26, 12);
    place (clearPadButton, 28, 6);
    place (doneButton, 28, 0);
}

void SoundboardPadOptionsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only labels are recoloured here; the choice buttons keep the colours styleChoice read at
    // construction.
    titleLabel.setColour (juce::Label::textColourId, getThemeColour (Palette::text));
    for (auto* heading : { &playbackHeading, &retriggerHeading, &volumeHeading, &midiHeading, &hotkeyHeading })
        heading->setColour (juce::Label::textColourId, getThemeColour (Palette::labelText));
    // The note and the binding lines in the muted grey, lifted just enough to read on the panel.
    const auto mutedText = withContrastAgainst (getThemeColour (Palette::mutedText), getThemeSurfaceColour(), smallTextContrast);
    for (auto* label : { &retriggerNote, &midiBindingLabel, &hotkeyBindingLabel })
        label->setColour (juce::Label::textColourId, mutedText);
    repaint();
}

//==============================================================================
std::unique_ptr<juce::Component> makePadOptionsCallOutContent (std::unique_ptr<SoundboardPadOptionsPanel> panel,
                                                               int freeHeight)
{
    // An exact fit still needs no scrolling. With 560 px free, a panel 700 px high would go into a
    // viewport 560 high. The jmax below keeps the viewport at least 1 px high when the free height
    // is zero or negative.
    if (freeHeight >= panel->getHeight())
        return panel;

    return std::make_unique<PadOptionsViewport> (std::move (panel), juce::jmax (1, freeHeight));
}

int getCallOutFreeHeight (const juce::Component& control)
{
    // A call-out without parent fits itself into the display's user area, with the framework look's
    // border of 20 px (wider than its arrow) on every side of its content.
    constexpr int callOutBorder = 20;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (control.getScreenBounds());
    // With no display found, the full panel height is returned, so makePadOptionsCallOutContent
    // uses the panel without a viewport.
    if (display == nullptr)
        return SoundboardPadOptionsPanel::panelHeight;
    // The border counts twice, above and below: a user area 1040 px high leaves 1000.
    return display->userArea.getHeight() - 2 * callOutBorder;
}
