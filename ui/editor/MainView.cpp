#include "MainView.h"

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/ModulePresets.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

namespace
{
constexpr int margin = 12, barHeight = 56, gap = 10, cardGap = 8;
// Widths from left to right that show every control of each panel and each title in full, for
// a row of 1176 pixels; a narrower row narrows them all alike.
constexpr int cardWidths[] = { 204, 152, 212, 140, 140, 140, 140 };
} // namespace

void MainView::HoverLine::showHoverInfo (const juce::String& newText)
{
    text = newText;
    repaint();
}

void MainView::HoverLine::clearHoverInfo()
{
    text.clear();
    repaint();
}

void MainView::HoverLine::paint (juce::Graphics& g)
{
    Vodovev3E::drawBlackWell (g, getLocalBounds().toFloat(), 10.0f);
    g.setColour (getThemeMutedTextColour());
    g.setFont (getUiFont (13.0f));
    g.drawFittedText (text, getLocalBounds().reduced (16, 4), juce::Justification::centredLeft, 2, 0.8f);
}

MainView::MainView (juce::AudioProcessorValueTreeState& tree, std::function<float()> inputLevel,
                    std::function<float()> outputLevel, SoundboardEngine&, VelmorAudioProcessor& processor)
    : bottomBar (hoverLine, tree, std::move (inputLevel), std::move (outputLevel), processor.midiLearn, processor.hotkeys),
      controlContent (hoverLine, tree),
      controlCard ("Control", "Compressor", getModulePresetNames (getControlModulePresets()), controlContent, hoverLine, true,
                   true, true),
      characterContent (hoverLine, tree),
      characterCard ("Character", "EQ", getModulePresetNames (getCharacterModulePresets()), characterContent, hoverLine, true,
                     true, true),
      atmosphereContent (hoverLine, tree, [&processor] { return processor.reverbSendInputLevelDb.load(); },
                         [&processor] { return processor.reverbDucker.duckGainDb.load(); },
                         [&processor] { return processor.reverbSendOutputLevelDb.load(); },
                         [&processor] { return processor.delaySendInputLevelDb.load(); },
                         [&processor] { return processor.delayDucker.duckGainDb.load(); },
                         [&processor] { return processor.delaySendOutputLevelDb.load(); }),
      atmosphereCard ("Atmosphere", "Space", getModulePresetNames (getAtmosphereModulePresets()), atmosphereContent, hoverLine,
                      true, true, true),
      powerContent (hoverLine, tree),
      powerCard ("Texture", "FX", getModulePresetNames (getPowerModulePresets()), powerContent, hoverLine, true, true, true),
      motionContent (hoverLine, tree),
      motionCard ("Motion", "FX", getModulePresetNames (getMotionModulePresets()), motionContent, hoverLine, true, true, true),
      pitchContent (hoverLine, tree, processor.midiLearn),
      pitchCard ("Zirla", "Pitch Correction", {}, pitchContent, hoverLine, true, false, false),
      airContent (hoverLine, tree),
      airCard ("Air", "Clarity", {}, airContent, hoverLine, true, true, false),
      macroEngine (&processor.macroEngine),
      parameters (tree)
{
    addAndMakeVisible (hoverLine);
    addAndMakeVisible (bottomBar);
    for (auto* card : getCards())
        addAndMakeVisible (card);

    powerContent.setKnobsSideBySide (true);
    motionContent.setKnobsSideBySide (true);
    // The cards of a plain row are narrow: the pitch panel stacks its controls.
    pitchContent.setCompact (true);

    bindCard (controlCard, ParamIDs::controlGainDb, ParamIDs::controlActive, processor);
    bindCard (characterCard, ParamIDs::characterGainDb, ParamIDs::characterActive, processor);
    bindCard (atmosphereCard, ParamIDs::atmosphereGainDb, ParamIDs::atmosphereActive, processor);
    bindCard (powerCard, ParamIDs::powerGainDb, ParamIDs::powerActive, processor);
    bindCard (motionCard, ParamIDs::motionGainDb, ParamIDs::motionActive, processor);
    bindCard (pitchCard, {}, ParamIDs::pitcherActive, processor);
    bindCard (airCard, ParamIDs::airGainDb, ParamIDs::airActive, processor);
}

MainView::~MainView()
{
    powerResetListeners.clear();
    powerAttachments.clear();
    trimAttachments.clear();
}

std::vector<ModuleFrame*> MainView::getCards()
{
    return { &controlCard, &characterCard, &atmosphereCard, &powerCard, &motionCard, &pitchCard, &airCard };
}

void MainView::bindCard (ModuleFrame& card, const juce::String& trimID, const juce::String& powerID,
                         VelmorAudioProcessor& processor)
{
    if (trimID.isNotEmpty())
    {
        card.trimKnob.slider.setRange (-24.0, 24.0, 0.0);
        trimAttachments.push_back (attachSlider (parameters, trimID, card.trimKnob.slider));
        setControlParamIds (card.trimKnob.slider, trimID);
    }

    powerAttachments.push_back (
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, powerID, card.powerButton));
    setControlParamIds (card.powerButton, powerID);
    auto& key = card.powerButton;
    powerResetListeners.push_back (std::make_unique<RightClickReset> (key, [&key] { key.setToggleState (true, juce::sendNotification); },
                                                                      &processor.midiLearn, &processor.hotkeys, powerID));
}

void MainView::paint (juce::Graphics& g)
{
    for (auto* card : getCards())
        if (card->isVisible())
            Vodovev3E::drawCardShadow (g, card->getBounds().toFloat(), 16.0f);
}

void MainView::resized()
{
    auto area = getLocalBounds().reduced (margin);
    hoverLine.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), barHeight)));
    area.removeFromTop (juce::jmin (area.getHeight(), gap));
    bottomBar.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), barHeight)));
    area.removeFromBottom (juce::jmin (area.getHeight(), gap));

    const auto cards = getCards();
    int total = 0;
    for (const int width : cardWidths)
        total += width;
    const int available = juce::jmax (0, area.getWidth() - ((int) cards.size() - 1) * cardGap);
    for (size_t i = 0; i < cards.size(); ++i)
    {
        cards[i]->setBounds (area.removeFromLeft (juce::jmin (cardWidths[i], cardWidths[i] * available / total)));
        area.removeFromLeft (cardGap);
    }
}
