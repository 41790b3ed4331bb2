/*
 * Gives controls their right-click behaviour by listening to their mouse events. One listener
 * opens a call-out with a reset key and, where engines and parameter IDs are at hand, rows for
 * MIDI, hotkeys and macros; the other serves two-thumb sliders and resets the nearer thumb
 * directly, or opens the macro menu when Ctrl is held. The call-out's content is built from the
 * state at the press, and each of its keys closes the box. A box can stay open after its control
 * has gone, so its actions check a SafePointer first. Engines are held as plain pointers and must
 * outlive the listeners and any open box.
 */
#include "RightClickMenu.h"

#include "AddToMacroMenu.h"
#include "Contrast.h"
#include "ControlProperties.h"
#include "PopupTracking.h"
#include "Themes.h"
#include "engines/HotkeyLearnEngine.h"
#include "engines/MidiLearnEngine.h"

namespace
{
const juce::Colour resetRed { 0xffff0000 };

// The rows are chosen once, in the constructor, and not refreshed while the box is open. The shows
// flags drive both the height worked out there and the layout in resized, so a new row has to be
// added in both places.
class RightClickPopupContent final : public juce::Component
{
public:
    RightClickPopupContent (juce::Component& controlIn, std::function<void()> onReset, MidiLearnEngine* midi,
                            HotkeyLearnEngine* hotkeys, const juce::String& paramID,
                            std::function<void()> onAddToMacro, const juce::String& membershipText)
        : control (&controlIn)
    {
        const auto body = getCallOutBodyColour();
        const auto mutedText = withContrastAgainst (getCurrentTheme()[Palette::mutedText], body, smallTextContrast);

        // RESET keeps its red, which the framework's key face leaves at about 3 : 1: the key darkens instead.
        resetButton.setColour (juce::TextButton::textColourOffId, resetRed);
        resetButton.setColour (juce::TextButton::buttonColourId, withFaceDarkenedFor (body, resetRed, minimumTextContrast));
        resetButton.onClick = [this, reset = std::move (onReset)]
        {
            // Taken before reset runs, since the reset may delete the box and this content with
            // it; the check afterwards uses only this local.
            juce::Component::SafePointer<juce::Component> self (this);
            // When the control has gone while the box was open, RESET merely closes it.
            if (control != nullptr && reset)
                reset();
            if (self != nullptr)
                dismissEnclosingCallOut (*self);
        };
        addAndMakeVisible (resetButton);

        // The row needs both an engine and an ID, as bindings are looked up and changed by
        // parameter ID.
        if (midi != nullptr && paramID.isNotEmpty())
        {
            showsMidiRow = true;
            const auto text = midi->getParameterBindingText (paramID);
            const bool bound = text.isNotEmpty();
            setUpBindingLabel (midiLabel, bound ? text : "Not bound", mutedText);
            midiButton.setButtonText (bound ? "Remove MIDI Learn" : "MIDI Learn");
            // The captured bound is the state when the box opened, so the key does what its
            // caption says even if the binding has changed since.
            midiButton.onClick = [this, midi, paramID, bound]
            {
                if (control != nullptr)
                {
                    if (bound)
                        midi->removeParameterBindings (paramID);
                    else
                        midi->startLearningParameter (paramID);
                }
                dismissEnclosingCallOut (*this);
            };
            addAndMakeVisible (midiButton);
        }

        // Built like the MIDI row but independent of it: either one can appear alone.
        if (hotkeys != nullptr && paramID.isNotEmpty())
        {
            showsHotkeyRow = true;
            const auto text = hotkeys->getParameterBindingText (paramID);
            const bool bound = text.isNotEmpty();
            setUpBindingLabel (hotkeyLabel, bound ? text : "Not bound", mutedText);
            hotkeyButton.setButtonText (bound ? "Remove Hotkey" : "Hotkey Learn");
            hotkeyButton.onClick = [this, hotkeys, paramID, bound]
            {
                if (control != nullptr)
                {
                    if (bound)
                        hotkeys->removeParameterBindings (paramID);
                    else
                        hotkeys->startLearningParameter (paramID);
                }
                dismissEnclosingCallOut (*this);
            };
            addAndMakeVisible (hotkeyButton);
        }

        // Tested here because the function is moved into the key's callback further down.
        // Membership text without a function to go with it is not shown.
        showsAddToMacro = onAddToMacro != nullptr;
        if (showsAddToMacro && membershipText.isNotEmpty())
        {
            showsMembership = true;
            setUpBindingLabel (membershipLabel, "In: " + membershipText, mutedText);
            // A long list of macros is squeezed to 70 % of its width before it is cut short.
            membershipLabel.setMinimumHorizontalScale (0.7f);
        }

        if (showsAddToMacro)
        {
            addToMacroButton.onClick = [this, add = std::move (onAddToMacro)]
            {
                // The copy outlives this content, which goes with its box.
                auto action = add;
                // Read before the box is told to close, so that nothing of this object is needed
                // once the action runs.
                const bool controlExists = control != nullptr;
                dismissEnclosingCallOut (*this);
                if (controlExists)
                    action();
            };
            addAndMakeVisible (addToMacroButton);
        }

        // Each addition covers what resized takes for the row and a little more: a learn row uses
        // 8 + 16 + 26 = 50 of its 56, the macro key 8 + 26 = 34 of 38, or 50 of 54 with the
        // membership line. With everything shown the height is 40 + 56 + 56 + 54 = 206.
        int height = 40;
        if (showsMidiRow)
            height += 56;
        if (showsHotkeyRow)
            height += 56;
        if (showsMembership)
            height += 54;
        else if (showsAddToMacro)
            height += 38;
        // Last, because it calls resized, which reads the flags set above.
        setSize (175, height);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (8);
        resetButton.setBounds (area.removeFromTop (26));

        if (showsMidiRow)
        {
            area.removeFromTop (8);
            midiLabel.setBounds (area.removeFromTop (16));
            midiButton.setBounds (area.removeFromTop (26));
        }

        if (showsHotkeyRow)
        {
            area.removeFromTop (8);
            hotkeyLabel.setBounds (area.removeFromTop (16));
            hotkeyButton.setBounds (area.removeFromTop (26));
        }

        if (showsAddToMacro)
        {
            area.removeFromTop (8);
            if (showsMembership)
                membershipLabel.setBounds (area.removeFromTop (16));
            addToMacroButton.setBounds (area.removeFromTop (26));
        }
    }

private:
    void setUpBindingLabel (juce::Label& label, const juce::String& text, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (10.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (label);
    }

    // The call-out is a window of its own, so the control can be deleted while it is open.
    juce::Component::SafePointer<juce::Component> control;

    juce::TextButton resetButton { "RESET" };
    juce::Label midiLabel;
    juce::TextButton midiButton { "MIDI Learn" };
    juce::Label hotkeyLabel;
    juce::TextButton hotkeyButton { "Hotkey Learn" };
    juce::Label membershipLabel;
    juce::TextButton addToMacroButton { "Add to Macro..." };

    bool showsMidiRow = false;
    bool showsHotkeyRow = false;
    bool showsAddToMacro = false;
    bool showsMembership = false;
};

void switchOffSliderMenus (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        // An enabled slider menu would open on the same right press as the call-out.
        slider->setPopupMenuEnabled (false);
        slider->setDoubleClickReturnValue (false, 0.0);
    }
}

// A slider that handled the right press itself (a plain juce::Slider) may have jumped: put it back
// after the press. RightPressSafeSlider never moves, which makes this a no-op for it.
void postSliderRestore (juce::Slider& slider)
{
    // The write waits for the message loop, and the slider may be deleted before it runs.
    juce::Component::SafePointer<juce::Slider> safe (&slider);

    if (slider.isTwoValue() || slider.isThreeValue())
    {
        // A range slider keeps its outer thumbs apart from getValue. Both are written in one call,
        // so neither is limited by the other's old position.
        const double low = slider.getMinValue(), high = slider.getMaxValue();
        juce::MessageManager::callAsync ([safe, low, high]
        {
            if (safe != nullptr)
            {
                safe->setMinAndMaxValues (low, high, juce::dontSendNotification);
            }
        });
        return;
    }

    const double value = slider.getValue();
    juce::MessageManager::callAsync ([safe, value]
    {
        if (safe != nullptr)
            safe->setValue (value, juce::dontSendNotification);
    });
}
} // namespace

// Without engines or an ID there are no learn rows, yet the macro row can still appear, as its IDs
// may come from the control's own properties.
RightClickReset::RightClickReset (juce::Component& c, std::function<void()> reset)
    : RightClickReset (c, std::move (reset), nullptr, nullptr, {})
{
}

RightClickReset::RightClickReset (juce::Component& c, std::function<void()> reset, MidiLearnEngine* midi,
                                  const juce::String& id)
    : RightClickReset (c, std::move (reset), midi, nullptr, id)
{
}

RightClickReset::RightClickReset (juce::Component& c, std::function<void()> reset, MidiLearnEngine* midi,
                                  HotkeyLearnEngine* hotkeys, const juce::String& id)
    : control (c), onReset (std::move (reset)), midiLearnEngine (midi), hotkeyLearnEngine (hotkeys), paramID (id),
      controlWatch (&c)
{
    switchOffSliderMenus (control);
    // attachSlider reads this mark: a slider that has it gets no double-click value back when it
    // is attached to its parameter.
    setHasRightClickPopup (control);
    // With false, presses on the control's child components are not reported here.
    control.addMouseListener (this, false);
}

RightClickReset::~RightClickReset()
{
    // If the control went first, the reference dangles; only the SafePointer can tell, so the
    // removal goes through it.
    if (controlWatch != nullptr)
        controlWatch->removeMouseListener (this);
}

void RightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        postSliderRestore (*slider);

    // An ID given to the constructor wins over those stored on the control. The learn rows use
    // paramID alone, so a control with stored IDs only gets the macro row and no learn rows.
    const auto ids = paramID.isNotEmpty() ? juce::StringArray (paramID) : getControlParamIds (control);

    std::function<void()> addToMacro;
    juce::String membership;

    // Without IDs or an engine host among the parents, addToMacro stays empty and the content
    // leaves its row out.
    if (auto* engine = ids.isEmpty() ? nullptr : findMacroEngine (control))
    {
        membership = describeMacroMembership (ids, *engine);
        // Runs after the box was told to close, so it carries its own copy of the IDs and checks
        // the control again; the engine must still exist by then.
        addToMacro = [safeControl = juce::Component::SafePointer<juce::Component> (&control), ids, engine]
        {
            if (safeControl != nullptr)
                showMacroPicker (*safeControl, ids, *engine);
        };
    }

    // onReset is copied, not moved, because the next press needs it again. No owner is passed, so
    // launchCallOut looks for one among the control's parents.
    launchCallOut (createRightClickPopupContent (control, onReset, midiLearnEngine, hotkeyLearnEngine, paramID,
                                                 std::move (addToMacro), membership),
                   control);
}

RangeSliderRightClickReset::RangeSliderRightClickReset (juce::Slider& s, double minDefaultIn, double maxDefaultIn)
    : slider (s), minDefault (minDefaultIn), maxDefault (maxDefaultIn), sliderWatch (&s)
{
    setHasRightClickPopup (slider);
    slider.addMouseListener (this, false);
}

RangeSliderRightClickReset::~RangeSliderRightClickReset()
{
    if (sliderWatch != nullptr)
        sliderWatch->removeMouseListener (this);
}

void RangeSliderRightClickReset::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // A press with Ctrl never resets a thumb, even when there are no IDs or no engine and so no
    // menu opens.
    if (e.mods.isCtrlDown())
    {
        const auto ids = getControlParamIds (slider);
        if (auto* engine = ids.isEmpty() ? nullptr : findMacroEngine (slider))
            showAddToMacroMenu (slider, ids, *engine);
        return;
    }

    // Linear over the whole width and range, as the user reads the track.
    const double p = juce::jlimit (0.0, 1.0, (double) e.position.x / (double) juce::jmax (slider.getWidth(), 1));
    // With a range of 0 to 100 and a width of 200, a press at x = 50 gives p = 0.25 and v = 25.
    // Thumbs at 10 and 80 are then 15 and 55 away, so the lower one is reset.
    const double start = slider.getMinimum(), end = slider.getMaximum();
    const double v = start + (end - start) * p;

    const double dMin = std::abs (v - slider.getMinValue());
    const double dMax = std::abs (v - slider.getMaxValue());

    // A tie, such as both thumbs on one value, goes to the lower thumb. The last argument keeps
    // the other thumb still, so a default beyond it stops there: with thumbs at 10 and 30, a lower
    // default of 50 ends at 30.
    if (dMin <= dMax)
        slider.setMinValue (minDefault, juce::sendNotificationAsync, false);
    else
        slider.setMaxValue (maxDefault, juce::sendNotificationAsync, false);
}

std::unique_ptr<RangeSliderRightClickReset> attachRangeSliderReset (juce::Slider& slider, double minDefault,
                                                                    double maxDefault)
{
    // The caller has to keep the result for as long as the slider should respond, since deleting
    // it removes the listener.
    return std::make_unique<RangeSliderRightClickReset> (slider, minDefault, maxDefault);
}

std::unique_ptr<juce::Component> createRightClickPopupContent (juce::Component& control, std::function<void()> onReset,
                                                               MidiLearnEngine* midiLearnEngine,
                                                               HotkeyLearnEngine* hotkeyLearnEngine,
                                                               const juce::String& paramID,
                                                               std::function<void()> onAddToMacro,
                                                               const juce::String& membershipText)
{
    // Builds the content without a box around it. Its keys still work then, as
    // dismissEnclosingCallOut does nothing when no call-out is among the parents.
    return std::make_unique<RightClickPopupContent> (control, std::move (onReset), midiLearnEngine, hotkeyLearnEngine,
                                                     paramID, std::move (onAddToMacro), membershipText);
}
