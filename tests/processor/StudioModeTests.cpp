#include "common/TestHelpers.h"

#include "processor/ParameterIDs.h"

using namespace velmor::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct Run
{
    juce::AudioBuffer<float> output;
    int reportedLatency;
};

// An impulse through a fresh processor in the given quality mode, with the Character module on or off.
Run renderImpulse (int qualityMode, bool characterOn)
{
    auto processor = makeProcessor();
    processor->setQualityMode (qualityMode);
    setParameter (*processor, ParamIDs::characterActive, characterOn ? 1.0f : 0.0f);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, 8192);
    fillImpulse (input, 100, 0.5f);
    auto output = render (*processor, input, blockSize);
    const int latency = processor->getLatencySamples();
    processor->releaseResources();
    return { std::move (output), latency };
}

// The lag of b behind a (within ±range) at which the two outputs line up best.
int alignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offset, int range)
{
    int bestLag = 0;
    double best = -1.0;
    for (int lag = offset - range; lag <= offset + range; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (i + lag >= 0 && i + lag < b.getNumSamples())
                sum += (double) a.getSample (0, i) * b.getSample (0, i + lag);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

class StudioMode : public SettingsTest
{
};
} // namespace

// The processor reports 511 samples more in studio mode, and both studio paths (the linear-phase filter and
// the bypassed Character module) really are 511 samples later than the ordinary path.
TEST_F (StudioMode, StudioPathsAreDelayedByExactlyTheAddedLatency)
{
    const auto ordinary = renderImpulse (0, false);
    const auto studioFiltered = renderImpulse (1, true);
    const auto studioBypassed = renderImpulse (1, false);

    EXPECT_EQ (studioFiltered.reportedLatency - ordinary.reportedLatency, 511);
    EXPECT_EQ (studioBypassed.reportedLatency, studioFiltered.reportedLatency);

    EXPECT_EQ (alignment (ordinary.output, studioBypassed.output, 511, 8), 511);
    EXPECT_EQ (alignment (studioBypassed.output, studioFiltered.output, 0, 8), 0);
    EXPECT_EQ (peakIndex (studioFiltered.output, 0), peakIndex (studioBypassed.output, 0));
    EXPECT_EQ (peakIndex (studioFiltered.output, 1), peakIndex (studioBypassed.output, 1));
}
