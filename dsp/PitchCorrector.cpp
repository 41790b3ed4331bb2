/*
 * Pulls a sung voice towards the notes of a scale. process cuts the buffer into chunks, shows each
 * to the detector and then shifts it in place; at the end of a hop detectPitch updates heldPeriod
 * and correctionSemitones, which steer the shifter from the next chunk on. A fade blends the dry
 * and corrected voice around switching. prepare has to run first, as the held period, the
 * smoothing and the fade length depend on the sample rate.
 */
#include "PitchCorrector.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
constexpr float yinThreshold = 0.18f;
constexpr float voicedConfidence = 0.55f;
// After this many unvoiced hops (about a quarter second) the held note is let go.
constexpr int forgetAfterHops = 90;
// A voiced hop after this long a gap starts a new phrase: no smoothing against the old period.
constexpr int newPhraseAfterHops = 40;
// Keeps the counter from overflowing in a long silence; counts of 90 and more act alike.
constexpr int maxUnvoicedHops = 1000000;
constexpr float noteHysteresis = 0.04f;

constexpr int majorSteps[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int minorSteps[7] = { 0, 2, 3, 5, 7, 8, 10 };

float median (float a, float b, float c) noexcept
{
    return std::max (std::min (a, b), std::min (std::max (a, b), c));
}
} // namespace

void PitchCorrector::prepare (double rate)
{
    sampleRate = rate;
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    if (enabled)
        fade.setFull(); // nothing was heard before: an enabled corrector starts at once
    detector.prepare (rate);
    shifter.prepare (rate);
    detector.reset();
    shifter.reset();
    resetState();
}

void PitchCorrector::reset()
{
    detector.reset();
    shifter.reset();
    resetState();
}

void PitchCorrector::resetState() noexcept
{
    heldPeriod = static_cast<float> (sampleRate / 200.0);
    hopCountdown = hopLength;
    std::fill (std::begin (periodHistory), std::end (periodHistory), heldPeriod);
    historyCount = 0;
    // Starting as already forgotten keeps the correction at 0 until the first voiced hop.
    unvoicedHops = forgetAfterHops;
    targetNote = -1;
    correctionSemitones = 0.0f;
}

void PitchCorrector::setEnabled (bool on)
{
    // Switched on from rest it starts clean, passes the voice until its delay line holds its tap, then fades
    // in; switched off it fades out, still correcting, and then rests.
    if (on && fade.isAtRest())
    {
        reset();
        filled = 0;
    }
    fade.setOn (on);
    enabled = on;
}

void PitchCorrector::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (fade.isAtRest() || numSamples <= 0 || numChannels <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Chunks end exactly on analysis hops, so the output does not depend on the block size.
    for (int done = 0; done < numSamples;)
    {
        // With a fresh countdown of 128, a block of 300 splits into 128, 128 and 44, and the next
        // block begins with 84 left. A chunk never exceeds hopLength, so it fits in dry.
        const int chunk = std::min (numSamples - done, hopCountdown);
        float* chunkLeft = left + done;
        float* chunkRight = right != nullptr ? right + done : nullptr;

        const bool fading = ! fade.isFull();
        float dry[2][hopLength];
        if (fading)
        {
            std::copy (chunkLeft, chunkLeft + chunk, dry[0]);
            if (chunkRight != nullptr)
                std::copy (chunkRight, chunkRight + chunk, dry[1]);
        }

        // The detector has to read the chunk before the shifter overwrites it, or it would measure
        // the corrected pitch.
        detector.pushBlock (chunkLeft, chunkRight, chunk);

        shifter.setTargetRatio (std::clamp (std::exp2 (correctionSemitones / 12.0f), 0.5f, 2.0f));
        shifter.setTargetPeriod (heldPeriod);
        shifter.process (chunkLeft, chunkRight, chunk);

        if (fading)
        {
            const double tap = shifter.getReadDelay();
            for (int i = 0; i < chunk; ++i)
            {
                filled = std::min (filled + 1, filledEnough);
                // The fade may rise only once more samples were written than the tap reaches back,
                // with 4 to spare: for a tap of 300, from filled = 305.
                const float w = fade.next ((double) filled > tap + 4.0);
                chunkLeft[i] = dry[0][i] + w * (chunkLeft[i] - dry[0][i]);
                if (chunkRight != nullptr)
                    chunkRight[i] = dry[1][i] + w * (chunkRight[i] - dry[1][i]);
            }
        }

        done += chunk;
        hopCountdown -= chunk;
        if (hopCountdown <= 0)
        {
            detectPitch();
            hopCountdown = hopLength;
        }

        if (fade.isAtRest())
            return;
    }
}

void PitchCorrector::detectPitch() noexcept
{
    bool found = false;
    PitchEstimate estimate;

    if (detector.isTracking())
        std::tie (found, estimate) = detector.trackPeriod();

    // A lost track falls back to the full search within the same hop. The result either restarts
    // tracking, with the period in decimated samples, or turns it off so that the next hop
    // searches again.
    if (! detector.isTracking() || ! found)
    {
        estimate = detector.yinSearch (yinThreshold);
        found = estimate.found;
        detector.setTracking (found, estimate.periodSamples / static_cast<float> (detector.getDecimation()));
    }

    if (found && estimate.confidence >= voicedConfidence && std::isfinite (estimate.periodSamples)
        && estimate.periodSamples > 0.0f)
    {
        float p = estimate.periodSamples;
        // Held at 220, a single 440 makes the history 220, 220, 440 with a median of 220, so
        // nothing moves. A second 440 makes the median 440, and the 12 % limit lets the held
        // period go to 246.4.
        if (unvoicedHops < newPhraseAfterHops && historyCount != 0)
        {
            periodHistory[0] = periodHistory[1];
            periodHistory[1] = periodHistory[2];
            periodHistory[2] = p;
            // A sudden jump is more likely an outlier than a new note: trust the median, then limit the step.
            if (std::abs (p - heldPeriod) >= 0.06f * heldPeriod)
                p = median (periodHistory[0], periodHistory[1], periodHistory[2]);
            p = heldPeriod + std::clamp (p - heldPeriod, -0.12f * heldPeriod, 0.12f * heldPeriod);
        }
        else
        {
            std::fill (std::begin (periodHistory), std::end (periodHistory), p);
            historyCount = 3;
            targetNote = -1;
        }
        heldPeriod = p;
        unvoicedHops = 0;
    }
    else
    {
        unvoicedHops = std::min (unvoicedHops + 1, maxUnvoicedHops);
    }

    float target = 0.0f;
    if (unvoicedHops < forgetAfterHops)
        target = correctionAmount * 0.01f * chooseTargetNote (static_cast<float> (sampleRate) / heldPeriod);
    else
        targetNote = -1;

    // Speed 72 gives 42 ms, about 6.7 % of the remaining way per hop at 44.1 kHz. Speed 100 gives
    // 0, raised to 0.001 below, and the correction lands at once.
    const double timeConstantMs = unvoicedHops < forgetAfterHops ? (100.0 - retuneSpeed) * 1.5 : 120.0;
    // 128000 is hopLength times 1000 ms, so the two must change together.
    const double hopMs = 128000.0 / std::max (sampleRate, 1.0);
    const auto c = static_cast<float> (std::exp (-hopMs / std::max (timeConstantMs, 0.001)));
    correctionSemitones += (1.0f - c) * (target - correctionSemitones);
}

float PitchCorrector::semitoneDistance (float a, float b) noexcept
{
    // Adding 18 keeps the argument of fmod positive for pitch classes from 0 to 12. From 11.5 to 0
    // it gives 6.5 − 6 = 0.5, a step up across the octave.
    return std::fmod (b - a + 18.0f, 12.0f) - 6.0f;
}

float PitchCorrector::chooseTargetNote (float frequency) noexcept
{
    if (frequency <= 0.0f)
        return correctionSemitones;

    // 450 Hz gives 69.39 and so pitch class 9.39; with the chromatic scale the nearest note is 9
    // and the returned distance −0.39.
    float sung = std::fmod (12.0f * std::log2 (frequency / 440.0f) + 69.0f, 12.0f);
    if (sung < 0.0f)
        sung += 12.0f;

    auto distanceTo = [sung] (int note) { return std::abs (semitoneDistance (sung, static_cast<float> (note))); };

    int best = -1;
    float bestDistance = 0.0f;
    auto consider = [&] (int note)
    {
        const float distance = distanceTo (note);
        if (best < 0 || distance < bestDistance)
        {
            best = note;
            bestDistance = distance;
        }
    };

    if (scale == 0)
    {
        for (int note = 0; note < 12; ++note)
            consider (note);
    }
    else
    {
        for (const int step : scale == 1 ? majorSteps : minorSteps)
            consider ((key + step) % 12);
    }

    // Held on 9, a voice at 9.51 is nearer to 10 but stays; only past 9.52 is the gain in distance
    // larger than the hysteresis. A voice wavering midway therefore does not flip the target at
    // each hop.
    if (targetNote < 0)
        targetNote = best;
    else if (best != targetNote && bestDistance < distanceTo (targetNote) - noteHysteresis)
        targetNote = best;

    return semitoneDistance (sung, static_cast<float> (targetNote));
}
