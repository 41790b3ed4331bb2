/*
 * Feeds each channel into its own circular delay line, reads it back at a swinging distance and
 * blends the result with the input. The setters store targets only; process moves running copies
 * towards them sample by sample. A start from rest empties the lines, and once they are full a
 * fade weight carries the output over to the chorus. Until prepare has given the lines a length,
 * process does nothing.
 */
#include "StereoChorus.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float centreDelayMs = 12.0f;
constexpr float lfoHz = 0.6f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

void advance (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase > twoPi)
        phase -= twoPi;
}
} // namespace

void StereoChorus::prepare (double rate)
{
    sampleRate = rate;
    const float fs = (float) rate;
    // 24 ms and four samples, more than the longest read of 12 + 10 = 22 ms: at 48 kHz, 1156
    // samples for a reach of 1056.
    const auto size = (size_t) (4 + juce::jmax (0, (int) (0.024f * fs)));
    lineL.assign (size, 0.0f);
    lineR.assign (size, 0.0f);
    lfoIncrement = fs > 0.0f ? twoPi * lfoHz / fs : 0.0f;
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    runningMix.prepare (rate);
    runningDepth.prepare (rate, depthGlideSeconds);
    reset();
}

void StereoChorus::reset() noexcept
{
    clearLines();
    fade.reset();
}

void StereoChorus::clearLines() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writePositionL = writePositionR = 0;
    lfoPhaseL = 0.0f;
    // A quarter turn ahead: at a depth of 5 ms the left delay sets out near 12 ms and the right
    // near 17 ms.
    lfoPhaseR = juce::MathConstants<float>::halfPi;
    filled = 0;
}

void StereoChorus::setDepth (float amount) noexcept
{
    depth = juce::jlimit (0.0f, 100.0f, amount) / 50.0f * 5.0f;
}

void StereoChorus::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

float StereoChorus::readLine (const std::vector<float>& line, int writePosition, float delayMs) const noexcept
{
    const int size = (int) line.size();
    // At 48 kHz, 12 ms behind position 10 is 10 - 576 = -566, which wraps to 590 in a line of
    // 1156.
    float position = (float) writePosition - delayMs * 0.001f * (float) sampleRate;
    while (position < 0.0f)
        position += (float) size;

    const float floorPosition = std::floor (position);
    int i = (int) floorPosition;
    // Adding the size to a tiny negative position can round to the size itself, one past the end.
    if (i >= size)
        i -= size;
    const int next = i + 1 < size ? i + 1 : 0;
    const float f = position - floorPosition;
    return (1.0f - f) * line[(size_t) i] + f * line[(size_t) next];
}

void StereoChorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0 || lineL.empty())
        return;

    if (mix > 0.0f)
    {
        // Tested before setOn, which ends the rest. A switch back on during the fade-out finds no
        // rest, so it keeps the lines and glides.
        if (fade.isAtRest())
        {
            clearLines();
            runningMix.setTargetAndSnap (mix);
            runningDepth.setTargetAndSnap (depth);
        }
        runningMix.setTarget (mix);
    }
    fade.setOn (mix > 0.0f);

    if (fade.isAtRest())
        return;

    runningDepth.setTarget (depth);

    const int size = (int) lineL.size();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float xl = dspmath::finiteOrZero (left[n]);
        const float xr = right != nullptr ? dspmath::finiteOrZero (right[n]) : xl;

        advance (lfoPhaseL, lfoIncrement);
        advance (lfoPhaseR, lfoIncrement);

        const float depthMs = runningDepth.next();
        const float valueL = readLine (lineL, writePositionL, centreDelayMs + depthMs * std::sin (lfoPhaseL));
        const float valueR = readLine (lineR, writePositionR, centreDelayMs + depthMs * std::sin (lfoPhaseR));

        lineL[(size_t) writePositionL] = xl;
        lineR[(size_t) writePositionR] = xr;

        const float m = runningMix.next();
        const float outL = (1.0f - m) * xl + m * valueL;
        const float outR = (1.0f - m) * xr + m * valueR;
        // Asked before the count goes up, so after a start the first size samples get weight 0.
        const float w = fade.next (filled >= size);
        filled = juce::jmin (filled + 1, size);
        left[n] = w >= 1.0f ? outL : xl + w * (outL - xl);
        if (right != nullptr)
            right[n] = w >= 1.0f ? outR : xr + w * (outR - xr);

        if (++writePositionL >= size)
            writePositionL = 0;
        if (++writePositionR >= size)
            writePositionR = 0;

        // The fade-out ended inside this block; the remaining samples stay as they came in.
        if (fade.isAtRest())
            break;
    }
}
