/*
 * Builds the instrument channel's page from two module cards, a channel panel and an area left
 * free for macro buttons. The constructor attaches the cards' power buttons to their parameters
 * and gives them right-click menus. resized() stores the macro area that getMacroSlotBounds()
 * later divides, so slot positions are meaningful once the page has been laid out.
 */
#include "InstrumentPage.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"

namespace
{
constexpr int numMacroSlots = 12;
constexpr int macroColumns = 4;
constexpr int macroRowHeight = 56;
} // namespace

InstrumentPage::InstrumentPage (juce::AudioProcessorValueTreeState& tree, HoverInfoTarget& hoverTarget,
                                MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys)
    : eqView (tree),
      eqCard ("Instrument EQ", "Channel", {}, eqView, hoverTarget, true, false, false),
      preampView (tree),
      preampCard ("Instrument Preamp", "Channel", {}, preampView, hoverTarget, true, false, false),
      channelPanel (hoverTarget, tree, midiLearn, hotkeys)
{
    addAndMakeVisible (eqCard);
    addAndMakeVisible (preampCard);
    addAndMakeVisible (channelPanel);

    eqPowerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, ParamIDs::instrumentEqActive, eqCard.powerButton);
    bindPowerKey (eqCard, ParamIDs::instrumentEqActive, midiLearn, hotkeys);

    preampPowerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, ParamIDs::instrumentPreampActive, preampCard.powerButton);
    bindPowerKey (preampCard, ParamIDs::instrumentPreampActive, midiLearn, hotkeys);
}

InstrumentPage::~InstrumentPage()
{
    // The handlers and attachments refer to the power buttons inside the cards, so they are
    // dropped while those buttons still exist.
    resetHandlers.clear();
    preampPowerAttachment.reset();
    eqPowerAttachment.reset();
}

void InstrumentPage::bindPowerKey (ModuleFrame& card, const juce::String& paramID, MidiLearnEngine& midiLearn,
                                   HotkeyLearnEngine& hotkeys)
{
    auto& key = card.powerButton;
    setControlParamIds (key, paramID);
    // The lambda holds the button by reference; this works because the card is a member of the
    // page and the destructor clears the handlers first.
    resetHandlers.push_back (std::make_unique<RightClickReset> (key, [&key]
    {
        key.setToggleState (true, juce::sendNotificationAsync);
    }, &midiLearn, &hotkeys, paramID));
}

void InstrumentPage::resized()
{
    auto work = getLocalBounds().reduced (12);

    auto left = work.removeFromLeft (340);
    // Three rows of macroRowHeight: 12 slots in 4 columns at 56 pixels a row make 168.
    macroAreaBounds = left.removeFromTop (168);
    left.removeFromTop (10);
    channelPanel.setBounds (left);

    work.removeFromLeft (12);
    eqCard.setBounds (work.removeFromTop (work.getHeight() / 2).reduced (0, 4));
    work.removeFromTop (4);
    preampCard.setBounds (work.reduced (0, 4));
}

juce::Rectangle<int> InstrumentPage::getMacroSlotBounds (int index) const
{
    // Compared unsigned, so that negative indexes fall outside too.
    if ((unsigned int) index >= (unsigned int) numMacroSlots)
        return {};

    // With the area at (12, 12) and 340 wide, cells are 85 wide; index 6 is column 2, row 1, so
    // its slot starts at (186, 72) and is 77 wide.
    const int column = index % macroColumns;
    const int row = index / macroColumns;
    const int cellWidth = macroAreaBounds.getWidth() / macroColumns;
    return { macroAreaBounds.getX() + column * cellWidth + 4, macroAreaBounds.getY() + row * macroRowHeight + 4,
             juce::jmax (0, cellWidth - 8), 48 };
}

void InstrumentPage::setCardHighlight (bool highlighted)
{
    // Transparent takes the card's own colour away; ModuleFrame::paint uses that colour under
    // ThemeIndex::nubri alone.
    eqCard.setCardColour (highlighted ? juce::Colour (eqCardColour) : juce::Colour (0x00000000));
    preampCard.setCardColour (highlighted ? juce::Colour (preampCardColour) : juce::Colour (0x00000000));
    eqCard.repaint();
    preampCard.repaint();
    repaint();
}
