/*
 * Bends samples through a tanh curve with a separate steepness for each half wave and blends the
 * result with the input. The setters only store what is wanted; process hands it to the ramps once
 * per block. When nothing moves, one loop runs with constant values; otherwise the wet share and
 * the curve are worked out per sample first. The settings are plain fields without a lock, so
 * setters and process must not overlap on two threads.
 */
#include "Saturator.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float minimumK = 0.2f; // drive 0 stays nearly linear instead of dividing by tanh(0)
// Length of the stack arrays in process, which splits a block of any size into pieces that fit.
constexpr int chunk = 64;

// Multiplied by the drive, each factor gives the k of its half wave: factor 4 at drive 2 makes k
// 8, a hard bend.
struct Voicing
{
    float positive, negative;
};

constexpr Voicing voicings[] = { { 2.0f, 1.7f }, { 1.5f, 1.425f }, { 4.0f, 2.8f }, { 2.8f, 2.24f } };

// The normaliser is 1 / tanh(k) of the same side, so each k must come with its own. Both branches
// give 0 at x = 0, so the halves join without a step.
float shape (float x, float positiveK, float negativeK, float positiveNormaliser, float negativeNormaliser) noexcept
{
    return x >= 0.0f ? dspmath::fastTanh (positiveK * x) * positiveNormaliser
                     : dspmath::fastTanh (negativeK * x) * negativeNormaliser;
}
} // namespace

void Saturator::prepare (double rate) noexcept
{
    for (auto* ramp : { &mixNow, &positiveKNow, &negativeKNow, &positiveNormaliserNow, &negativeNormaliserNow })
        ramp->prepare (rate);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    reset();
    // Has to follow reset, which clears the flag.
    startsWithTheAudio = true;
}

void Saturator::reset() noexcept
{
    fade.reset();
    snapToSettings();
    startsWithTheAudio = false;
}

void Saturator::setDrive (float amount) noexcept
{
    drive = juce::jlimit (0.0f, 100.0f, amount) / 50.0f;
    updateK();
}

void Saturator::setVoicing (int voicing) noexcept
{
    const auto& v = voicings[voicing >= 1 && voicing <= 3 ? voicing : 0];
    positiveFactor = v.positive;
    negativeFactor = v.negative;
    updateK();
}

void Saturator::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

// Drive 5 gives 0.1, and with factor 1.5 a k of 0.15, which is raised to 0.2.
void Saturator::updateK() noexcept
{
    const float newPositiveK = juce::jmax (minimumK, drive * positiveFactor);
    const float newNegativeK = juce::jmax (minimumK, drive * negativeFactor);
    if (newPositiveK == positiveK && newNegativeK == negativeK)
        return; // set every block: only a change costs the two tanh

    positiveK = newPositiveK;
    negativeK = newNegativeK;
    positiveNormaliser = 1.0f / std::tanh (positiveK);
    negativeNormaliser = 1.0f / std::tanh (negativeK);
}

// Sets ramp values and targets together, so a start or a reset leaves no glide pending.
void Saturator::snapToSettings() noexcept
{
    mixNow.setTargetAndSnap (mix);
    positiveKNow.setTargetAndSnap (positiveK);
    negativeKNow.setTargetAndSnap (negativeK);
    positiveNormaliserNow.setTargetAndSnap (positiveNormaliser);
    negativeNormaliserNow.setTargetAndSnap (negativeNormaliser);
}

// Includes the fade being full, which is why the constant loop in process can leave the fade out.
bool Saturator::isSettled() const noexcept
{
    return fade.isFull() && mixNow.isSettled() && positiveKNow.isSettled() && negativeKNow.isSettled()
        && positiveNormaliserNow.isSettled() && negativeNormaliserNow.isSettled();
}

float Saturator::shapeSample (float x) const noexcept
{
    return shape (x, positiveKNow.getCurrent(), negativeKNow.getCurrent(), positiveNormaliserNow.getCurrent(),
                  negativeNormaliserNow.getCurrent());
}

void Saturator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool on = mix > 0.0f;
    if (on && fade.isAtRest())
    {
        snapToSettings(); // from rest the fade-in covers the start: no glide from old settings
        if (startsWithTheAudio)
            fade.setFull();
    }
    startsWithTheAudio = false;
    fade.setOn (on);

    // Off and fully faded: the buffer passes untouched.
    if (fade.isAtRest())
        return;

    // Fading out, the shaper keeps the mix it had.
    if (on)
        mixNow.setTarget (mix);
    positiveKNow.setTarget (positiveK);
    negativeKNow.setTarget (negativeK);
    positiveNormaliserNow.setTarget (positiveNormaliser);
    negativeNormaliserNow.setTarget (negativeNormaliser);

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (isSettled())
    {
        const float m = mixNow.getCurrent();
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                // A NaN or infinity becomes silence; the dry share would otherwise carry it to the
                // output.
                const float x = std::isfinite (data[i]) ? data[i] : 0.0f;
                data[i] = (1.0f - m) * x + m * shapeSample (x);
            }
        }
        return;
    }

    // Moving: the wet share and the curve for each sample, shared by the channels.
    float wet[chunk], pk[chunk], nk[chunk], pn[chunk], nn[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            // The ramps advance once per sample, outside the channel loop: stepping them per
            // channel would run the glide twice as fast in stereo and give the channels different
            // curves.
            wet[i] = fade.next (true) * mixNow.next();
            pk[i] = positiveKNow.next();
            nk[i] = negativeKNow.next();
            pn[i] = positiveNormaliserNow.next();
            nn[i] = negativeNormaliserNow.next();
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch, start);
            for (int i = 0; i < n; ++i)
            {
                const float x = std::isfinite (data[i]) ? data[i] : 0.0f;
                data[i] = (1.0f - wet[i]) * x + wet[i] * shape (x, pk[i], nk[i], pn[i], nn[i]);
            }
        }
    }
}
