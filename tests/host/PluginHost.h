#pragma once

#include "AllocationCounter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

// A minimal VST3 host around the built VELMOR.vst3 bundle: what it offers is what a host does
// (load, lay out buses, prepare, process, automate, save and restore), through the JUCE VST3 hosting
// layer only. Parameters are named by the plug-in's own IDs and found by the VST3 IDs that the
// wrapper derives from them.
//
// A new check is a TEST_F (PluginHostTest, ...) in any *Tests.cpp of this folder: `plugin` is a
// fresh instance prepared at 44.1 kHz / 512, and HOME is a temporary folder for the whole program.
namespace velmor::host
{
using Instance = juce::AudioPluginInstance;
using Parameter = juce::AudioProcessorParameter;

juce::File bundleFile();

// The bundle's one plug-in class, scanned once per test program.
const juce::PluginDescription& pluginDescription();

// A fresh instance from the bundle, prepared for stereo at 44.1 kHz / 512 samples.
std::unique_ptr<Instance> createInstance();

// The VST3 parameter ID the wrapper derives from a parameter ID text.
juce::uint32 vst3ParameterId (const juce::String& parameterId);

// The parameters a host lists for automation: everything but the wrapper's hidden MIDI CC ones.
std::vector<Parameter*> visibleParameters (Instance& instance);
bool isMidiControllerParameter (const Parameter& parameter);

// The host-side parameter for one of the plug-in's IDs; fails the test when there is none.
Parameter& parameter (Instance& instance, const juce::String& parameterId);
void setNormalised (Instance& instance, const juce::String& parameterId, float normalisedValue);
float getNormalised (Instance& instance, const juce::String& parameterId);

// Every module switch (IDs ending in _active or _on) on, every continuous float mid-range.
void switchEveryModuleOn (Instance& instance);

// Releases and prepares again as a host does after a change of rate or block size; pumps the
// message loop so the plug-in's restart requests (latency) have reached the host.
void prepare (Instance& instance, double sampleRate, int maximumBlockSize);
void pumpMessages (int milliseconds = 20);

// The latency the host holds once the plug-in's notifications have arrived. The plug-in runs its
// own message thread and tells the host asynchronously; this pumps the host's message loop until
// the host's value equals what the plug-in's audio processor reports, for at most two seconds.
int settledLatency (Instance& instance);

// Pumps the host's message loop until the host holds that latency, for at most ten seconds; the
// latency it holds then. A change the plug-in's audio thread notices is reported from the plug-in's
// message thread, and the host then asks for it on its own.
int waitForLatency (Instance& instance, int expected);

// One host block through the plug-in; a block longer than the prepared size fails the test
// instead of reaching the wrapper.
void process (Instance& instance, juce::AudioBuffer<float>& block);
void process (Instance& instance, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi);

// Deterministic noisy test signal: white noise with a tone, the last quarter of every
// period silent so that decaying tails pass through the denormal range.
class NoisySignal
{
public:
    explicit NoisySignal (double sampleRate, juce::int64 seed = 1234);
    void fill (juce::AudioBuffer<float>& block);

private:
    double rate;
    juce::Random random;
    juce::int64 position = 0;
};

// Index of the first sample that is NaN, infinite or denormal, or -1.
struct BadSample
{
    int channel = -1, index = -1;
    float value = 0.0f;
    bool found() const noexcept { return index >= 0; }
};
BadSample findBadSample (const juce::AudioBuffer<float>& block);

// The plug-in's own settings file of that name in the test HOME (e.g. "qualityMode.settings").
juce::File pluginSettingsFile (const juce::String& name);

juce::MemoryBlock saveState (Instance& instance);
void restoreState (Instance& instance, const juce::MemoryBlock& state);

// The name the plug-in's VST3 component gives a program of its program list, as a validator reads it;
// empty when it lists no such program.
juce::String componentProgramName (Instance& instance, int programIndex);

// Asks the plug-in's VST3 component for its state through a fixed stream that never allocates,
// so that only the plug-in's own code runs; false when the component refused.
bool writeComponentState (Instance& instance, void* memory, size_t size);

// Runs a function on a thread of its own, as a host runs its audio callback, and waits for it.
template <typename Function>
void onAudioThread (Function&& function)
{
    std::thread thread (std::forward<Function> (function));
    thread.join();
}

// A test with its own freshly loaded instance.
class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Instance> plugin;
};
} // namespace velmor::host
