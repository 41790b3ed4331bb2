#pragma once

#include "engines/Bindings.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace velmor::test
{
// The processor's parameter tree without the processor's chain and engines.
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    ParameterTreeHost() : tree (*this, nullptr, "PARAMETERS", VelmorAudioProcessor::createParameterLayout()) {}

    float value (const juce::String& id) { return tree.getParameter (id)->getValue(); }
    void set (const juce::String& id, float normalised) { tree.getParameter (id)->setValueNotifyingHost (normalised); }

    const juce::String getName() const override { return "tree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

// Records what pad bindings ask of the soundboard: "t3" for a trigger of pad 3, "r3" for a release.
class PadRecorder : public PadControl
{
public:
    void triggerPad (int padIndex) override { log.push_back ("t" + std::to_string (padIndex)); }
    void releasePad (int padIndex) override { log.push_back ("r" + std::to_string (padIndex)); }

    std::vector<std::string> log;
};
} // namespace velmor::test
