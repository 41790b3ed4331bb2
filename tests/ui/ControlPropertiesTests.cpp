/*
 * Checks the tags and texts that panels put on their controls, and the slider and button classes
 * that ignore the right mouse button. The tag tests store parameter ids or a flag in a component's
 * properties and read them back. The slider tests attach a control to a parameter of a real
 * processor, then check that its text, double-click setting and value are as expected after the
 * attachment or a right press. Mouse events are built by hand and given straight to the controls'
 * handlers, and two of the tests put plain framework controls through the same steps as a
 * contrast.
 */
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"

#include "ui/MenuTestHelpers.h"

#include <gtest/gtest.h>

using menutest::pressAt;

// Only the comma separates: spaces and quotes stay part of an id. An empty string gives an empty
// list, not a list holding one empty id.
TEST (ControlProperties, ParameterIdsSplitAtEveryCommaAsTheyStand)
{
    struct Case
    {
        juce::String stored;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "character_low_cut,character_high_cut", { "character_low_cut", "character_high_cut" } },
        { "motion_intensity", { "motion_intensity" } },
        { "", {} },
        { " a , \"b\"", { " a ", " \"b\"" } },
    };

    for (const auto& c : cases)
    {
        juce::Component control;
        setControlParamIds (control, c.stored);
        EXPECT_EQ (getControlParamIds (control), c.expected) << c.stored;
    }

    // Never tagged reads the same as tagged with nothing.
    juce::Component untagged;
    EXPECT_TRUE (getControlParamIds (untagged).isEmpty());

    juce::Component range;
    setRangeControlParamIds (range, "atmosphere_low_cut", "atmosphere_high_cut");
    // Read through the raw property, which pins its name and the order, low before high, and not
    // just what the reading function makes of them.
    EXPECT_EQ (range.getProperties()["velmorMacroParamIDs"].toString(), "atmosphere_low_cut,atmosphere_high_cut");

    EXPECT_FALSE (hasRightClickPopup (untagged));
    setHasRightClickPopup (untagged);
    EXPECT_TRUE ((bool) untagged.getProperties()["velmorHasRightClickPopup"]);
}

// The percentage is the value's share of the way from start to end: in -12 to 12, the value 0 lies
// 12 of 24 along, so 50%. A range without width, where no share exists, gives 0%, and so does one
// that runs backwards, though the plain formula would say 70% for 3 in 10 to 0.
TEST (ControlProperties, PercentageTextIsTheNearestWholePercentOfTheRange)
{
    struct Case
    {
        double start, end, value;
        const char* expected;
    };

    const Case cases[] = {
        { 0.0, 1.0, 0.25, "25%" },
        { 0.0, 100.0, 49.5, "50%" },
        { 0.0, 100.0, 48.5, "49%" },   // halves go away from zero, not to the even neighbour
        { -12.0, 12.0, -12.0, "0%" },
        { -12.0, 12.0, 0.0, "50%" },
        { -12.0, 12.0, 12.0, "100%" },
        { 5.0, 5.0, 5.0, "0%" },
        { 10.0, 0.0, 3.0, "0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (percentageText (c.value, c.start, c.end), c.expected) << c.start << ".." << c.end << " at " << c.value;

    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    enablePercentagePopup (slider);
    EXPECT_EQ (slider.getTextFromValue (0.25), "25%");
    EXPECT_TRUE (hasPercentageText (slider));
}

// Gives each test its own processor, which outlives the attachments and listeners that the test
// body makes on it.
class AttachSlider : public velmor::test::SettingsTest
{
protected:
    std::unique_ptr<VelmorAudioProcessor> processor = velmor::test::makeProcessor();
};

// Knobs and faders as the panels build them, attached in either order around their listener.
TEST_F (AttachSlider, PercentageTextAndSwitchedOffMenusOutliveTheAttachment)
{
    struct Case
    {
        const char* name;
        const char* paramID;
        // JUCE's slider attachment sets its own text function and double-click value on the
        // slider, so it could overwrite what an earlier listener had set up. Both orders must end
        // the same.
        bool listenerFirst;
        bool unit;            // the panel gives the knob "dB" and one decimal
        bool withListener;
        double value;
        const char* expectedText;
        // The attachment switches the double-click reset on; it stays on where no RightClickReset
        // is made to switch it off.
        bool expectedDoubleClick;
    };

    const Case cases[] = {
        { "listener before attachment", "motion_intensity", true, false, true, 25.0, "25%", false },
        { "listener after attachment", "motion_intensity", false, false, true, 25.0, "25%", false },
        { "dB knob keeps its own text", "instrument_preamp_bass", true, true, true, -3.5, "-3.5dB", false },
        { "no listener: the framework's double click stays", "motion_intensity", false, false, false, 25.0, "25%", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RightPressSafeSlider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // Only a starting range, since the attachment puts the parameter's own in its place. A
        // value of 25 reads as 25% only if the percentage is worked out from the range in force
        // after attaching.
        slider.setRange (0.0, 1.0);
        enablePercentagePopup (slider);
        // Percentage text was enabled for this knob too, yet its suffix and decimal must win.
        if (c.unit)
        {
            slider.setTextValueSuffix ("dB");
            slider.setNumDecimalPlacesToDisplay (1);
        }

        std::unique_ptr<RightClickReset> listener;
        auto makeListener = [&] { listener = std::make_unique<RightClickReset> (slider, [] {}, &processor->midiLearn, c.paramID); };

        if (c.withListener && c.listenerFirst)
            makeListener();
        auto attachment = attachSlider (processor->apvts, c.paramID, slider);
        ASSERT_NE (attachment, nullptr);
        if (c.withListener && ! c.listenerFirst)
            makeListener();

        EXPECT_EQ (slider.getTextFromValue (c.value), c.expectedText);
        EXPECT_EQ (slider.isDoubleClickReturnEnabled(), c.expectedDoubleClick);

        // The slider's own menu stays off: a right press on it opens no window.
        const int windows = juce::Desktop::getInstance().getNumComponents();
        if (c.withListener)
        {
            slider.setBounds (0, 0, 60, 60);
            // The qualified call goes to the framework's handler and past any override in
            // RightPressSafeSlider. So it is the slider's menu setting that has to keep the menu
            // shut, not the subclass ignoring the button.
            slider.juce::Slider::mouseDown (menutest::rightPressAt (slider));
            slider.juce::Slider::mouseUp (menutest::rightPressAt (slider));
            uitest::pumpMessages (50);
            EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
        }

        // Both are tied to the slider and the processor, so they go while those still exist, the
        // listener first whichever was made first.
        listener.reset();
        attachment.reset();
    }
}

// The null result is how a caller learns that the id is unknown. Had the slider been changed
// before that was found out, the percentage text set here could be lost.
TEST_F (AttachSlider, AnUnknownParameterAttachesNothingAndLeavesTheSliderAlone)
{
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    enablePercentagePopup (slider);
    EXPECT_EQ (attachSlider (processor->apvts, "no_such_parameter", slider), nullptr);
    EXPECT_TRUE (hasPercentageText (slider));
}

// A right press and release on a bound control, delivered to the control's own handling.
TEST_F (AttachSlider, ARightPressLeavesSafeSlidersAndTheirParametersAlone)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        // False picks the plain juce::Slider, which proves that the press used here moves a slider
        // that reacts to it.
        bool safe;
        bool expectMoved;
    };

    const Case cases[] = {
        { "safe fader", juce::Slider::LinearHorizontal, true, false },
        { "safe knob", juce::Slider::RotaryHorizontalVerticalDrag, true, false },
        { "framework fader jumps (the fault)", juce::Slider::LinearHorizontal, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Earlier cases may have moved the parameter, so each starts again at 10.
        velmor::test::setParameter (*processor, "atmosphere_reverb_amount", 10.0f);

        std::unique_ptr<juce::Slider> slider = c.safe ? std::make_unique<RightPressSafeSlider>() : std::make_unique<juce::Slider>();
        slider->setSliderStyle (c.style);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setBounds (0, 0, 200, 60);
        auto attachment = attachSlider (processor->apvts, "atmosphere_reverb_amount", *slider);
        // With its menu on, a plain slider answers a right press by opening the menu. With it off,
        // the press goes on into a drag, which is the case wanted here.
        slider->setPopupMenuEnabled (false);

        // Counts drag starts, because a press that leaves the value alone could still begin a
        // change gesture on the parameter.
        struct Gestures final : juce::Slider::Listener
        {
            void sliderValueChanged (juce::Slider*) override {}
            void sliderDragStarted (juce::Slider*) override { ++started; }
            int started = 0;
        } gestures;
        slider->addListener (&gestures);

        // x 170 of 200 is far from the thumb of a fader at 10, so a fader that takes the press
        // jumps visibly.
        const auto press = menutest::rightPressAt (*slider, { 170.0f, 30.0f });
        slider->mouseDown (press);
        slider->mouseDrag (press);
        slider->mouseUp (press);
        uitest::pumpMessages (30);

        const bool moved = std::abs (slider->getValue() - 10.0) > 1.0e-6;
        EXPECT_EQ (moved, c.expectMoved) << slider->getValue();
        EXPECT_EQ (gestures.started > 0, c.expectMoved);
        if (! c.expectMoved)
            EXPECT_NEAR (velmor::test::getParameter (*processor, "atmosphere_reverb_amount"), 10.0f, 1.0e-4f);

        // A left press still drags.
        if (c.safe && c.style == juce::Slider::LinearHorizontal)
        {
            const auto left = pressAt (*slider, { 170.0f, 30.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            slider->mouseDown (left);
            slider->mouseUp (left);
            uitest::pumpMessages (30);
            EXPECT_GT (velmor::test::getParameter (*processor, "atmosphere_reverb_amount"), 50.0f);
        }

        // gestures is destroyed before the slider, which must not keep a pointer to it.
        slider->removeListener (&gestures);
        attachment.reset();
    }
}

TEST (RightPressSafe, TwoThumbSliderKeepsBothThumbsOnARightPress)
{
    RightPressSafeSlider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setMinAndMaxValues (0.2, 0.8, juce::dontSendNotification);
    slider.setBounds (0, 0, 200, 30);

    // x 30 of 200 is about 0.15, just left of the lower thumb at 0.2, so a slider that took the
    // press would pull that thumb along.
    const auto press = menutest::rightPressAt (slider, { 30.0f, 15.0f });
    slider.mouseDown (press);
    slider.mouseDrag (press);
    slider.mouseUp (press);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), 0.2);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 0.8);
}

TEST (RightPressSafe, ToggleButtonsIgnoreTheRightButtonAndStillToggleOnTheLeft)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Button>()> make;
        bool togglesOnRight;
    };

    const Case cases[] = {
        { "safe text button", [] { return std::make_unique<RightPressSafeTextButton> ("MUTE"); }, false },
        { "safe toggle button", [] { return std::make_unique<RightPressSafeToggleButton> ("On"); }, false },
        { "framework text button toggles (the fault)", [] { return std::make_unique<juce::TextButton> ("MUTE"); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto button = c.make();
        // Without this a click would leave a text button's toggle state as it is.
        button->setClickingTogglesState (true);
        juce::Component& asComponent = *button;   // the framework calls the button's handlers through this
        button->setBounds (0, 0, 80, 30);
        button->setVisible (true);

        const auto right = menutest::rightPressAt (*button);
        asComponent.mouseDown (right);
        asComponent.mouseUp (right);
        EXPECT_EQ (button->getToggleState(), c.togglesOnRight);
        // A refused press must not leave the button looking held down either.
        if (! c.togglesOnRight)
            EXPECT_EQ (button->getState(), juce::Button::buttonNormal);

        const auto left = pressAt (*button, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        asComponent.mouseDown (left);
        asComponent.mouseUp (left);
        // The left click flips what the right one left: the safe buttons go from off to on, the
        // plain one from on back to off.
        EXPECT_EQ (button->getToggleState(), ! c.togglesOnRight);
    }
}
