/*
 * Colours a voice by running each channel through high-pass, low-pass and peak filters and an
 * optional tanh drive, then blending the result with the dry sample. A voicing call sets the
 * corner frequencies, drive and peak limits and redesigns the coefficients; setAmount turns the
 * peak limit into the actual peak gain. The filters of a group share one coefficient object but
 * keep their own states, so a redesign reaches both channels at once.
 */
#include "LoFiVoiceFilter.h"

#include "DspMath.h"

namespace
{
// Left and right are neighbours, so a left index plus the channel number picks that channel's
// filter: lowPassL1 + 1 is lowPassR1, index 5.
enum FilterIndex
{
    highPassL1, highPassR1, highPassL2, highPassR2,
    lowPassL1, lowPassR1, lowPassL2, lowPassR2,
    peakL, peakR
};
} // namespace

LoFiVoiceFilter::LoFiVoiceFilter()
{
    // Coefficient objects of second order from the start: later designs overwrite their numbers in place,
    // so neither they nor the filter states are reallocated on the audio thread.
    auto makeShared = [] (const dspmath::Biquad& c) { return Coefficients::Ptr (new Coefficients (c)); };
    const auto highPass = makeShared (dspmath::makeHighPass (sampleRate, highPassHz));
    const auto lowPass = makeShared (dspmath::makeLowPass (sampleRate, lowPassHz));
    const auto peak = makeShared (dspmath::makePeak (sampleRate, peakHz, peakQ, peakGainDb));

    for (int i = highPassL1; i <= highPassR2; ++i)
        filters[(size_t) i].coefficients = highPass;
    for (int i = lowPassL1; i <= lowPassR2; ++i)
        filters[(size_t) i].coefficients = lowPass;
    filters[peakL].coefficients = peak;
    filters[peakR].coefficients = peak;
    reset();
}

void LoFiVoiceFilter::prepare (double rate)
{
    sampleRate = rate;
    updateFilters();
    reset();
}

void LoFiVoiceFilter::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}

void LoFiVoiceFilter::setMix (float newMix) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, newMix) / 100.0f;
}

void LoFiVoiceFilter::setAmount (float newAmount) noexcept
{
    // The middle setting 50 gives factor 1 and 100 gives 2: with a maximum of 14 dB, an amount of
    // 75 becomes 1.5 and a gain of 21 dB.
    amount = juce::jlimit (0.0f, 100.0f, newAmount) / 50.0f;
    const float gain = amount * maximumPeakGainDb;

    // Called every block by the Power stage: only a changed peak gain costs a design.
    if (juce::approximatelyEqual (gain, peakGainDb))
        return;

    peakGainDb = gain;
    updatePeakFilter();
}

void LoFiVoiceFilter::setTelephone() noexcept
{
    // The peak gain keeps its previous value here; the new maximum takes effect at the next
    // setAmount.
    steep = true;
    highPassHz = 500.0f;
    lowPassHz = 5500.0f;
    drive = 0.0f;
    driveNormaliser = 1.0f;
    peakHz = 2445.0f;
    maximumPeakGainDb = 14.0f;
    peakQ = 1.4f;
    updateFilters();
}

void LoFiVoiceFilter::setMegaphone() noexcept
{
    steep = false;
    highPassHz = 500.0f;
    lowPassHz = 3000.0f;
    drive = 5.0f;
    driveNormaliser = 1.0f / std::tanh (drive);
    peakHz = 1800.0f;
    maximumPeakGainDb = 4.5f;
    peakQ = 1.5f;
    updateFilters();
}

// Writing through the first filter of a group is enough, because the constructor gave the whole
// group the same object.
void LoFiVoiceFilter::updateFilters() noexcept
{
    *filters[highPassL1].coefficients = dspmath::makeHighPass (sampleRate, highPassHz);
    *filters[lowPassL1].coefficients = dspmath::makeLowPass (sampleRate, lowPassHz);
    updatePeakFilter();
}

void LoFiVoiceFilter::updatePeakFilter() noexcept
{
    *filters[peakL].coefficients = dspmath::makePeak (sampleRate, peakHz, peakQ, peakGainDb);
}

float LoFiVoiceFilter::applyDrive (float x) const noexcept
{
    // Without drive the sample must bypass the curve, since multiplying by zero would silence it.
    return drive > 0.0f ? dspmath::fastTanh (drive * x) * driveNormaliser : x;
}

void LoFiVoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! enabled)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& hp1 = filters[(size_t) (highPassL1 + ch)];
        auto& hp2 = filters[(size_t) (highPassL2 + ch)];
        auto& lp1 = filters[(size_t) (lowPassL1 + ch)];
        auto& lp2 = filters[(size_t) (lowPassL2 + ch)];
        auto& peak = filters[(size_t) (peakL + ch)];
        auto* data = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            // The cleaned sample feeds both the filters and the dry share; a single NaN would
            // otherwise stay in the recursive filter states.
            const float x = dspmath::finiteOrZero (data[i]);
            float y = hp1.processSample (x);
            if (steep)
                y = hp2.processSample (y);
            y = lp1.processSample (y);
            if (steep)
                y = lp2.processSample (y);
            y = applyDrive (peak.processSample (y));
            data[i] = (1.0f - mix) * x + mix * y;
        }
    }
}
