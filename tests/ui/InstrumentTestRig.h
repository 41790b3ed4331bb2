#pragma once

#include "ui/FakeInput.h"
#include "ui/MenuTestHelpers.h"
#include "ui/PanelTestRig.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

// The instrument page's panels in a shown window, as the editor holds them (the module panels'
// host), with right-clicks and presses made through the X server.
namespace instrumenttest
{
using velmor::test::getParameter;
using velmor::test::setParameter;

// Shows one panel filling the host at the given size, as a window on the private X server.
inline void show (paneltest::Host& host, juce::Component& panel, int width, int height)
{
    host.place (panel, { 0, 0, width, height });
    host.show();
}

// A processor and an empty settings folder for every test.
class PanelTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        processor = velmor::test::makeProcessor();
        window = std::make_unique<paneltest::Host> (&processor->macroEngine);
    }

    void TearDown() override
    {
        window.reset();
        uitest::pumpMessages (50);
        processor.reset();
        SettingsTest::TearDown();
    }

    float value (const juce::String& id) { return getParameter (*processor, id); }
    void set (const juce::String& id, float plainValue) { setParameter (*processor, id, plainValue); }

    // Right-clicks the control through the X server and presses "RESET" in its menu; the rows the
    // menu showed come back.
    juce::StringArray resetThroughMenu (juce::Component& control)
    {
        input.click (uitest::screenPointIn (control, 0.5f, 0.4f), uitest::rightButton);
        auto* menu = menutest::newestCallOutContent();
        if (menu == nullptr)
        {
            ADD_FAILURE() << "no menu opened";
            return {};
        }

        const auto rows = menutest::shownRows (*menu);
        if (auto* reset = menutest::findButton (*menu, "RESET"))
            menutest::click (*reset, 200);
        else
            ADD_FAILURE() << "no RESET in the menu";
        menutest::closeAllCallOuts();
        return rows;
    }

    uitest::FakeInput input;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<paneltest::Host> window;
};

inline juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace instrumenttest
