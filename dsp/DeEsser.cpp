#include "DeEsser.h"

#include "DspMath.h"

namespace
{
constexpr float detectorQ = 2.0f;
constexpr float cutQ = 2.0f;
constexpr float listenQ = 4.0f;
constexpr float minFrequency = 2000.0f;
constexpr float maxFrequency = 12000.0f;
constexpr float smoothing = 0.3f; // share of the way to the target covered per block

using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

float designFrequency (float frequency, double rate) noexcept
{
    // At a rate of 22.05 kHz a 12 kHz setting is designed at 9922.5 Hz, while frequencyHz keeps
    // the value that was set.
    return static_cast<float> (dspmath::clampDesignFrequency (frequency, rate));
}
} // namespace

DeEsser::DeEsser()
{
    // Second-order coefficient objects from the start: later redesigns only overwrite their numbers,
    // so neither the coefficient storage nor the filter state is reallocated on the audio thread.
    const auto flatBandPass = ArrayCoefficients::makeBandPass (sampleRate, frequencyHz, detectorQ);
    detectorFilter.coefficients = new Coefficients (flatBandPass);

    // With a gain factor of 1 the numerator equals the denominator, so the cut passes its input
    // unchanged until a reduction is designed.
    auto cut = Coefficients::Ptr (new Coefficients (ArrayCoefficients::makePeakFilter (sampleRate, frequencyHz, cutQ, 1.0f)));
    auto listenBand = Coefficients::Ptr (new Coefficients (ArrayCoefficients::makeBandPass (sampleRate, frequencyHz, listenQ)));

    for (auto& filter : cutFilters)
        filter.coefficients = cut;
    for (auto& filter : listenFilters)
        filter.coefficients = listenBand;

    reset();
}

void DeEsser::prepare (double rate)
{
    sampleRate = rate;
    listenFade.prepare ((int) std::lround (listenFadeSeconds * rate));
    updateDetectorFilter();
    updateCutFilter (0.0f);
    updateListenFilters();
    reset();
}

void DeEsser::reset()
{
    reductionDb = 0.0f;
    listenFade.reset();
    if (listen)
        listenFade.setFull();
    detectorFilter.reset();
    for (auto& filter : cutFilters)
        filter.reset();
    for (auto& filter : listenFilters)
        filter.reset();
}

void DeEsser::setAmount (float newAmount)
{
    amount = juce::jlimit (0.0f, 100.0f, newAmount);
}

void DeEsser::setFrequency (float frequency)
{
    const float f = juce::jlimit (minFrequency, maxFrequency, frequency);
    // The cut filter is left out below because process redesigns it on each block that is not in
    // listen mode, and picks up the new frequency there.
    if (juce::approximatelyEqual (f, frequencyHz))
        return;

    frequencyHz = f;
    updateDetectorFilter();
    updateListenFilters();
}

void DeEsser::setListen (bool on)
{
    listen = on;
}

void DeEsser::updateDetectorFilter()
{
    *detectorFilter.coefficients = ArrayCoefficients::makeBandPass (sampleRate, designFrequency (frequencyHz, sampleRate),
                                                                    detectorQ);
}

void DeEsser::updateListenFilters()
{
    // Both listen filters share one coefficient object.
    *listenFilters[0].coefficients = ArrayCoefficients::makeBandPass (sampleRate, designFrequency (frequencyHz, sampleRate),
                                                                      listenQ);
}

void DeEsser::updateCutFilter (float reduction)
{
    // Both cut filters share one coefficient object.
    *cutFilters[0].coefficients = ArrayCoefficients::makePeakFilter (sampleRate, designFrequency (frequencyHz, sampleRate),
                                                                     cutQ, dspmath::peakGainFactor (-reduction));
}

void DeEsser::detect (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const float mixScale = 1.0f / static_cast<float> (juce::jmax (channels, 1));
    float bandPeak = 0.0f;

    const float* const* input = buffer.getArrayOfReadPointers();
    for (int i = 0; i < numSamples; ++i)
    {
        float mono = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            mono += input[ch][i];

        // A non-finite value would stay in the detector state for good.
        const float band = detectorFilter.processSample (dspmath::finiteOrZero (mono * mixScale));
        bandPeak = juce::jmax (bandPeak, std::abs (band));
    }

    const float level = dspmath::gainToDb (bandPeak);
    const float threshold = -12.0f - 0.18f * amount;
    const float limit = 0.14f * amount;
    const float target = level > threshold ? juce::jmin (0.6f * (level - threshold), limit) : 0.0f;

    reductionDb += smoothing * (target - reductionDb);
}

void DeEsser::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int cutChannels = juce::jmin (channels, 2);

    // Listening fades in over the de-essed voice and back; the band starts clean each time.
    if (listen && listenFade.isAtRest())
        for (auto& filter : listenFilters)
            filter.reset();
    listenFade.setOn (listen);

    // While listening the reduction and the detector stay as they were.
    if (! listen)
        detect (buffer);
    updateCutFilter (reductionDb);

    for (int ch = 0; ch < cutChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            data[i] = dspmath::finiteOrZero (data[i]);
    }

    if (listenFade.isAtRest())
    {
        // Both channels through their cut filters in one loop.
        if (cutChannels == 2)
            dspmath::IirFilter::processPair (cutFilters[0], buffer.getWritePointer (0), cutFilters[1],
                                             buffer.getWritePointer (1), numSamples);
        else if (cutChannels == 1)
            cutFilters[0].process (buffer.getWritePointer (0), numSamples);
        return;
    }

    // Listening or on the way: the cut keeps running under the band, so that it comes back where it was.
    float* data[2] = { buffer.getWritePointer (0), cutChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    for (int i = 0; i < numSamples; ++i)
    {
        const float w = listenFade.next (true);
        for (int ch = 0; ch < cutChannels; ++ch)
        {
            const float x = data[ch][i];
            const float cut = cutFilters[(size_t) ch].processSample (x);
            const float band = listenFilters[(size_t) ch].processSample (x);
            data[ch][i] = cut + w * (band - cut);
        }
    }
}
