#include "AllocationCounter.h"
#include "PluginHost.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmor::host;

namespace
{
// Shows a real window: runs on a private X server of its own (see CMakeLists.txt).
class PluginEditorHostTest : public PluginHostTest {};
} // namespace

// A host opens the plug-in's window and closes it again, more than once, while its audio thread
// keeps playing: the editor is the plug-in's own at its fixed size, and processing stays clean and
// allocation-free throughout.
TEST_F (PluginEditorHostTest, EditorOpensAndClosesWhileBlocksRunWithoutAllocating)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    switchEveryModuleOn (*plugin);
    prepare (*plugin, sampleRate, blockSize);

    std::atomic<bool> stop { false };
    AllocationCount allocations;
    size_t countedCalls = 0;
    BadSample firstBad;

    std::thread audio ([&]
    {
        NoisySignal signal (sampleRate);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (int b = 0; ! stop; ++b)
        {
            signal.fill (block);
            if (b < 8)
            {
                process (*plugin, block, midi);
            }
            else
            {
                ScopedAllocationCounter counter;
                process (*plugin, block, midi);
                allocations += counter.count();
                ++countedCalls;
            }

            if (const auto bad = findBadSample (block); bad.found() && ! firstBad.found())
                firstBad = bad;

            // Roughly the pace of a real device.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (30, 30);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (400);

        EXPECT_EQ (editor->getWidth(), 1200);
        EXPECT_EQ (editor->getHeight(), 720);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        editor.reset();
        pumpMessages (150);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();

    EXPECT_GT (countedCalls, 100u);
    EXPECT_FALSE (firstBad.found()) << "channel " << firstBad.channel << " sample " << firstBad.index << " is " << firstBad.value;
    EXPECT_EQ (allocations, AllocationCount {});
}
