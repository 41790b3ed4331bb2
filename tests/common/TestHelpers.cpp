/*
 * Drives a real processor from a test the way a shell and its message thread would. Settings are
 * written to disk before a processor is built. Parameters are then set in plain units, audio goes
 * through in blocks, and the waiting functions run the message loop until a result arrives or time
 * runs out. Signal generators and measurements work on plain buffers and share no state with the
 * processor. What tests share is the settings folder on disk, so each test has to clear it to
 * start from defaults.
 */
#include "TestHelpers.h"

#include "QueuedWindowEvents.h"

namespace juce
{
// JUCE's Linux event code defines this function but no public header declares it, so the signature
// has to match JUCE's exactly or the program will not link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velmor::test
{
void pumpMessages (int milliseconds)
{
    // At least one round, however late this thread runs: on a busy machine the time can be up before
    // the first look, and what was posted before the call (a theme's announcement, a click's
    // callback) would wait for a later pump. One round hands out every posted message, and the ones
    // they post in turn.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        // Passing true makes the call return false at once when nothing is pending instead of
        // blocking, so the queued window events and the sleep are reached only when idle.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
        {
            dispatchQueuedWindowEvents();
            juce::Thread::sleep (1);
        }
    } while (juce::Time::getMillisecondCounter() < end);
}

bool waitForCheck (VelmorAudioProcessor& processor, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! processor.updateChecker.isCheckComplete() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    // Asked again after the loop, so a result that arrives during the last 5 ms slice still
    // counts.
    return processor.updateChecker.isCheckComplete();
}

// Hands back the latency itself rather than a success flag, so a failed comparison in the test
// shows the value the processor was stuck at.
int waitForLatency (VelmorAudioProcessor& processor, int expected, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (processor.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    return processor.getLatencySamples();
}

juce::File settingsFolder()
{
    return getSettingsFolder();
}

void clearSettingsFolder()
{
    const auto folder = settingsFolder();
    // Never wipe anything outside a temporary HOME.
    if (folder.getFullPathName().startsWith ("/tmp/velmor-test-home-"))
        folder.deleteRecursively();
}

void writeSettingsFile (const juce::String& name, const juce::String& content)
{
    const auto file = getSettingsFile (name);
    // The folder may be gone after clearSettingsFolder().
    file.getParentDirectory().createDirectory();
    // Written without a Unicode header and with line endings untouched, so a reader meets the
    // test's text as given. A failed assertion leaves only this function; the calling test runs
    // on.
    ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
}

void pointUpdateServiceAt (const juce::String& baseAddress)
{
    writeSettingsFile ("updateService.settings", baseAddress);
}

std::unique_ptr<VelmorAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    // As the shells do it: mark the next processor, build it, clear the mark.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<VelmorAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void setParameter (VelmorAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // The host side speaks normalised values: on a linear range of 0 to 200, a plain 50 is sent as
    // 0.25.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float getParameter (VelmorAudioProcessor& processor, const juce::String& id)
{
    auto* value = processor.apvts.getRawParameterValue (id);
    // NaN equals nothing, so a mistyped id fails the test's comparison instead of passing as 0.
    return value != nullptr ? value->load() : std::numeric_limits<float>::quiet_NaN();
}

// The phase follows the absolute sample index, so a tone can be built in pieces: a 512-sample
// buffer from 0 and the next from 512 join without a step.
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                    * (startSample + i) / sampleRate));
}

void fillImpulse (juce::AudioBuffer<float>& buffer, int position, float amplitude)
{
    buffer.clear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.setSample (ch, position, amplitude);
}

// Does not call prepareToPlay; the caller does that first. blockSize must be above 0 or the loop
// never advances.
juce::AudioBuffer<float> render (VelmorAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 and 488.
        const int n = juce::jmin (blockSize, output.getNumSamples() - start);
        // Refers to output's own samples without copying, so processBlock writes its result
        // straight into output.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }

    return output;
}

juce::File fixtureFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fixtures");
    folder.createDirectory();
    return folder;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     juce::AudioFormat& format, int bitsPerSample)
{
    // An output stream on an existing file starts at its end, so an old fixture would otherwise
    // stay in front of the new audio.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) audio.getNumChannels(),
                                                                             bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;

    // Released only after the null check: when no writer is created, the stream still belongs to
    // this function and is freed here.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::WavAudioFormat wav;
    return writeAudioFile (file, audio, sampleRate, wav);
}

double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    // A window reaching past the end is cut to the samples there are; start must not be negative.
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        for (int i = start; i < start + length && i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return sum;
}

int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int index = 0;
    // Below any absolute value, so the first sample is taken even in silence. Equal peaks keep the
    // earliest: 0.2, -0.9, 0.9 gives index 1.
    float best = -1.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float v = std::abs (buffer.getSample (channel, i));
        if (v > best)
        {
            best = v;
            index = i;
        }
    }
    return index;
}

// The store needs an object and a minus sign, or some texts come out unchanged and still readable.
// From [{"gain": -6}] the halved text is [{"gain and the one cut after the minus is [{"gain": -
// with nothing behind it.
std::vector<UnreadableStore> unreadableStores (const juce::String& wellFormed)
{
    const auto deep = juce::String::repeatedString ("[", 100) + juce::String::repeatedString ("]", 100);
    return {
        { "200 000 brackets", juce::String::repeatedString ("[", 200000) },
        { "nesting deeper than any store inside an entry", wellFormed.replaceFirstOccurrenceOf ("{", "{\"deep\": " + deep + ", ") },
        { "cut off in the middle", wellFormed.substring (0, wellFormed.length() / 2) },
        { "cut off after a minus", wellFormed.upToLastOccurrenceOf ("-", true, false) },
        { "an object instead of an array", "{\"store\": " + wellFormed + "}" },
    };
}

void expectKeptAside (const juce::File& store, const juce::String& original)
{
    const auto kept = store.getSiblingFile (store.getFileName() + ".bak");
    ASSERT_TRUE (kept.existsAsFile()) << kept.getFullPathName();
    // Compared inside EXPECT_TRUE, so a mismatch does not print both texts, which can be 200 000
    // characters long.
    EXPECT_TRUE (kept.loadFileAsString() == original) << "the text kept aside changed";
}
} // namespace velmor::test
