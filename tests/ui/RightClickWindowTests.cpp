// Right-clicks as a user makes them: XTest presses the buttons of the private X server's pointer
// over a shown window, and the framework delivers the events.

#include "ui/editor/PluginEditor.h"
#include "ui/look/AddToMacroMenu.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"

#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"

#include <gtest/gtest.h>

using menutest::numCallOuts;
using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
using uitest::FakeInput;
using uitest::leftButton;
using uitest::rightButton;
using uitest::screenPointIn;

// A panel as the module panels build one: controls bound to parameters, each with its listener.
struct TestPanel final : juce::Component
{
    // The fader, the knob and the switch follow their parameters through attachments. The
    // two-thumb slider has none: it reads its two parameters once here and writes them back
    // through onValueChange, so the parameters must hold their starting values before the panel is
    // built.
    explicit TestPanel (VelmorAudioProcessor& p) : processor (p)
    {
        fader.setSliderStyle (juce::Slider::LinearHorizontal);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (fader);
        enablePercentagePopup (fader);
        setControlParamIds (fader, "atmosphere_reverb_amount");
        faderAttachment = attachSlider (p.apvts, "atmosphere_reverb_amount", fader);
        faderReset = std::make_unique<RightClickReset> (fader, [this] { fader.setValue (0.0, juce::sendNotificationAsync); },
                                                        &p.midiLearn, "atmosphere_reverb_amount");

        cut.setSliderStyle (juce::Slider::TwoValueHorizontal);
        cut.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range goes in before the thumbs, since a JUCE slider keeps its values inside its
        // range. With 0 to 1, a fraction of the width is also roughly the value there.
        cut.setRange (0.0, 1.0);
        addAndMakeVisible (cut);
        setRangeControlParamIds (cut, "character_low_cut", "character_high_cut");
        cut.setMinAndMaxValues (getParameter (p, "character_low_cut"), getParameter (p, "character_high_cut"),
                                juce::dontSendNotification);
        cut.onValueChange = [this]
        {
            setParameter (processor, "character_low_cut", (float) cut.getMinValue());
            setParameter (processor, "character_high_cut", (float) cut.getMaxValue());
        };
        cutReset = attachRangeSliderReset (cut, 0.0, 1.0);

        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (knob);
        enablePercentagePopup (knob);
        setControlParamIds (knob, "motion_intensity");
        knobAttachment = attachSlider (p.apvts, "motion_intensity", knob);
        knobReset = std::make_unique<RightClickReset> (knob, [this] { knob.setValue (0.0, juce::sendNotificationAsync); },
                                                       &p.midiLearn, "motion_intensity");

        mute.setClickingTogglesState (true);
        addAndMakeVisible (mute);
        setControlParamIds (mute, "global_voice_mute");
        muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.apvts, "global_voice_mute", mute);
        muteReset = std::make_unique<RightClickReset> (mute, [this] { mute.setToggleState (false, juce::sendNotificationAsync); },
                                                       &p.midiLearn, &p.hotkeys, "global_voice_mute");

        setSize (560, 200);
    }

    ~TestPanel() override
    {
        // Listeners and attachments go before their controls.
        faderReset.reset();
        cutReset.reset();
        knobReset.reset();
        muteReset.reset();
        faderAttachment.reset();
        knobAttachment.reset();
        muteAttachment.reset();
    }

    void resized() override
    {
        fader.setBounds (20, 20, 300, 30);
        cut.setBounds (20, 80, 300, 30);
        knob.setBounds (360, 20, 80, 80);
        mute.setBounds (460, 40, 80, 30);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }

    VelmorAudioProcessor& processor;
    // Controls are declared before the attachments and listeners that refer to them; members die
    // in reverse order, so this order must stay.
    RightPressSafeSlider fader, cut, knob;
    RightPressSafeTextButton mute { "MUTE" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> faderAttachment, knobAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
    std::unique_ptr<RightClickReset> faderReset, knobReset, muteReset;
    std::unique_ptr<RangeSliderRightClickReset> cutReset;
};

// What the main view adds around the panels: the macro engine.
struct EngineHost final : juce::Component, MacroEngineHost
{
    explicit EngineHost (MacroEngine& e) : engine (e) {}
    MacroEngine* getMacroEngine() override { return &engine; }
    // Only children already added are resized, so SetUp adds the panel before it sets the host's
    // bounds.
    void resized() override
    {
        for (auto* child : getChildren())
            child->setBounds (getLocalBounds());
    }
    MacroEngine& engine;
};

// The panel lies in the host and the host in the editor's window. JUCE parents do not own their
// children, so the fixture holds each one and TearDown decides the order in which they go.
class RightClickWindow : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs; its
        // resets then meet null pointers, which unique_ptr allows.
        ASSERT_TRUE (input.isOpen()) << "no X display";
        processor = velmor::test::makeProcessor();
        // The sliders start away from their reset values (40 and 30 against 0, 0.2 and 0.7 against
        // 0 and 1), so an unwanted reset shows in expectUnchanged().
        setParameter (*processor, "atmosphere_reverb_amount", 40.0f);
        setParameter (*processor, "motion_intensity", 30.0f);
        setParameter (*processor, "character_low_cut", 0.2f);
        setParameter (*processor, "character_high_cut", 0.7f);
        setParameter (*processor, "global_voice_mute", 0.0f);

        editor.reset (processor->createEditor());
        editor->setTopLeftPosition (50, 50);
        host = std::make_unique<EngineHost> (processor->macroEngine);
        panel = std::make_unique<TestPanel> (*processor);
        host->addAndMakeVisible (*panel);
        host->setBounds (0, 0, panel->getWidth(), panel->getHeight());
        editor->addAndMakeVisible (*host);
        // Only a component with a native window can receive the X server's events; the pumping
        // below gives that window time to appear before a test clicks on it.
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        uitest::pumpMessages (300);
    }

    // The panel and the host refer to the processor, so it goes after them, and after a round of
    // messages in which whatever the closing has posted can still run.
    void TearDown() override
    {
        editor.reset();
        panel.reset();
        host.reset();
        uitest::pumpMessages (50);
        processor.reset();
        SettingsTest::TearDown();
    }

    // Needs a live editor, so it must not be called after editor.reset(). An editor that is no
    // PopupTracker makes the cast throw std::bad_cast.
    PopupTracker& tracker() { return dynamic_cast<PopupTracker&> (*editor); }

    // Compares the controls and their parameters with the values from SetUp, so it holds only
    // until a test changes one on purpose. The tolerances take up float rounding: 0.2f read back
    // as a double is about 0.200000003.
    void expectUnchanged()
    {
        EXPECT_NEAR (panel->fader.getValue(), 40.0, 1.0e-3);
        EXPECT_NEAR (getParameter (*processor, "atmosphere_reverb_amount"), 40.0f, 1.0e-3f);
        EXPECT_NEAR (panel->knob.getValue(), 30.0, 1.0e-3);
        EXPECT_NEAR (getParameter (*processor, "motion_intensity"), 30.0f, 1.0e-3f);
        EXPECT_NEAR (panel->cut.getMinValue(), 0.2, 1.0e-6);
        EXPECT_NEAR (panel->cut.getMaxValue(), 0.7, 1.0e-6);
        EXPECT_NEAR (getParameter (*processor, "character_low_cut"), 0.2f, 1.0e-6f);
        EXPECT_NEAR (getParameter (*processor, "character_high_cut"), 0.7f, 1.0e-6f);
        EXPECT_FALSE (panel->mute.getToggleState());
        EXPECT_EQ (getParameter (*processor, "global_voice_mute"), 0.0f);
    }

    FakeInput input;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EngineHost> host;
    std::unique_ptr<TestPanel> panel;
};
} // namespace

TEST_F (RightClickWindow, RightClicksOpenMenusAndMoveNothingLeftClicksStillWork)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> control;
        float fx, fy;
        bool withControlKey;
        const char* firstRow;
    };

    // The fader is pressed at 0.9 while its value is 40, so a press that moved the thumb to the
    // pointer would show.
    const Case cases[] = {
        { "fader, far from its value", [this]() -> juce::Component& { return panel->fader; }, 0.9f, 0.5f, false, "RESET" },
        { "knob", [this]() -> juce::Component& { return panel->knob; }, 0.8f, 0.2f, false, "RESET" },
        { "switch", [this]() -> juce::Component& { return panel->mute; }, 0.5f, 0.5f, false, "RESET" },
        { "two-thumb slider with Ctrl", [this]() -> juce::Component& { return panel->cut; }, 0.05f, 0.5f, true, "Add to Macro..." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.withControlKey)
            input.holdControl (true);
        input.click (screenPointIn (c.control(), c.fx, c.fy), rightButton);
        // Ctrl is let go before the first assertion, as a failing ASSERT leaves the test at once
        // and the key would stay down.
        if (c.withControlKey)
            input.holdControl (false);

        ASSERT_EQ (numCallOuts(), 1);
        EXPECT_EQ (tracker().getNumOpen(), 1);
        auto* content = menutest::newestCallOutContent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (menutest::shownRows (*content)[0], c.firstRow);
        expectUnchanged();

        // Closing without a choice must change nothing either. The next case also needs this: a
        // menu left open would make its count 2, not 1.
        tracker().closeAll();
        uitest::pumpMessages (100);
        expectUnchanged();
    }

    // A plain right-click on the two-thumb slider resets only the nearer thumb, to its default.
    input.click (screenPointIn (panel->cut, 0.8f, 0.5f), rightButton);
    uitest::pumpMessages (100);
    EXPECT_EQ (numCallOuts(), 0);
    // The click at 0.8 is about 0.1 from the high thumb at 0.7 and 0.6 from the low one at 0.2, so
    // the high one goes to 1.0 and the low one stays.
    EXPECT_NEAR (panel->cut.getMinValue(), 0.2, 1.0e-6);
    EXPECT_NEAR (panel->cut.getMaxValue(), 1.0, 1.0e-6);
    EXPECT_NEAR (getParameter (*processor, "character_high_cut"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*processor, "character_low_cut"), 0.2f, 1.0e-6f);

    // The left button is the controls' own, as before.
    input.click (screenPointIn (panel->mute, 0.5f, 0.5f), leftButton);
    EXPECT_TRUE (panel->mute.getToggleState());
    EXPECT_EQ (getParameter (*processor, "global_voice_mute"), 1.0f);

    input.drag (screenPointIn (panel->fader, 0.5f, 0.5f), screenPointIn (panel->fader, 0.9f, 0.5f));
    EXPECT_GT (getParameter (*processor, "atmosphere_reverb_amount"), 70.0f);

    input.drag (screenPointIn (panel->knob, 0.5f, 0.5f), screenPointIn (panel->knob, 0.5f, 0.1f));
    EXPECT_GT (getParameter (*processor, "motion_intensity"), 30.5f);

    // The reset above left the high thumb at 1.0, out of the way of the low one on its path from
    // 0.2 to 0.4. The bound of 0.3 lies halfway, with room for pixel rounding.
    input.drag (screenPointIn (panel->cut, 0.2f, 0.5f), screenPointIn (panel->cut, 0.4f, 0.5f));
    EXPECT_GT (getParameter (*processor, "character_low_cut"), 0.3f);
    EXPECT_EQ (numCallOuts(), 0);
}

TEST_F (RightClickWindow, ClosingTheEditorClosesEveryMenuAndRunsNoAction)
{
    int resets = 0;
    panel->knobReset = std::make_unique<RightClickReset> (panel->knob, [&resets] { ++resets; }, &processor->midiLearn,
                                                          "motion_intensity");

    // A control menu, a small add menu and a picker, all open at once.
    input.click (screenPointIn (panel->knob, 0.5f, 0.5f), rightButton);
    showAddToMacroMenu (panel->cut, getControlParamIds (panel->cut), processor->macroEngine);
    showMacroPicker (panel->fader, getControlParamIds (panel->fader), processor->macroEngine);
    uitest::pumpMessages (50);
    // The first count is of open call-outs, the second of those the editor's tracker knows. Both
    // must be 3, or the closing below would prove nothing for the one that is missing.
    ASSERT_EQ (numCallOuts(), 3);
    ASSERT_EQ (tracker().getNumOpen(), 3);

    // A right press whose posted restore is still on its way when the editor goes.
    panel->knobReset->mouseDown (menutest::rightPressAt (panel->knob));

    // The editor goes while the panel and the host still exist, and the count is read before any
    // messages are pumped: closing the menus must be finished when the destructor returns.
    editor.reset();
    EXPECT_EQ (numCallOuts(), 0);
    panel.reset();
    host.reset();
    uitest::pumpMessages (300);

    EXPECT_EQ (numCallOuts(), 0);
    EXPECT_EQ (resets, 0);
    EXPECT_FALSE (processor->midiLearn.isLearning());
    for (int macro = 0; macro < MacroEngine::numMacros; ++macro)
        EXPECT_EQ (processor->macroEngine.getNumLinks (macro), 0);

    // Destroyed here and not in TearDown, so that messages still left are handled without a
    // processor as well.
    processor.reset();
    uitest::pumpMessages (50);
}
