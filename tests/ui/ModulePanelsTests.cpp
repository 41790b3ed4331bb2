// The Control, Character and pitch cards with their panels and the bottom bar, built and wired as
// the main view builds them: right-clicks and hovers as a user makes them, what every control is
// made of, and a sheet per theme to look at.

#include "ui/panels/BottomBar.h"
#include "ui/panels/CharacterContent.h"
#include "ui/panels/Logos.h"
#include "ui/panels/ControlContent.h"
#include "ui/panels/ModuleFrame.h"
#include "ui/panels/PitcherContent.h"

#include "processor/ParameterIDs.h"
#include "ui/editor/ModulePresets.h"
#include "ui/look/ThemeDecorations.h"

#include "common/BareProcessor.h"
#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/PanelTestRig.h"

#include <gtest/gtest.h>

using paneltest::PanelTest;

namespace
{
using Rect = juce::Rectangle<int>;
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

// The cards' colours in theme 8, as the main view sets them.
const juce::Colour controlColour (0xffa7e00b), characterColour (0xff25b0e9);

// The three cards and the bar, with the trims and power keys bound as the main view binds them.
struct Strip final : juce::Component
{
    // The contents are passed to the cards by reference, so they are declared, and therefore
    // built, before the cards. The two level lambdas keep a reference to the processor and load
    // the level anew at each call, so the meters follow later writes to inputLevelDb and
    // outputLevelDb, and the processor has to outlive the strip.
    Strip (VelmorAudioProcessor& p, HoverInfoTarget& hover)
        : control (hover, p.apvts),
          character (hover, p.apvts),
          pitch (hover, p.apvts, p.midiLearn),
          bar (hover, p.apvts, [&p] { return p.inputLevelDb.load(); }, [&p] { return p.outputLevelDb.load(); }, p.midiLearn,
               p.hotkeys),
          controlCard ("Control", "Compressor", getModulePresetNames (getControlModulePresets()), control, hover, true, true, true),
          characterCard ("Character", "EQ", getModulePresetNames (getCharacterModulePresets()), character, hover, true, true, true),
          pitchCard ("Zirla", "Pitch Correction", {}, pitch, hover, true, false, false)
    {
        for (auto* card : { &controlCard, &characterCard, &pitchCard })
            addAndMakeVisible (card);
        addAndMakeVisible (bar);

        // Only the first two cards get a trim parameter. The empty ID for the pitch card makes
        // bind() skip the trim half and wire just the power key.
        bind (controlCard, ParamIDs::controlGainDb, ParamIDs::controlActive, p);
        bind (characterCard, ParamIDs::characterGainDb, ParamIDs::characterActive, p);
        bind (pitchCard, {}, ParamIDs::pitcherActive, p);
        // This calls resized() at once, so it comes after every child exists. The size leaves a
        // margin around the bar, whose right edge is 10 + 1176 = 1186 and whose bottom is 574 + 56
        // = 630.
        setSize (1190, 640);
    }

    // The resets and attachments point at buttons and sliders inside the cards. The destructor
    // body runs before any member is destroyed, so clearing them here lets them detach while those
    // controls still exist, whatever order the members are declared in.
    ~Strip() override
    {
        powerResets.clear();
        attachments.clear();
        buttons.clear();
    }

    // The reset callback stored here captures the card by reference, so the card must live at
    // least as long as powerResets. An empty trimID means that the card has no trim to wire.
    void bind (ModuleFrame& card, const juce::String& trimID, const juce::String& powerID, VelmorAudioProcessor& p)
    {
        if (trimID.isNotEmpty())
        {
            // An interval of 0 means no stepping: the slider can take any value between the two
            // ends.
            card.trimKnob.slider.setRange (-24.0, 24.0, 0.0);
            attachments.push_back (attachSlider (p.apvts, trimID, card.trimKnob.slider));
            // The IDs tagged onto the control are what getControlParamIds() reads back. The slider
            // and toggle test expects them to be non-empty on each control it visits, so a control
            // bound without this line would fail there.
            setControlParamIds (card.trimKnob.slider, trimID);
        }
        buttons.push_back (std::make_unique<ButtonAttachment> (p.apvts, powerID, card.powerButton));
        setControlParamIds (card.powerButton, powerID);
        // RESET on a power key means switched on, not toggled. The notification matters: the
        // ButtonAttachment learns of the change through it and writes the parameter. Set silently,
        // the button would look on while the parameter stayed at 0.
        powerResets.push_back (std::make_unique<RightClickReset> (card.powerButton, [&card] {
            card.powerButton.setToggleState (true, juce::sendNotification); }, &p.midiLearn, &p.hotkeys, powerID));
    }

    // Switching off passes a default-constructed colour, which is transparent black, so that the
    // theme 8 colours do not linger when the screenshot loop moves on to another theme. The pitch
    // card takes no colour of its own.
    void setTheme8Colours (bool on)
    {
        controlCard.setCardColour (on ? controlColour : juce::Colour());
        characterCard.setCardColour (on ? characterColour : juce::Colour());
        controlCard.trimKnob.setFillColour (on ? controlColour : juce::Colour());
        characterCard.trimKnob.setFillColour (on ? characterColour : juce::Colour());
    }

    // The desktop strip's card sizes; the pitch card where the stage view shows it.
    void resized() override
    {
        // Neighbours are 16 pixels apart: this card ends at x = 229 and the next starts at 245,
        // that one ends at 464 and the pitch card starts at 480. The tall cards end at y = 558 and
        // the bar starts at 574.
        controlCard.setBounds (10, 10, 219, 548);
        characterCard.setBounds (245, 10, 219, 548);
        pitchCard.setBounds (480, 10, 454, 175);
        bar.setBounds (10, 574, 1176, 56);
    }

    void paint (juce::Graphics& g) override { g.fillAll (getThemeBackgroundColour()); }

    // Declaration order is part of the design. The contents and the bar come first, then the cards
    // that refer to the contents, then the bindings that refer to controls in the cards.
    // Destruction runs backwards through this list, so nothing outlives what it points at.
    ControlContent control;
    CharacterContent character;
    PitcherContent pitch;
    BottomBar bar;
    ModuleFrame controlCard, characterCard, pitchCard;
    std::vector<std::unique_ptr<SliderAttachment>> attachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttons;
    std::vector<std::unique_ptr<RightClickReset>> powerResets;
};

class ModulePanels : public PanelTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the strip is built from the fixture's
        // processor and hover target and is then placed on its host.
        PanelTest::SetUp();
        strip = std::make_unique<Strip> (*processor, hover);
        host->place (*strip, strip->getBounds());
    }

    void TearDown() override
    {
        // A test may end with a menu still open, as the reset test does after its last press on
        // MUTE. The menus are closed before the controls they belong to go away, and the strip
        // goes before the base tears down the processor it refers to.
        menutest::closeAllCallOuts();
        strip.reset();
        PanelTest::TearDown();
    }

    std::unique_ptr<Strip> strip;
};

// The opaque pixels a component's children paint, in the component's coordinates.
juce::Image inkOfChildren (juce::Component& card)
{
    // The image starts fully transparent, so alpha alone tells where a child painted. Only
    // children are drawn, not the card's own paint(), otherwise the card's background would count
    // as ink everywhere. Hidden or zero-sized children are passed over, since an empty area gives
    // no snapshot to draw.
    juce::Image ink (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    juce::Graphics g (ink);
    for (auto* child : card.getChildren())
        if (child->isVisible() && child->getWidth() > 0 && child->getHeight() > 0)
            g.drawImageAt (child->createComponentSnapshot (child->getLocalBounds(), true, 1.0f), child->getX(), child->getY());
    return ink;
}

// Pixels where a sticker is drawn over something the card shows: a control, the header well or
// the separator.
int stickerPixelsOverContent (ModuleFrame& card)
{
    // The stickers are drawn alone on a transparent image, so that any alpha found in it later
    // belongs to a sticker and not to the card beneath.
    juce::Image stickers (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    {
        // The inner block destroys the Graphics before the pixels are read, so that drawing still
        // pending in the context has reached the image by then.
        juce::Graphics g (stickers);
        drawThemeDecorations (g, card.getDecorations());
    }

    auto ink = inkOfChildren (card);
    {
        // The header well and the separator are added by hand as solid white, so that they count
        // as content too. The separator is a line one pixel high, 14 pixels above the content and
        // inset by 14 on both sides: on a card 219 wide it is 191 long.
        juce::Graphics g (ink);
        g.setColour (juce::Colours::white);
        g.fillRect (card.getHeaderWellBounds());
        g.fillRect (14, card.getContent().getY() - 14, card.getWidth() - 28, 1);
    }

    int overlapping = 0;
    // A pixel counts only if both images have an alpha above 60 out of 255, roughly a quarter
    // opaque. Fainter traces, such as antialiased edges, are ignored. The result is a number of
    // pixels, so 0 means no visible overlap.
    for (int y = 0; y < card.getHeight(); ++y)
        for (int x = 0; x < card.getWidth(); ++x)
            overlapping += (stickers.getPixelAt (x, y).getAlpha() > 60 && ink.getPixelAt (x, y).getAlpha() > 60) ? 1 : 0;
    return overlapping;
}
} // namespace

TEST_F (ModulePanels, ResetRunsAsTheMenuRunsItAfterARightPressThatChangedNothing)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());
    // The window is shown before any screen position is asked for, since the presses are aimed at
    // points on the screen.
    host->show();

    struct Case
    {
        const char* name;
        juce::Component* control;
        const juce::String& id;
        float before;
        float fx, fy;   // where the right press lands
        float afterReset;
    };

    auto& s = *strip;
    // In each row the value before differs from the one after RESET, so a RESET that did nothing
    // fails. The press points on the faders are deliberately far from the value: Low stands at 6
    // and is pressed near its bottom, Mid at -7 and near its top. A right press that moved the
    // thumb would change the parameter noticeably.
    const Case cases[] = {
        { "Control trim", &s.controlCard.trimKnob.slider, ParamIDs::controlGainDb, 9.0f, 0.5f, 0.3f, 0.0f },
        { "Character trim", &s.characterCard.trimKnob.slider, ParamIDs::characterGainDb, -5.0f, 0.5f, 0.3f, 0.0f },
        { "Control power", &s.controlCard.powerButton, ParamIDs::controlActive, 0.0f, 0.5f, 0.5f, 1.0f },
        { "Gate", &s.control.gateSlider, ParamIDs::controlGateAmount, 40.0f, 0.5f, 0.05f, 0.0f },
        { "Compressor", &s.control.compressorKnob.slider, ParamIDs::controlCompressorMacro, 30.0f, 0.8f, 0.2f, 0.0f },
        { "Color", &s.control.colorBox, ParamIDs::controlColorAmount, 120.0f, 0.5f, 0.5f, 0.0f },
        { "De-esser", &s.control.deesserKnob.slider, ParamIDs::controlDeesserAmount, 50.0f, 0.2f, 0.3f, 0.0f },
        { "Freq", &s.control.freqBox, ParamIDs::controlDeesserFreq, 9000.0f, 0.5f, 0.5f, 5200.0f },
        { "Low", &s.character.lowSlider, ParamIDs::characterLowGain, 6.0f, 0.5f, 0.95f, 0.0f },
        { "Mid", &s.character.midSlider, ParamIDs::characterMidGain, -7.0f, 0.5f, 0.05f, 0.0f },
        { "High", &s.character.highSlider, ParamIDs::characterHighGain, 3.0f, 0.5f, 0.9f, 0.0f },
        { "Input", &s.bar.inputKnob.slider, ParamIDs::globalInputGainDb, -6.0f, 0.5f, 0.5f, 0.0f },
        { "Output", &s.bar.outputKnob.slider, ParamIDs::globalOutputGainDb, 4.0f, 0.5f, 0.5f, 0.0f },
        { "MUTE", &s.bar.muteButton, ParamIDs::globalVoiceMute, 1.0f, 0.5f, 0.5f, 0.0f },
        // Its default is 72: RESET gives a middle speed instead.
        { "Retune Speed", &s.pitch.retuneKnob.slider, ParamIDs::pitcherRetuneSpeed, 72.0f, 0.5f, 0.4f, 35.0f },
        { "Correction", &s.pitch.correctionKnob.slider, ParamIDs::pitcherCorrectionAmount, 40.0f, 0.5f, 0.4f, 100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (c.id, c.before);
        uitest::pumpMessages (100);   // the boxes follow on their timer

        input.click (uitest::screenPointIn (*c.control, c.fx, c.fy), uitest::rightButton);
        EXPECT_FLOAT_EQ (get (c.id), c.before);
        // This stops the test instead of going on, because the lines below use the menu's content.
        // Exactly one is expected, which also relies on the previous row having closed its menu;
        // the count of 0 after RESET checks that.
        ASSERT_EQ (menutest::numCallOuts(), 1);
        auto* menu = menutest::newestCallOutContent();
        ASSERT_NE (menu, nullptr);
        // Every control here sits under a macro host: the menu offers the macros.
        EXPECT_NE (menutest::findButton (*menu, "Add to Macro..."), nullptr);
        EXPECT_FLOAT_EQ (get (c.id), c.before);

        menutest::click (*menutest::findButton (*menu, "RESET"), 200);
        EXPECT_EQ (menutest::numCallOuts(), 0);
        EXPECT_FLOAT_EQ (get (c.id), c.afterReset);
    }

    // The two-thumb cut has no menu: a right press resets the nearer thumb only.
    set (ParamIDs::characterLowCut, 0.3f);
    // The thumbs stand at 0.3 and 0.6 and the press lands at 0.7 of the width. That is about 0.1
    // from the high thumb and 0.4 from the low one, so only the high cut goes back to its open
    // end, 1.0. The timer callback is called by hand to bring the thumbs to the new values without
    // waiting.
    set (ParamIDs::characterHighCut, 0.6f);
    strip->character.timerCallback();
    input.click (uitest::screenPointIn (s.character.cutSlider, 0.7f, 0.5f), uitest::rightButton);
    EXPECT_EQ (menutest::numCallOuts(), 0);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterHighCut), 1.0f);
    EXPECT_FLOAT_EQ (get (ParamIDs::characterLowCut), 0.3f);

    // A right press on MUTE while unmuted opens its menu and leaves the voice on.
    input.click (uitest::screenPointIn (s.bar.muteButton, 0.5f, 0.5f), uitest::rightButton);
    EXPECT_EQ (menutest::numCallOuts(), 1);
    EXPECT_FLOAT_EQ (get (ParamIDs::globalVoiceMute), 0.0f);
    EXPECT_FALSE (s.bar.muteButton.getToggleState());
}

TEST_F (ModulePanels, EveryControlHandsItsHelpToTheHoverTarget)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());
    host->show();

    auto& s = *strip;
    struct Case
    {
        juce::Component* control;
        const char* text;
    };
    // The texts are compared character for character, so a change of wording in a panel has to be
    // repeated here. Knobs are listed as whole components, whereas the reset test aims at the
    // slider inside them.
    const Case cases[] = {
        { &s.control.gateSlider, "Gate -- cuts background noise between phrases; drag to bottom to turn off" },
        { &s.control.gateModeSwitch, "Gate / AI switch -- top: classic threshold gate that cuts noise between phrases; bottom: AI "
                                     "Denoise, neural noise reduction that can suppress steady background noise even while you're "
                                     "talking (the Gate slider sets its blend). AI needs a 48kHz sample rate" },
        { &s.control.compressorKnob, "Compressor -- evens out loud and quiet moments" },
        { &s.control.colorBox, "Color -- mode-specific tonal tilt that follows the Compressor (warmer lows, softer highs); 0% is "
                               "neutral, up to 200%. Has no effect while Compressor is at 0" },
        { &s.control.deesserKnob, "De-esser -- tames harsh S/T sibilance" },
        { &s.control.freqBox, "Frequency -- which range the de-esser targets. Drag, scroll, or double-click to type" },
        { &s.control.listenButton, "Listen -- solos the isolated frequency band so you can hear exactly what's being targeted" },
        { &s.character.lowSlider, "Low band -- boosts or cuts low frequencies" },
        { &s.character.midSlider, "Mid band -- boosts or cuts midrange frequencies" },
        { &s.character.highSlider, "High band -- boosts or cuts high frequencies" },
        { &s.character.cutSlider, "Low/High cut -- filters everything outside this range" },
        { &s.bar.inputKnob, "Input gain -- trims level before any processing" },
        { &s.bar.outputKnob, "Output gain -- trims level after the full chain" },
        { &s.pitch.retuneKnob, "How quickly detected pitch snaps to the target note -- slow is natural, fast is the classic robotic "
                               "hard-tune effect" },
        { &s.pitch.correctionKnob, "How much of the detected pitch error gets corrected -- 0% is off/natural, 100% is full "
                                   "correction to the target note" },
        { &s.pitch.keyBox, "Zirla's target key" },
        { &s.pitch.scaleBox, "Zirla's target scale" },
        { &s.pitchCard.powerButton, "Bypass Zirla" },
        { &s.characterCard.trimKnob, "Character trim -- post-effect level trim, rarely needed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Emptying the record first ensures that a text found afterwards comes from this move. The
        // last entry is the one compared, so other texts reported on the way do not matter. The
        // pointer then leaves for bare card, so that the next control is entered afresh.
        hover.shown.clear();
        input.moveTo (uitest::screenPointIn (*c.control, 0.5f, 0.5f));
        ASSERT_FALSE (hover.shown.isEmpty());
        EXPECT_EQ (hover.shown[hover.shown.size() - 1], c.text);
        // Out again over the bare card, which has no help.
        input.moveTo (uitest::screenPointIn (s.pitchCard, 0.03f, 0.9f));
    }
    // This text is read straight from the button's tooltip, without moving the pointer.
    EXPECT_EQ (s.bar.muteButton.getTooltip(), "Mute your voice only -- soundboard playback keeps going");
}

TEST_F (ModulePanels, EverySliderAndToggleLeavesTheRightButtonAloneAndKeepsItsText)
{
    auto& s = *strip;
    const auto sliders = paneltest::findAll<juce::Slider> (s);
    // The exact count keeps the loop honest: a search that found nothing would otherwise pass
    // without checking anything. Adding or removing a slider in any of the panels means changing
    // this number.
    ASSERT_EQ (sliders.size(), 13u);
    for (auto* slider : sliders)
    {
        SCOPED_TRACE (getControlParamIds (*slider).joinIntoString (","));
        EXPECT_NE (dynamic_cast<RightPressSafeSlider*> (slider), nullptr);
        EXPECT_FALSE (getControlParamIds (*slider).isEmpty());
        EXPECT_TRUE (hasRightClickPopup (*slider));
        // Attached without losing the percentage text or switching the double click back on.
        EXPECT_TRUE (hasPercentageText (*slider));
        // A JUCE SliderAttachment installs its own text functions and turns the double-click
        // return on when it is created. Asking for real text, here at the maximum, shows that the
        // percentage text is in force after attaching and not merely flagged.
        EXPECT_TRUE (slider->getTextFromValue (slider->getMaximum()).endsWith ("%"));
        EXPECT_FALSE (slider->isDoubleClickReturnEnabled());
    }

    // The casts give the braced list a single element type, which the loop needs because the
    // buttons are of different classes.
    for (auto* toggle : { static_cast<juce::Button*> (&s.control.listenButton), static_cast<juce::Button*> (&s.control.gateModeSwitch),
                          static_cast<juce::Button*> (&s.bar.muteButton), static_cast<juce::Button*> (&s.controlCard.powerButton) })
    {
        SCOPED_TRACE (toggle->getButtonText());
        // The right-press protection is a template over the button's base class, so there is no
        // single type to test for. Either of the two instantiations is accepted.
        EXPECT_TRUE (dynamic_cast<RightPressSafeButton<juce::TextButton>*> (toggle) != nullptr
                     || dynamic_cast<RightPressSafeButton<juce::Button>*> (toggle) != nullptr);
        EXPECT_TRUE (toggle->getClickingTogglesState());
        EXPECT_FALSE (getControlParamIds (*toggle).isEmpty());
    }
}

// Panels given a tree that lacks their parameters build, lay out, paint and write nothing.
TEST (ModulePanelsWithoutParameters, BuildAndDoNothing)
{
    velmor::test::BareProcessor bare;
    // The empty parameter layout makes every lookup by ID in this tree return null, which is the
    // condition under test.
    juce::AudioProcessorValueTreeState tree (bare, nullptr, "PARAMETERS", {});
    MidiLearnEngine midi;
    HotkeyLearnEngine keys;
    paneltest::RecordingHoverTarget hover;

    ControlContent control (hover, tree);
    CharacterContent character (hover, tree);
    PitcherContent pitch (hover, tree, midi);
    // The bar is also given no level sources. After its timer callback the input meter is expected
    // to rest at 0.
    BottomBar bar (hover, tree, nullptr, nullptr, midi, keys);
    // The host is declared after the panels, so it is destroyed before them and never holds on to
    // a panel that has gone.
    paneltest::Host host;
    host.place (control, { 0, 0, 219, 400 });
    host.place (character, { 220, 0, 219, 400 });
    host.place (pitch, { 440, 0, 300, 150 });
    host.place (bar, { 0, 400, 1176, 56 });

    // With no parameter to read, the timer callback must leave the value typed into the box alone,
    // so 3.0 is still there afterwards. The cut slider is checked the same way with 0.2 and 0.4,
    // and its synchronous notification also runs the change handler on the spot.
    control.freqBox.setValue (3.0, true);
    control.timerCallback();
    character.cutSlider.setMinAndMaxValues (0.2, 0.4, juce::sendNotificationSync);
    character.timerCallback();
    EXPECT_DOUBLE_EQ (control.freqBox.getValue(), 3.0);
    EXPECT_DOUBLE_EQ (character.cutSlider.getMinValue(), 0.2);
    EXPECT_DOUBLE_EQ (character.cutSlider.getMaxValue(), 0.4);
    // A selected ID of 0 is how a JUCE combo box says that nothing is chosen.
    EXPECT_EQ (pitch.keyBox.getSelectedId(), 0);
    EXPECT_EQ (pitch.scaleBox.getSelectedId(), 0);
    // Item indexes start at 0, so index 3 is the fourth key: C, C#, D, D#. The choice has to
    // survive the timer callback that follows.
    pitch.keyBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    pitch.timerCallback();
    EXPECT_EQ (pitch.keyBox.getText(), "D#");
    bar.timerCallback();
    EXPECT_FLOAT_EQ (bar.inputMeter.getLevel(), 0.0f);
    EXPECT_TRUE (uitest::snapshot (host).isValid());
}

TEST_F (ModulePanels, ScreenshotsPerThemeWithStickersOnlyOnFreeCardSpace)
{
    // Something to see: knobs and faders away from their ends, meters moving.
    set (ParamIDs::controlGateAmount, 25.0f);
    set (ParamIDs::controlCompressorMacro, 45.0f);
    set (ParamIDs::controlColorAmount, 60.0f);
    set (ParamIDs::controlDeesserAmount, 30.0f);
    set (ParamIDs::controlDeesserFreq, 6800.0f);
    set (ParamIDs::controlGainDb, 3.0f);
    set (ParamIDs::characterEqCurve, 2.0f);
    set (ParamIDs::characterLowGain, 4.0f);
    set (ParamIDs::characterMidGain, -3.0f);
    set (ParamIDs::characterHighGain, 6.0f);
    set (ParamIDs::characterLowCut, 0.12f);
    set (ParamIDs::characterHighCut, 0.86f);
    set (ParamIDs::pitcherKey, 9.0f);
    set (ParamIDs::pitcherScale, 1.0f);
    set (ParamIDs::globalInputGainDb, -3.0f);
    set (ParamIDs::globalOutputGainDb, 2.0f);
    // The levels are written straight into the processor, where the strip's bar picks them up
    // through its two callbacks at the next timer tick.
    processor->inputLevelDb = -14.0f;
    processor->outputLevelDb = -22.0f;

    // The compact pitch card and bar, as the compact layout shows them.
    PitcherContent compactPitch (hover, tree(), processor->midiLearn);
    ModuleFrame compactPitchCard ("Zirla", "Pitch Correction", {}, compactPitch, hover, true, false, false);
    compactPitch.setCompact (true);
    BottomBar compactBar (hover, tree(), [] { return -30.0f; }, [] { return -6.0f; }, processor->midiLearn, processor->hotkeys);
    compactBar.setCompact (true);
    // The card fills the free space to the right of the pitch card, which ends at x = 934. The bar
    // goes below the strip, whose height is 640.
    host->place (compactPitchCard, { 960, 10, 219, 548 });
    host->place (compactBar, { 10, 650, 400, 56 });

    uitest::writeScreenshot (Logos::getBevelledLogo(), "logo-bevelled");
    uitest::writeScreenshot (Logos::getSilverLogo(), "logo-silver");

    for (int index = 0; index < numThemes; ++index)
    {
        SCOPED_TRACE (getThemeName (index));
        paneltest::switchTheme (index);
        strip->setTheme8Colours (index == ThemeIndex::nubri);
        // The callbacks are run by hand after each theme switch, so that the panels show the
        // values set above when the snapshot is taken, without waiting for their timers.
        strip->control.timerCallback();
        strip->character.timerCallback();
        strip->pitch.timerCallback();
        strip->bar.timerCallback();
        compactBar.timerCallback();

        const auto image = uitest::snapshot (*host);
        uitest::writeScreenshot (image, "module-panels-theme" + juce::String (index));
        // The bars on the background they sit on.
        const auto barArea = strip->bar.getBounds() + strip->getPosition();
        // The bar's bounds are relative to the strip, so the strip's position is added to find it
        // in the picture of the host. The compact bar sits directly on the host and needs no
        // shift.
        uitest::writeScreenshot (image.getClippedImage (barArea), "bottom-bar-theme" + juce::String (index));
        uitest::writeScreenshot (image.getClippedImage (compactBar.getBounds()), "bottom-bar-compact-theme" + juce::String (index));

        for (auto* card : { &strip->controlCard, &strip->characterCard, &strip->pitchCard, &compactPitchCard })
        {
            SCOPED_TRACE (card->getTitleLabel().getText());
            // The overlap is checked for these two themes only; the others just have their
            // pictures written.
            const bool decorated = index == ThemeIndex::dinoJungle || index == ThemeIndex::cat;
            if (decorated)
                EXPECT_EQ (stickerPixelsOverContent (*card), 0);
        }
        // Without this check a card that had lost its stickers would pass the overlap test with 0
        // pixels.
        if (index == ThemeIndex::dinoJungle || index == ThemeIndex::cat)
            EXPECT_FALSE (strip->controlCard.getDecorations().empty());
    }
    // The theme is put back to the first one so that it does not carry over into whatever runs
    // next. The checks in the loop are EXPECTs, so a failed one does not skip this line.
    paneltest::switchTheme (0);
}
