/*
 * Compresses a stereo pair with one gain for both channels, then adds optional saturation and up
 * to three colour filters. The level comes from a decaying peak hold and feeds three envelope
 * followers, whose reductions on a shared static curve are blended, capped and smoothed before
 * they become a gain. The macro amount sets the points of that curve from the tables, and with the
 * colour knob it sets the filter gains. Blocks run pair by pair while a knob ramps and in array
 * passes while both rest; the two ways share all state, so they can alternate within a block.
 * prepare must come before any processing, because the coefficients depend on the rate.
 */
#include "CurveCompressor.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// The knob positions of the seven columns in each curve row. They must keep rising, as setAmount
// divides by the distance between neighbours.
constexpr std::array<float, 7> amountBreakpoints { 0.0f, 11.0f, 25.0f, 40.0f, 55.0f, 70.0f, 100.0f };

// Rows: Polish, Snap, Blend Glue, Dual Drive, Front Line, Amber Punch, Silk.
const CompressorCurveTable curveTables[CurveCompressor::numCurves] {
    { { 0.0f, -7.01f, -16.22f, -23.45f, -31.31f, -37.27f, -45.26f },
      { 1.0f, 2.84f, 3.55f, 3.78f, 4.9f, 5.82f, 7.91f },
      { 12.0f, 8.74f, 8.88f, 13.11f, 13.47f, 14.06f, 13.44f },
      { 0.0f, 2.88f, 2.88f, 11.91f, 20.42f, 26.58f, 34.0f } },
    { { 0.0f, -4.16f, -10.82f, -18.79f, -24.75f, -29.07f, -33.64f },
      { 1.0f, 2.17f, 2.61f, 2.79f, 2.88f, 3.03f, 3.16f },
      { 12.0f, 6.36f, 4.58f, 5.65f, 8.52f, 11.14f, 14.64f },
      { 0.0f, 4.48f, 7.92f, 9.7f, 12.48f, 14.99f, 20.48f } },
    { { 0.0f, -8.35f, -14.35f, -19.17f, -23.94f, -29.81f, -35.6f },
      { 1.0f, 1.56f, 2.17f, 2.67f, 2.9f, 2.71f, 2.8f },
      { 12.0f, 22.38f, 30.97f, 37.05f, 39.93f, 38.9f, 33.68f },
      { 0.0f, 1.95f, 5.51f, 10.06f, 14.98f, 19.66f, 30.59f } },
    { { 0.0f, -7.95f, -14.05f, -22.68f, -27.24f, -34.56f, -45.11f },
      { 1.0f, 2.41f, 3.9f, 4.34f, 9.12f, 9.02f, 7.51f },
      { 12.0f, 21.81f, 28.16f, 31.89f, 34.04f, 30.04f, 18.25f },
      { 0.0f, 2.65f, 6.57f, 12.99f, 19.47f, 26.56f, 34.0f } },
    { { 0.0f, -4.76f, -13.22f, -21.55f, -30.37f, -38.31f, -53.44f },
      { 1.0f, 4.19f, 6.59f, 8.26f, 9.64f, 11.78f, 14.67f },
      { 12.0f, 4.53f, 3.4f, 7.36f, 14.43f, 20.45f, 26.49f },
      { 0.0f, 2.65f, 6.07f, 10.33f, 19.75f, 27.28f, 34.0f } },
    { { 0.0f, -9.8f, -20.96f, -28.33f, -34.03f, -39.19f, -51.33f },
      { 1.0f, 2.05f, 2.07f, 2.16f, 3.33f, 4.86f, 10.19f },
      { 12.0f, 12.52f, 16.65f, 26.46f, 38.58f, 37.31f, 18.18f },
      { 0.0f, 3.22f, 4.65f, 11.5f, 20.06f, 26.41f, 34.0f } },
    { { 0.0f, -13.16f, -16.91f, -24.56f, -29.21f, -38.23f, -51.6f },
      { 1.0f, 1.8f, 3.21f, 4.01f, 9.0f, 9.3f, 7.67f },
      { 12.0f, 24.89f, 32.09f, 35.31f, 33.43f, 29.8f, 22.22f },
      { 0.0f, 2.73f, 8.96f, 12.97f, 19.62f, 27.68f, 34.0f } },
};

// Rows in the same order as curveTables: one curve index selects from all three tables, so a curve
// has to be added or moved in each of them.
const CompressorTimingProfile timingProfiles[CurveCompressor::numCurves] {
    { 0.55f, 0.35f, 45.0f, 350.0f, 15.0f, 120.0f, 3.0f, 80.0f, 40.0f, 0.25f },
    { 0.15f, 0.4f, 30.0f, 180.0f, 8.0f, 60.0f, 0.5f, 35.0f, 24.0f, 0.9f },
    { 0.6f, 0.3f, 40.0f, 400.0f, 18.0f, 150.0f, 3.0f, 90.0f, 24.0f, 0.2f },
    { 0.45f, 0.25f, 35.0f, 300.0f, 12.0f, 100.0f, 1.0f, 45.0f, 40.0f, 0.65f },
    { 0.1f, 0.45f, 25.0f, 160.0f, 6.0f, 50.0f, 0.4f, 30.0f, 50.0f, 0.85f },
    { 0.35f, 0.35f, 30.0f, 220.0f, 10.0f, 80.0f, 0.8f, 40.0f, 45.0f, 0.7f },
    { 0.45f, 0.4f, 50.0f, 450.0f, 20.0f, 160.0f, 2.0f, 100.0f, 44.0f, 0.3f },
};

const CompressorColorProfile colorProfiles[CurveCompressor::numCurves] {
    { 4.9f, 250.0f, 1.41f, 3.45f, 6314.0f, 1.31f, -6.71f, 3634.0f, 0.0f },
    { 0.0f, 273.0f, 1.74f, -2.32f, 8000.0f, 1.18f, -0.41f, 7777.0f, 0.0f },
    { 5.26f, 254.0f, 0.91f, -2.9f, 7278.0f, 0.86f, -4.33f, 14000.0f, 0.0f },
    { 5.62f, 261.0f, 0.67f, -3.0f, 5189.0f, 0.92f, -7.23f, 9734.0f, 0.0f },
    { 0.0f, 250.0f, 1.0f, 0.0f, 4000.0f, 1.0f, 0.0f, 5000.0f, 0.0f },
    { 9.52f, 275.0f, 0.68f, 6.67f, 8000.0f, 0.53f, -7.24f, 3091.0f, 0.4f },
    { 3.77f, 255.0f, 0.61f, -14.02f, 4123.0f, 0.85f, -5.2f, 12657.0f, 0.0f },
};

constexpr double rampSeconds = 0.02;
// Smoothing of the blended reduction, after the followers: quicker towards more reduction than
// back out of it.
constexpr double grAttackSeconds = 0.002;
constexpr double grReleaseSeconds = 0.012;
constexpr double peakDecaySeconds = 0.01;
// dB below which a colour section is left out: small enough that a section coming in or going out is not
// heard as a step
constexpr float colorGainEpsilon = 0.0005f;
constexpr double shelfQ = 0.7;

// An index out of range takes the nearest row: -1 gives the first, a number too high the last.
int clampCurve (int curve) noexcept
{
    return juce::jlimit (0, CurveCompressor::numCurves - 1, curve);
}

// Reads segment and the column after it, so segment may be 5 at most.
float interpolate (const std::array<float, 7>& row, int segment, float t) noexcept
{
    return row[(size_t) segment] + t * (row[(size_t) segment + 1] - row[(size_t) segment]);
}

void setSmoothedTarget (juce::SmoothedValue<float>& value, float target) noexcept
{
    // The framework restarts the ramp on any difference; nearly equal targets must not restart it.
    if (! juce::approximatelyEqual (target, value.getTargetValue()))
        value.setTargetValue (target);
}

// Dividing by a0 lets the filters do without it. The work stays in double until this last step, as
// low frequencies leave little difference between the coefficients.
CurveCompressor::BiquadCoefficients normalise (double b0, double b1, double b2, double a0, double a1,
                                               double a2) noexcept
{
    return { static_cast<float> (b0 / a0), static_cast<float> (b1 / a0), static_cast<float> (b2 / a0),
             static_cast<float> (a1 / a0), static_cast<float> (a2 / a0) };
}
} // namespace

const CompressorCurveTable& getCompressorCurveTable (int curve) noexcept { return curveTables[clampCurve (curve)]; }

const CompressorTimingProfile& getCompressorTimingProfile (int curve) noexcept
{
    return timingProfiles[clampCurve (curve)];
}

const CompressorColorProfile& getCompressorColorProfile (int curve) noexcept
{
    return colorProfiles[clampCurve (curve)];
}

//==============================================================================
void CurveCompressor::prepare (double rate)
{
    sampleRate = rate;

    // The ramps are counted in samples, with process taking one value per sample: 20 ms at 48000
    // Hz is 960 steps.
    const int rampSteps = static_cast<int> (std::floor (rampSeconds * rate));
    macroAmount.reset (rampSteps);
    macroAmount.setCurrentAndTargetValue (0.0f);
    colorAmount.reset (rampSteps);
    // The colour starts in the middle of its 0 to 200 range, where the peaks have half their gain
    // and the shelf none.
    colorAmount.setCurrentAndTargetValue (100.0f);

    grAttackCoef = dspmath::onePoleCoefficient (grAttackSeconds, rate);
    grReleaseCoef = dspmath::onePoleCoefficient (grReleaseSeconds, rate);
    peakDecayCoef = dspmath::onePoleCoefficient (peakDecaySeconds, rate);

    // The followers need the rate before updateCurveTimes, which reads it from them.
    for (auto& follower : followers)
        follower.sampleRate = rate;

    // updateColor compares the curve and the gains but not the rate, so without this an unchanged
    // colour would keep filters made for the former one.
    colorDesign = {}; // designed for the old rate
    updateCurveTimes();
    reset();
}

// Clears signal state only: the knob ramps, the curve and the filter coefficients stay.
void CurveCompressor::reset()
{
    for (auto& follower : followers)
        follower.envelopeDb = dspmath::silenceDb;

    gainReductionDb = 0.0f;
    colorPeak1.clearState();
    colorPeak2.clearState();
    colorShelf.clearState();
    colorActive = false;
    saturationBlend = 0.0f;
    // Makes the next sample call updateColor, which sets colorActive and saturationBlend again
    // from the knobs.
    sampleCounter = 0;
}

// The new curve points are not read here: processing sees that curveIndex differs from
// appliedCurve and calls setAmount. The envelopes carry on from where they are, now with the new
// times.
void CurveCompressor::setCurve (int index)
{
    curveIndex = clampCurve (index);
    updateCurveTimes();
    // Brings the colour update forward to the next sample, so the old curve's filters do not play
    // on for the rest of the period.
    sampleCounter = 0;
}

void CurveCompressor::updateCurveTimes()
{
    const auto& timing = getCompressorTimingProfile (curveIndex);
    // Only the proportion of the weights counts: 0.6 and 0.3 become 0.667 and 0.333. The floor
    // keeps two zero weights from dividing by zero.
    const float weightSum = juce::jmax (timing.weight1 + timing.weight2, 0.0001f);
    blendWeight1 = timing.weight1 / weightSum;
    blendWeight2 = timing.weight2 / weightSum;

    const float attacks[3] { timing.attack1Ms, timing.attack2Ms, timing.attack3Ms };
    const float releases[3] { timing.release1Ms, timing.release2Ms, timing.release3Ms };

    for (size_t k = 0; k < followers.size(); ++k)
    {
        auto& follower = followers[k];
        follower.attackCoef = dspmath::onePoleCoefficient (attacks[k] * 0.001, follower.sampleRate);
        follower.releaseCoef = dspmath::onePoleCoefficient (releases[k] * 0.001, follower.sampleRate);
    }
}

// Moves only the target of the ramp; the curve points follow as processing draws values from it.
void CurveCompressor::setMacroAmount (float amount)
{
    setSmoothedTarget (macroAmount, juce::jlimit (0.0f, 100.0f, amount));
}

void CurveCompressor::setColor (float amount)
{
    setSmoothedTarget (colorAmount, juce::jlimit (0.0f, 200.0f, amount));
}

void CurveCompressor::setAmount (float amount)
{
    // Recorded as passed, before the limit, since processing compares these two with the ramp
    // value and the curve to decide whether to call again.
    appliedAmount = amount;
    appliedCurve = curveIndex;
    const float a = juce::jlimit (0.0f, 100.0f, amount);

    int segment = 0;
    // Stops at segment 5, whose upper end is the last breakpoint. An amount of 30 passes 11 and 25
    // but not 40, so it lies in segment 2 with t = 5 / 15. An amount exactly on a breakpoint ends
    // the segment below it, with t = 1.
    while (segment < 5 && amountBreakpoints[(size_t) segment + 1] < a)
        ++segment;

    const float lower = amountBreakpoints[(size_t) segment];
    const float upper = amountBreakpoints[(size_t) segment + 1];
    const float t = (a - lower) / (upper - lower);

    const auto& table = getCompressorCurveTable (curveIndex);
    thresholdDb = interpolate (table.thresholdDb, segment, t);
    // A ratio below 1 would turn the slope negative and expand; the knee minimum keeps the
    // division for kneeCurvature finite.
    ratio = juce::jmax (interpolate (table.ratio, segment, t), 1.0f);
    kneeDb = juce::jmax (interpolate (table.kneeDb, segment, t), 0.5f);
    makeupGain = dspmath::dbToGain (interpolate (table.makeupDb, segment, t));
    // Reduction per dB over the threshold: 0.75 at a ratio of 4, and 0 at 1, where the compressor
    // does nothing.
    slope = 1.0f - 1.0f / ratio;
    // Chosen so that the curve meets the straight line at the top of the knee. With slope 0.75 and
    // a 12 dB knee it is 0.03125; 6 dB over the threshold gives 0.03125 * 12 * 12 = 4.5 dB, the
    // same as 0.75 * 6.
    kneeCurvature = slope / (2.0f * kneeDb);
}

// Returns the reduction as a positive number of dB. It is zero below the knee, a parabola inside
// and a line above. The lambda in processSteady repeats these cases and has to change along with
// them.
float CurveCompressor::computeGainReduction (float levelDb) const noexcept
{
    const float x = levelDb - thresholdDb;
    const float k = kneeDb;

    if (2.0f * x < -k)
        return 0.0f;

    if (2.0f * std::abs (x) <= k)
    {
        const float inKnee = x + 0.5f * k;
        return kneeCurvature * inKnee * inKnee;
    }

    return slope * x;
}

void CurveCompressor::updateColor (float color, float amount)
{
    const auto& profile = getCompressorColorProfile (curveIndex);

    // The colour fades in over the first 40 % of the amount knob, the saturation over the first 11 %.
    const float fade = juce::jlimit (0.0f, 1.0f, amount / 40.0f);
    // At amount 5.5 the blend is 0.5. A curve without saturation gets 0, which skips the stage and
    // with it a division by k = 0.
    saturationBlend = profile.saturation > 0.0f ? juce::jlimit (0.0f, 1.0f, amount / 11.0f) : 0.0f;

    const float c = juce::jlimit (0.0f, 200.0f, color);
    // A peak reaches its full profile gain only at colour 200: 4 dB at colour 100 and amount 20 is
    // 4 * 0.5 * 0.5 = 1 dB. The shelf's power of 1.6 makes it come in gently, with about a third
    // of its gain at colour 150.
    const float g1 = c / 200.0f * profile.peak1Db * fade;
    const float g2 = c / 200.0f * profile.peak2Db * fade;
    // The shelf only comes in above the middle of the colour knob.
    const float gs = std::pow (juce::jmax ((c - 100.0f) / 100.0f, 0.0f), 1.6f) * profile.shelfDb * fade;

    const bool peak1On = std::abs (g1) > colorGainEpsilon;
    const bool peak2On = std::abs (g2) > colorGainEpsilon;
    const bool shelfOn = std::abs (gs) > colorGainEpsilon;
    // Set before the early return below: reset clears this flag but keeps the design, so unchanged
    // gains must still switch the colour on again.
    colorActive = peak1On || peak2On || shelfOn;

    // The same gains on the same curve and rate design the same sections: with still knobs the colour is
    // designed once, not every period.
    if (colorDesign.curve == curveIndex && colorDesign.g1 == g1 && colorDesign.g2 == g2 && colorDesign.gs == gs)
        return;
    colorDesign = { curveIndex, g1, g2, gs };

    // Only the coefficients are replaced. The filter states run on, so a moving knob does not
    // restart the sections.
    colorPeak1.c = peak1On ? makePeak (sampleRate, profile.peak1Hz, g1, profile.peak1Q) : BiquadCoefficients {};
    colorPeak2.c = peak2On ? makePeak (sampleRate, profile.peak2Hz, g2, profile.peak2Q) : BiquadCoefficients {};
    colorShelf.c = shelfOn ? makeHighShelf (sampleRate, profile.shelfHz, gs, shelfQ) : BiquadCoefficients {};
}

void CurveCompressor::process (float& left, float& right) noexcept
{
    // Each ramp advances once per call, this one here and the colour's further down, so both keep
    // time with the samples.
    const float amount = macroAmount.getNextValue();
    // Working out the curve points takes interpolation and a dB conversion, so it is done only
    // when the amount or the curve differs from what was last applied.
    if (! juce::approximatelyEqual (amount, appliedAmount) || curveIndex != appliedCurve)
        setAmount (amount);

    // A NaN or Inf would stay in the peak hold and the colour filters for good.
    left = dspmath::finiteOrZero (left);
    right = dspmath::finiteOrZero (right);

    // Rises at once to a new peak and falls by a fixed factor per sample. The louder channel sets
    // the level for both, so the stereo balance does not shift with the reduction.
    peakHold = juce::jmax (peakHold * peakDecayCoef, juce::jmax (std::abs (left), std::abs (right)));
    const float level = dspmath::gainToDb (peakHold);

    float reductions[3];
    // All three followers hear the same level and differ only in their times; each one's envelope
    // goes through the static curve by itself.
    for (size_t k = 0; k < followers.size(); ++k)
    {
        auto& follower = followers[k];
        dspmath::onePoleStep (follower.envelopeDb, level,
                              level > follower.envelopeDb ? follower.attackCoef : follower.releaseCoef);
        reductions[k] = computeGainReduction (follower.envelopeDb);
    }

    // The first two followers make up the blend, and the third counts only where it asks for more.
    // Reductions of 4 and 7 dB at weights 2/3 and 1/3 blend to 5; a third of 9 dB with fastScale
    // 0.5 adds 2, making 7 before the cap.
    const float blended = blendWeight1 * reductions[0] + blendWeight2 * reductions[1];
    const auto& timing = getCompressorTimingProfile (curveIndex);
    const float target = juce::jmin (timing.maxReductionDb,
                                     blended + timing.fastScale * juce::jmax (reductions[2] - blended, 0.0f));

    dspmath::onePoleStep (gainReductionDb, target, target > gainReductionDb ? grAttackCoef : grReleaseCoef);

    // The reduction is positive, hence the minus: 6 dB becomes a factor of about 0.5. The makeup
    // is already linear from setAmount.
    const float gain = dspmath::dbToGain (-gainReductionDb) * makeupGain;
    left *= gain;
    right *= gain;

    // Asked before the colour ramp takes its step, so that the step on which it arrives still
    // counts as moving.
    const bool smoothing = colorAmount.isSmoothing() || macroAmount.isSmoothing();
    const float color = colorAmount.getNextValue();
    // Counting modulo the interval keeps the same update points without ever overflowing. While a knob
    // moves, the colour follows it more often, so that its steps stay below hearing.
    if (sampleCounter == 0 || (smoothing && sampleCounter % movingColorUpdateInterval == 0))
        updateColor (color, amount);
    if (++sampleCounter >= colorUpdateInterval)
        sampleCounter = 0;

    if (saturationBlend > 0.0001f)
    {
        // With this k the tanh divided by k starts as x - saturation * x³, so the profile value is
        // the weight of the cubic term; 0.4 gives a k of about 1.095.
        const float k = std::sqrt (3.0f * getCompressorColorProfile (curveIndex).saturation);
        // Adds a share of the difference between the bent and the straight sample, so a small
        // blend starts close to the unchanged signal.
        left += saturationBlend * (dspmath::fastTanh (k * left) / k - left);
        right += saturationBlend * (dspmath::fastTanh (k * right) / k - right);
    }

    if (colorActive)
    {
        left = colorShelf.process (colorPeak2.process (colorPeak1.process (left, 0), 0), 0);
        right = colorShelf.process (colorPeak2.process (colorPeak1.process (right, 1), 1), 1);
    }
}

void CurveCompressor::process (float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // A knob on its way is new curve points and gains on every sample: that runs pair by pair.
        if (macroAmount.isSmoothing() || colorAmount.isSmoothing())
        {
            process (left[done], right[done]);
            ++done;
            continue;
        }

        // Ends the run where the counter wraps, so that a colour update can only fall on the start
        // of a run. The counter stays below the interval, so n is at least 1 and the loop moves
        // on.
        const int n = juce::jmin (numSamples - done, colorUpdateInterval - sampleCounter);
        processSteady (left + done, right + done, n);
        done += n;
    }
}

namespace
{
// fastTanh with both of its ways worked out and one chosen, so that a loop of it vectorises; the same
// floats for every input.
inline float selectedTanh (float x) noexcept
{
    const float a = std::abs (x);
    const float s = x * x;
    // The first terms of the power series of tanh. For small x the exponential form would subtract
    // two nearly equal numbers and lose precision.
    const float series = x * (1.0f + s * (-0.33333333f + s * (0.13333333f + s * (-0.053968254f + s * 0.021869489f))));
    // The factor is -2 * log2(e), turning a power of two into e^(-2a); tanh(a) is then (1 - u) /
    // (1 + u), and the sign of x is put back afterwards.
    const float exponent = -2.88539008f * a;
    // Written so that a NaN fails the comparison and takes -126, which keeps the argument of
    // fastExp2 in range. The result is then discarded by the last selection.
    const float u = dspmath::fastExp2 (exponent > -126.0f ? exponent : -126.0f); // e^(−2a), defined for any a
    const float ratio = std::copysign ((1.0f - u) / (1.0f + u), x);
    const float outer = a > 9.0f ? std::copysign (1.0f, x) : x; // beyond 9, and NaN kept
    return a < 0.25f ? series : (a <= 9.0f ? ratio : outer);
}
} // namespace

// The array form of the single-pair process. It needs both knobs at rest and a run that does not
// cross a colour update, which the block loop sees to. A change to the sound in either form has to
// be made in the other too.
void CurveCompressor::processSteady (float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples > 0 && sampleCounter + numSamples <= colorUpdateInterval);

    const float amount = macroAmount.getTargetValue(); // what getNextValue gives while still
    if (! juce::approximatelyEqual (amount, appliedAmount) || curveIndex != appliedCurve)
        setAmount (amount);

    // Comes before the passes below, since it sets the saturation blend, the active flag and the
    // filters that this run uses. None of the gain computation depends on it, so its place ahead
    // of that changes nothing.
    if (sampleCounter == 0)
        updateColor (colorAmount.getTargetValue(), amount);
    sampleCounter += numSamples;
    if (sampleCounter >= colorUpdateInterval)
        sampleCounter = 0;

    // The work arrays are sized for one colour period, which is why a longer run is ruled out
    // above.
    float level[colorUpdateInterval];
    for (int i = 0; i < numSamples; ++i)
    {
        // The cleaned samples are written back because the gain, saturation and filter passes read
        // them from the buffer again.
        const float l = dspmath::finiteOrZero (left[i]), r = dspmath::finiteOrZero (right[i]);
        left[i] = l;
        right[i] = r;
        const float a = std::abs (l), b = std::abs (r);
        level[i] = a < b ? b : a; // jmax
    }

    // The peak hold and the envelopes are recurrences: one pass for each, the three followers side by side.
    float hold = peakHold;
    for (int i = 0; i < numSamples; ++i)
    {
        hold = juce::jmax (hold * peakDecayCoef, level[i]);
        // The array now holds the decaying peak in place of the raw level, ready to be converted
        // to dB in one go.
        level[i] = hold;
    }
    peakHold = hold;
    float levelDb[colorUpdateInterval];
    dspmath::gainToDb (level, levelDb, numSamples);

    // The static curve of each follower, blended: computeGainReduction with its cases as selects.
    const auto& timing = getCompressorTimingProfile (curveIndex);
    // Local copies, as a write through a float pointer could alias the members and force them to
    // be read again in each turn.
    const float threshold = thresholdDb, knee = kneeDb, halfKnee = 0.5f * kneeDb;
    const float curvature = kneeCurvature, lineSlope = slope;
    const auto reduction = [=] (float envelopeDb) noexcept
    {
        const float x = envelopeDb - threshold;
        const float inKnee = x + halfKnee;
        const float curved = curvature * inKnee * inKnee;
        const float straight = lineSlope * x;
        return 2.0f * x < -knee ? 0.0f : (2.0f * std::abs (x) <= knee ? curved : straight);
    };

    float envelope[3][colorUpdateInterval];
    {
        // The envelopes live in locals during the loop and are stored back after it, where the
        // next run or the single-pair process picks them up.
        float e0 = followers[0].envelopeDb, e1 = followers[1].envelopeDb, e2 = followers[2].envelopeDb;
        const float a0 = followers[0].attackCoef, r0 = followers[0].releaseCoef;
        const float a1 = followers[1].attackCoef, r1 = followers[1].releaseCoef;
        const float a2 = followers[2].attackCoef, r2 = followers[2].releaseCoef;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = levelDb[i];
            // The distance to the input shrinks by the coefficient on each sample: from -60
            // towards -20 dB at 0.9 the next value is -20 + 0.9 * -40 = -56. A coefficient nearer
            // 1 is therefore slower.
            e0 = x + (x > e0 ? a0 : r0) * (e0 - x);
            e1 = x + (x > e1 ? a1 : r1) * (e1 - x);
            e2 = x + (x > e2 ? a2 : r2) * (e2 - x);
            envelope[0][i] = e0;
            envelope[1][i] = e1;
            envelope[2][i] = e2;
        }
        followers[0].envelopeDb = e0;
        followers[1].envelopeDb = e1;
        followers[2].envelopeDb = e2;
    }

    float target[colorUpdateInterval];
    for (int i = 0; i < numSamples; ++i)
    {
        const float r1 = reduction (envelope[0][i]), r2 = reduction (envelope[1][i]), r3 = reduction (envelope[2][i]);
        const float blended = blendWeight1 * r1 + blendWeight2 * r2;
        target[i] = juce::jmin (timing.maxReductionDb, blended + timing.fastScale * juce::jmax (r3 - blended, 0.0f));
    }

    {
        float reductionDb = gainReductionDb;
        for (int i = 0; i < numSamples; ++i)
        {
            const float t = target[i];
            reductionDb = t + (t > reductionDb ? grAttackCoef : grReleaseCoef) * (reductionDb - t);
            // Reuses the array for the negated reduction that dbToGain needs; the member keeps the
            // positive value, as the single-pair process does.
            target[i] = -reductionDb;
        }
        gainReductionDb = reductionDb;
    }

    float gain[colorUpdateInterval];
    dspmath::dbToGain (target, gain, numSamples);
    const float makeup = makeupGain;
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain[i] * makeup;
        left[i] *= g;
        right[i] *= g;
    }

    if (saturationBlend > 0.0001f)
    {
        const float k = std::sqrt (3.0f * getCompressorColorProfile (curveIndex).saturation);
        const float blend = saturationBlend;
        for (int i = 0; i < numSamples; ++i)
        {
            // The same wet and dry mix as in the single-pair process, with selectedTanh in place
            // of fastTanh so the loop can vectorise.
            left[i] += blend * (selectedTanh (k * left[i]) / k - left[i]);
            right[i] += blend * (selectedTanh (k * right[i]) / k - right[i]);
        }
    }

    if (colorActive)
        applyColor (left, right, numSamples);
}

namespace
{
// The sections in series, each as ColorBiquad::process has it, both channels at once through
// dspmath::pairCascade (one set of coefficients on both channels).
template <size_t numSections>
void runSections (float* left, float* right, int numSamples, const CurveCompressor::BiquadCoefficients* const* c,
                  float (*z1)[2], float (*z2)[2]) noexcept
{
    // Four lanes per coefficient, of which only the first two, left and right, are filled; the
    // braces leave the other two at zero.
    float lanes[numSections][5][4] {};
    for (size_t k = 0; k < numSections; ++k)
    {
        const float values[5] { c[k]->b0, c[k]->b1, c[k]->b2, c[k]->a1, c[k]->a2 };
        for (size_t i = 0; i < 5; ++i)
            lanes[k][i][0] = lanes[k][i][1] = values[i];
    }
    dspmath::pairCascade<numSections> (lanes, z1, z2, left, right, numSamples);
}
} // namespace

void CurveCompressor::applyColor (float* left, float* right, int numSamples) noexcept
{
    // A pass-through section with nothing left in it is left out (the shelf, at colour 100 and below).
    ColorBiquad* sections[3];
    int count = 0;
    // The order is that of the single-pair process, and leaving out an idle section does not
    // change the order of the rest.
    for (auto* section : { &colorPeak1, &colorPeak2, &colorShelf })
        if (! section->isIdle())
            sections[count++] = section;

    const BiquadCoefficients* coefficients[3];
    float z1[3][2], z2[3][2];
    // The states are gathered into adjoining arrays, as the cascade takes them by section while
    // the members lie in separate objects.
    for (int k = 0; k < count; ++k)
    {
        coefficients[k] = &sections[k]->c;
        std::copy (sections[k]->z1, sections[k]->z1 + 2, z1[k]);
        std::copy (sections[k]->z2, sections[k]->z2 + 2, z2[k]);
    }

    // The number of sections is a template argument, so each count needs its own call. With none
    // left the samples stay as they are.
    switch (count)
    {
        case 1: runSections<1> (left, right, numSamples, coefficients, z1, z2); break;
        case 2: runSections<2> (left, right, numSamples, coefficients, z1, z2); break;
        case 3: runSections<3> (left, right, numSamples, coefficients, z1, z2); break;
        default: break;
    }

    // Without this copy the next run would start from old filter memory and click at the seam.
    for (int k = 0; k < count; ++k)
    {
        std::copy (z1[k], z1[k] + 2, sections[k]->z1);
        std::copy (z2[k], z2[k] + 2, sections[k]->z2);
    }
}

//==============================================================================
CurveCompressor::BiquadCoefficients CurveCompressor::makePeak (double rate, double frequency, double gainDb,
                                                               double q) noexcept
{
    // A is the square root of the linear gain, because it enters both above and below the
    // fraction: for 6 dB it is about 1.41, and the gain at the centre is A * A, about 2.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * dspmath::clampDesignFrequency (frequency, rate) / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);

    // At 0 dB A is 1 and both halves of the fraction are equal, so the section passes the signal
    // unchanged. The middle coefficient is the same above and below at any gain.
    return normalise (1.0 + alpha * A, -2.0 * cosW0, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosW0,
                      1.0 - alpha / A);
}

CurveCompressor::BiquadCoefficients CurveCompressor::makeHighShelf (double rate, double frequency, double gainDb,
                                                                    double q) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * dspmath::clampDesignFrequency (frequency, rate) / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cosW0 = std::cos (w0);
    const double twoRootAAlpha = 2.0 * std::sqrt (A) * alpha;

    // The terms balance so that the gain is 1 at 0 Hz and A * A at half the sample rate: a shelf
    // of -6 dB leaves the lows alone and halves the top.
    return normalise (A * ((A + 1.0) + (A - 1.0) * cosW0 + twoRootAAlpha),
                      -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0),
                      A * ((A + 1.0) + (A - 1.0) * cosW0 - twoRootAAlpha),
                      (A + 1.0) - (A - 1.0) * cosW0 + twoRootAAlpha,
                      2.0 * ((A - 1.0) - (A + 1.0) * cosW0),
                      (A + 1.0) - (A - 1.0) * cosW0 - twoRootAAlpha);
}
