// Sheets of the Atmosphere, Motion, Power, Air and voice-effects panels on cards, one per theme
// (theme 8 with each card in its module's colour) and one of their compact layouts, written as
// screenshots for a person to look at. The checks catch a sheet that came out blank or a card
// that lost its colour.

#include "ui/panels/AirContent.h"
#include "ui/panels/AtmosphereContent.h"
#include "ui/panels/MotionContent.h"
#include "ui/panels/PowerContent.h"
#include "ui/panels/VoiceEffectsContent.h"

#include "processor/ParameterIDs.h"
#include "ui/editor/ModulePresets.h"
#include "ui/look/VelmorLookAndFeel.h"
#include "ui/panels/ModuleFrame.h"

#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

using velmor::test::setParameter;

namespace
{
// The card sizes that give each panel the content size it is laid out for.
juce::Point<int> cardSizeFor (juce::Point<int> content, bool withPresetRow)
{
    // The extra 20 pixels of width and the 141 or 84 of height are the frame's share of a card.
    // Content of 219 x 420 with a preset row needs a card of 239 x 561, and 300 x 140 without one
    // needs 320 x 224. The size check in OneSheetPerTheme fails if the frame starts to take a
    // different share.
    return { content.x + 20, content.y + (withPresetRow ? 141 : 84) };
}

struct Sheet final : juce::Component
{
    // The level functions return constants, so the meters draw the same picture without any audio
    // running.
    Sheet (VelmorAudioProcessor& p, HoverInfoTarget& hoverIn, bool compact)
        : atmosphere (hoverIn, p.apvts, [] { return -6.0f; }, [] { return -9.0f; }, [] { return -14.0f; },
                      [] { return -20.0f; }, [] { return -2.0f; }, [] { return -30.0f; }),
          motion (hoverIn, p.apvts),
          power (hoverIn, p.apvts),
          air (hoverIn, p.apvts),
          voiceEffects (hoverIn, p.apvts, &p.midiLearn, &p.hotkeys),
          hover (hoverIn)
    {
        setLookAndFeel (&lookAndFeel);

        // The Air box as the main view fills it.
        air.presetBox.addItemList ({ "Spotlight", "Prism", "Halo", "Daybreak" }, 1);
        air.presetBox.setTextWhenNothingSelected ("Presets");

        motion.setKnobsSideBySide (! compact);
        power.setKnobsSideBySide (! compact);
        atmosphere.setSendMetersHidden (compact);

        const int columnGap = 12;
        int x = 10;
        // Returns the card's outer size, from which the caller works out where the next card goes.
        auto place = [&] (ModuleFrame& card, juce::Point<int> contentSize, bool withPresetRow, juce::Point<int> at)
        {
            const auto size = cardSizeFor (contentSize, withPresetRow);
            card.setBounds (at.x, at.y, size.x, size.y);
            addAndMakeVisible (card);
            return size;
        };

        // Three columns. Atmosphere is 239 wide, so Motion starts at x = 10 + 239 + 12 = 261, and
        // Power sits below it at y = 10 + 341 + 12 = 363. The last column starts at 593 and is as
        // wide as the wider of its two cards, 474, which makes the sheet 1077 wide.
        if (! compact)
        {
            const auto a = place (atmosphereCard, { 219, 420 }, true, { x, 10 });
            x += a.x + columnGap;
            const auto m = place (motionCard, { 300, 200 }, true, { x, 10 });
            place (powerCard, { 300, 200 }, true, { x, 10 + m.y + columnGap });
            x += m.x + columnGap;
            const auto air1 = place (airCard, { 300, 140 }, false, { x, 10 });
            const auto v = place (voiceCard, { 454, 300 }, false, { x, 10 + air1.y + columnGap });
            x += juce::jmax (air1.x, v.x) + 10;
        }
        else
        {
            // One row, each card starting 12 pixels after the one before: 10, 261, 593, 925 and
            // 1137. With the last card 320 wide and a margin of 10, the sheet is 1467 wide.
            x += place (atmosphereCard, { 219, 548 }, true, { x, 10 }).x + columnGap;
            x += place (motionCard, { 300, 420 }, true, { x, 10 }).x + columnGap;
            x += place (powerCard, { 300, 420 }, true, { x, 10 }).x + columnGap;
            x += place (airCard, { 180, 400 }, false, { x, 10 }).x + columnGap;
            x += place (voiceCard, { 300, 300 }, false, { x, 10 }).x + 10;
        }

        // The tallest column sets the height: 704 + 10 in the wide layout, where Power reaches
        // lowest, and 699 + 10 in the compact one, where Atmosphere does.
        int bottom = 0;
        for (auto* card : getChildren())
            bottom = juce::jmax (bottom, card->getBottom());
        setSize (x, bottom + 10);

        atmosphere.timerCallback();   // the meters as a running timer shows them
    }

    // The look-and-feel is a member and dies after this body, so the component has to let go of it
    // here.
    ~Sheet() override { setLookAndFeel (nullptr); }

    // The main view's theme-8 card colours; none in the other themes.
    void colourCards()
    {
        const bool themed = currentThemeIndex() == ThemeIndex::nubri;
        const std::pair<ModuleFrame*, juce::uint32> colours[] = {
            { &atmosphereCard, 0xffee1489 }, { &powerCard, 0xffcc823d }, { &motionCard, 0xff9b5de5 },
            { &airCard, 0xff2ed3b7 }, { &voiceCard, 0xff25b0e9 },
        };
        // One sheet is painted in several themes, so the other themes set transparent black
        // explicitly; otherwise a card would keep its nubri colour in a theme painted afterwards.
        for (auto& [card, argb] : colours)
            card->setCardColour (themed ? juce::Colour (argb) : juce::Colours::transparentBlack);
        // The look-and-feel takes up the current theme's colours first, and only then are the
        // components told to fetch them again. The caller must have switched the theme before
        // this.
        lookAndFeel.applyThemeColours();
        sendLookAndFeelChange();
    }

    void paint (juce::Graphics& g) override { g.fillAll (getThemeBackgroundColour()); }

    VelmorLookAndFeel lookAndFeel;
    AtmosphereContent atmosphere;
    MotionContent motion;
    PowerContent power;
    AirContent air;
    VoiceEffectsContent voiceEffects;
    // Must stay declared after the contents and before the cards: members are built in declaration
    // order, and the cards' initialisers below use both this reference and the contents.
    HoverInfoTarget& hover;
    ModuleFrame atmosphereCard { "Atmosphere", "Space", getModulePresetNames (getAtmosphereModulePresets()), atmosphere, hover, true, true, true };
    ModuleFrame motionCard { "Motion", "FX", getModulePresetNames (getMotionModulePresets()), motion, hover, true, true, true };
    ModuleFrame powerCard { "Texture", "FX", getModulePresetNames (getPowerModulePresets()), power, hover, true, true, true };
    ModuleFrame airCard { "Air", "Clarity", {}, air, hover, true, true, false };
    ModuleFrame voiceCard { "Voice Effects", "Macros", {}, voiceEffects, hover, false, false, false };
};

class EffectPanelsSheet : public paneltest::ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();

        // Values a user might have set, so that every control shows a state.
        const std::pair<const char*, float> values[] = {
            { "atmosphere_reverb_amount", 42.0f }, { "atmosphere_reverb_ducking", 37.9f }, { "atmosphere_delay_amount", 25.0f },
            { "atmosphere_delay_ducking", 60.0f }, { "atmosphere_delay_stereo", 1.0f }, { "atmosphere_delay_on", 0.0f },
            { "atmosphere_low_cut", 0.15f }, { "atmosphere_high_cut", 0.85f }, { "atmosphere_reverb_decay", 2.4f },
            { "motion_intensity", 50.0f }, { "motion_amount", 70.0f }, { "motion_bus_mix", 1.0f },
            { "power_intensity", 20.0f }, { "power_amount", 90.0f },
            { "air_mid", 55.0f }, { "air_high", 35.0f },
            { "stage_megaphone_on", 1.0f }, { "stage_telephone_amount", 40.0f }, { "stage_male_to_female_on", 1.0f },
            { "stage_female_to_male_amount", 65.0f }, { "motion_preset_type", 2.0f },
        };
        // Set before a test builds its sheet, so the controls find these values when they are
        // created.
        for (const auto& [id, value] : values)
            setParameter (*processor, id, value);
    }

    juce::Point<int> expectedContentSize (const juce::Component& content) const
    {
        // Holds for the wide layout only. Motion and Power share the last size; in the compact
        // layout they are 300 x 420 instead.
        if (dynamic_cast<const AtmosphereContent*> (&content) != nullptr) return { 219, 420 };
        if (dynamic_cast<const AirContent*> (&content) != nullptr) return { 300, 140 };
        if (dynamic_cast<const VoiceEffectsContent*> (&content) != nullptr) return { 454, 300 };
        return { 300, 200 };
    }

    // The number of distinct colours in an area: a blank card has a handful.
    static int colourCount (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Looks at every second pixel both ways, which for 300 x 200 is 150 x 100 = 15000 samples.
        // Smoothed text and knob edges add many shades, so a drawn panel gets well past a flat
        // fill.
        std::set<juce::uint32> colours;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());
        return (int) colours.size();
    }
};
} // namespace

TEST_F (EffectPanelsSheet, OneSheetPerTheme)
{
    // The same sheet goes through all the themes, so a control that holds on to an earlier theme's
    // colours shows up in the later screenshots.
    Sheet sheet (*processor, hover, false);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (theme);
        setCurrentTheme (theme);
        uitest::pumpMessages (30);
        sheet.colourCards();

        const auto image = uitest::snapshot (sheet);
        uitest::writeScreenshot (image, "effect-panels-theme-" + juce::String (theme));

        for (auto* card : { &sheet.atmosphereCard, &sheet.motionCard, &sheet.powerCard, &sheet.airCard, &sheet.voiceCard })
        {
            const auto& content = card->getContent();
            // The content's bounds are relative to its card; adding the card's position gives the
            // place in the sheet, and so in the image.
            const auto contentArea = content.getBounds() + card->getPosition();
            EXPECT_EQ (juce::Point<int> (contentArea.getWidth(), contentArea.getHeight()), expectedContentSize (content)) << card->getTitleLabel().getText();
            EXPECT_GT (colourCount (image, contentArea), 40) << card->getTitleLabel().getText();
            if (theme == ThemeIndex::nubri)
            {
                // The card's own colour (under the body's light shading) shows just under its content.
                const auto pixel = image.getPixelAt (contentArea.getX() + 2, contentArea.getBottom() + 1);
                const auto own = card->getCardColour();
                // Sums the differences of the three channels, so a shading of 8 in each of red,
                // green and blue is the most an even shift may reach. A card that fell back to a
                // plain theme colour would normally be much further off.
                EXPECT_LE (std::abs (pixel.getRed() - own.getRed()) + std::abs (pixel.getGreen() - own.getGreen())
                               + std::abs (pixel.getBlue() - own.getBlue()), 24)
                    << card->getTitleLabel().getText() << " " << pixel.toDisplayString (true);
            }
        }
    }
}

TEST_F (EffectPanelsSheet, CompactLayouts)
{
    Sheet sheet (*processor, hover, true);
    for (const int theme : { 0, 8 })
    {
        setCurrentTheme (theme);
        uitest::pumpMessages (30);
        sheet.colourCards();
        const auto image = uitest::snapshot (sheet);
        uitest::writeScreenshot (image, "effect-panels-compact-theme-" + juce::String (theme));
        EXPECT_FALSE (sheet.atmosphere.reverbMeters.isVisible());
        // The card is 320 x 561 here, which leaves 300 x 420 once the frame has taken its 20 and
        // 141.
        EXPECT_EQ (juce::Point<int> (sheet.motion.getWidth(), sheet.motion.getHeight()), juce::Point<int> (300, 420));
        EXPECT_GT (colourCount (image, sheet.motion.getBounds() + sheet.motionCard.getPosition()), 40);
    }
}
