/*
 * Brightens a signal by adding high-passed copies of it back on top, one per band, each with a
 * gain that shrinks as that band gets louder. prepare fixes the rate and has to run before
 * configureBand, which derives filter and envelope coefficients from it. Targets set between
 * blocks are glided to inside the two processing methods, which compute the same result, one in
 * short stretches and one sample by sample. Both share filters, envelopes and amounts, and both
 * first ask startBlock whether there is anything to do.
 */
#include "AirExciter.h"

#include "DspMath.h"

#include <algorithm>

namespace
{
// A one-pole glide approaches zero without landing on it, so below this a band counts as off.
// Falling from 1 to 0.0001 takes about nine time constants.
constexpr float settledAmount = 0.0001f;
constexpr float fadeFloorDb = -85.0f; // nothing is added below this band level …
constexpr float fadeRangeDb = 15.0f;  // … and all of it from 15 dB above
} // namespace

AirExciter::AirExciter()
{
    // Second-order coefficient objects from the start; each band's two filters share one.
    for (auto& band : bands)
    {
        auto shared = juce::dsp::IIR::Coefficients<float>::Ptr (new juce::dsp::IIR::Coefficients<float> (
            juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, band.frequencyHz, band.q)));
        // configureBand writes through the first filter's pointer, so sharing one object updates
        // both channels together.
        for (auto& filter : band.highPass)
            filter.coefficients = shared;
    }
    reset();
}

// Does not redo the bands' attack, release or filter design, so after a rate change each band
// needs configureBand again.
void AirExciter::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    amountSmoothing = dspmath::onePoleStepSize (0.01, sampleRate);
}

void AirExciter::configureBand (int index, float frequencyHz, float q, float thresholdDb, float ratio, float boostDb,
                                float attackMs, float releaseMs)
{
    if (index < 0 || index >= numBands)
        return;

    auto& band = bands[(size_t) index];
    band.frequencyHz = frequencyHz;
    band.q = q;
    band.thresholdDb = thresholdDb;
    // A ratio below 1 would make 1 - 1/ratio negative and turn the reduction into extra boost;
    // zero would divide by zero.
    band.ratio = juce::jmax (1.0f, ratio);
    band.boostDb = boostDb;
    band.attackMs = attackMs;
    band.releaseMs = releaseMs;
    band.attackCoef = dspmath::onePoleStepSize (attackMs * 0.001, sampleRate);
    band.releaseCoef = dspmath::onePoleStepSize (releaseMs * 0.001, sampleRate);

    *band.highPass[0].coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, (float) dspmath::clampDesignFrequency (frequencyHz, sampleRate), q);
}

void AirExciter::reset() noexcept
{
    for (auto& band : bands)
    {
        for (auto& filter : band.highPass)
            filter.reset();
        band.envelope = 0.0f;
        // Snapping to the target lets a band whose target is zero count as settled at once, with
        // no old amount left to fade out.
        band.amount = band.targetAmount;
    }
    idle = true;
}

void AirExciter::setBandTargetAmount (int band, float target) noexcept
{
    if (band >= 0 && band < numBands)
        bands[(size_t) band].targetAmount = juce::jlimit (0.0f, 1.0f, target);
}

// Returns true when the block can be skipped. A target of zero is not enough: the amounts must
// have glided down too, so switching off fades out instead of cutting.
bool AirExciter::startBlock() noexcept
{
    bool settled = true;
    for (const auto& band : bands)
        settled = settled && band.targetAmount <= 0.0f && band.amount < settledAmount;

    if (settled)
    {
        idle = true;
        return true;
    }

    if (idle)
    {
        // A fresh start: filters and envelopes from zero, and the amounts glide up from zero, so that the
        // filters' start is not heard as a click.
        reset();
        // Must come after reset, which has just copied the targets into the amounts and set idle
        // again.
        for (auto& band : bands)
            band.amount = 0.0f;
        idle = false;
    }
    return false;
}

void AirExciter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    // startBlock is tested last, so an empty buffer leaves the idle state alone.
    if (channels == 0 || numSamples == 0 || startBlock())
        return;

    constexpr int stretch = 64;
    float* const data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    // The state carried between stretches lives in the bands, so the split is not heard: 150
    // samples run as 64, 64 and 22.
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = juce::jmin (stretch, numSamples - start);
        float x[2][stretch], sum[2][stretch] {};
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                x[ch][i] = dspmath::finiteOrZero (data[ch][start + i]);

        for (auto& band : bands)
        {
            float amount[stretch], envelope[stretch], level[stretch], gainDb[stretch], fade[stretch], gain[stretch];
            float h[2][stretch];

            float a = band.amount;
            for (int i = 0; i < n; ++i)
            {
                a += amountSmoothing * (band.targetAmount - a);
                amount[i] = a;
            }
            band.amount = a;

            // The filters work in place, and x is still needed as the dry signal and as the input
            // of the next band.
            for (int ch = 0; ch < channels; ++ch)
                std::copy (x[ch], x[ch] + n, h[ch]);
            if (channels == 2)
                dspmath::IirFilter::processPair (band.highPass[0], h[0], band.highPass[1], h[1], n);
            else
                band.highPass[0].process (h[0], n);

            // The peak over the channels, as the pair-by-pair form takes it, then the envelope's recurrence.
            for (int i = 0; i < n; ++i)
                envelope[i] = juce::jmax (0.0f, std::abs (h[0][i]));
            if (channels == 2)
                for (int i = 0; i < n; ++i)
                    envelope[i] = juce::jmax (envelope[i], std::abs (h[1][i]));

            float e = band.envelope;
            for (int i = 0; i < n; ++i)
            {
                const float peak = envelope[i];
                e += (peak > e ? band.attackCoef : band.releaseCoef) * (peak - e);
                // The offset keeps the logarithm away from zero in silence; it goes into the
                // stored copy, not into the running envelope.
                envelope[i] = e + 1.0e-9f;
            }
            band.envelope = e;

            dspmath::gainToDb (envelope, level, n);
            // With ratio 4, depth is 0.75: a level of -18 dB over a threshold of -30 dB gives 9 dB
            // of reduction, so a 12 dB boost becomes 3 dB. At -77.5 dB the fade is 0.5.
            const float depth = 1.0f - 1.0f / band.ratio;
            for (int i = 0; i < n; ++i)
            {
                const float reduction = level[i] > band.thresholdDb ? depth * (level[i] - band.thresholdDb) : 0.0f;
                fade[i] = juce::jlimit (0.0f, 1.0f, (level[i] - fadeFloorDb) / fadeRangeDb);
                gainDb[i] = band.boostDb - reduction;
            }
            dspmath::dbToGain (gainDb, gain, n);

            // Both channels take the same gain, since the envelope follows the louder one, which
            // keeps the stereo balance of the added band.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    sum[ch][i] += gain[i] * fade[i] * amount[i] * h[ch][i];
        }

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                data[ch][start + i] = x[ch][i] + sum[ch][i];
    }
}

// The plain form of process: a change to the gain law or the smoothing in one has to be made in
// the other for them to agree.
void AirExciter::processSampleBySample (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (channels == 0 || numSamples == 0 || startBlock())
        return;

    float* data[2] = { buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        float x[2] = { dspmath::finiteOrZero (data[0][i]), channels > 1 ? dspmath::finiteOrZero (data[1][i]) : 0.0f };
        float sum[2] = { 0.0f, 0.0f };

        for (auto& band : bands)
        {
            band.amount += amountSmoothing * (band.targetAmount - band.amount);

            float h[2] = { 0.0f, 0.0f };
            float peak = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
            {
                h[ch] = band.highPass[(size_t) ch].processSample (x[ch]);
                peak = juce::jmax (peak, std::abs (h[ch]));
            }

            band.envelope += (peak > band.envelope ? band.attackCoef : band.releaseCoef) * (peak - band.envelope);

            const float level = dspmath::gainToDb (band.envelope + 1.0e-9f);
            const float reduction = level > band.thresholdDb ? (1.0f - 1.0f / band.ratio) * (level - band.thresholdDb) : 0.0f;
            const float fade = juce::jlimit (0.0f, 1.0f, (level - fadeFloorDb) / fadeRangeDb);
            const float g = dspmath::dbToGain (band.boostDb - reduction) * fade * band.amount;

            for (int ch = 0; ch < channels; ++ch)
                sum[ch] += g * h[ch];
        }

        for (int ch = 0; ch < channels; ++ch)
            data[ch][i] = x[ch] + sum[ch];
    }
}
