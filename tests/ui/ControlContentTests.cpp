/*
 * Checks the control panel from outside: where its parts land, which parameter each control
 * drives, and how values travel both ways. The fixture builds a fresh panel on the rig's parameter
 * tree for each test. A test then sets a parameter and looks at the control, or works the control
 * and reads the parameter. Sliders, knobs and the listen button follow through attachments, while
 * the two boxes are refreshed by the panel's timer, so the tests pump messages for the first and
 * tick by hand for the second. The last two tests look at rendered pixels and at colours after
 * theme changes.
 */
#include "ui/panels/ControlContent.h"

#include "processor/ParameterIDs.h"

#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

using paneltest::PanelTest;

namespace
{
using Rect = juce::Rectangle<int>;

// hover, tree() and host belong to PanelTest, so the base is set up before the panel is built, and
// the panel is destroyed before the base is torn down.
class ControlPanel : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        panel = std::make_unique<ControlContent> (hover, tree());
        // The same size as the first layout case, so the other tests find the children with real
        // bounds; the LED test needs them for its pixels.
        host->place (*panel, { 0, 0, 400, 280 });
    }

    void TearDown() override
    {
        panel.reset();
        PanelTest::TearDown();
    }

    std::unique_ptr<ControlContent> panel;
};

// Weighs the colour channels into one number from 0 to 1, so a lit and an unlit LED can be
// compared without naming their colours.
float brightness (juce::Colour c)
{
    return c.getPerceivedBrightness();
}
} // namespace

TEST_F (ControlPanel, LaysOutTheGateColumnAndTheTwoKnobBlocks)
{
    struct Case
    {
        int width, height;
        Rect gateLabel, gateMode, gateSwitch, aiMode, gate, compressor, color, deesser, freq, listen;
        // In both cases the LEDs lie at x 17, the middle of the 32 wide labels (1 + 16): one at y
        // 21 between its label and the switch, the other at y 77 between the switch and its label.
        juce::Point<float> gateLed, aiLed;
    };

    // The gate column is the same in both rows, so it does not depend on the width. In the wide
    // row the knobs and boxes are centred on x 220 and the listen key starts 4 after its box (270
    // to 274). In the narrow row the centre is 44: a knob keeps its 100 and starts at -6, a box
    // shrinks to 84 and starts at 2, and the key again follows after 4 (86 to 90).
    const Case cases[] = {
        { 400, 280, { 0, 266, 34, 14 }, { 1, 0, 32, 13 }, { 2, 26, 30, 46 }, { 1, 85, 32, 13 }, { 2, 114, 30, 148 },
          { 170, 6, 100, 100 }, { 170, 110, 100, 24 }, { 170, 146, 100, 100 }, { 170, 250, 100, 24 }, { 274, 250, 26, 24 },
          { 17.0f, 21.0f }, { 17.0f, 77.0f } },
        // Narrower than 40: the right area has no width, the knobs keep theirs and the boxes their least.
        { 38, 280, { 0, 266, 34, 14 }, { 1, 0, 32, 13 }, { 2, 26, 30, 46 }, { 1, 85, 32, 13 }, { 2, 114, 30, 148 },
          { -6, 6, 100, 100 }, { 2, 110, 84, 24 }, { -6, 146, 100, 100 }, { 2, 250, 84, 24 }, { 90, 250, 26, 24 },
          { 17.0f, 21.0f }, { 17.0f, 77.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel->setSize (c.width, c.height);
        EXPECT_EQ (panel->gateLabel.getBounds(), c.gateLabel);
        EXPECT_EQ (panel->gateModeLabel.getBounds(), c.gateMode);
        EXPECT_EQ (panel->gateModeSwitch.getBounds(), c.gateSwitch);
        EXPECT_EQ (panel->aiModeLabel.getBounds(), c.aiMode);
        EXPECT_EQ (panel->gateSlider.getBounds(), c.gate);
        EXPECT_EQ (panel->compressorKnob.getBounds(), c.compressor);
        EXPECT_EQ (panel->colorBox.getBounds(), c.color);
        EXPECT_EQ (panel->deesserKnob.getBounds(), c.deesser);
        EXPECT_EQ (panel->freqBox.getBounds(), c.freq);
        EXPECT_EQ (panel->listenButton.getBounds(), c.listen);
        EXPECT_EQ (panel->getGateLedCentre(), c.gateLed);
        EXPECT_EQ (panel->getAiLedCentre(), c.aiLed);
    }
}

TEST_F (ControlPanel, BuildsItsControlsBoundToTheirParameters)
{
    struct Case
    {
        juce::Component* control;
        const juce::String& id;
        bool ownMenu;
    };

    // A knob's id sits on its inner slider, so that slider is listed and not the knob around it.
    const Case cases[] = {
        { &panel->gateSlider, ParamIDs::controlGateAmount, true },
        { &panel->gateModeSwitch, ParamIDs::controlGateMode, false },
        { &panel->compressorKnob.slider, ParamIDs::controlCompressorMacro, true },
        { &panel->colorBox, ParamIDs::controlColorAmount, true },
        { &panel->deesserKnob.slider, ParamIDs::controlDeesserAmount, true },
        { &panel->freqBox, ParamIDs::controlDeesserFreq, true },
        { &panel->listenButton, ParamIDs::controlDeesserListen, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Compared with a list of one, so a second id on the same control fails too.
        EXPECT_EQ (getControlParamIds (*c.control), juce::StringArray (c.id));
        EXPECT_EQ (hasRightClickPopup (*c.control), c.ownMenu);
    }

    EXPECT_TRUE (panel->gateModeSwitch.isVertical());
    EXPECT_EQ (panel->compressorKnob.label.getText(), "Compressor");
    EXPECT_EQ (panel->deesserKnob.label.getText(), "De-esser");
    EXPECT_FLOAT_EQ (panel->deesserKnob.label.getFont().getHeight(), 12.0f);
    EXPECT_EQ (panel->listenButton.getTooltip(), "Listen -- solos the isolated de-esser frequency band");
    EXPECT_EQ (panel->listenButton.findColour (juce::TextButton::buttonOnColourId), getThemeColour (Palette::onColour));
    EXPECT_EQ (panel->gateSlider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (panel->gateSlider.getTextFromValue (100.0), "100%");
    EXPECT_FALSE (panel->gateSlider.isDoubleClickReturnEnabled());

    // The slider, the knobs and the listen key are the parameters' through their attachments.
    set (ParamIDs::controlGateAmount, 40.0f);
    set (ParamIDs::controlCompressorMacro, 25.0f);
    set (ParamIDs::controlDeesserListen, 1.0f);
    // Gives any update that the attachments post the chance to arrive before the controls are
    // read.
    uitest::pumpMessages (30);
    EXPECT_DOUBLE_EQ (panel->gateSlider.getValue(), 40.0);
    EXPECT_DOUBLE_EQ (panel->compressorKnob.slider.getValue(), 25.0);
    EXPECT_TRUE (panel->listenButton.getToggleState());
    // The other direction. The synchronous notification calls the slider's listeners before
    // setValue returns, so the parameter can be read on the next line.
    panel->deesserKnob.slider.setValue (60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get (ParamIDs::controlDeesserAmount), 60.0f);
}

// The parameter is in hertz and the box in kilohertz: 5200 is shown as 5.2, and a typed 7.5 is
// written as 7500.
TEST_F (ControlPanel, FrequencyBoxShowsKilohertzAndWritesHertz)
{
    struct Shown
    {
        float hertz;
        double value;
        const char* text;
    };
    const Shown shown[] = { { 5200.0f, 5.2, "5.2kHz" }, { 12000.0f, 12.0, "12.0kHz" }, { 2000.0f, 2.0, "2.0kHz" },
                            { 7500.0f, 7.5, "7.5kHz" } };

    for (const auto& c : shown)
    {
        SCOPED_TRACE (c.hertz);
        set (ParamIDs::controlDeesserFreq, c.hertz);
        // Stands for one tick of the panel's timer, which is what refreshes the boxes.
        panel->timerCallback();
        // Compared as floats, since a value that began as a float in hertz need not give exactly
        // the double 5.2.
        EXPECT_FLOAT_EQ ((float) panel->freqBox.getValue(), (float) c.value);
        EXPECT_EQ (panel->freqBox.getDisplayText(), c.text);
    }

    struct Typed
    {
        const char* text;
        float hertz;
        const char* shownText;
    };
    // The last two lie outside the range: 20 comes down to 12 and 1 goes up to 2, in the parameter
    // as well as in the text.
    const Typed typed[] = { { "5.2", 5200.0f, "5.2kHz" }, { "7.5", 7500.0f, "7.5kHz" }, { "20", 12000.0f, "12.0kHz" },
                            { "1", 2000.0f, "2.0kHz" } };

    for (const auto& c : typed)
    {
        SCOPED_TRACE (c.text);
        panel->freqBox.beginTextEdit();
        auto* editor = panel->freqBox.getInlineEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (c.text, false);
        editor->onReturnKey();
        EXPECT_FLOAT_EQ (get (ParamIDs::controlDeesserFreq), c.hertz);
        EXPECT_EQ (panel->freqBox.getDisplayText(), c.shownText);
        // A closed editor is deleted by a later message, so the queue is emptied before the next
        // one opens.
        uitest::pumpMessages (20);
    }

    // The colour box writes its percentage as it is.
    panel->colorBox.setValue (150.0, true);
    EXPECT_FLOAT_EQ (get (ParamIDs::controlColorAmount), 150.0f);
    EXPECT_EQ (panel->colorBox.getDisplayText(), "150%");
}

TEST_F (ControlPanel, BoxesFollowTheirParametersWithinOneTickWritingNothingBack)
{
    struct Case
    {
        const juce::String& id;
        float plain;
        DragValueBox& box;
        double shown;
    };
    // Each parameter comes twice, so the later pair has to move a box away from the value that the
    // earlier pair left in it.
    const Case cases[] = {
        { ParamIDs::controlColorAmount, 120.0f, panel->colorBox, 120.0 },
        { ParamIDs::controlDeesserFreq, 9300.0f, panel->freqBox, 9.3 },
        { ParamIDs::controlColorAmount, 0.0f, panel->colorBox, 0.0 },
        { ParamIDs::controlDeesserFreq, 2000.0f, panel->freqBox, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " " + juce::String (c.plain));
        set (c.id, c.plain);
        // Made after set(), so the test's own write is not counted and any write it sees comes
        // from the ticks below.
        paneltest::WriteCounter writes (tree(), { ParamIDs::controlColorAmount, ParamIDs::controlDeesserFreq });
        panel->timerCallback();
        EXPECT_FLOAT_EQ ((float) c.box.getValue(), (float) c.shown);
        // A second tick with nothing new: a box that announced its refresh would show up as a
        // write by now.
        panel->timerCallback();
        EXPECT_EQ (writes.total(), 0);
    }

    // The panel's own timer does the same without being asked.
    set (ParamIDs::controlColorAmount, 77.0f);
    uitest::pumpMessages (200);
    EXPECT_DOUBLE_EQ (panel->colorBox.getValue(), 77.0);
}

TEST_F (ControlPanel, TheSwitchLightsTheAiLedAtOnce)
{
    // Samples one pixel at each LED's centre; first is the gate LED, second the AI LED.
    auto ledBrightness = [this]
    {
        const auto image = uitest::snapshot (*panel);
        return std::make_pair (brightness (image.getPixelAt ((int) panel->getGateLedCentre().x, (int) panel->getGateLedCentre().y)),
                               brightness (image.getPixelAt ((int) panel->getAiLedCentre().x, (int) panel->getAiLedCentre().y)));
    };

    const auto gate = ledBrightness();
    // A lead of 0.2 is asked for, so a slight difference in shading does not count as lit.
    EXPECT_GT (gate.first, gate.second + 0.2f);

    // A click on the switch: the parameter and the LEDs follow before any timer could.
    panel->gateModeSwitch.triggerClick();
    // triggerClick only posts the click, so nothing changes until messages run.
    uitest::pumpMessages (10);
    EXPECT_FLOAT_EQ (get (ParamIDs::controlGateMode), 1.0f);
    const auto ai = ledBrightness();
    EXPECT_GT (ai.second, ai.first + 0.2f);

    // The parameter changed elsewhere moves the switch, and the LEDs with it.
    set (ParamIDs::controlGateMode, 0.0f);
    uitest::pumpMessages (10);
    EXPECT_FALSE (panel->gateModeSwitch.getToggleState());
    const auto back = ledBrightness();
    EXPECT_GT (back.first, back.second + 0.2f);
}

TEST_F (ControlPanel, Theme8GivesTheFadersAndKnobsTheModuleColour)
{
    const juce::Colour moduleColour (0xffa7e00b);
    // Theme 8 is entered twice and left twice, so the colour must be removed again and also come
    // back after a removal.
    for (const int index : { 8, 3, 8, 0 })
    {
        SCOPED_TRACE (index);
        paneltest::switchTheme (index);
        const bool on = index == 8;
        for (auto* slider : { static_cast<juce::Slider*> (&panel->gateSlider), static_cast<juce::Slider*> (&panel->compressorKnob.slider),
                              static_cast<juce::Slider*> (&panel->deesserKnob.slider) })
        {
            // Looks at the slider's own colours only. findColour would return a colour from the
            // look and feel even with the override gone, so it could not show the removal.
            EXPECT_EQ (slider->isColourSpecified (juce::Slider::rotarySliderFillColourId), on);
            if (on)
                EXPECT_EQ (slider->findColour (juce::Slider::rotarySliderFillColourId), moduleColour);
        }
        // The module colour stops at the sliders: labels and listen button follow the current
        // theme in theme 8 as well.
        for (auto* label : { &panel->gateLabel, &panel->gateModeLabel, &panel->aiModeLabel })
            EXPECT_EQ (label->findColour (juce::Label::textColourId), getThemeLabelTextColour());
        EXPECT_EQ (panel->listenButton.findColour (juce::TextButton::buttonOnColourId), getThemeColour (Palette::onColour));
    }
}
