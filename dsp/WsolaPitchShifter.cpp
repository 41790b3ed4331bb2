#include "WsolaPitchShifter.h"

#include "DspMath.h"

#include <cmath>

namespace
{
// Below any normalised correlation, so the first lag tried is taken.
constexpr double scoreStart = -1.0e18;

int powerOfTwoAtLeast (int n) noexcept
{
    return juce::nextPowerOfTwo (juce::jmax (1, n));
}
} // namespace

void WsolaPitchShifter::prepare (double rate)
{
    sampleRate = rate;
    const float fs = (float) rate;

    glideLength = juce::jmax (1, (int) (0.01f * fs));
    maximumGrain = juce::jmax (64, (int) (0.08f * fs));
    const int quarter = maximumGrain / 4;
    // The overlap is a quarter of the window and the window never exceeds maximumGrain here, so a
    // tail fits in this capacity.
    tailCapacity = juce::jmax (1, quarter);
    margin = juce::jmax (0, quarter);
    window = juce::jlimit (juce::jmax (4, (int) (0.005f * fs)), maximumGrain, (int) (windowTimeMs * 0.001f * fs));

    // The input, resampled and output rings are rounded up to powers of two for masked indexes; being
    // larger than the least they need changes nothing else.
    inputRingSize = powerOfTwoAtLeast (juce::jmax (4096, (int) (0.05 * rate)));
    resampledRingSize = powerOfTwoAtLeast (4 * (maximumGrain + margin) + 64);
    outputRingSize = powerOfTwoAtLeast (juce::jmax (65536, 4 * maximumGrain));
    dryDelaySize = juce::jmax (1, 4 * (maximumGrain + margin));

    for (auto* ring : { &inputL, &inputR })
        ring->assign ((size_t) inputRingSize, 0.0f);
    for (auto* ring : { &resampledL, &resampledR })
        ring->assign ((size_t) resampledRingSize, 0.0f);
    for (auto* ring : { &tailL, &tailR })
        ring->assign ((size_t) tailCapacity, 0.0f);
    // The search reads at most two radii plus a tail: under one grain.
    searchSpan.assign ((size_t) maximumGrain + 8, 0.0f);
    for (auto* ring : { &outputL, &outputR })
        ring->assign ((size_t) outputRingSize, 0.0f);
    for (auto* ring : { &dryL, &dryR })
        ring->assign ((size_t) dryDelaySize, 0.0f);

    reset();
}

void WsolaPitchShifter::reset() noexcept
{
    for (auto* ring : { &inputL, &inputR, &resampledL, &resampledR, &tailL, &tailR, &outputL, &outputR, &dryL, &dryR })
        std::fill (ring->begin(), ring->end(), 0.0f);

    inputCount = 0;
    readPosition = 0.0;
    resampledCount = 0;
    analysisPosition = 0.0;
    hasTail = false;
    tailLength = 0;
    tailEnergy = 0.0;
    outputWriteCount = 0;
    outputReadCount = 0;
    dryPosition = 0;
    glideRemaining = 0;
    // After a reset there is nothing to glide from, so the ratio starts at its target.
    currentRatio = targetRatio;
    running = false;
}

void WsolaPitchShifter::setSemitones (float semitones) noexcept
{
    setTargetRatio (std::pow (2.0f, semitones / 12.0f));
}

void WsolaPitchShifter::setTargetRatio (float ratio) noexcept
{
    if (juce::approximatelyEqual (ratio, targetRatio))
        return;

    targetRatio = ratio;
    glideRemaining = glideLength;
    // The glide starts from the ratio in use, even in mid-glide. With a glideLength of 441, going
    // from 1.0 to 1.5 adds about 0.0011 per resampled sample.
    glideStep = (ratio - currentRatio) / (float) glideLength;
}

void WsolaPitchShifter::setMix (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

bool WsolaPitchShifter::isBypassed() const noexcept
{
    // The exact comparison with 1 works because the glide's last step assigns targetRatio instead
    // of trusting the summed steps.
    return mix <= 0.0f || (currentRatio == 1.0f && targetRatio == 1.0f) || ! isPrepared();
}

void WsolaPitchShifter::emit (float left, float right) noexcept
{
    if (outputWriteCount - outputReadCount >= outputRingSize)
        ++outputReadCount; // full: the oldest pair goes

    const auto i = dspmath::ringIndex (outputWriteCount, outputRingSize);
    outputL[i] = left;
    outputR[i] = right;
    ++outputWriteCount;
}

bool WsolaPitchShifter::grainStep (bool outputDry) noexcept
{
    const int w = window > 3 ? window : 4;
    const int overlap = juce::jmax (1, w / 4);
    const int mid = juce::jmax (0, w - 2 * overlap);
    const int hop = w - overlap;
    const int radius = juce::jmax (0, w / 4);

    auto o = (std::int64_t) std::llround (analysisPosition);
    if (o < 0)
        return false;

    const int t = tailLength;
    if (resampledCount < o + radius + juce::jmax (w, t))
    {
        // Not all of the search has come in. When the output has nothing left, the grain is searched in what
        // has (the search still lines it up with the tail), and the analysis goes on from there: a gap would
        // be a click.
        const std::int64_t latest = resampledCount - radius - juce::jmax (w, t);
        if (! outputDry || ! hasTail || latest < 0)
            return false;
        o = juce::jmin (o, latest);
        analysisPosition = (double) o;
    }

    auto res = [this] (std::vector<float>& ring, std::int64_t index) -> float& {
        return ring[dspmath::ringIndex (index, resampledRingSize)];
    };

    std::int64_t start = o;
    int fade = hasTail ? juce::jmin (overlap, t) : 0;

    if (hasTail && radius > 0 && t > 0)
    {
        const std::int64_t first = juce::jmax ((std::int64_t) 0, o - radius);
        // Two radii plus a tail stay under a grain, which the search scratch holds.
        const std::int64_t last = juce::jmin (o + radius, first + (std::int64_t) searchSpan.size() - t);

        double energy = 0.0;
        for (int i = 0; i < t; ++i)
        {
            const double v = res (resampledL, first + i);
            energy += v * v;
        }

        // The searched stretch in one straight line, so each lag is one vectorised dot product.
        const auto spanLength = (size_t) (last - first + t);
        for (size_t i = 0; i < spanLength; ++i)
            searchSpan[i] = res (resampledL, first + (std::int64_t) i);

        double best = scoreStart;
        std::int64_t winner = first;
        for (std::int64_t j = first; j <= last; ++j)
        {
            const double dot = dspmath::dotProduct (searchSpan.data() + (j - first), tailL.data(), t);

            const double score = dot / (std::sqrt (tailEnergy * juce::jmax (0.0, energy)) + 1.0e-9);
            if (score > best)
            {
                best = score;
                winner = j;
            }

            if (j < last)
            {
                const double in = res (resampledL, j + t), out = res (resampledL, j);
                energy += in * in - out * out;
            }
        }

        start = winner;
        fade = juce::jmin (overlap, t);
    }

    for (int k = 0; k < overlap; ++k)
    {
        float left = res (resampledL, start + k), right = res (resampledR, start + k);
        if (k < fade)
        {
            const float b = (1.0f - std::cos (juce::MathConstants<float>::pi * (float) k / (float) fade
                                              + juce::MathConstants<float>::pi)) * 0.5f;
            left = b * tailL[(size_t) k] + (1.0f - b) * left;
            right = b * tailR[(size_t) k] + (1.0f - b) * right;
        }
        emit (left, right);
    }

    for (int k = 0; k < mid; ++k)
        emit (res (resampledL, start + overlap + k), res (resampledR, start + overlap + k));

    tailLength = overlap;
    tailEnergy = 0.0;
    for (int k = 0; k < overlap; ++k)
    {
        const std::int64_t index = start + overlap + mid + k;
        tailL[(size_t) k] = res (resampledL, index);
        tailR[(size_t) k] = res (resampledR, index);
        tailEnergy += (double) tailL[(size_t) k] * (double) tailL[(size_t) k];
    }

    hasTail = true;
    analysisPosition += (double) hop / juce::jmax ((double) targetRatio, 1.0e-6);
    return true;
}

void WsolaPitchShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (channels == 0 || isBypassed())
    {
        running = false;
        return;
    }

    if (! running)
    {
        if (inputCount > 0)
            reset(); // resuming: what the rings hold is from before the bypass
        running = true;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    const int w = window > 3 ? window : 4;

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float l = dspmath::finiteOrZero (left[n]);
        const float r = right != nullptr ? dspmath::finiteOrZero (right[n]) : l;

        const float dl = dryL[(size_t) dryPosition], dr = dryR[(size_t) dryPosition];
        dryL[(size_t) dryPosition] = l;
        dryR[(size_t) dryPosition] = r;
        if (++dryPosition >= dryDelaySize)
            dryPosition = 0;

        const auto in = dspmath::ringIndex (inputCount, inputRingSize);
        inputL[in] = l;
        inputR[in] = r;
        ++inputCount;

        const double need = (double) (juce::jmax (w, tailLength) + juce::jmax (0, w / 4) + 8);
        while ((double) resampledCount - analysisPosition < need)
        {
            const auto f = (std::int64_t) readPosition;
            if (f + 1 >= inputCount)
                break;

            const float u = (float) (readPosition - (double) f);
            const auto i0 = dspmath::ringIndex (f, inputRingSize), i1 = dspmath::ringIndex (f + 1, inputRingSize);
            const auto out = dspmath::ringIndex (resampledCount, resampledRingSize);
            resampledL[out] = (1.0f - u) * inputL[i0] + u * inputL[i1];
            resampledR[out] = (1.0f - u) * inputR[i0] + u * inputR[i1];
            ++resampledCount;
            readPosition += (double) currentRatio;

            if (glideRemaining >= 1)
            {
                --glideRemaining;
                currentRatio += glideStep;
                if (glideRemaining == 0)
                    currentRatio = targetRatio;
            }
        }

        while (grainStep (false))
        {
        }
        if (outputReadCount >= outputWriteCount)
            grainStep (true);

        float wetL = 0.0f, wetR = 0.0f;
        if (outputReadCount < outputWriteCount)
        {
            const auto i = dspmath::ringIndex (outputReadCount, outputRingSize);
            wetL = outputL[i];
            wetR = outputR[i];
            ++outputReadCount;
        }

        left[n] = (1.0f - mix) * dl + mix * wetL;
        if (right != nullptr)
            right[n] = (1.0f - mix) * dr + mix * wetR;
    }
}
