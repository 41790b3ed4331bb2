// The threads of a live session at once: the audio thread plays with MIDI arriving, the message thread
// works MIDI learn, the modes and the editor, and a host thread saves and restores the state. These
// are the scenarios of the ThreadSanitizer stage (scripts/test), which fails on any unordered access
// between those threads; every build checks what the session ends with.

#include "ui/EditorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace e2e;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr int gainController = 20, padNote = 60, muteNote = 62;

// Pumps until the condition holds; generous, as a sanitizer build on a loaded machine is slow.
bool waitUntil (const std::function<bool()>& condition)
{
    return uitest::waitFor (condition, 20000);
}

// processBlock in a loop on a thread of its own, as a host's audio callback, until it goes. Each block
// brings a controller value and a note on or off for every note given.
class AudioThread
{
public:
    AudioThread (VelmorAudioProcessor& p, std::vector<int> notesToPlay) : processor (p), notes (std::move (notesToPlay))
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Waits for blocks played from now on, so that whatever was just changed has been through the chain.
    bool waitForBlocks (int count)
    {
        const int target = blocks.load() + count;
        return waitUntil ([&] { return blocks.load() >= target; });
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        for (int b = 0; ! stop; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.2f * std::sin (0.03f * (float) (b * blockSize + i)));

            midi.addEvent (juce::MidiMessage::controllerEvent (1, gainController, b % 128), 0);
            for (const int note : notes)
                midi.addEvent (b % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                          : juce::MidiMessage::noteOff (1, note), blockSize / 2);

            processor.processBlock (buffer, midi); // clears the MIDI
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    VelmorAudioProcessor& processor;
    std::vector<int> notes;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

std::unique_ptr<VelmorAudioProcessor> preparedProcessor()
{
    auto processor = velmor::test::makeProcessor (plugIn);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

class ThreadedSession : public velmor::test::SettingsTest {};
} // namespace

// Learning armed on the message thread is taken by the audio thread from the next event, and
// bindings go again while the bound controller and notes keep arriving.
TEST_F (ThreadedSession, MidiLearnArmedAndRemovedWhileBoundControllersAndNotesArrive)
{
    auto processor = preparedProcessor();
    auto& learn = processor->midiLearn;
    AudioThread audio (*processor, { padNote });

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        learn.startLearningParameter (ParamIDs::controlGainDb);
        ASSERT_TRUE (waitUntil ([&] { return ! learn.isLearning(); }));
        EXPECT_TRUE (learn.getParameterBindingText (ParamIDs::controlGainDb).isNotEmpty());

        learn.startLearningPad (0);
        ASSERT_TRUE (waitUntil ([&] { return ! learn.isLearning(); }));
        EXPECT_EQ (learn.getPadBindingText (0), "Note " + juce::String (padNote) + " (Ch 1)");

        // Removed while the bound events still arrive.
        ASSERT_TRUE (audio.waitForBlocks (4));
        learn.removeParameterBindings (ParamIDs::controlGainDb);
        learn.removePadBindings (0);
        EXPECT_TRUE (learn.getBindings().empty());
    }
}

// Gate mode (which the audio thread notices) and studio mode (which the message thread reports) switched
// in turn and together while playing: after each step the host reads back the latency of both modes.
TEST_F (ThreadedSession, GateAndStudioModesSwitchedWhilePlayingReportTheirLatency)
{
    auto processor = preparedProcessor();
    const int base = processor->getLatencySamples();
    AudioThread audio (*processor, {});

    bool aiMode = false;
    int quality = 0;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        if (round % 3 != 1)
        {
            aiMode = ! aiMode;
            velmor::test::setParameter (*processor, ParamIDs::controlGateMode, aiMode ? 1.0f : 0.0f);
        }
        if (round % 3 != 0)
        {
            quality = 1 - quality;
            processor->setQualityMode (quality);
        }

        const int expected = base + (aiMode ? AiDenoiser::latencySamples : 0) + (quality == 1 ? 511 : 0);
        EXPECT_EQ (velmor::test::waitForLatency (*processor, expected, 20000), expected);
    }
}

// The editor shows the Stage page while bound MIDI moves a knob, a switch and a pad on the audio
// thread, and a host thread saves and restores the state the whole time.
TEST_F (ThreadedSession, EditorOpenWhileBoundMidiPlaysAndAHostThreadRestoresTheState)
{
    velmor::test::writeSettingsFile ("midiBindings.json",
        "[{\"type\": \"parameter\", \"channel\": 1, \"isNoteOn\": false, \"ccOrNote\": " + juce::String (gainController)
        + ", \"paramID\": \"" + ParamIDs::controlGainDb + "\"},"
        " {\"type\": \"parameter\", \"channel\": 1, \"isNoteOn\": true, \"ccOrNote\": " + juce::String (muteNote)
        + ", \"paramID\": \"" + ParamIDs::globalVoiceMute + "\"},"
        " {\"type\": \"pad\", \"channel\": 1, \"isNoteOn\": true, \"ccOrNote\": " + juce::String (padNote) + ", \"padIndex\": 0}]");

    auto processor = preparedProcessor();
    ASSERT_EQ (processor->midiLearn.getBindings().size(), 3u);

    juce::AudioBuffer<float> tone (2, 4800);
    velmor::test::fillSine (tone, 440.0, rate, 0.3f);
    const auto toneFile = velmor::test::fixtureFolder().getChildFile ("tone.wav");
    ASSERT_TRUE (velmor::test::writeWavFile (toneFile, tone, rate));
    ASSERT_TRUE (processor->soundboard.loadPadFile (0, toneFile));
    ASSERT_TRUE (processor->soundboard.waitForPadLoads (20000));
    ASSERT_TRUE (processor->soundboard.hasPadSample (0));

    uitest::FakeDesktopServices services;
    std::unique_ptr<VelmorAudioProcessorEditor> editor (dynamic_cast<VelmorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* stage = findButtonIn (*editor, "Stage");
    ASSERT_NE (stage, nullptr);
    stage->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return editor->getMainView().stageView.isShowing(); }));

    {
        AudioThread audio (*processor, { padNote, muteNote });

        std::atomic<int> restores { 0 };
        std::thread host ([&]
        {
            for (int round = 0; round < 40; ++round)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                ++restores;
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

        EXPECT_TRUE (waitUntil ([&] { return processor->soundboard.isPadPlaying (0); }));
        const bool restored = waitUntil ([&] { return restores.load() == 40; });
        host.join();
        ASSERT_TRUE (restored);
        ASSERT_TRUE (audio.waitForBlocks (8));
    }

    // The knob follows the controller's last value once the audio has stopped.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, gainController, 127), 0);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    processor->processBlock (block, midi);
    auto* gain = processor->apvts.getParameter (ParamIDs::controlGainDb);
    EXPECT_FLOAT_EQ (gain->getValue(), 1.0f);

    editor.reset();
    uitest::pumpMessages (50);
}
