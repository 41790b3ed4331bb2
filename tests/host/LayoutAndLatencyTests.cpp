#include "PluginHost.h"

using namespace velmor::host;

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set input, output;
    bool accepted;
};
} // namespace

TEST_F (PluginHostTest, OnlyStereoInStereoOutIsAccepted)
{
    const LayoutCase cases[] = {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, mono out", Set::mono(), Set::mono(), false },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "5.1 in, 5.1 out", Set::create5point1(), Set::create5point1(), false },
        // VST3 lets a host switch any bus off: the wrapper accepts a deactivated bus whatever the
        // processor says, and asks it about the layout with the bus's last enabled set.
        { "input off, stereo out", Set::disabled(), Set::stereo(), true },
        { "stereo in, output off", Set::stereo(), Set::disabled(), true },
        { "mono in, output off", Set::mono(), Set::disabled(), false },
    };

    plugin->releaseResources();

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

// Each layout a host may pick plays: prepared in it, every module on, the output stays finite and
// normal, and the host can go back to stereo.
TEST_F (PluginHostTest, PlaysInEveryAcceptedLayout)
{
    switchEveryModuleOn (*plugin);

    const LayoutCase cases[] = {
        { "input off, stereo out", Set::disabled(), Set::stereo(), true },
        { "stereo in, output off", Set::stereo(), Set::disabled(), true },
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);

        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        prepare (*plugin, 48000.0, 256);

        NoisySignal signal (48000.0);
        juce::AudioBuffer<float> block (2, 256);
        for (int b = 0; b < 64; ++b)
        {
            signal.fill (block);
            process (*plugin, block);
            const auto bad = findBadSample (block);
            ASSERT_FALSE (bad.found()) << "block " << b << " channel " << bad.channel << " sample " << bad.index;
        }
    }

    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

// The denoiser's dry path waits for the network's two-frame lag plus the frame being collected, less
// the sample in hand.
constexpr int denoiserLatency = 3 * 480 - 1;

// The oversampler's latency always; the denoiser's on top in AI gate mode at 48 kHz only.
TEST_F (PluginHostTest, ReportedLatencyFollowsRateAndGateMode)
{
    const int oversampler = settledLatency (*plugin);
    EXPECT_GT (oversampler, 0);
    EXPECT_LT (oversampler, 64);

    prepare (*plugin, 48000.0, 512);
    EXPECT_EQ (settledLatency (*plugin), oversampler);

    setNormalised (*plugin, "control_gate_mode", 1.0f);
    prepare (*plugin, 44100.0, 512);
    EXPECT_EQ (settledLatency (*plugin), oversampler);

    prepare (*plugin, 48000.0, 512);
    EXPECT_EQ (settledLatency (*plugin), oversampler + denoiserLatency);

    prepare (*plugin, 96000.0, 512);
    EXPECT_EQ (settledLatency (*plugin), oversampler);

    // Switching the mode while playing: the block notices it, and the host hears of it from the
    // plug-in's message thread.
    prepare (*plugin, 48000.0, 512);
    setNormalised (*plugin, "control_gate_mode", 0.0f);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    process (*plugin, block);
    EXPECT_EQ (waitForLatency (*plugin, oversampler), oversampler);

    setNormalised (*plugin, "control_gate_mode", 1.0f);
    process (*plugin, block);
    EXPECT_EQ (waitForLatency (*plugin, oversampler + denoiserLatency), oversampler + denoiserLatency);
}

// Studio mode, a per-user setting read when an instance is made, adds the linear-phase EQ.
TEST (PluginHostStudioMode, AddsTheLinearPhaseLatency)
{
    int normal = 0;
    {
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);
        normal = settledLatency (*plugin);
    }

    const auto setting = pluginSettingsFile ("qualityMode.settings");
    ASSERT_TRUE (setting.getParentDirectory().createDirectory());
    ASSERT_TRUE (setting.replaceWithText ("1"));

    auto studio = createInstance();
    setting.deleteFile();
    ASSERT_NE (studio, nullptr);
    EXPECT_EQ (settledLatency (*studio), normal + 511);
}
