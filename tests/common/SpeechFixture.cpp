/*
 * Speaks a sentence into a WAV file with one command-line program, converts it with a second and
 * reads the result back into a buffer, in a temporary folder that is removed at the end. Each step
 * needs the file the step before left, so a failure anywhere ends in an empty buffer, which
 * callers must check for.
 */
#include "SpeechFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmor::test
{
juce::AudioBuffer<float> makeSpeechFixture48k (const juce::String& sentence)
{
    const auto folder = juce::File::createTempFile ("speech");
    folder.createDirectory();
    const auto spoken = folder.getChildFile ("voice.wav");
    const auto resampled = folder.getChildFile ("voice_48k.wav");

    juce::ChildProcess espeak;
    juce::StringArray speak { "espeak-ng", "-v", "en-us", "-w", spoken.getFullPathName(), sentence };
    if (espeak.start (speak))
        espeak.waitForProcessToFinish (30000);

    juce::ChildProcess sox;
    juce::StringArray convert { "sox", spoken.getFullPathName(), "-r", "48000", "-c", "1", "-b", "16", resampled.getFullPathName() };
    if (spoken.existsAsFile() && sox.start (convert))
        sox.waitForProcessToFinish (30000);

    juce::AudioBuffer<float> audio;
    juce::WavAudioFormat wav;
    // The reader takes the stream over, and the true flag deletes it when no reader can be made.
    if (auto* stream = resampled.createInputStream().release())
    {
        if (std::unique_ptr<juce::AudioFormatReader> reader { wav.createReaderFor (stream, true) })
        {
            audio.setSize (1, (int) reader->lengthInSamples);
            reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, false);
        }
    }

    folder.deleteRecursively();
    return audio;
}
} // namespace velmor::test
