#include "common/TestHelpers.h"
#include "dsp/AllocationCounter.h"

#include <cmath>

// The whole chain as a host drives it, checked for what must hold whatever each unit does: finite,
// normal output below the limiter's clip level, and no heap traffic while processing. These
// scenarios are also the realtime sanitizer's (processBlock is marked nonblocking there), so they
// keep to what a host does between blocks: parameters change between calls, never inside one.
// Switching the AI gate while playing changes the latency; processBlock only notices it and the
// message thread tells the host, because JUCE 7.0.5's AudioProcessor::setLatencySamples takes the
// listener lock for each listener and the VST3 wrapper's listener posts a message, which allocates.
using namespace velmor::test;

namespace
{
enum class Chain { defaults, everyModuleOn };

struct ChainCase
{
    Chain chain;
    juce::AudioProcessor::WrapperType wrapper;
};

std::string caseName (const ChainCase& c)
{
    return std::string (c.chain == Chain::defaults ? "Defaults" : "EveryModuleOn")
         + (c.wrapper == juce::AudioProcessor::wrapperType_Standalone ? "Standalone" : "Plugin");
}

void PrintTo (const ChainCase& c, std::ostream* stream) { *stream << caseName (c); }

// Every module switch on, every continuous knob mid-range, the AI gate instead of the expander.
void switchEveryModuleOn (VelmorAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr)
            continue;

        const auto& id = withId->paramID;
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            if (id.endsWith ("_active") || id.endsWith ("_on"))
                parameter->setValueNotifyingHost (1.0f);
        }
        else if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        {
            parameter->setValueNotifyingHost (0.5f);
        }
    }

    setParameter (processor, ParamIDs::controlGateMode, 1.0f);
}

// Noise with a tone, the last quarter of every 0.2 s silent so decaying tails pass the denormal range.
struct TestSignal
{
    explicit TestSignal (double rate) : sampleRate (rate) {}

    void fill (juce::AudioBuffer<float>& block)
    {
        const auto period = (juce::int64) (sampleRate * 0.2);
        for (int i = 0; i < block.getNumSamples(); ++i, ++position)
        {
            const bool loud = position % period < period * 3 / 4;
            const float tone = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) position / sampleRate);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, loud ? tone + 0.5f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
        }
    }

    double sampleRate;
    juce::Random random { 77 };
    juce::int64 position = 0;
};

struct PlayResult
{
    int allocations = 0;
    int badChannel = -1, badIndex = -1;
    float badValue = 0.0f;
};

// Plays `seconds` of the signal in blocks of `length`, counting heap traffic inside processBlock
// after a short warm-up and keeping the first sample that is not finite, is denormal or is above
// the limiter's clip level.
PlayResult play (VelmorAudioProcessor& processor, TestSignal& signal, int length, double seconds)
{
    constexpr int warmUpBlocks = 4;
    const int blocks = warmUpBlocks + juce::jmax (8, (int) (seconds * signal.sampleRate / length));

    PlayResult result;
    juce::AudioBuffer<float> block (2, length);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        signal.fill (block);
        {
            ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            if (b >= warmUpBlocks)
                result.allocations += counter.get();
        }

        for (int ch = 0; ch < 2 && result.badIndex < 0; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float v = block.getSample (ch, i);
                const int kind = std::fpclassify (v);
                if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL
                    || std::abs (v) > OutputLimiter::clipLevel + 1.0e-6f)
                {
                    result.badChannel = ch;
                    result.badIndex = b * length + i;
                    result.badValue = v;
                    break;
                }
            }
    }

    return result;
}

void expectClean (const PlayResult& result)
{
    EXPECT_LT (result.badIndex, 0) << "channel " << result.badChannel << " sample " << result.badIndex
                                   << " is " << result.badValue;
    EXPECT_EQ (result.allocations, 0);
}

class ChainRobustness : public SettingsTest, public testing::WithParamInterface<ChainCase> {};
class ChainLatencyReport : public SettingsTest {};
} // namespace

// Each rate with blocks from 1 to 2048, prepared again for every size without a release in between,
// then blocks of twice the prepared size, which the processor must cut up itself.
TEST_P (ChainRobustness, EveryRateAndBlockSizeIncludingTwiceThePreparedSize)
{
    auto processor = makeProcessor (GetParam().wrapper);
    if (GetParam().chain == Chain::everyModuleOn)
        switchEveryModuleOn (*processor);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        TestSignal signal (rate);

        for (const int size : { 1, 17, 128, 512, 2048 })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, prepared for " + std::to_string (size));
            processor->prepareToPlay (rate, size);

            {
                SCOPED_TRACE ("blocks of the prepared size");
                expectClean (play (*processor, signal, size, 0.1));
            }
            {
                SCOPED_TRACE ("blocks of twice the prepared size");
                expectClean (play (*processor, signal, 2 * size, 0.1));
            }
        }
    }
}

// Knobs moving between blocks, as automation from a host thread does: every parameter through its
// range while the chain plays in small blocks.
TEST_P (ChainRobustness, ParametersSweptBetweenBlocks)
{
    auto processor = makeProcessor (GetParam().wrapper);
    if (GetParam().chain == Chain::everyModuleOn)
        switchEveryModuleOn (*processor);

    processor->prepareToPlay (48000.0, 64);
    TestSignal signal (48000.0);

    std::vector<juce::AudioProcessorParameter*> knobs;
    for (auto* parameter : processor->getParameters())
        if (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter) != nullptr)
            knobs.push_back (parameter);

    for (int step = 0; step <= 8; ++step)
    {
        for (size_t k = 0; k < knobs.size(); ++k)
            knobs[k]->setValueNotifyingHost ((float) ((step + (int) k) % 9) / 8.0f);

        SCOPED_TRACE ("step " + std::to_string (step));
        expectClean (play (*processor, signal, 64, 0.02));
    }
}

INSTANTIATE_TEST_SUITE_P (Chains, ChainRobustness,
                          testing::Values (ChainCase { Chain::defaults, juce::AudioProcessor::wrapperType_VST3 },
                                           ChainCase { Chain::everyModuleOn, juce::AudioProcessor::wrapperType_VST3 },
                                           ChainCase { Chain::everyModuleOn, juce::AudioProcessor::wrapperType_Standalone }),
                          [] (const testing::TestParamInfo<ChainCase>& info) { return caseName (info.param); });

// A host's wrapper always listens. Each switch of the AI gate while playing at 48 kHz reaches the
// listener on the message thread, never inside processBlock, which neither allocates nor (under the
// realtime sanitizer) locks.
TEST_F (ChainLatencyReport, GateSwitchesWhilePlayingReachTheListenerFromTheMessageThread)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;
            ++changes;
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
        }
        int changes = 0, offMessageThread = 0;
    } listener;

    auto processor = makeProcessor();
    processor->addListener (&listener);
    processor->prepareToPlay (48000.0, 128);
    const int withoutDenoiser = processor->getLatencySamples();
    listener.changes = 0;

    TestSignal signal (48000.0);
    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer midi;
    int allocations = 0;

    for (int change = 1; change <= 6; ++change)
    {
        const bool aiMode = change % 2 == 1;
        setParameter (*processor, ParamIDs::controlGateMode, aiMode ? 1.0f : 0.0f);

        for (int b = 0; b < 4; ++b)
        {
            signal.fill (block);
            ScopedAllocationCounter counter;
            processor->processBlock (block, midi);
            allocations += counter.get();
        }
        EXPECT_EQ (listener.changes, change - 1) << "reported inside processBlock";

        const int expected = withoutDenoiser + (aiMode ? AiDenoiser::latencySamples : 0);
        EXPECT_EQ (waitForLatency (*processor, expected), expected) << "change " << change;
        EXPECT_EQ (listener.changes, change);
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (listener.offMessageThread, 0);
    processor->removeListener (&listener);
}
