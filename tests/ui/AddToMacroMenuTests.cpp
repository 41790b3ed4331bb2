/*
 * Checks how a control's parameters are linked to macros, from the small menu to the picker behind
 * it and on to the links in the processor's MacroEngine. Some tests build the menu or picker
 * content directly and click its buttons, which needs no call-out. Others open them through
 * showAddToMacroMenu or showMacroPicker and pump messages before looking for the call-out. The
 * engine counts macros from 0 while the default names count from 1, so a link on index 1 is
 * expected as "Macro 2".
 */
#include "ui/look/AddToMacroMenu.h"
#include "ui/look/Contrast.h"
#include "ui/look/Themes.h"

#include "engines/MacroNamesStore.h"

#include "ui/MenuTestHelpers.h"

#include <gtest/gtest.h>

using menutest::findButton;
using menutest::MacroHost;
using menutest::numCallOuts;
using menutest::shownRows;

namespace
{
// Gives each test one plain component inside the host to stand for the control being linked. Tests
// may reset it early to see what an open menu or picker does once its control is gone.
class AddToMacro : public menutest::MenuHostTest
{
protected:
    void SetUp() override
    {
        MenuHostTest::SetUp();
        control = std::make_unique<juce::Component>();
        control->setBounds (20, 20, 60, 60);
        host->addAndMakeVisible (*control);
    }

    void TearDown() override
    {
        // Call-outs go first, while the control and the host they were opened for still exist, and
        // the base class tears down last.
        menutest::closeAllCallOuts();
        control.reset();
        MenuHostTest::TearDown();
    }

    MacroEngine& engine() { return processor->macroEngine; }

    // Reads the theme at each call, so the expected colour goes with whichever theme is current.
    static juce::Colour darkenedOn() { return getCurrentTheme()[Palette::onColour].darker (0.35f); }

    // findColour falls back to the look and feel when a button has no colour of its own, so
    // isColourSpecified must hold as well. The text colour has to reach the minimum contrast
    // against the darkened fill.
    static bool isDarkened (juce::Button& button)
    {
        return button.isColourSpecified (juce::TextButton::buttonColourId)
               && button.findColour (juce::TextButton::buttonColourId) == darkenedOn()
               && getContrastRatio (button.findColour (juce::TextButton::textColourOffId), darkenedOn()) >= minimumTextContrast;
    }

    std::unique_ptr<juce::Component> control;
};
} // namespace

TEST_F (AddToMacro, MembershipNamesTheMacrosHoldingTheControlAndThePickerMarksThem)
{
    engine().addLink (1, "motion_intensity");
    engine().addLink (4, "motion_intensity");
    const juce::StringArray ids ("motion_intensity");

    EXPECT_EQ (describeMacroMembership (ids, engine()), "Macro 2, Macro 5");

    auto menu = createAddMenuContent (*control, ids, engine());
    // The "In:" line accounts for 20 px: the menu is 62 high with it and 42 without.
    EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 175, 62));
    EXPECT_EQ (shownRows (*menu), juce::StringArray ({ "In: Macro 2, Macro 5", "Add to Macro..." }));

    auto picker = createPickerContent (*control, ids, engine());
    EXPECT_EQ (picker->getBounds(), juce::Rectangle<int> (0, 0, 302, 198));
    for (int i = 0; i < 12; ++i)
    {
        auto* button = findButton (*picker, "Macro " + juce::String (i + 1));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (isDarkened (*button), i == 1 || i == 4) << "Macro " << i + 1;
        // Four columns 72 px apart and rows 38 px apart. For i = 5 that is column 1, row 1, so the
        // button starts at 10 + 72 = 82 and 46 + 38 = 84.
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (10 + (i % 4) * 72, 46 + (i / 4) * 38, 66, 32));
    }
    EXPECT_NE (menutest::findLabel (*picker, "Add  Motion: Intensity  to which macro?"), nullptr);

    // Without any macro: no "In: " line, a shorter menu.
    auto plain = createAddMenuContent (*control, juce::StringArray ("air_mid"), engine());
    EXPECT_EQ (plain->getHeight(), 42);
    EXPECT_EQ (shownRows (*plain), juce::StringArray ("Add to Macro..."));
}

TEST_F (AddToMacro, TwoIdsAreNamedWhenOneIsLinkedButMarkedOnlyWhenBothAre)
{
    const juce::StringArray ids ({ "character_low_cut", "character_high_cut" });
    // Index 2 gets one of the two ids and index 6 gets both. The description lists a macro holding
    // either id, while the picker darkens only the one where a click would add nothing new.
    engine().addLink (2, "character_low_cut");
    engine().addLink (6, "character_low_cut");
    engine().addLink (6, "character_high_cut");

    EXPECT_EQ (describeMacroMembership (ids, engine()), "Macro 3, Macro 7");

    auto picker = createPickerContent (*control, ids, engine());
    EXPECT_FALSE (isDarkened (*findButton (*picker, "Macro 3")));
    EXPECT_TRUE (isDarkened (*findButton (*picker, "Macro 7")));
    const auto header = "Add  " + engine().getLinkDisplayName ("character_low_cut") + " + "
                        + engine().getLinkDisplayName ("character_high_cut") + "  to which macro?";
    EXPECT_NE (menutest::findLabel (*picker, header), nullptr);

    // One click links both.
    menutest::click (*findButton (*picker, "Macro 1"));
    EXPECT_TRUE (engine().hasLink (0, "character_low_cut"));
    EXPECT_TRUE (engine().hasLink (0, "character_high_cut"));
}

TEST_F (AddToMacro, ChoosingAMacroAgainReplacesTheValueAndKeepsTheCount)
{
    const juce::StringArray ids ("atmosphere_reverb_amount");

    velmor::test::setParameter (*processor, "atmosphere_reverb_amount", 30.0f);
    // The picker is a temporary that lives to the end of the statement, so its button is still
    // there during the click.
    menutest::click (*findButton (*createPickerContent (*control, ids, engine()), "Macro 4"));
    ASSERT_EQ (engine().getNumLinks (3), 1);
    EXPECT_NEAR (engine().getLinkValue (3, "atmosphere_reverb_amount"), 0.3f, 1.0e-4f);

    velmor::test::setParameter (*processor, "atmosphere_reverb_amount", 75.0f);
    menutest::click (*findButton (*createPickerContent (*control, ids, engine()), "Macro 4"));
    // A second link for the same parameter would make the count 2. The one link now holds the new
    // value as a proportion, 75 giving 0.75 where 30 gave 0.3.
    EXPECT_EQ (engine().getNumLinks (3), 1);
    EXPECT_NEAR (engine().getLinkValue (3, "atmosphere_reverb_amount"), 0.75f, 1.0e-4f);
    // Linking moved nothing.
    EXPECT_NEAR (velmor::test::getParameter (*processor, "atmosphere_reverb_amount"), 75.0f, 1.0e-3f);
}

TEST_F (AddToMacro, TheSmallMenuOpensThePickerAndThePickerLinksAndCloses)
{
    const juce::StringArray ids ("motion_amount");
    showAddToMacroMenu (*control, ids, engine());
    uitest::pumpMessages (30);
    ASSERT_EQ (numCallOuts(), 1);
    EXPECT_EQ (host->getNumOpen(), 1);

    menutest::click (*findButton (*menutest::newestCallOutContent(), "Add to Macro..."), 300);
    // Still one call-out, but a different one: the menu has gone and the newest content holds the
    // macro buttons.
    ASSERT_EQ (numCallOuts(), 1);
    auto* picker = menutest::newestCallOutContent();
    ASSERT_NE (findButton (*picker, "Macro 3"), nullptr);

    menutest::click (*findButton (*picker, "Macro 3"), 300);
    EXPECT_TRUE (engine().hasLink (2, "motion_amount"));
    EXPECT_EQ (numCallOuts(), 0);
    EXPECT_EQ (host->getNumOpen(), 0);

    // The next menu says so.
    showAddToMacroMenu (*control, ids, engine());
    uitest::pumpMessages (30);
    EXPECT_NE (menutest::findLabel (*menutest::newestCallOutContent(), "In: Macro 3"), nullptr);
}

TEST_F (AddToMacro, NothingOpensForAnEmptyListOrARemovedControl)
{
    showAddToMacroMenu (*control, {}, engine());
    showMacroPicker (*control, {}, engine());
    uitest::pumpMessages (30);
    EXPECT_EQ (numCallOuts(), 0);

    showAddToMacroMenu (*control, juce::StringArray ("motion_amount"), engine());
    uitest::pumpMessages (30);
    auto* addButton = findButton (*menutest::newestCallOutContent(), "Add to Macro...");
    ASSERT_NE (addButton, nullptr);

    // The menu is still open when its control is deleted. Clicking its row must close it without
    // opening a picker for a component that no longer exists.
    control.reset();
    menutest::click (*addButton, 300);
    EXPECT_EQ (numCallOuts(), 0);

    // A picker whose control went links nothing.
    auto gone = std::make_unique<juce::Component>();
    // This picker belongs to the test and not to a call-out, so it outlives its control and its
    // button can still be clicked.
    auto orphan = createPickerContent (*gone, juce::StringArray ("motion_amount"), engine());
    gone.reset();
    menutest::click (*findButton (*orphan, "Macro 1"));
    EXPECT_FALSE (engine().hasLink (0, "motion_amount"));
}

TEST_F (AddToMacro, RenamedMacrosShowAtTheNextOpen)
{
    const juce::StringArray ids ("motion_amount");
    engine().addLink (1, "motion_amount");
    EXPECT_NE (menutest::findLabel (*createAddMenuContent (*control, ids, engine()), "In: Macro 2"), nullptr);

    // The name is set with the same index from 0 as the links. Content built after this call shows
    // it, and the old name must be gone from the picker too.
    setMacroName (1, "Big Room");
    EXPECT_NE (menutest::findLabel (*createAddMenuContent (*control, ids, engine()), "In: Big Room"), nullptr);
    auto picker = createPickerContent (*control, ids, engine());
    EXPECT_NE (findButton (*picker, "Big Room"), nullptr);
    EXPECT_EQ (findButton (*picker, "Macro 2"), nullptr);
}

TEST_F (AddToMacro, PickerScreenshotShowsTheMarkedMacros)
{
    engine().addLink (1, "motion_intensity");
    engine().addLink (4, "motion_intensity");
    showMacroPicker (*control, juce::StringArray ("motion_intensity"), engine());
    uitest::pumpMessages (100);

    const auto boxes = menutest::openCallOuts();
    ASSERT_EQ (boxes.size(), 1u);
    auto* picker = menutest::newestCallOutContent();
    const auto image = uitest::snapshot (*boxes.front());
    uitest::writeScreenshot (image, "add-to-macro-picker");

    // Sampled beside each button's text: the marked ones are filled with the darkened on colour.
    auto fillOf = [&] (const juce::String& name)
    {
        // Button bounds count from the picker and the image from the box around it, so the
        // picker's position is added.
        const auto area = findButton (*picker, name)->getBounds() + picker->getPosition();
        return image.getPixelAt (area.getX() + 5, area.getCentreY());
    };
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Each channel may differ by up to 39, so 100 matches 139 but not 140.
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
               && std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    EXPECT_TRUE (near (fillOf ("Macro 2"), darkenedOn())) << fillOf ("Macro 2").toDisplayString (true);
    EXPECT_TRUE (near (fillOf ("Macro 5"), darkenedOn()));
    // Two macros without the link show that the tolerance is narrow enough to tell a marked button
    // from a plain one.
    EXPECT_FALSE (near (fillOf ("Macro 1"), darkenedOn())) << fillOf ("Macro 1").toDisplayString (true);
    EXPECT_FALSE (near (fillOf ("Macro 12"), darkenedOn()));
}
