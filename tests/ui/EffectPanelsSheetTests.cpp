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
#include "ui/look/CardColourSource.h"
#include "ui/look/UiFont.h"
#include "ui/look/VelmorLookAndFeel.h"
#include "ui/look/Vodovev3E.h"

#include "ui/PanelTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

using velmor::test::setParameter;

namespace
{
// A module card as the controls inside it see one: a raised plate (or the module's colour in
// theme 8) with a title, holding one content panel below the title.
struct CardStandIn final : juce::Component, CardColourSource
{
    CardStandIn (const juce::String& titleIn, juce::Component& contentIn) : title (titleIn), content (contentIn)
    {
        addAndMakeVisible (content);
    }

    juce::Colour getCardColour() const override { return colour; }

    void paint (juce::Graphics& g) override
    {
        const auto plate = getLocalBounds().toFloat().reduced (4.0f);
        Vodovev3E::drawCardShadow (g, plate, 12.0f);
        if (colour.getAlpha() > 0)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (plate, 12.0f);
        }
        else
        {
            Vodovev3E::drawBlackRaised (g, plate, 12.0f, 1.0f, false);
        }
        g.setColour (colour.getAlpha() > 0 ? cardTextOnLightCard : cardTextOnDarkCard);
        g.setFont (getUiFont (15.0f, true));
        g.drawText (title, 16, 8, getWidth() - 32, 22, juce::Justification::centredLeft);
    }

    void resized() override { content.setBounds (getLocalBounds().withTrimmedTop (titleHeight).reduced (margin, margin)); }

    static constexpr int titleHeight = 30, margin = 10;
    static juce::Point<int> sizeFor (int contentWidth, int contentHeight)
    {
        return { contentWidth + 2 * margin, contentHeight + titleHeight + 2 * margin };
    }

    juce::String title;
    juce::Component& content;
    juce::Colour colour;
};

struct Sheet final : juce::Component
{
    Sheet (VelmorAudioProcessor& p, HoverInfoTarget& hover, bool compact)
        : atmosphere (hover, p.apvts, [] { return -6.0f; }, [] { return -9.0f; }, [] { return -14.0f; },
                      [] { return -20.0f; }, [] { return -2.0f; }, [] { return -30.0f; }),
          motion (hover, p.apvts),
          power (hover, p.apvts),
          air (hover, p.apvts),
          voiceEffects (hover, p.apvts, &p.midiLearn, &p.hotkeys)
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
        auto place = [&] (CardStandIn& card, juce::Rectangle<int> area)
        {
            card.setBounds (area);
            addAndMakeVisible (card);
        };

        if (! compact)
        {
            const auto a = CardStandIn::sizeFor (219, 420), m = CardStandIn::sizeFor (300, 200),
                       air1 = CardStandIn::sizeFor (300, 140), v = CardStandIn::sizeFor (454, 300);
            place (atmosphereCard, { x, 10, a.x, a.y });
            x += a.x + columnGap;
            place (motionCard, { x, 10, m.x, m.y });
            place (powerCard, { x, 10 + m.y + columnGap, m.x, m.y });
            x += m.x + columnGap;
            place (airCard, { x, 10, air1.x, air1.y });
            place (voiceCard, { x, 10 + air1.y + columnGap, v.x, v.y });
            x += v.x + 10;
        }
        else
        {
            const auto a = CardStandIn::sizeFor (219, 548), m = CardStandIn::sizeFor (300, 420),
                       air1 = CardStandIn::sizeFor (180, 400), v = CardStandIn::sizeFor (300, 300);
            place (atmosphereCard, { x, 10, a.x, a.y });
            x += a.x + columnGap;
            place (motionCard, { x, 10, m.x, m.y });
            x += m.x + columnGap;
            place (powerCard, { x, 10, m.x, m.y });
            x += m.x + columnGap;
            place (airCard, { x, 10, air1.x, air1.y });
            x += air1.x + columnGap;
            place (voiceCard, { x, 10, v.x, v.y });
            x += v.x + 10;
        }

        int bottom = 0;
        for (auto* card : getChildren())
            bottom = juce::jmax (bottom, card->getBottom());
        setSize (x, bottom + 10);

        atmosphere.timerCallback();   // the meters as a running timer shows them
    }

    ~Sheet() override { setLookAndFeel (nullptr); }

    // The main view's theme-8 card colours; none in the other themes.
    void colourCards()
    {
        const bool themed = currentThemeIndex() == ThemeIndex::nubri;
        const std::pair<CardStandIn*, juce::uint32> colours[] = {
            { &atmosphereCard, 0xffee1489 }, { &powerCard, 0xffcc823d }, { &motionCard, 0xff9b5de5 },
            { &airCard, 0xff2ed3b7 }, { &voiceCard, 0xff25b0e9 },
        };
        for (auto& [card, argb] : colours)
        {
            card->colour = themed ? juce::Colour (argb) : juce::Colours::transparentBlack;
            card->repaint();
        }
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
    CardStandIn atmosphereCard { "Atmosphere", atmosphere }, motionCard { "Motion", motion },
        powerCard { "Texture", power }, airCard { "Air", air }, voiceCard { "Voice Effects", voiceEffects };
};

class EffectPanelsSheet : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        processor = velmor::test::makeProcessor();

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
        for (const auto& [id, value] : values)
            setParameter (*processor, id, value);
    }

    void TearDown() override
    {
        processor.reset();
        setCurrentTheme (0);
        SettingsTest::TearDown();
    }

    // The number of distinct colours in an area: a blank card has a handful.
    static int colourCount (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::set<juce::uint32> colours;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());
        return (int) colours.size();
    }

    paneltest::RecordingHoverTarget hover;
    std::unique_ptr<VelmorAudioProcessor> processor;
};
} // namespace

TEST_F (EffectPanelsSheet, OneSheetPerTheme)
{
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
            EXPECT_GT (colourCount (image, card->getBounds().reduced (20)), 40) << card->title;
            if (theme == ThemeIndex::nubri)
            {
                // The card's own colour shows between the controls.
                const auto corner = card->getBounds().getTopLeft() + juce::Point<int> (30, 30);
                EXPECT_EQ (image.getPixelAt (corner.x, card->getBottom() - 8), card->colour) << card->title;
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
        EXPECT_GT (colourCount (image, sheet.motionCard.getBounds().reduced (20)), 40);
    }
}
