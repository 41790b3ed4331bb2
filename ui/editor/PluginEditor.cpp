#include "PluginEditor.h"

VelmorAudioProcessorEditor::VelmorAudioProcessorEditor (VelmorAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (defaultWidth, defaultHeight);
}

VelmorAudioProcessorEditor::~VelmorAudioProcessorEditor()
{
    // Open menus go before the controls their actions point at.
    closeAll();
}

void VelmorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d22));
}

// Kept beside the editor so that the processor's own sources include nothing of the interface.
juce::AudioProcessorEditor* VelmorAudioProcessor::createEditor()
{
    return new VelmorAudioProcessorEditor (*this);
}
