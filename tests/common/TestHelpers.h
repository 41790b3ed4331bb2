#pragma once

#include "processor/PluginProcessor.h"
#include "processor/SettingsFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmor::test
{
// The settings folder of this test program (inside its temporary HOME), emptied per fixture.
juce::File settingsFolder();
void clearSettingsFolder();
void writeSettingsFile (const juce::String& name, const juce::String& content);
// Where this program's update checks go from the next processor on.
void pointUpdateServiceAt (const juce::String& baseAddress);

// Builds a processor as the given shell would (the wrapper type is read at construction).
std::unique_ptr<VelmorAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper
                                                     = juce::AudioProcessor::wrapperType_VST3);

void setParameter (VelmorAudioProcessor& processor, const juce::String& id, float plainValue);
float getParameter (VelmorAudioProcessor& processor, const juce::String& id);

// Runs the message loop for a while, so that timers fire and posted messages arrive
// (MessageManager::runDispatchLoopUntil is compiled out with modal loops off).
void pumpMessages (int milliseconds);

// Pumps the message loop until the processor's update check has its result, or the time is up.
bool waitForCheck (VelmorAudioProcessor& processor, int timeoutMs = 10000);

// Pumps the message loop until the processor reports that latency, or the time is up; the latency it
// reports then. A change the audio thread notices reaches the host from the message thread.
int waitForLatency (VelmorAudioProcessor& processor, int expected, int timeoutMs = 10000);

// Generated signals.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
               int startSample = 0);
void fillImpulse (juce::AudioBuffer<float>& buffer, int position, float amplitude = 1.0f);

// Runs a long signal through the processor in blocks; returns the output.
juce::AudioBuffer<float> render (VelmorAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 int blockSize);

// Audio file fixtures, written at test time into the temporary HOME (no audio is committed).
juce::File fixtureFolder();
// Writes audio through the given format (WAV: 32-bit float unless told otherwise); false on failure.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     juce::AudioFormat& format, int bitsPerSample = 32);
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// Sum of squares over channels 0 and 1, from start for length samples.
double energy (const juce::AudioBuffer<float>& buffer, int start, int length);

// Index of the largest absolute sample on a channel.
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel);

// Texts a store's reader must refuse whole, made from a well-formed store: the engine starts with its
// defaults and keeps the file aside when it next writes the store.
struct UnreadableStore
{
    const char* what;
    juce::String text;
};
std::vector<UnreadableStore> unreadableStores (const juce::String& wellFormed);

// The unreadable text stands beside the store as "<name>.bak", unchanged.
void expectKeptAside (const juce::File& store, const juce::String& original);

// A fixture whose tests start from an empty settings folder.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { clearSettingsFolder(); }
    void TearDown() override { clearSettingsFolder(); }
};
} // namespace velmor::test
