#include "InstrumentChannel.h"

#include "DspMath.h"

namespace
{
constexpr float duckingDepthPercent = 65.0f;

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
    reset();
}

void InstrumentChannel::reset()
{
    preamp.reset();
    ducker.reset();
    eq.reset();
    reverb.reset();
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
    volume = dspmath::dbToGain (dB);
}

void InstrumentChannel::setReverbMix (float percent) noexcept
{
    reverbMix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void InstrumentChannel::process (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                                 juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (! on)
        return;

    const int n = juce::jmin (numSamples, output.getNumSamples(), instrument.getNumSamples());
    const int prepared = reverbBuffer.getNumSamples();
    if (n <= 0 || prepared == 0 || instrument.getNumChannels() == 0)
        return;

    // Longer than prepared: slices of the prepared size keep the reverb buffer in bounds.
    for (int start = 0; start < n; start += prepared)
        processSlice (key, instrument, output, start, juce::jmin (prepared, n - start));
}

void InstrumentChannel::processSlice (const juce::AudioBuffer<float>& key, juce::AudioBuffer<float>& instrument,
                                      juce::AudioBuffer<float>& output, int start, int n) noexcept
{
    const int c = juce::jmin (2, instrument.getNumChannels());
    auto dry = view (instrument, c, start, n);

    if (preampActive)
        preamp.process (dry);

    // A key shorter than the block cannot be read past its end: the missing part counts as silence.
    const int keyChannels = key.getNumSamples() >= start + n ? key.getNumChannels() : 0;
    auto keyView = view (key, keyChannels, keyChannels > 0 ? start : 0, keyChannels > 0 ? n : 0);
    ducker.process (keyView, dry);

    if (eqActive)
        eq.process (dry);

    juce::AudioBuffer<float> wet (reverbBuffer.getArrayOfWritePointers(), c, n);
    for (int ch = 0; ch < c; ++ch)
        wet.copyFrom (ch, 0, dry, ch, 0, n);
    reverb.process (wet);

    if (volume <= 0.0f)
        return;

    for (int ch = 0; ch < juce::jmin (output.getNumChannels(), c); ++ch)
    {
        auto* out = output.getWritePointer (ch, start);
        const auto* d = dry.getReadPointer (ch);
        const auto* w = wet.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] += ((1.0f - reverbMix) * d[i] + reverbMix * w[i]) * volume;
    }
}
