#include "AirExciter.h"

#include "DspMath.h"

namespace
{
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
        for (auto& filter : band.highPass)
            filter.coefficients = shared;
    }
    reset();
}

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
        band.amount = band.targetAmount;
    }
    idle = true;
}

void AirExciter::setBandTargetAmount (int band, float target) noexcept
{
    if (band >= 0 && band < numBands)
        bands[(size_t) band].targetAmount = juce::jlimit (0.0f, 1.0f, target);
}

void AirExciter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (channels == 0 || numSamples == 0)
        return;

    bool settled = true;
    for (const auto& band : bands)
        settled = settled && band.targetAmount <= 0.0f && band.amount < settledAmount;

    if (settled)
    {
        idle = true;
        return;
    }

    if (idle)
    {
        reset(); // a fresh start: filters and envelopes from zero, amounts at their targets
        idle = false;
    }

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
