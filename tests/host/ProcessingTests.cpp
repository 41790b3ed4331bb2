#include "AllocationCounter.h"
#include "ExpectedParameters.h"
#include "PluginHost.h"

#include <atomic>
#include <vector>

using namespace velmor::host;

namespace
{
enum class Settings { defaults, everyModuleOn };

struct SweepCase
{
    Settings settings;
    double sampleRate;
};

std::string caseName (const SweepCase& c)
{
    return std::string (c.settings == Settings::defaults ? "Defaults" : "EveryModuleOn")
         + std::to_string ((int) c.sampleRate);
}

std::string testName (const testing::TestParamInfo<SweepCase>& info) { return caseName (info.param); }

void PrintTo (const SweepCase& c, std::ostream* stream) { *stream << caseName (c); }

constexpr int blockSizes[] = { 1, 17, 64, 128, 512, 2048 };
constexpr int warmUpBlocks = 8;
constexpr double secondsPerSize = 0.25;

class BlockSweep : public PluginHostTest, public testing::WithParamInterface<SweepCase> {};

// Plays blocks of the noisy signal on an audio thread of its own; counts what the process calls
// after the warm-up allocate, and finds the first bad output sample. The callback may change
// parameters before each block, as host automation does.
struct PlayResult
{
    AllocationCount allocations;
    size_t countedCalls = 0;
    BadSample firstBad;
};

template <typename BeforeBlock>
PlayResult play (Instance& plugin, double sampleRate, int blockSize, int blocks, BeforeBlock&& beforeBlock)
{
    PlayResult result;

    onAudioThread ([&]
    {
        NoisySignal signal (sampleRate);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        for (int b = 0; b < warmUpBlocks + blocks; ++b)
        {
            beforeBlock (b);
            signal.fill (block);

            if (b < warmUpBlocks)
            {
                process (plugin, block, midi);
            }
            else
            {
                ScopedAllocationCounter counter;
                process (plugin, block, midi);
                result.allocations += counter.count();
                ++result.countedCalls;
            }

            if (const auto bad = findBadSample (block); bad.found() && ! result.firstBad.found())
                result.firstBad = bad;
        }
    });

    return result;
}

PlayResult play (Instance& plugin, double sampleRate, int blockSize, int blocks)
{
    return play (plugin, sampleRate, blockSize, blocks, [] (int) {});
}

void expectCleanOutput (const PlayResult& result)
{
    EXPECT_FALSE (result.firstBad.found()) << "channel " << result.firstBad.channel << " sample "
                                           << result.firstBad.index << " is " << result.firstBad.value;
}
} // namespace

// Every block size at every rate, prepared at that size: the output stays finite and normal,
// and after a short warm-up the plug-in allocates and frees nothing while processing.
TEST_P (BlockSweep, OutputIsCleanAndProcessingNeverAllocates)
{
    const double sampleRate = GetParam().sampleRate;

    if (GetParam().settings == Settings::everyModuleOn)
        switchEveryModuleOn (*plugin);

    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        prepare (*plugin, sampleRate, blockSize);

        const auto result = play (*plugin, sampleRate, blockSize,
                                  juce::jmax (warmUpBlocks, (int) (secondsPerSize * sampleRate / blockSize)));
        expectCleanOutput (result);
        EXPECT_EQ (result.allocations, AllocationCount {});
    }
}

INSTANTIATE_TEST_SUITE_P (HostBlocks, BlockSweep,
                          testing::Values (SweepCase { Settings::defaults, 44100.0 },
                                           SweepCase { Settings::defaults, 48000.0 },
                                           SweepCase { Settings::defaults, 96000.0 },
                                           SweepCase { Settings::everyModuleOn, 44100.0 },
                                           SweepCase { Settings::everyModuleOn, 48000.0 },
                                           SweepCase { Settings::everyModuleOn, 96000.0 }),
                          testName);

// Hosts send blocks of any length up to the announced maximum, changing from one call to the next,
// and empty ones to pass parameter changes alone.
TEST_F (PluginHostTest, VaryingBlockLengthsWithinThePreparedSize)
{
    switchEveryModuleOn (*plugin);
    prepare (*plugin, 48000.0, 512);

    constexpr int lengths[] = { 512, 1, 17, 0, 333, 64, 511, 2, 128, 0, 500, 7 };
    PlayResult result;

    onAudioThread ([&]
    {
        NoisySignal signal (48000.0);
        juce::AudioBuffer<float> storage (2, 512);
        juce::MidiBuffer midi;

        for (int pass = 0; pass < 20; ++pass)
            for (const int length : lengths)
            {
                juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, length);
                signal.fill (block);

                if (pass == 0)
                {
                    process (*plugin, block, midi);
                }
                else
                {
                    ScopedAllocationCounter counter;
                    process (*plugin, block, midi);
                    result.allocations += counter.count();
                    ++result.countedCalls;
                }

                if (const auto bad = findBadSample (block); bad.found() && ! result.firstBad.found())
                    result.firstBad = bad;
            }
    });

    expectCleanOutput (result);
    EXPECT_EQ (result.allocations, AllocationCount {});
}

// Host automation arrives inside the process call: applying it must not allocate either. Three
// passes over every parameter, a few changes per block.
TEST_F (PluginHostTest, AutomationWhilePlayingNeverAllocates)
{
    prepare (*plugin, 48000.0, 128);

    std::vector<Parameter*> targets;
    for (const auto& expected : expectedParameters)
        targets.push_back (&parameter (*plugin, expected.id));

    constexpr int changesPerBlock = 4;
    const int blocks = 3 * (int) targets.size() / changesPerBlock;

    // Changes run through the warm-up too: the wrapper's first parameter change on a thread sets
    // up that thread's storage once.
    const auto result = play (*plugin, 48000.0, 128, blocks, [&] (int b)
    {
        for (int c = 0; c < changesPerBlock; ++c)
        {
            const auto i = (size_t) (b * changesPerBlock + c);
            targets[i % targets.size()]->setValue ((float) ((i + i / targets.size()) % 5) / 4.0f);
        }
    });

    expectCleanOutput (result);
    EXPECT_EQ (result.allocations, AllocationCount {});
}

// Switching the AI gate mode at 48 kHz changes the latency: the process call only notices it, and the
// host hears of it from the plug-in's message thread (the framework's notification posts a message,
// which allocates).
TEST_F (PluginHostTest, GateModeSwitchWhilePlayingNeverAllocates)
{
    prepare (*plugin, 48000.0, 128);
    const int withoutDenoiser = settledLatency (*plugin);
    auto& gateMode = parameter (*plugin, "control_gate_mode");
    auto& gain = parameter (*plugin, "control_gain_db");

    // Seven switches: the AI mode is on at the end.
    const auto result = play (*plugin, 48000.0, 128, 28, [&] (int b)
    {
        if (b < warmUpBlocks)
            gain.setValue ((float) b / (float) warmUpBlocks);
        else if (b % 4 == 0)
            gateMode.setValue (gateMode.getValue() > 0.5f ? 0.0f : 1.0f);
    });

    expectCleanOutput (result);
    EXPECT_EQ (result.allocations, AllocationCount {});
    ASSERT_GT (gateMode.getValue(), 0.5f);
    constexpr int denoiserLatency = 3 * 480 - 1;
    EXPECT_EQ (waitForLatency (*plugin, withoutDenoiser + denoiserLatency), withoutDenoiser + denoiserLatency);
}

// The counter must see what the plug-in allocates, not only what this host does: the component's
// getState builds XML inside the plug-in and writes it into a fixed stream that never allocates.
TEST_F (PluginHostTest, AllocationCounterSeesThePluginsOwnAllocations)
{
    if (! allocationsAreCounted)
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    std::vector<char> memory (1 << 20);
    bool written = false;

    const auto count = countAllocations ([&] { written = writeComponentState (*plugin, memory.data(), memory.size()); });

    ASSERT_TRUE (written);
    EXPECT_GT (count.allocations, 0u);
    EXPECT_GT (count.releases, 0u);

    // And it stays quiet when nothing allocates.
    std::vector<float> samples (512);
    EXPECT_EQ (countAllocations ([&] { for (auto& s : samples) s += 1.0f; }).total(), 0u);
}

// Automation at its finest grain through the wrapper: a new random value for every parameter in
// every block of 32 samples, every module on, for one second.
TEST_F (PluginHostTest, RandomAutomationEvery32Samples)
{
    switchEveryModuleOn (*plugin);
    prepare (*plugin, 44100.0, 32);

    const auto targets = visibleParameters (*plugin);
    juce::Random random (32);

    const auto result = play (*plugin, 44100.0, 32, 44100 / 32, [&] (int)
    {
        for (auto* p : targets)
            p->setValue (random.nextFloat());
    });

    expectCleanOutput (result);
    EXPECT_EQ (result.allocations, AllocationCount {});
}

// A host's editor or control surface moves parameters on a thread of its own while the audio
// thread plays: 500 rounds of random values for every parameter, racing the process calls.
TEST_F (PluginHostTest, BackgroundThreadSetsParametersWhileAudioPlays)
{
    switchEveryModuleOn (*plugin);
    prepare (*plugin, 48000.0, 64);

    const auto targets = visibleParameters (*plugin);
    std::atomic<bool> firstRoundDone { false }, counting { false }, finished { false };

    std::thread background ([&]
    {
        juce::Random random (500);

        for (int round = 0; round < 500; ++round)
        {
            for (auto* p : targets)
                p->setValue (random.nextFloat());

            // The rest races the counted process calls.
            if (round == 0)
            {
                firstRoundDone = true;
                while (! counting)
                    std::this_thread::yield();
            }

            std::this_thread::yield();
        }
        finished = true;
    });

    PlayResult result;
    onAudioThread ([&]
    {
        NoisySignal signal (48000.0);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;

        // The warm-up lasts until the first round of changes has reached the plug-in: the first
        // change the wrapper sees on a thread sets up that thread's storage for the plug-in's
        // thread locals (glibc allocates it for a loaded library on first use).
        for (int b = 0; b < warmUpBlocks || ! firstRoundDone; ++b)
        {
            signal.fill (block);
            process (*plugin, block, midi);
        }
        signal.fill (block);
        process (*plugin, block, midi);
        counting = true;

        // At least as long as the rounds last, and some blocks after.
        for (int after = 0; after < 16; after += finished ? 1 : 0)
        {
            signal.fill (block);
            {
                ScopedAllocationCounter counter;
                process (*plugin, block, midi);
                result.allocations += counter.count();
                ++result.countedCalls;
            }

            if (const auto bad = findBadSample (block); bad.found() && ! result.firstBad.found())
                result.firstBad = bad;
        }
    });
    background.join();

    expectCleanOutput (result);
    EXPECT_EQ (result.allocations, AllocationCount {});
}

// A host changes rate and block size by preparing again without releasing first; the plug-in must
// follow every change, including to a smaller block than before.
TEST_F (PluginHostTest, RateAndBlockSizeChangesWithoutARelease)
{
    switchEveryModuleOn (*plugin);

    struct Setup { double rate; int blockSize; };
    constexpr Setup setups[] = { { 96000.0, 64 }, { 44100.0, 2048 }, { 48000.0, 1 }, { 48000.0, 1024 },
                                 { 96000.0, 17 }, { 44100.0, 256 } };

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (std::to_string ((int) setup.rate) + " Hz / " + std::to_string (setup.blockSize));
        plugin->prepareToPlay (setup.rate, setup.blockSize);
        pumpMessages();
        ASSERT_EQ (plugin->getBlockSize(), setup.blockSize);
        ASSERT_EQ (plugin->getSampleRate(), setup.rate);

        const auto result = play (*plugin, setup.rate, setup.blockSize,
                                  juce::jmax (warmUpBlocks, (int) (0.1 * setup.rate / setup.blockSize)));
        expectCleanOutput (result);
        EXPECT_EQ (result.allocations, AllocationCount {});
    }
}
