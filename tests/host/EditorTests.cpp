#include "AllocationCounter.h"
#include "PluginHost.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace velmor::host;

namespace
{
// Shows a real window: runs on a private X server of its own (see CMakeLists.txt).
class PluginEditorHostTest : public PluginHostTest {};

// The plain value the plug-in itself holds, from the state it hands the host: the host keeps the
// component's state as base64 inside a wrapper of its own. NaN when it is not there.
float pluginsOwnValue (Instance& instance, const juce::String& parameterId)
{
    const auto state = saveState (instance);
    const auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return std::numeric_limits<float>::quiet_NaN();

    juce::MemoryBlock inner;
    inner.fromBase64Encoding (component->getAllSubText());
    const auto tree = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    auto* parameter = tree != nullptr ? tree->getChildByAttribute ("id", parameterId) : nullptr;
    return parameter != nullptr ? (float) parameter->getDoubleAttribute ("value") : std::numeric_limits<float>::quiet_NaN();
}
} // namespace

// A host opens the plug-in's window and closes it again, more than once, while its audio thread
// keeps playing: the editor is the plug-in's own at its fixed size, the first window of a new
// instance gives every module its first preset and later ones leave the settings alone, and
// processing stays clean and allocation-free throughout.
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

        // "Close Quarters" has a decay of 0.9 s; the host then sets one of its own.
        if (round == 0)
        {
            EXPECT_NEAR (pluginsOwnValue (*plugin, "atmosphere_reverb_decay"), 0.9f, 1.0e-4f);
            setNormalised (*plugin, "atmosphere_reverb_decay", 0.5f);
            pumpMessages (100);
        }
        EXPECT_NEAR (pluginsOwnValue (*plugin, "atmosphere_reverb_decay"), 5.05f, 1.0e-3f);
    }

    stop = true;
    audio.join();

    EXPECT_GT (countedCalls, 100u);
    EXPECT_FALSE (firstBad.found()) << "channel " << firstBad.channel << " sample " << firstBad.index << " is " << firstBad.value;
    EXPECT_EQ (allocations, AllocationCount {});
}
