#pragma once

#include "DspMath.h"

#include <algorithm>
#include <cmath>

// A stereo biquad of the instrument channel (one design, one state per channel) whose design glides: a new
// design is reached by moving the five coefficients along a smooth S-curve over 20 ms, sample by sample, so
// that a knob moved in steps or a band given a new shape reaches the audio as a smooth change and not as a
// step (a curve that starts and ends without a kink leaves less above the band than a straight ramp). Every
// point between two stable designs is stable too (the stable a1, a2 form a triangle). Settled, it runs as the
// plain filters do.
class InstrumentBiquad
{
public:
    static constexpr double glideSeconds = 0.02;

    InstrumentBiquad()
    {
        left.coefficients = dspmath::makeBiquadCoefficients();
        right.coefficients = left.coefficients;
    }

    void prepare (double sampleRate) noexcept
    {
        glideSamples = std::max (1, (int) std::lround (glideSeconds * sampleRate));
    }

    // Both states cleared; a glide under way ends at once at its design.
    void reset() noexcept
    {
        left.reset();
        right.reset();
        settle();
    }

    // Clean states and a flat design: where a band switched in starts its glide.
    void startFlat() noexcept
    {
        std::copy (flat, flat + 5, target);
        reset();
    }

    void snapTo (const dspmath::Biquad& design) noexcept
    {
        normalise (design, target);
        settle();
    }

    // A glide restarts only on a real change, so a design set again every block does not slow it down.
    void glideTo (const dspmath::Biquad& design) noexcept
    {
        float next[5];
        normalise (design, next);
        glideToNormalised (next, glideSamples, false);
    }

    // In a straight line over the next few samples: for a caller that moves a design's own setting (a cut-off)
    // and designs again every few samples, so that every point on the way is the true design of its moment.
    void glideTo (const dspmath::Biquad& design, int samples) noexcept
    {
        float next[5];
        normalise (design, next);
        glideToNormalised (next, std::max (1, samples), true);
    }

    void glideToFlat() noexcept { glideToNormalised (flat, glideSamples, false); }

    bool isSettled() const noexcept { return remaining == 0; }
    bool isFlat() const noexcept { return remaining == 0 && std::equal (target, target + 5, flat); }

    // b0, b1, b2, a1, a2 over a0, as the filters use them now.
    const float* getCoefficients() const noexcept { return left.coefficients->getRawCoefficients(); }

    // The next sample's coefficients, for a caller that runs the channels sample by sample.
    void step() noexcept
    {
        if (remaining == 0)
            return;

        auto* c = left.coefficients->getRawCoefficients();
        if (--remaining == 0)
        {
            std::copy (target, target + 5, c);
            return;
        }

        const float u = (float) (length - remaining) * inverseLength;
        const float s = straight ? u : u * u * (3.0f - 2.0f * u);
        for (int k = 0; k < 5; ++k)
            c[k] = from[k] + s * (target[k] - from[k]);
    }

    float processSample (int channel, float x) noexcept { return (channel == 0 ? left : right).processSample (x); }

    void snapToZero() noexcept
    {
        left.snapToZero();
        right.snapToZero();
    }

    // In place; right may be null for one channel.
    void process (float* leftSamples, float* rightSamples, int numSamples) noexcept
    {
        if (remaining == 0)
        {
            left.process (leftSamples, numSamples);
            if (rightSamples != nullptr)
                right.process (rightSamples, numSamples);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                step();
                leftSamples[i] = left.processSample (leftSamples[i]);
                if (rightSamples != nullptr)
                    rightSamples[i] = right.processSample (rightSamples[i]);
            }
        }
        snapToZero();
    }

private:
    static constexpr float flat[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    // As the framework's coefficient objects store a design, so a settled glide holds the very same numbers.
    static void normalise (const dspmath::Biquad& design, float* out) noexcept
    {
        const float a0Inv = design[3] != 0.0f ? 1.0f / design[3] : 0.0f;
        out[0] = design[0] * a0Inv;
        out[1] = design[1] * a0Inv;
        out[2] = design[2] * a0Inv;
        out[3] = design[4] * a0Inv;
        out[4] = design[5] * a0Inv;
    }

    void glideToNormalised (const float* next, int samples, bool straightLine) noexcept
    {
        if (std::equal (next, next + 5, target))
            return;

        std::copy (next, next + 5, target);
        const auto* c = left.coefficients->getRawCoefficients();
        std::copy (c, c + 5, from);
        remaining = length = samples;
        inverseLength = 1.0f / (float) samples;
        straight = straightLine;
    }

    void settle() noexcept
    {
        std::copy (target, target + 5, left.coefficients->getRawCoefficients());
        remaining = 0;
    }

    dspmath::IirFilter left, right;
    float target[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float from[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    int remaining = 0, length = 1, glideSamples = 1;
    float inverseLength = 1.0f;
    bool straight = false;

    // Copies would share the coefficient object.
    JUCE_DECLARE_NON_COPYABLE (InstrumentBiquad)
};
