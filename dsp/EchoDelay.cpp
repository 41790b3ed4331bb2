/*
 * Produces a fully wet stereo echo from two circular delay lines, both fed from the average of the
 * first two channels. The setters store what is asked for, and process decides once per block
 * between a plain loop for settled settings and processMoving, which runs while the tap or the
 * mode is fading. Both loops share the lines, write positions and filter states, so a block can
 * pass from one to the other without a break. prepare has to run first, because it sizes the lines
 * and process leaves the buffer untouched while they are empty.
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
// One round through both lines scales by 0.7 * 0.3 = 0.21, close to the 0.22 of normal mode, but
// takes two echo times.
constexpr float crossTransfer = 0.7f;  // ping-pong: left echo into the right line
constexpr float inputScale = 0.5f;
constexpr float outputGain = 1.43f;
} // namespace

EchoDelay::EchoDelay()
{
    auto highPass = dspmath::makeBiquadCoefficients();
    auto lowPass = dspmath::makeBiquadCoefficients();
    // Each A/B pair shares one coefficient object, so prepare writes a design through the A filter
    // and B follows. The states stay separate.
    highPassA.coefficients = highPassB.coefficients = highPass;
    lowPassA.coefficients = lowPassB.coefficients = lowPass;

    for (auto* filter : { &highPassA, &highPassB, &lowPassA, &lowPassB })
        filter->reset();
}

void EchoDelay::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;

    // At 44100 Hz this gives 4 + 132300 = 132304 samples, which allows a delay of up to 132302.
    const auto lineSize = (size_t) guardSamples + (size_t) (maxEchoSeconds * sampleRate);
    lineA.resize (lineSize);
    lineB.resize (lineSize);

    *highPassA.coefficients = dspmath::makeHighPass (sampleRate, feedbackHighPassHz, filterQ);
    *lowPassA.coefficients = dspmath::makeLowPass (sampleRate, feedbackLowPassHz, filterQ);

    tapFade.prepare ((int) std::lround (tapFadeSeconds * sampleRate));
    modeFade.prepare ((int) std::lround (modeFadeSeconds * sampleRate));

    // Comes last, because resize keeps old samples and the tap is clamped against the new line
    // size.
    reset();
}

void EchoDelay::reset()
{
    std::fill (lineA.begin(), lineA.end(), 0.0f);
    std::fill (lineB.begin(), lineB.end(), 0.0f);
    writePositionA = writePositionB = 0;

    for (auto* filter : { &highPassA, &highPassB, &lowPassA, &lowPassB })
        filter->reset();

    heard = false;
    snapToSettings();
}

int EchoDelay::clampedDelay (int samples) const noexcept
{
    // The inner maximum keeps the range valid while the lines are empty. A delay of 0 would read
    // the slot about to be overwritten, the oldest sample in the line.
    return juce::jlimit (1, juce::jmax (1, getLineSize() - 2), samples);
}

void EchoDelay::snapToSettings() noexcept
{
    tapDelay = nextTapDelay = clampedDelay (delay);
    tapFade.reset();

    if (pingPong)
        modeFade.setFull();
    else
        modeFade.reset();
    lineBFiltered = ! pingPong;
}

void EchoDelay::setDelayMs (float milliseconds)
{
    // Uses the current rate and line size, so prepare comes first: 250 ms at 44100 Hz is 11025
    // samples, but with empty lines the limit is 1.
    const float samples = (float) sampleRate * (milliseconds * 0.001f);
    const long n = std::isfinite (samples) ? std::lround (samples) : 0L;

    if (n > 0)
        delay = (int) std::min<long> (n, std::max (1, getLineSize() - 2));
    else
        delay = 1;

    if (! heard)
        snapToSettings();
}

void EchoDelay::setPingPong (bool shouldPingPong) noexcept
{
    pingPong = shouldPingPong;
    modeFade.setOn (pingPong);

    if (! heard)
        snapToSettings();
}

// A change that arrives while a crossfade runs waits for it to end, then fades on from where it got to.
void EchoDelay::startTapFadeIfNeeded() noexcept
{
    if (tapFade.isOn())
        return;

    // Clamped again because the lines may have shrunk since the delay was set: 288000 samples
    // chosen at 96 kHz become 132302 after a prepare at 44100 Hz.
    const int target = clampedDelay (delay);
    if (target == tapDelay)
        return;

    nextTapDelay = target;
    tapFade.setOn (true);
}

void EchoDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int size = getLineSize();

    if (numChannels == 0 || size == 0 || numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    // With one channel both pointers alias, so mono equals the input sample. It is read before
    // either output is written, and the right output, written last, remains.
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : left;

    if (! heard)
    {
        const auto l = juce::FloatVectorOperations::findMinAndMax (left, numSamples);
        const auto r = juce::FloatVectorOperations::findMinAndMax (right, numSamples);
        heard = l.getStart() != 0.0f || l.getEnd() != 0.0f || r.getStart() != 0.0f || r.getEnd() != 0.0f;
    }

    startTapFadeIfNeeded();
    const bool modeSettled = modeFade.isFull() || modeFade.isAtRest();
    // A fade that ends inside a block stays in the moving loop until the block is done; there the
    // weights 0 and 1 reduce to the settled formulas.
    if (tapFade.isOn() || ! modeSettled)
    {
        processMoving (left, right, numSamples);
        return;
    }

    const int d = tapDelay;
    lineBFiltered = ! pingPong;

    for (int i = 0; i < numSamples; ++i)
    {
        int readA = writePositionA - d;
        int readB = writePositionB - d;
        // One wrap is enough because d is below size: position 100 with a delay of 11025 gives
        // -10925, then 121379.
        if (readA < 0) readA += size;
        if (readB < 0) readB += size;

        const float a = lineA[(size_t) readA];
        const float b = lineB[(size_t) readB];
        const float mono = (left[i] + right[i]) * inputScale;

        if (pingPong)
        {
            lineA[(size_t) writePositionA] = lowPassA.processSample (highPassA.processSample (mono + crossFeed * b));
            // Line B gets no input of its own, so the first right echo comes after two echo times.
            // It needs no filters here, since line A was filtered when written.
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

// The same as the settled loops, with the echo read as the crossfade of two taps while one runs, and the
// lines fed the crossfade of what each mode would write while the mode changes. Line B's own filters rest in
// ping-pong; they start again from empty, under a weight that rises from 0.
void EchoDelay::processMoving (float* left, float* right, int numSamples) noexcept
{
    const int size = getLineSize();
    auto read = [size] (const std::vector<float>& line, int writePosition, int d) noexcept
    {
        const int position = writePosition - d;
        return line[(size_t) (position < 0 ? position + size : position)];
    };

    for (int i = 0; i < numSamples; ++i)
    {
        float a = read (lineA, writePositionA, tapDelay);
        float b = read (lineB, writePositionB, tapDelay);
        if (tapFade.isOn())
        {
            const float w = tapFade.next (true);
            a += w * (read (lineA, writePositionA, nextTapDelay) - a);
            b += w * (read (lineB, writePositionB, nextTapDelay) - b);
            if (tapFade.isFull())
            {
                tapDelay = nextTapDelay;
                tapFade.reset();
                // Picks up a delay requested during the fade just ended, so its own fade begins
                // with the next sample and not the next block.
                startTapFadeIfNeeded();
            }
        }

        const float mono = (left[i] + right[i]) * inputScale;
        const float p = modeFade.next (true);
        // Halfway through a mode change, p = 0.5 feeds back 0.11 of a and 0.15 of b.
        const float toA = mono + (1.0f - p) * feedback * a + p * crossFeed * b;
        lineA[(size_t) writePositionA] = lowPassA.processSample (highPassA.processSample (toA));

        float toB = p * crossTransfer * a;
        if (p < 1.0f)
        {
            if (! lineBFiltered)
            {
                highPassB.reset();
                lowPassB.reset();
                lineBFiltered = true;
            }
            toB += (1.0f - p) * lowPassB.processSample (highPassB.processSample (mono + feedback * b));
        }
        else
        {
            // Line B's filters are skipped at full ping-pong and their states go stale; clearing
            // the flag makes the next fade back reset them first.
            lineBFiltered = false;
        }
        lineB[(size_t) writePositionB] = toB;

        left[i] = outputGain * a;
        right[i] = outputGain * b;

        if (++writePositionA >= size) writePositionA = 0;
        if (++writePositionB >= size) writePositionB = 0;
    }
}
