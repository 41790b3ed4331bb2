#include "InstrumentChannel.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float duckingDepthPercent = 65.0f;
// Switched on from rest, the ducker first hears the present block of the voice over and over for three of its
// attack times, then the voice itself for five more before the instrument fades in, so its gain starts where
// the voice puts it and does not fall under the fade.
constexpr double duckerPrimeSeconds = 0.03;
constexpr double duckerListenSeconds = 0.05;
constexpr int rampChunk = 64;

// A view of numSamples samples from start; it refers to the buffer's memory and allocates nothing.
juce::AudioBuffer<float> view (const juce::AudioBuffer<float>& buffer, int channels, int start, int numSamples)
{
    // Only ever read through when the buffer is const (the ducker's key).
    return { const_cast<float* const*> (buffer.getArrayOfReadPointers()), channels, start, numSamples };
}
} // namespace

void InstrumentChannel::prepare (double rate, int blockSize)
{
    blockSize = juce::jmax (1, blockSize);
    preamp.prepare (rate);
    ducker.prepare (rate);
    ducker.setDepth (duckingDepthPercent);
    eq.prepare (rate);
    applyEqCategory();
    reverb.prepare (rate, blockSize);
    reverbBuffer.setSize (2, blockSize, false, false, true);
    switchBuffer.setSize (2, blockSize, false, false, true);
    fadeWeights.setSize (1, blockSize, false, false, true);

    const int fadeSamples = (int) std::lround (switchFadeSeconds * rate);
    for (auto* f : { &fade, &preampFade, &eqFade })
        f->prepare (fadeSamples);
    mixRamp.prepare (rate);
    volumeRamp.prepare (rate);
    duckerPrimeSamples = (int) std::lround (duckerPrimeSeconds * rate);
    duckerListenSamples = (int) std::lround (duckerListenSeconds * rate);
    reset();
}

void InstrumentChannel::reset()
{
    preamp.reset();
    ducker.reset();
    eq.reset();
    reverb.reset();
    for (auto* f : { &fade, &preampFade, &eqFade })
        f->reset();
    mixRamp.snap();
    volumeRamp.snap();
    fresh = true;
}

void InstrumentChannel::setEqCategory (int index) noexcept
{
    index = juce::jlimit (0, numEqCategories - 1, index);
    if (index == category)
        return;

    category = index;
    applyEqCategory();
}

void InstrumentChannel::applyEqCategory() noexcept
{
    const auto& categories = getInstrumentEqCategories();
    const auto& bands = categories[(size_t) juce::jlimit (0, (int) categories.size() - 1, category)].bands;
    const int count = (int) bands.size();

    // Bands beyond the category keep their settings, so switching back restores them.
    for (int i = 0; i < InstrumentEq::numBands; ++i)
        eq.setBandEnabled (i, i < count);
    for (int i = 0; i < count && i < InstrumentEq::numBands; ++i)
        eq.setBand (i, bands[(size_t) i].frequency, bands[(size_t) i].q, bands[(size_t) i].type);
}

void InstrumentChannel::setVolume (float dB) noexcept
{
    volumeRamp.setTarget (dspmath::dbToGain (dB));
}

void InstrumentChannel::setReverbMix (float percent) noexcept
{
    mixRamp.setTarget (juce::jlimit (0.0f, 100.0f, percent) / 100.0f);
}

// Switched on from rest: every unit starts from silence, on the settings it has now; the ducker from the
// voice's present level.
void InstrumentChannel::startFromRest (const juce::AudioBuffer<float>& key, int numSamples) noexcept
{
    preamp.reset();
    ducker.reset();
    const int n = juce::jmin (numSamples, key.getNumSamples(), switchBuffer.getNumSamples());
    if (n > 0 && key.getNumChannels() > 0)
    {
        switchBuffer.clear();
        juce::AudioBuffer<float> ignored (switchBuffer.getArrayOfWritePointers(), 2, n);
        const auto keyView = view (key, key.getNumChannels(), 0, n);
        for (int heard = 0; heard < duckerPrimeSamples; heard += n)
            ducker.process (keyView, ignored);
    }
    eq.reset();
    reverb.reset();
    mixRamp.snap();
    volumeRamp.snap();

    preampFade.reset();
    eqFade.reset();
    if (preampActive)
        preampFade.setFull();
    if (eqActive)
        eqFade.setFull();

    listened = 0;

    // Starting together with the stream, the channel is no switch.
    if (fresh)
        fade.setFull();
}

void InstrumentChannel::process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                                 juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (on && fade.isAtRest())
        startFromRest (key, numSamples);
    fade.setOn (on);
    fresh = false;

    if (fade.isAtRest())
        return;

    const int n = juce::jmin (numSamples, output.getNumSamples(), instrument.getNumSamples());
    const int prepared = reverbBuffer.getNumSamples();
    if (n <= 0 || prepared == 0 || instrument.getNumChannels() == 0)
        return;

    // Longer than prepared: slices of the prepared size keep the reverb buffer in bounds.
    for (int start = 0; start < n; start += prepared)
        processSlice (key, instrument, output, start, juce::jmin (prepared, n - start));
}

template <typename Unit>
void InstrumentChannel::processSwitched (SwitchFade& unitFade, juce::AudioBuffer<float>& audio, Unit&& unit) noexcept
{
    if (unitFade.isAtRest())
        return;

    if (unitFade.isFull())
    {
        unit (audio);
        return;
    }

    const int c = audio.getNumChannels(), n = audio.getNumSamples();
    juce::AudioBuffer<float> input (switchBuffer.getArrayOfWritePointers(), c, n);
    for (int ch = 0; ch < c; ++ch)
        input.copyFrom (ch, 0, audio, ch, 0, n);
    unit (audio);

    for (int i = 0; i < n; ++i)
    {
        const float w = unitFade.next (true);
        for (int ch = 0; ch < c; ++ch)
        {
            const float x = input.getSample (ch, i);
            audio.setSample (ch, i, x + w * (audio.getSample (ch, i) - x));
        }
    }
}

void InstrumentChannel::processSlice (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                                      juce::AudioBuffer<float>& output, int start, int n) noexcept
{
    const int c = juce::jmin (2, instrument.getNumChannels());
    auto dry = view (instrument, c, start, n);

    // Fading, the units hear the instrument fade too: a reverb fed a sudden onset would ring with it long
    // after the fade.
    const bool fading = ! fade.isFull();
    if (fading)
    {
        auto* weights = fadeWeights.getWritePointer (0);
        for (int i = 0; i < n; ++i)
        {
            weights[i] = fade.next (listened >= duckerListenSamples);
            listened = juce::jmin (listened + 1, duckerListenSamples);
        }
        for (int ch = 0; ch < c; ++ch)
            juce::FloatVectorOperations::multiply (dry.getWritePointer (ch), weights, n);
    }

    // A unit switched in from rest would replay what it held when it stopped.
    if (preampActive && preampFade.isAtRest())
        preamp.reset();
    preampFade.setOn (preampActive);
    processSwitched (preampFade, dry, [this] (juce::AudioBuffer<float>& audio) { preamp.process (audio); });

    // A key shorter than the block cannot be read past its end: the missing part counts as silence.
    const int keyChannels = key.getNumSamples() >= start + n ? key.getNumChannels() : 0;
    auto keyView = view (key, keyChannels, keyChannels > 0 ? start : 0, keyChannels > 0 ? n : 0);
    ducker.process (keyView, dry);

    if (eqActive && eqFade.isAtRest())
        eq.reset();
    eqFade.setOn (eqActive);
    processSwitched (eqFade, dry, [this] (juce::AudioBuffer<float>& audio) { eq.process (audio); });

    juce::AudioBuffer<float> wet (reverbBuffer.getArrayOfWritePointers(), c, n);
    for (int ch = 0; ch < c; ++ch)
        wet.copyFrom (ch, 0, dry, ch, 0, n);
    reverb.process (wet);

    addToOutput (dry, wet, output, start, juce::jmin (output.getNumChannels(), c), n, fading);
}

void InstrumentChannel::addToOutput (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet,
                                     juce::AudioBuffer<float>& output, int start, int channels, int n, bool fading) noexcept
{
    if (mixRamp.isSettled() && volumeRamp.isSettled() && ! fading)
    {
        const float reverbMix = mixRamp.getCurrent(), volume = volumeRamp.getCurrent();
        if (volume <= 0.0f)
            return;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = output.getWritePointer (ch, start);
            const auto* d = dry.getReadPointer (ch);
            const auto* w = wet.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] += ((1.0f - reverbMix) * d[i] + reverbMix * w[i]) * volume;
        }
        return;
    }

    float mix[rampChunk], gain[rampChunk];
    for (int from = 0; from < n; from += rampChunk)
    {
        const int length = juce::jmin (rampChunk, n - from);
        mixRamp.fill (mix, length);
        volumeRamp.fill (gain, length);
        if (fading)
            juce::FloatVectorOperations::multiply (gain, fadeWeights.getReadPointer (0, from), length);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = output.getWritePointer (ch, start + from);
            const auto* d = dry.getReadPointer (ch, from);
            const auto* w = wet.getReadPointer (ch, from);
            for (int i = 0; i < length; ++i)
                out[i] += ((1.0f - mix[i]) * d[i] + mix[i] * w[i]) * gain[i];
        }
    }
}
