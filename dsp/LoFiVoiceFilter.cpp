/*
 * Sends up to two channels through high-pass, low-pass and peak filters and an optional tanh
 * drive, then blends the result with the dry voice. Setters store values or glide targets, except
 * that the two voicings also redesign the filters at once. process decides whether a block rests,
 * starts, moves or holds steady: a steady block uses one fixed mix, while fades and glides go
 * sample by sample through processMoving. prepare must come before the first block, since it sets
 * the ramp, fade and fill lengths.
 */
#include "LoFiVoiceFilter.h"

#include "DspMath.h"

namespace
{
// The order matters: left and right are neighbours so that adding the channel number picks the
// filter, each group is contiguous for the constructor's loops, and getCoefficientObjects reads
// positions 0, 4 and 8 directly.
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
    mixNow.setTargetAndSnap (mix);
    peakGainDbNow.setTargetAndSnap (peakGainDb);
    reset();
}

void LoFiVoiceFilter::prepare (double rate)
{
    sampleRate = rate;
    mixNow.prepare (rate);
    peakGainDbNow.prepare (rate);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    fillSamples = (int) std::lround (fillSeconds * rate);
    updateFilters();
    reset();
    // Set after reset, which clears it; the other way round the first block would fade in.
    startsWithTheAudio = true;
}

void LoFiVoiceFilter::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
    fade.reset();
    filled = 0;
    startsWithTheAudio = false;
}

void LoFiVoiceFilter::setMix (float newMix) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, newMix) / 100.0f;
}

void LoFiVoiceFilter::setAmount (float newAmount) noexcept
{
    // 50 gives 1 and 100 gives 2, so the megaphone's 4.5 dB maximum becomes 4.5 dB at 50 and 9 dB
    // at 100.
    amount = juce::jlimit (0.0f, 100.0f, newAmount) / 50.0f;
    const float gain = amount * maximumPeakGainDb;

    // Called every block by the Power stage: only a changed peak gain costs a design.
    if (juce::approximatelyEqual (gain, peakGainDb))
        return;

    peakGainDb = gain;
    peakGainDbNow.setTarget (gain);
}

void LoFiVoiceFilter::setTelephone() noexcept
{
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

// Writing through the first filter of a group reaches all that share its object, so one design
// serves both channels and both stages. The peak gain snaps to its setting, which ends a glide in
// progress.
void LoFiVoiceFilter::updateFilters() noexcept
{
    *filters[highPassL1].coefficients = dspmath::makeHighPass (sampleRate, highPassHz);
    *filters[lowPassL1].coefficients = dspmath::makeLowPass (sampleRate, lowPassHz);
    peakGainDbNow.setTargetAndSnap (peakGainDb);
    designPeak (peakGainDb);
}

void LoFiVoiceFilter::designPeak (float gainDb) noexcept
{
    *filters[peakL].coefficients = dspmath::makePeak (sampleRate, peakHz, peakQ, gainDb);
}

float LoFiVoiceFilter::applyDrive (float x) const noexcept
{
    // With a drive of 0 the tanh would turn the voice into silence, so the sample goes through as
    // it is.
    return drive > 0.0f ? dspmath::fastTanh (drive * x) * driveNormaliser : x;
}

void LoFiVoiceFilter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (enabled && fade.isAtRest())
    {
        // Starting again: empty filters, and the settings at once, since the voice passes until they ring in.
        const bool withTheAudio = startsWithTheAudio;
        // reset clears startsWithTheAudio, hence the copy taken before it.
        reset();
        mixNow.setTargetAndSnap (mix);
        peakGainDbNow.setTargetAndSnap (peakGainDb);
        designPeak (peakGainDb);
        if (withTheAudio)
        {
            fade.setFull();
            filled = fillSamples;
        }
    }
    // Cleared even while disabled: a filter switched on after the first block has to fade in.
    startsWithTheAudio = false;
    fade.setOn (enabled);

    if (fade.isAtRest())
        return;

    mixNow.setTarget (mix);

    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (! (fade.isFull() && mixNow.isSettled() && peakGainDbNow.isSettled()))
    {
        processMoving (buffer, channels);
        return;
    }

    const float wet = mixNow.getCurrent();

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
            // A NaN or infinity would stay in the recursive filters' states, so it becomes 0
            // before they see it.
            const float x = dspmath::finiteOrZero (data[i]);
            float y = hp1.processSample (x);
            if (steep)
                y = hp2.processSample (y);
            y = lp1.processSample (y);
            if (steep)
                y = lp2.processSample (y);
            y = applyDrive (peak.processSample (y));
            data[i] = (1.0f - wet) * x + wet * y;
        }
    }
}

void LoFiVoiceFilter::processMoving (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    auto* const* data = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (! peakGainDbNow.isSettled())
        {
            const float gainDb = peakGainDbNow.next();
            // Besides the design every 16 samples, one more falls on the sample where the glide
            // settles; without it the peak could stay on a gain from up to 15 samples earlier.
            if (--peakCountdown <= 0 || peakGainDbNow.isSettled())
            {
                peakCountdown = peakUpdateSamples;
                designPeak (gainDb);
            }
        }

        // At 48 kHz fillSamples is 240: the filters run on 240 samples while the fade is held
        // back, and the next sample is the first that lets it rise.
        const float wet = fade.next (filled >= fillSamples) * mixNow.next();
        filled = juce::jmin (filled + 1, fillSamples);

        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = dspmath::finiteOrZero (data[ch][i]);
            float y = filters[(size_t) (highPassL1 + ch)].processSample (x);
            if (steep)
                y = filters[(size_t) (highPassL2 + ch)].processSample (y);
            y = filters[(size_t) (lowPassL1 + ch)].processSample (y);
            if (steep)
                y = filters[(size_t) (lowPassL2 + ch)].processSample (y);
            y = applyDrive (filters[(size_t) (peakL + ch)].processSample (y));
            data[ch][i] = (1.0f - wet) * x + wet * y;
        }
    }
}
