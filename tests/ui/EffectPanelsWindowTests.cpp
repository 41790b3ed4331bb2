// The Atmosphere, Motion, Power, Air and voice-effects panels in a shown window, used as a user
// uses them: XTest moves the private X server's pointer and presses its buttons.

#include "ui/panels/AirContent.h"
#include "ui/panels/AtmosphereContent.h"
#include "ui/panels/MotionContent.h"
#include "ui/panels/PowerContent.h"
#include "ui/panels/VoiceEffectsContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/VelmorLookAndFeel.h"

#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

using menutest::numCallOuts;
using paneltest::WriteCounter;
using uitest::FakeInput;
using uitest::leftButton;
using uitest::rightButton;
using uitest::screenPointIn;
using velmor::test::getParameter;
using velmor::test::setParameter;

namespace
{
// Every panel in one window that finds the macro engine and closes call-outs, as the main view and
// the editor do together.
struct PanelWindow final : menutest::MacroHost
{
    // Constant levels again, with no audio behind them. Only the voice-effects panel is handed the
    // MIDI learn and hotkey objects, and only its controls offer those rows in their menus.
    PanelWindow (VelmorAudioProcessor& p, HoverInfoTarget& hover)
        : MacroHost (&p.macroEngine),
          atmosphere (hover, p.apvts, [] { return -100.0f; }, [] { return 0.0f; }, [] { return -100.0f; },
                      [] { return -100.0f; }, [] { return 0.0f; }, [] { return -100.0f; }),
          motion (hover, p.apvts),
          power (hover, p.apvts),
          air (hover, p.apvts),
          voiceEffects (hover, p.apvts, &p.midiLearn, &p.hotkeys)
    {
        setLookAndFeel (&lookAndFeel);
        for (auto* panel : std::initializer_list<juce::Component*> { &atmosphere, &motion, &power, &air, &voiceEffects })
            addAndMakeVisible (panel);
        motion.setKnobsSideBySide (true);
        power.setKnobsSideBySide (true);
        // Calls resized(), which places the panels. The lowest one ends at y = 450, so a strip of
        // 10 pixels along the bottom stays free of controls.
        setSize (1010, 460);
    }

    ~PanelWindow() override { setLookAndFeel (nullptr); }

    void resized() override
    {
        // The panels stand here without cards, at the content sizes of the wide layout; the 11
        // pixels between x = 219 and 230 belong to no panel.
        atmosphere.setBounds (0, 0, 219, 420);
        motion.setBounds (230, 0, 300, 200);
        power.setBounds (230, 210, 300, 200);
        air.setBounds (540, 0, 300, 140);
        voiceEffects.setBounds (540, 150, 454, 300);
    }

    VelmorLookAndFeel lookAndFeel;
    AtmosphereContent atmosphere;
    MotionContent motion;
    PowerContent power;
    AirContent air;
    VoiceEffectsContent voiceEffects;
};

class EffectPanelsWindow : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs
        // and then finds both pointers null.
        ASSERT_TRUE (input.isOpen()) << "no X display";
        setCurrentTheme (0);
        processor = velmor::test::makeProcessor();
        window = std::make_unique<PanelWindow> (*processor, hover);
        window->setTopLeftPosition (40, 40);
        // Gives the component a native window of its own without a title bar or border, so the X
        // server can send it real pointer events.
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (true);
        // Lets the window appear and settle before a test moves the pointer into it.
        uitest::pumpMessages (300);
    }

    void TearDown() override
    {
        // The panels refer to the processor's parameters, so the window goes first. Messages still
        // waiting are then handled while the processor exists.
        window.reset();
        uitest::pumpMessages (50);
        processor.reset();
        SettingsTest::TearDown();
    }

    // Rows 0 to 3 of this column are Megaphone, Telephone, Super Reverb and Spooky; the button and
    // the slider of a row share its index.
    VocalEffectsContent& characterColumn() { return window->voiceEffects.leftPanel; }
    // Row 0 is Male to Female and row 1 Female to Male. The Motion switch, preset box and two
    // sliders are members of their own, outside those arrays.
    VocalEffectsContent& shifterColumn() { return window->voiceEffects.rightPanel; }

    FakeInput input;
    // Keeps the help text last shown in `current`, where the hover test reads it. The window holds
    // a reference to it, so it is declared before the window.
    paneltest::RecordingHoverTarget hover;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<PanelWindow> window;
};

// The menu follows the control, not the parameter: motion_intensity shows this short form on the
// Motion panel's knob and form2 on its row among the voice effects.
const juce::StringArray form1 { "RESET", "Add to Macro..." };
const juce::StringArray form2 { "RESET", "Not bound", "MIDI Learn", "Add to Macro..." };
// Switches only. The first "Not bound" belongs to MIDI and the second to the hotkey; sliders have
// no hotkey rows.
const juce::StringArray form3 { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn", "Add to Macro..." };
} // namespace

// Each control is right-clicked as a user does it, which opens its menu and changes nothing; its
// "RESET" then gives the parameter back its default, as the menu runs it.
TEST_F (EffectPanelsWindow, RightClickResetOfEveryControlRestoresItsDefault)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> control;
        // On the sliders it is mostly far from the current value. Reverb ducking stands at 60 and
        // is pressed at 0.05, so a right press that dragged the thumb would change the parameter
        // visibly.
        float fx;                     // where along the control the right press lands
        const char* paramID;
        // The two differ in every case, so a reset that did nothing cannot pass. The default is
        // not always zero: Decay goes back to 1.8, the formants to 50 and the voice-effect amounts
        // to 100.
        float before, afterReset;
        juce::StringArray menu;
    };

    auto& w = *window;
    const Case cases[] = {
        { "Reverb knob", [&]() -> juce::Component& { return w.atmosphere.reverbKnob.slider; }, 0.8f, "atmosphere_reverb_amount", 40.0f, 0.0f, form1 },
        { "Decay box", [&]() -> juce::Component& { return w.atmosphere.decayBox; }, 0.5f, "atmosphere_reverb_decay", 4.2f, 1.8f, form1 },
        { "Reverb ducking", [&]() -> juce::Component& { return w.atmosphere.reverbDuckingSlider; }, 0.05f, "atmosphere_reverb_ducking", 60.0f, 0.0f, form1 },
        { "Delay knob", [&]() -> juce::Component& { return w.atmosphere.delayKnob.slider; }, 0.2f, "atmosphere_delay_amount", 55.0f, 0.0f, form1 },
        { "Rate box", [&]() -> juce::Component& { return w.atmosphere.rateBox; }, 0.5f, "atmosphere_delay_rate", 0.0f, 2.0f, form1 },
        { "Delay ducking", [&]() -> juce::Component& { return w.atmosphere.delayDuckingSlider; }, 0.95f, "atmosphere_delay_ducking", 30.0f, 0.0f, form1 },
        { "Motion intensity", [&]() -> juce::Component& { return w.motion.intensityKnob.slider; }, 0.5f, "motion_intensity", 30.0f, 0.0f, form1 },
        { "Motion output", [&]() -> juce::Component& { return w.motion.outputKnob.slider; }, 0.5f, "motion_amount", 80.0f, 0.0f, form1 },
        { "Power intensity", [&]() -> juce::Component& { return w.power.intensityKnob.slider; }, 0.5f, "power_intensity", 45.0f, 0.0f, form1 },
        { "Power output", [&]() -> juce::Component& { return w.power.outputKnob.slider; }, 0.5f, "power_amount", 66.0f, 0.0f, form1 },
        { "Mid Air", [&]() -> juce::Component& { return w.air.midAirKnob.slider; }, 0.5f, "air_mid", 70.0f, 0.0f, form1 },
        { "High Air", [&]() -> juce::Component& { return w.air.highAirKnob.slider; }, 0.5f, "air_high", 20.0f, 0.0f, form1 },
        { "Megaphone switch", [&]() -> juce::Component& { return *characterColumn().effectButtons[0]; }, 0.5f, "stage_megaphone_on", 1.0f, 0.0f, form3 },
        { "Megaphone amount", [&]() -> juce::Component& { return *characterColumn().effectSliders[0]; }, 0.9f, "stage_megaphone_amount", 30.0f, 100.0f, form2 },
        { "Spooky switch", [&]() -> juce::Component& { return *characterColumn().effectButtons[3]; }, 0.5f, "stage_spooky_on", 1.0f, 0.0f, form3 },
        { "Super Reverb amount", [&]() -> juce::Component& { return *characterColumn().effectSliders[2]; }, 0.1f, "stage_super_reverb_amount", 75.0f, 100.0f, form2 },
        { "Male to Female formants", [&]() -> juce::Component& { return *shifterColumn().effectSliders[0]; }, 0.9f, "stage_male_to_female_amount", 20.0f, 50.0f, form2 },
        { "Female to Male formants", [&]() -> juce::Component& { return *shifterColumn().effectSliders[1]; }, 0.1f, "stage_female_to_male_amount", 80.0f, 50.0f, form2 },
        { "Female to Male switch", [&]() -> juce::Component& { return *shifterColumn().effectButtons[1]; }, 0.5f, "stage_female_to_male_on", 1.0f, 0.0f, form3 },
        { "Motion switch", [&]() -> juce::Component& { return shifterColumn().motionButton; }, 0.5f, "motion_active", 0.0f, 1.0f, form3 },
        { "Motion intensity row", [&]() -> juce::Component& { return shifterColumn().motionIntensitySlider; }, 0.05f, "motion_intensity", 40.0f, 0.0f, form2 },
        { "Motion dry/wet row", [&]() -> juce::Component& { return shifterColumn().motionDryWetSlider; }, 0.05f, "motion_amount", 90.0f, 0.0f, form2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Attached sliders keep their percentage text, and no double click jumps to a value.
        if (auto* slider = dynamic_cast<juce::Slider*> (&c.control()))
        {
            // JUCE's own double-click return would set a value without going through the menu.
            EXPECT_FALSE (slider->isDoubleClickReturnEnabled());
            // The two ducking sliders are the exception among the sliders listed here and carry no
            // percentage text.
            const bool ducking = slider == &w.atmosphere.reverbDuckingSlider || slider == &w.atmosphere.delayDuckingSlider;
            EXPECT_EQ (hasPercentageText (*slider), ! ducking);
        }

        setParameter (*processor, c.paramID, c.before);
        uitest::pumpMessages (80);   // the boxes follow on their timer
        // Created after the value is set and the controls have caught up, so it counts only what
        // the right click causes.
        WriteCounter writes (processor->apvts, { c.paramID });

        input.click (screenPointIn (c.control(), c.fx, 0.5f), rightButton);
        // An ASSERT ends the whole test, not just this case, because everything after it needs the
        // open menu.
        ASSERT_EQ (numCallOuts(), 1);
        auto* menu = menutest::newestCallOutContent();
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menutest::shownRows (*menu), c.menu);
        EXPECT_NEAR (getParameter (*processor, c.paramID), c.before, 1.0e-4f);
        // Comparing values alone would miss a press that wrote the same value again, or wrote
        // another and put it back.
        EXPECT_EQ (writes.total(), 0) << "the right press wrote " << writes.describe();

        auto* reset = menutest::findButton (*menu, "RESET");
        ASSERT_NE (reset, nullptr);
        menutest::click (*reset, 150);
        // The menu must have closed itself; one left open would spoil the count of exactly one
        // call-out in the next case.
        EXPECT_EQ (numCallOuts(), 0);
        EXPECT_NEAR (getParameter (*processor, c.paramID), c.afterReset, 1.0e-5f);
    }
}

TEST_F (EffectPanelsWindow, TwoThumbCutsResetTheNearerThumbAndButtonsIgnoreTheRightButton)
{
    auto& a = window->atmosphere;
    // Both thumbs start away from their ends, so each reset is a visible move: the high cut goes
    // from 0.6 to 1 and the low cut from 0.3 to 0.
    setParameter (*processor, ParamIDs::atmosphereLowCut, 0.3f);
    setParameter (*processor, ParamIDs::atmosphereHighCut, 0.6f);
    uitest::pumpMessages (150);

    // At 0.85 the press is about 0.25 from the high thumb and 0.55 from the low one, so only the
    // high cut resets. It opens no menu, unlike the controls in the test above.
    input.click (screenPointIn (a.wetCutSlider, 0.85f, 0.5f), rightButton);
    uitest::pumpMessages (100);
    EXPECT_EQ (numCallOuts(), 0);
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereHighCut), 1.0f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereLowCut), 0.3f, 1.0e-6f);

    // The high thumb is now at 1. A press at 0.1 is about 0.2 from the low thumb and 0.9 from the
    // high one, so this time the low cut resets and the high cut keeps its value.
    input.click (screenPointIn (a.wetCutSlider, 0.1f, 0.5f), rightButton);
    uitest::pumpMessages (100);
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereLowCut), 0.0f, 1.0e-6f);
    EXPECT_NEAR (getParameter (*processor, ParamIDs::atmosphereHighCut), 1.0f, 1.0e-6f);

    // Buttons without a menu of their own leave the right button to the main view: nothing toggles.
    const struct
    {
        const char* name;
        juce::Component& button;
        const char* paramID;
    } buttons[] = {
        { "reverb On", a.reverbOnButton, "atmosphere_reverb_on" },
        { "St", a.stereoButton, "atmosphere_delay_stereo" },
        { "Blend", window->motion.blendButton, "motion_bus_mix" },
        { "Post atmosphere", window->power.postButton, "power_post_atmosphere" },
        { "B", window->air.slotBButton, "air_slot_b" },
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.name);
        // Read just before the click, since the test is about nothing changing and not about any
        // particular default. The comparison below is exact for the same reason.
        const auto before = getParameter (*processor, b.paramID);
        input.click (screenPointIn (b.button, 0.5f, 0.5f), rightButton);
        EXPECT_EQ (numCallOuts(), 0);
        EXPECT_EQ (getParameter (*processor, b.paramID), before);
    }

    // The left button still is theirs.
    input.click (screenPointIn (window->power.postButton, 0.5f, 0.5f), leftButton);
    // Pre and Post are two buttons on one parameter: Post writes 1 and turns Pre off, and Pre
    // writes 0 and turns itself back on. These clicks also show that the right clicks above did
    // reach working buttons.
    EXPECT_EQ (getParameter (*processor, ParamIDs::powerPostAtmosphere), 1.0f);
    EXPECT_FALSE (window->power.preButton.getToggleState());
    input.click (screenPointIn (window->power.preButton, 0.5f, 0.5f), leftButton);
    EXPECT_EQ (getParameter (*processor, ParamIDs::powerPostAtmosphere), 0.0f);
    EXPECT_TRUE (window->power.preButton.getToggleState());
    input.click (screenPointIn (window->air.slotBButton, 0.5f, 0.5f), leftButton);
    EXPECT_EQ (getParameter (*processor, ParamIDs::airSlotB), 1.0f);
}

TEST_F (EffectPanelsWindow, TheTimerLeavesAThumbAloneWhileTheMouseHoldsIt)
{
    auto& a = window->atmosphere;
    setParameter (*processor, ParamIDs::atmosphereLowCut, 0.2f);
    setParameter (*processor, ParamIDs::atmosphereHighCut, 0.8f);
    // Called directly so that the thumbs take 0.2 and 0.8 at once, without waiting for the timer
    // to fire.
    a.timerCallback();

    // Press on the lower thumb and hold it.
    const auto area = a.wetCutSlider.getScreenBounds();
    // The position is measured inside the slider, so the slider's left edge on the screen is added
    // to it before the pointer moves there.
    const auto thumbX = a.wetCutSlider.getPositionOfValue (a.wetCutSlider.getMinValue());
    input.moveTo ({ area.getX() + juce::roundToInt (thumbX), area.getCentreY() });
    input.press (leftButton, true);
    // Read after the press rather than assumed to be 0.2 and 0.8, because rounding to a whole
    // pixel may shift the held thumb a little.
    const auto heldLow = a.wetCutSlider.getMinValue(), heldHigh = a.wetCutSlider.getMaxValue();
    // Shows that the press arrived; without it the checks below would not be about a held slider.
    EXPECT_TRUE (a.wetCutSlider.isMouseButtonDown());

    setParameter (*processor, ParamIDs::atmosphereLowCut, 0.5f);
    setParameter (*processor, ParamIDs::atmosphereHighCut, 0.9f);
    // Both parameters have moved, to 0.5 and 0.9, yet neither thumb may follow. The hold covers
    // the whole slider, including the thumb the mouse is not on.
    a.timerCallback();
    EXPECT_EQ (a.wetCutSlider.getMinValue(), heldLow);
    EXPECT_EQ (a.wetCutSlider.getMaxValue(), heldHigh);

    input.press (leftButton, false);
    // The release has to reach the slider before the next timer call, which would otherwise still
    // see the button down.
    uitest::pumpMessages (50);
    // New values, unlike the ones before and during the hold, so matching them proves that the
    // timer has taken over again.
    setParameter (*processor, ParamIDs::atmosphereLowCut, 0.4f);
    setParameter (*processor, ParamIDs::atmosphereHighCut, 0.7f);
    a.timerCallback();
    EXPECT_NEAR (a.wetCutSlider.getMinValue(), 0.4, 1.0e-6);
    EXPECT_NEAR (a.wetCutSlider.getMaxValue(), 0.7, 1.0e-6);
}

TEST_F (EffectPanelsWindow, EveryControlShowsItsHelpTextUnderThePointer)
{
    auto& w = *window;
    auto& left = characterColumn();
    auto& right = shifterColumn();

    const struct
    {
        // The knobs are passed whole, not as their inner sliders, so the text has to appear
        // wherever the middle of the knob component is hit.
        juce::Component& control;
        const char* text;
    } cases[] = {
        { w.atmosphere.reverbOnButton, "Turn reverb on or off" },
        { w.atmosphere.reverbKnob, "Reverb -- adds room ambience" },
        { w.atmosphere.decayBox, "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type" },
        { w.atmosphere.reverbDuckingSlider, "Reverb ducking -- fades reverb down while you sing, swells back in the gaps" },
        { w.atmosphere.delayOnButton, "Turn delay on or off" },
        { w.atmosphere.delayKnob, "Delay -- adds a repeating echo" },
        { w.atmosphere.rateBox, "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change" },
        { w.atmosphere.stereoButton, "Stereo -- repeats bounce left/right instead of centered" },
        { w.atmosphere.delayDuckingSlider, "Delay ducking -- fades delay down while you sing, swells back in the gaps" },
        { w.atmosphere.wetCutSlider, "High/Low cut -- filters the combined reverb+delay wet signal outside this range" },
        { w.motion.intensityKnob, "Intensity -- how strong the selected preset's own character is (detune/depth); 0 is off/bypass, 50 is the classic default, 100 doubles it" },
        { w.motion.outputKnob, "Output -- how much of the processed signal blends with the original vocal (see Blend/Bus Mix below for what that actually means)" },
        { w.motion.blendButton, "Blend -- Dry/Wet crossfades between the original vocal and the effect (raising it lowers the dry vocal)" },
        { w.motion.busMixButton, "Bus Mix -- the vocal stays untouched; Dry/Wet instead layers the effect on top, like a backing effects send" },
        { w.power.intensityKnob, "Intensity -- how strong the selected preset's own character is (drive/resonance/width); 0 is off/bypass, 50 is the classic default, 100 doubles it" },
        { w.power.outputKnob, "Output -- how much of the processed signal blends with the original vocal" },
        { w.power.preButton, "Pre atmosphere -- Power processes before reverb/delay" },
        { w.power.postButton, "Post atmosphere -- Power processes after reverb/delay" },
        { w.air.midAirKnob, "Mid Air -- lifts the upper mids and highs (2 kHz and up), a lot on quiet passages and less on loud ones; 0 is off" },
        { w.air.highAirKnob, "High Air -- lifts the top end (8 kHz and up), a lot on quiet passages and less on loud ones; 0 is off" },
        { w.air.presetBox, "Air presets -- Spotlight, Prism, Halo and Daybreak set Mid Air / High Air; pick one again to reload its values" },
        { w.air.slotAButton, "A -- one of two sets of Mid/High values. Flip between A and B to compare two settings; each remembers its own knobs" },
        { w.air.slotBButton, "B -- the other set of Mid/High values. Flip between A and B to compare two settings; each remembers its own knobs" },
        { *left.effectButtons[0], "Megaphone -- boxy, shouty bullhorn character" },
        { *left.effectSliders[0], "Megaphone amount -- wet/dry blend once toggled on" },
        { *left.effectButtons[1], "Telephone -- classic phone/PA-announcement character" },
        { *left.effectSliders[1], "Telephone amount -- wet/dry blend once toggled on" },
        { *left.effectButtons[2], "Super Reverb -- maxed-out dramatic tail for big moments" },
        { *left.effectSliders[2], "Super Reverb amount -- wet/dry blend once toggled on" },
        { *left.effectButtons[3], "Spooky -- deep monster character with a heavy reverb tail (stays in key)" },
        { *left.effectSliders[3], "Spooky amount -- wet/dry blend once toggled on" },
        { *right.effectButtons[0], "Male to Female -- one octave up (same notes, stays in key); the slider shifts the voice character, centre = 0" },
        { *right.effectSliders[0], "Male to Female formants -- centre = 0 (natural voice), left = larger/darker, right = smaller/brighter" },
        { *right.effectButtons[1], "Female to Male -- one octave down (same notes, stays in key); the slider shifts the voice character, centre = 0, higher = deeper" },
        { *right.effectSliders[1], "Female to Male formants -- centre = 0 (natural voice), right = deeper/larger, left = brighter/smaller" },
        { right.motionButton, "Motion on/off -- Twin Voice / Wild Motion / Shimmer / Sweep" },
        { right.motionPresetBox, "Motion preset" },
        { right.motionIntensitySlider, "Intensity -- how strong the selected Motion preset's own character is; 0 is off, 50 is the classic default, 100 doubles it" },
        { right.motionDryWetSlider, "Dry/Wet -- how much of the Motion effect blends with the original vocal" },
    };

    for (const auto& c : cases)
    {
        // The pointer goes straight from one control to the next. No two entries share a text, so
        // one left over from the previous control fails the check, and the expected text in the
        // failure message tells which control it was.
        input.moveTo (screenPointIn (c.control, 0.5f, 0.5f));
        EXPECT_EQ (hover.current, c.text);
    }

    // Off the controls the text is cleared.
    input.moveTo (screenPointIn (*window, 0.225f, 0.99f));
    EXPECT_TRUE (hover.current.isEmpty()) << hover.current;
}
