/*
 * Mixes a modulated, delayed copy of the right channel into that channel and leaves the left as it
 * is; blocks with fewer than two channels pass untouched. The enabled flag, not the mix, drives
 * the fade, and process takes enabled while at rest as a start. Once fade, mix and depth have
 * settled, a block runs on constant values with just the LFO moving.
 */
#include "StereoWidener.h"

#include "DspMath.h"

namespace
{
constexpr float centreDelayMs = 7.0f;
// Has to match the top of setDepth, because prepare works out the fill length from it.
constexpr float largestDepthMs = 6.0f;
constexpr float lfoHz = 0.3f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void StereoWidener::prepare (double rate)
{
    sampleRate = rate;
    const float fs = (float) rate;
    buffer.assign ((size_t) (4 + juce::jmax (0, (int) (0.015f * fs))), 0.0f);
    lfoIncrement = fs > 0.0f ? twoPi * lfoHz / fs : 0.0f;
    mixNow.prepare (rate);
    depthNow.prepare (rate, depthGlideSeconds);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    // The longest delay and the read's neighbour.
    fillSamples = juce::jmin ((int) buffer.size(), (int) std::ceil ((centreDelayMs + largestDepthMs) * 0.001f * fs) + 2);
    reset();
    // Set after reset, which clears it.
    startsWithTheAudio = true;
}

void StereoWidener::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    lfoPhase = 0.0f;
    fade.reset();
    filled = 0;
    startsWithTheAudio = false;
}

void StereoWidener::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

void StereoWidener::setDepth (float amount) noexcept
{
    depth = juce::jlimit (0.0f, 100.0f, amount) / 50.0f * 3.0f;
}

void StereoWidener::process (juce::AudioBuffer<float>& block) noexcept
{
    if (block.getNumChannels() < 2 || buffer.empty())
        return;

    if (enabled && fade.isAtRest())
    {
        // Read before reset clears the flag.
        const bool withTheAudio = startsWithTheAudio;
        reset();
        mixNow.setTargetAndSnap (mix);
        depthNow.setTargetAndSnap (depth);
        if (withTheAudio)
        {
            fade.setFull();
            filled = fillSamples;
        }
    }
    // Used up by the first stereo block even while disabled, so enabling later fades in.
    startsWithTheAudio = false;
    fade.setOn (enabled);

    if (fade.isAtRest())
        return;

    mixNow.setTarget (mix);
    depthNow.setTarget (depth);
    // Worked out after the targets are set, so a new mix or depth makes this block glide. It holds
    // for the whole block.
    const bool settled = fade.isFull() && mixNow.isSettled() && depthNow.isSettled();

    const int size = (int) buffer.size();
    const float samplesPerMs = 0.001f * (float) sampleRate;
    auto* right = block.getWritePointer (1);

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const float x = dspmath::finiteOrZero (right[i]);

        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        const float depthMs = settled ? depthNow.getCurrent() : depthNow.next();
        float r = (float) writePosition - (centreDelayMs + depthMs * std::sin (lfoPhase)) * samplesPerMs;
        while (r < 0.0f)
            r += (float) size;

        const float floorR = std::floor (r);
        int index = (int) floorR;
        if (index >= size)
            index -= size;
        const int next = index + 1 < size ? index + 1 : 0;
        const float f = r - floorR;
        const float delayed = (1.0f - f) * buffer[(size_t) index] + f * buffer[(size_t) next];

        // Stored after the read: at full depth the delay swings down to 7 - 6 = 1 ms, 48 samples
        // at 48 kHz, so the read needs older samples only.
        buffer[(size_t) writePosition] = x;

        float wet = mixNow.getCurrent();
        if (! settled)
        {
            wet = fade.next (filled >= fillSamples) * mixNow.next();
            filled = juce::jmin (filled + 1, fillSamples);
        }
        // The delayed share tops out at half: a wet of 0.5 gives 0.75 of the input and 0.25 of the
        // delayed signal.
        right[i] = (1.0f - 0.5f * wet) * x + 0.5f * wet * delayed;

        if (++writePosition >= size)
            writePosition = 0;
    }
}
