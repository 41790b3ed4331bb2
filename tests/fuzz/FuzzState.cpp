#include "EngineFuzzHarness.h"

#include <cmath>
#include <memory>

// The plug-in's state blob as a host hands it back, from any bytes: whatever loads leaves every
// parameter finite and in range, saves as a blob that loads into a fresh processor as the same
// values and saves again as the same bytes, and the chain still plays finite audio.
namespace
{
using velmor::fuzz::require;

std::unique_ptr<VelmorAudioProcessor> makeProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<VelmorAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

juce::MemoryBlock stateOf (VelmorAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void load (VelmorAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

struct Processors
{
    Processors()
    {
        fuzzed->prepareToPlay (48000.0, blockSize);
        defaults = stateOf (*fuzzed);
    }

    static constexpr int blockSize = 64;
    std::unique_ptr<VelmorAudioProcessor> fuzzed = makeProcessor(), reloaded = makeProcessor();
    juce::MemoryBlock defaults;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Processors p;

    // Every input starts from the defaults, so that one input's leftovers never reach the next.
    load (*p.fuzzed, p.defaults);
    p.fuzzed->setStateInformation (data, (int) size);

    const auto& parameters = p.fuzzed->getParameters();
    for (auto* parameter : parameters)
    {
        const float value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "normalised values in range");

        // What the audio thread reads is the plain value.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float plain = p.fuzzed->apvts.getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            require (std::isfinite (plain) && plain >= range.start && plain <= range.end, "plain values in range");
        }
    }

    const auto saved = stateOf (*p.fuzzed);
    load (*p.reloaded, p.defaults);
    load (*p.reloaded, saved);
    require (stateOf (*p.reloaded) == saved, "the reloaded state saves as the same bytes");

    const auto& reloadedParameters = p.reloaded->getParameters();
    require (reloadedParameters.size() == parameters.size(), "same parameters");
    for (int i = 0; i < parameters.size(); ++i)
        require (std::abs (reloadedParameters[i]->getValue() - parameters[i]->getValue()) < 1.0e-6f, "reloaded values equal");

    juce::Random random ((juce::int64) size);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Processors::blockSize; ++i)
            p.block.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

    p.fuzzed->processBlock (p.block, p.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Processors::blockSize; ++i)
            require (std::isfinite (p.block.getSample (ch, i)), "finite output");

    return 0;
}
