/*
 * Turns the input into a wet-only echo held in two circular lines. The constructor links the
 * filter coefficients, prepare sizes the lines and fills those coefficients in, and process then
 * reads, mixes and writes one slot per line for each sample. setDelayMs works from the rate and
 * line size that prepare leaves behind, so call it again after prepare.
 */
#include "EchoDelay.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double feedbackHighPassHz = 540.0;
constexpr double feedbackLowPassHz = 2000.0;
constexpr float filterQ = 0.7071f;

constexpr float feedback = 0.22f;      // normal mode
constexpr float crossFeed = 0.3f;      // ping-pong: right echo back into the left line
constexpr float crossTransfer = 0.7f;  // ping-pong: left echo into the right line
constexpr float inputScale = 0.5f;
constexpr float outputGain = 1.43f;
} // namespace

EchoDelay::EchoDelay()
{
    auto highPass = dspmath::makeBiquadCoefficients();
    auto lowPass = dspmath::makeBiquadCoefficients();
    // Each A/B pair shares one coefficient object, so prepare retunes both filters by writing
    // through the A pointer alone.
    highPassA.coefficients = highPassB.coefficients = highPass;
    lowPassA.coefficients = lowPassB.coefficients = lowPass;

    for (auto* filter : { &highPassA, &highPassB, &lowPassA, &lowPassB })
        filter->reset();
}

void EchoDelay::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;

    const auto lineSize = (size_t) guardSamples + (size_t) (maxEchoSeconds * sampleRate);
    lineA.resize (lineSize);
    lineB.resize (lineSize);

    *highPassA.coefficients = dspmath::makeHighPass (sampleRate, feedbackHighPassHz, filterQ);
    *lowPassA.coefficients = dspmath::makeLowPass (sampleRate, feedbackLowPassHz, filterQ);

    reset();
}

void EchoDelay::reset()
{
    std::fill (lineA.begin(), lineA.end(), 0.0f);
    std::fill (lineB.begin(), lineB.end(), 0.0f);
    writePositionA = writePositionB = 0;

    for (auto* filter : { &highPassA, &highPassB, &lowPassA, &lowPassB })
        filter->reset();
}

void EchoDelay::setDelayMs (float milliseconds)
{
    const float samples = (float) sampleRate * (milliseconds * 0.001f);
    const long n = std::isfinite (samples) ? std::lround (samples) : 0L;

    // The limit follows the current line: at 44100 Hz it has 132304 slots, so delay stops at
    // 132302. Before prepare the line is empty and the result is 1.
    if (n > 0)
        delay = (int) std::min<long> (n, std::max (1, getLineSize() - 2));
    else
        delay = 1;
}

void EchoDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int size = getLineSize();

    if (numChannels == 0 || size == 0 || numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : left;
    // Also covers the initial delay of 0, which would read the slot about to be overwritten.
    const int d = juce::jlimit (1, juce::jmax (1, size - 2), delay);

    for (int i = 0; i < numSamples; ++i)
    {
        int readA = writePositionA - d;
        int readB = writePositionB - d;
        if (readA < 0) readA += size;
        if (readB < 0) readB += size;

        const float a = lineA[(size_t) readA];
        const float b = lineB[(size_t) readB];
        // With one channel both pointers match, so x gives (x + x) * 0.5 = x.
        const float mono = (left[i] + right[i]) * inputScale;

        if (pingPong)
        {
            // An impulse sounds left after d samples, right after 2d at 0.7 of that, then left
            // after 3d at 0.7 * 0.3 = 0.21, filtered once more. Line B needs no filter, as a was
            // filtered on entering line A.
            lineA[(size_t) writePositionA] = lowPassA.processSample (highPassA.processSample (mono + crossFeed * b));
            lineB[(size_t) writePositionB] = crossTransfer * a;
        }
        else
        {
            lineA[(size_t) writePositionA] = lowPassA.processSample (highPassA.processSample (mono + feedback * a));
            lineB[(size_t) writePositionB] = lowPassB.processSample (highPassB.processSample (mono + feedback * b));
        }

        left[i] = outputGain * a;
        right[i] = outputGain * b;

        if (++writePositionA >= size) writePositionA = 0;
        if (++writePositionB >= size) writePositionB = 0;
    }
}
