#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

using namespace velmor::host;

namespace
{
// Twelve two-second pads in CONTINUE mode (a trigger while one plays does nothing) bound to the notes
// 60 … 71, written into the test HOME as the plug-in's own stores, before any instance reads them.
void writeTwelveBoundPads()
{
    const auto folder = pluginSettingsFile ("soundboard.json").getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());

    juce::Array<juce::var> pads, bindings;
    juce::WavAudioFormat wav;

    for (int pad = 0; pad < 12; ++pad)
    {
        const auto file = folder.getChildFile ("pad" + juce::String (pad) + ".wav");
        juce::AudioBuffer<float> audio (2, 96000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.1f * std::sin (0.01f * (float) (pad + 1) * (float) i));

        std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("path", file.getFullPathName());
        entry->setProperty ("mode", 5); // CONTINUE
        entry->setProperty ("retrigger", 0);
        entry->setProperty ("gain", -12.0);
        pads.add (juce::var (entry));

        auto* binding = new juce::DynamicObject();
        binding->setProperty ("type", "pad");
        binding->setProperty ("channel", 0);
        binding->setProperty ("isNoteOn", true);
        binding->setProperty ("ccOrNote", 60 + pad);
        binding->setProperty ("paramID", "");
        binding->setProperty ("padIndex", pad);
        bindings.add (juce::var (binding));
    }

    ASSERT_TRUE (pluginSettingsFile ("soundboard.json").replaceWithText (juce::JSON::toString (juce::var (pads))));
    ASSERT_TRUE (pluginSettingsFile ("midiBindings.json").replaceWithText (juce::JSON::toString (juce::var (bindings))));
}
} // namespace

// Notes from the host start all twelve pads; they play through the voice mute, and mixing them
// allocates nothing. The pads load in the background after the instance is built, so the notes come
// again in every warm-up block, a little apart in time, until the pads have loaded and started.
TEST (PluginHostPads, TwelvePlayingPadsNeverAllocate)
{
    writeTwelveBoundPads();
    auto plugin = createInstance();
    ASSERT_NE (plugin, nullptr);
    setNormalised (*plugin, "global_voice_mute", 1.0f);
    prepare (*plugin, 48000.0, 128);

    constexpr int warmUp = 100, counted = 400;
    AllocationCount allocations;
    float loudest = 0.0f;
    BadSample bad;

    onAudioThread ([&]
    {
        juce::AudioBuffer<float> block (2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (int b = 0; b < warmUp + counted; ++b)
        {
            block.clear();
            midi.clear();
            if (b < warmUp)
            {
                for (int note = 60; note < 72; ++note)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note - 60);
                process (*plugin, block, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                continue;
            }

            ScopedAllocationCounter counter;
            process (*plugin, block, midi);
            allocations += counter.count();
            loudest = juce::jmax (loudest, block.getMagnitude (0, 0, 128));
            if (! bad.found())
                bad = findBadSample (block);
        }
    });

    EXPECT_GT (loudest, 0.05f); // twelve pads at −12 dB are heard through the voice mute
    EXPECT_FALSE (bad.found());
    EXPECT_EQ (allocations, AllocationCount {});

    // The whole program shares one HOME: later instances must start without these pads.
    plugin.reset();
    pluginSettingsFile ("soundboard.json").deleteFile();
    pluginSettingsFile ("midiBindings.json").deleteFile();
}
