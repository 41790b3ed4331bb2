/*
 * Delays up to two channels by whole samples through a ring. write and process advance writePos,
 * the next slot to fill; readBehind and copyRecent look back from it without moving it.
 */
#include "IntegerDelay.h"

void IntegerDelay::prepare (int maxDelaySamples)
{
    capacity = juce::jmax (0, maxDelaySamples);
    // One extra slot lets the newest sample and the one capacity samples older coexist: a delay of
    // 4 needs 5 slots.
    size = capacity + 1;
    ring.setSize (2, size, false, true, false);
    reset();
}

void IntegerDelay::reset()
{
    ring.clear();
    writePos = 0;
}

void IntegerDelay::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    const int channels = juce::jmin (2, block.getNumChannels());
    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
            ring.setSample (ch, writePos, block.getSample (ch, i));
        if (++writePos == size)
            writePos = 0;
    }
}

void IntegerDelay::process (juce::AudioBuffer<float>& block, int numSamples, int delaySamples)
{
    const int delay = juce::jlimit (0, capacity, delaySamples);
    const int channels = juce::jmin (2, block.getNumChannels());
    float* const out[2] = { block.getWritePointer (0), channels > 1 ? block.getWritePointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        int readPos = writePos - delay;
        if (readPos < 0)
            readPos += size;

        for (int ch = 0; ch < channels; ++ch)
        {
            // Written before the read, so delay 0 returns the current sample.
            ring.setSample (ch, writePos, out[ch][i]);
            out[ch][i] = ring.getSample (ch, readPos);
        }
        if (++writePos == size)
            writePos = 0;
    }
}

void IntegerDelay::readBehind (juce::AudioBuffer<float>& block, int numSamples, int delaySamples) const
{
    const int delay = juce::jlimit (0, capacity, delaySamples);
    const int channels = juce::jmin (2, block.getNumChannels());

    // With size 101, writePos 10, 64 samples and delay 20 this gives −74, then slot 27. The
    // remainder keeps its negative sign, hence the correction.
    int readPos = (writePos - numSamples - delay) % size;
    if (readPos < 0)
        readPos += size;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
            block.setSample (ch, i, ring.getSample (ch, readPos));
        if (++readPos == size)
            readPos = 0;
    }
}

void IntegerDelay::copyRecent (juce::AudioBuffer<float>& destination, int numSamples) const
{
    // Older samples than the capacity may already be overwritten, so the request is cut to it.
    numSamples = juce::jlimit (0, juce::jmin (capacity, destination.getNumSamples()), numSamples);
    readBehind (destination, numSamples, 0);
}
