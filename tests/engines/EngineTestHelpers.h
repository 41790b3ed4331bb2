#pragma once

#include "engines/Bindings.h"
#include "processor/PluginProcessor.h"
#include "tests/common/BareProcessor.h"

#include <vector>

namespace velmor::test
{
// The processor's parameter tree without the processor's chain and engines.
class ParameterTreeHost : public BareProcessor
{
public:
    ParameterTreeHost() : tree (*this, nullptr, "PARAMETERS", VelmorAudioProcessor::createParameterLayout()) {}

    float value (const juce::String& id) { return tree.getParameter (id)->getValue(); }
    void set (const juce::String& id, float normalised) { tree.getParameter (id)->setValueNotifyingHost (normalised); }

    const juce::String getName() const override { return "tree"; }
    bool acceptsMidi() const override { return true; }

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
