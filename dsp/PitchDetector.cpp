/*
 * Estimates the period of a voice from a low-passed, decimated copy of the input, then sharpens it
 * on the full-rate samples. Pushed audio goes into a full-rate ring, and each completed decimation
 * step adds one filtered sample to a second ring. yinSearch scans the whole lag range without
 * prior knowledge; trackPeriod looks near the last period by normalised correlation and is meant
 * to run while tracking is set. Both copy the newest decimated samples into a shared analysis
 * buffer first and return periods in full-rate samples. prepare sets the sizes that reset and the
 * pushes rely on.
 */
#include "PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double decimatedTargetRate = 11025.0;
constexpr double highestPitchHz = 1000.0;
constexpr double lowestPitchHz = 65.0;
constexpr int maxRefinementLags = 64;
constexpr int maxRefinementLength = 512;
constexpr float silentMeanSquare = 1.0e-8f;

void zeroFill (std::vector<float>& v, int length)
{
    v.resize (static_cast<size_t> (length));
    std::fill (v.begin(), v.end(), 0.0f);
}
} // namespace

void PitchDetector::prepare (double rate)
{
    sampleRate = rate;
    // At 44.1 kHz the factor is 4 and the decimated rate 11025 Hz, giving lags from 11 to 170, a
    // window of 170 and an analysis span of 344. Low rates keep a factor of at least 1.
    decimation = std::max (static_cast<int> (std::lround (sampleRate / decimatedTargetRate)), 1);
    decimatedRate = sampleRate / decimation;
    minLag = std::max (static_cast<int> (std::floor (decimatedRate / highestPitchHz)), 2);
    maxLag = static_cast<int> (std::ceil (decimatedRate / lowestPitchHz));
    windowLength = maxLag;
    // The newest window plus the longest lag before it, with four samples to spare, so lagged
    // reads stay inside the buffer.
    analysisLength = 2 * maxLag + 4;
    // The length is odd, so the filter has a true middle tap: 33 taps at factor 4, centred on 16.
    firLength = 8 * decimation + 1;

    // Hamming-windowed sinc low-pass at 0.4 of the decimated rate, normalised to unity gain at DC.
    fir.assign (static_cast<size_t> (firLength), 0.0f);
    const double middle = (firLength - 1) / 2.0;
    // In cycles per full-rate sample: 0.1 at factor 4, or 4410 Hz at 44.1 kHz, below the decimated
    // Nyquist frequency of 5512.5 Hz.
    const double cutoff = 0.4 / decimation;
    double sum = 0.0;
    std::vector<double> taps (static_cast<size_t> (firLength));
    for (int i = 0; i < firLength; ++i)
    {
        const double x = i - middle;
        // The sinc's limit at its centre, where the formula would divide zero by zero.
        const double h = std::abs (x) < 1.0e-9 ? 2.0 * cutoff
                                               : std::sin (2.0 * juce::MathConstants<double>::pi * cutoff * x)
                                                     / (juce::MathConstants<double>::pi * x);
        const double w = 0.54 - 0.46 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (firLength - 1));
        taps[(size_t) i] = w * h;
        sum += taps[(size_t) i];
    }
    for (int i = 0; i < firLength; ++i)
        fir[(size_t) i] = static_cast<float> (taps[(size_t) i] / sum);
    // Reversed once here, so that filtering can walk the ring from oldest to newest.
    reversedFir.assign (fir.rbegin(), fir.rend());

    // The full-rate ring holds the filter span, the longest decimated lag and the refinement span.
    inputRingSize = static_cast<int> (juce::nextPowerOfTwo (firLength + (maxLag + 4) * decimation + 656));
    decimatedRingSize = static_cast<int> (juce::nextPowerOfTwo (analysisLength + 8));
    nccf.assign (256, 0.0f);
    rawDifference.assign (static_cast<size_t> (maxLag + 4), 0.0f);
    // The refinement reads at most maxRefinementLength samples plus its longest lag.
    refinementSpan.assign (static_cast<size_t> (maxRefinementLength + (maxLag + 2) * decimation + decimation + 8), 0.0f);
    reset();
}

void PitchDetector::reset()
{
    // The ring sizes come from prepare. Clearing the contents together with the counters keeps old
    // audio out of the next estimate.
    zeroFill (inputRing, inputRingSize);
    zeroFill (decimatedRing, decimatedRingSize);
    zeroFill (analysis, analysisLength);
    zeroFill (difference, maxLag + 4);
    zeroFill (normalisedDifference, maxLag + 4);
    inputCount = 0;
    decimatedCount = 0;
    decimationPhase = 0;
    tracking = false;
    trackedPeriod = 0.0f;
}

void PitchDetector::pushSample (float sample) noexcept
{
    inputRing[dspmath::ringIndex (inputCount, inputRingSize)] = sample;
    ++inputCount;

    if (++decimationPhase < decimation)
        return;

    decimationPhase = 0;
    decimateNewest();
}

void PitchDetector::pushBlock (const float* left, const float* right, int numSamples) noexcept
{
    float* const ring = inputRing.data();
    for (int i = 0; i < numSamples;)
    {
        // The samples up to the next decimated one, then that one.
        const int run = std::min (numSamples - i, decimation - decimationPhase);
        // Stereo is averaged to one signal, so a voice panned to one side is still heard, at half
        // level.
        for (int k = i; k < i + run; ++k)
            ring[dspmath::ringIndex (inputCount++, inputRingSize)] = right != nullptr ? (left[k] + right[k]) * 0.5f : left[k];
        i += run;
        decimationPhase += run;
        // The block ended inside a decimation step; the phase is kept, so the next block continues
        // it and block sizes do not affect the result.
        if (decimationPhase < decimation)
            break;
        decimationPhase = 0;
        decimateNewest();
    }
}

void PitchDetector::decimateNewest() noexcept
{
    // The newest firLength samples, oldest first; mostly one straight run of the ring.
    const std::int64_t oldest = inputCount - firLength;
    const auto first = dspmath::ringIndex (oldest, inputRingSize);
    float sum = 0.0f;
    // A span that crosses the end of the ring is not contiguous and is summed sample by sample
    // instead.
    if (first + (size_t) firLength <= (size_t) inputRingSize)
    {
        sum = dspmath::dotProduct (reversedFir.data(), inputRing.data() + first, firLength);
    }
    else
    {
        for (int j = 0; j < firLength; ++j)
            sum += reversedFir[(size_t) j] * inputAt (oldest + j);
    }

    decimatedRing[dspmath::ringIndex (decimatedCount, decimatedRingSize)] = sum;
    ++decimatedCount;
}

bool PitchDetector::copyAnalysis() noexcept
{
    // Until the span has filled once, about 31 ms at 44.1 kHz, there is no estimate.
    if (decimatedCount < analysisLength)
        return false;

    copyFromRing (decimatedRing, decimatedCount - analysisLength, analysisLength, analysis.data());
    return true;
}

// `length` samples from the ring, oldest first, starting at the one counted `first`: at most two straight runs.
void PitchDetector::copyFromRing (const std::vector<float>& ring, std::int64_t first, int length, float* destination) noexcept
{
    const auto size = static_cast<int> (ring.size());
    const auto start = static_cast<int> (dspmath::ringIndex (first, size));
    // In a ring of 512, a start of 500 with length 344 copies 12 samples to the end and 332 from
    // the beginning.
    const int run = std::min (length, size - start);
    std::copy_n (ring.data() + start, run, destination);
    std::copy_n (ring.data(), length - run, destination + run);
}

void PitchDetector::correlations (int start, int length, int firstLag, int lags, float energy, float* out) noexcept
{
    // The caller must leave at least the longest lag in front of start, since the lagged window
    // reads backwards from here.
    const float* x = analysis.data() + start;
    float cross[maxLagsAtOnce], lagged[maxLagsAtOnce];
    for (int done = 0; done < lags; done += maxLagsAtOnce)
    {
        const int count = std::min (maxLagsAtOnce, lags - done);
        // Twice the cross product over the sum of both energies is 1 for equal windows and never
        // above it. It also punishes level differences: a copy at half amplitude scores 1 / 1.25 =
        // 0.8. The small constant prevents division by zero.
        dspmath::laggedCrossAndEnergy (x, x - (firstLag + done), length, count, cross, lagged);
        for (int i = 0; i < count; ++i)
            out[done + i] = 2.0f * cross[i] / (lagged[i] + energy + 1.0e-12f);
    }
}

bool PitchDetector::refineFullRate (float periodSamples, int length, bool maximiseCorrelation,
                                    float& refined) noexcept
{
    // One decimated lag to either side, plus neighbours: at factor 4 that is 11 lags, from 5 below
    // to 5 above the rounded period. Without decimation the estimate is already at full rate.
    const int span = 2 * decimation + 3;
    if (decimation <= 1 || span > maxRefinementLags)
        return false;

    const int centre = static_cast<int> (std::lround (periodSamples));
    // The newest samples plus the longest lag must have arrived, or the comparison would run into
    // cleared ring contents.
    if (centre + decimation + length + 5 >= inputCount)
        return false;

    const int firstLag = centre - decimation - 1;
    const int lastLag = firstLag + span - 1;

    // The newest length + lastLag samples, oldest first, in one straight line.
    const int spanLength = length + lastLag;
    if (firstLag < 0 || spanLength > static_cast<int> (refinementSpan.size()))
        return false;
    copyFromRing (inputRing, inputCount - spanLength, spanLength, refinementSpan.data());

    // The samples in front of this pointer number exactly the longest lag, so the earliest read is
    // the first element of the span.
    const float* recent = refinementSpan.data() + lastLag; // the newest length samples
    const float recentEnergy = dspmath::sumOfSquares (recent, length);
    float scores[maxRefinementLags];
    if (maximiseCorrelation)
    {
        float cross[maxRefinementLags], earlierEnergy[maxRefinementLags];
        dspmath::laggedCrossAndEnergy (recent, recent - firstLag, length, span, cross, earlierEnergy);
        for (int i = 0; i < span; ++i)
            scores[i] = 2.0f * cross[i] / (earlierEnergy[i] + recentEnergy + 1.0e-12f);
    }
    else
    {
        dspmath::laggedSquaredDifferences (recent, recent - firstLag, length, span, scores);
    }

    // Strict comparisons keep the shorter lag on a tie.
    int best = 0;
    for (int i = 0; i < span; ++i)
        if (maximiseCorrelation ? scores[i] > scores[best] : scores[i] < scores[best])
            best = i;

    float offset = 0.0f;
    // A best lag at either edge lacks a neighbour for the parabola and stays whole.
    if (best > 0 && best < span - 1)
    {
        const float curvature = scores[best - 1] - 2.0f * scores[best] + scores[best + 1];
        const bool usable = maximiseCorrelation ? curvature < -1.0e-12f : std::abs (curvature) > 1.0e-12f;
        if (usable)
            offset = juce::jlimit (-1.0f, 1.0f, dspmath::parabolicVertexOffset (scores[best - 1], scores[best], scores[best + 1]));
    }

    const float lag = static_cast<float> (firstLag + best) + offset;
    // A result further away than one decimated step and one sample belongs to another dip or peak,
    // so the caller keeps its coarse period; refined is written on success alone.
    if (std::abs (lag - periodSamples) > static_cast<float> (decimation + 1))
        return false;

    refined = lag;
    return true;
}

PitchEstimate PitchDetector::yinSearch (float threshold) noexcept
{
    if (! copyAnalysis())
        return {};

    const int W = windowLength;
    // The window is the newest W samples; lags reach back from s, which exceeds the longest lag by
    // four.
    const int s = analysisLength - W;
    const float* x = analysis.data();

    // Silence is decided before the lag search: it cannot be voiced whatever the search would find.
    float energy = 0.0f;
    for (int j = 0; j < W; ++j)
        energy += x[s + j] * x[s + j];
    if (energy / static_cast<float> (W) < silentMeanSquare)
        return {};

    float* d = difference.data();
    float* dn = normalisedDifference.data();
    d[0] = 0.0f;
    dn[0] = 1.0f;
    double runningSum = 0.0;
    int computed = 0;

    // The lags' sums a few at a time, ahead of the search that takes them one by one.
    int summed = 0;
    // Lags must be taken in rising order without gaps, because each adds its difference to the
    // running sum. The raw differences are fetched in batches, and none beyond maxLag.
    auto computeLag = [&] (int tau)
    {
        if (tau > summed)
        {
            const int count = std::min (maxLagsAtOnce, maxLag - summed);
            dspmath::laggedSquaredDifferences (x + s, x + s - (summed + 1), W, count, rawDifference.data() + summed + 1);
            summed += count;
        }
        const float sum = rawDifference[(size_t) tau];
        d[tau] = sum;
        runningSum += sum;
        // Each difference is divided by the mean of those so far: 4, 4 and 1 give 3 · 1 / 9 = 0.33
        // at lag 3. This keeps the small differences at very short lags from looking like a
        // period.
        dn[tau] = runningSum > 1.0e-12 ? static_cast<float> (tau * sum / runningSum) : 1.0f;
        computed = tau;
    };

    int tau = -1;
    int bestLag = -1;
    float bestValue = std::numeric_limits<float>::max();

    for (int lag = 1; lag <= maxLag; ++lag)
    {
        // Lags below minLag cannot win but still have to enter the running sum.
        computeLag (lag);
        if (lag < minLag)
            continue;

        if (dn[lag] < bestValue)
        {
            bestValue = dn[lag];
            bestLag = lag;
        }

        if (dn[lag] < threshold)
        {
            // Slide down to the bottom of the first dip.
            tau = lag;
            while (tau < maxLag)
            {
                // A lag must not be added to the running sum twice.
                if (computed < tau + 1)
                    computeLag (tau + 1);
                if (dn[tau + 1] >= dn[tau])
                    break;
                ++tau;
            }
            break;
        }
    }

    if (tau < 0)
    {
        // With no dip below the threshold, the best lag still counts if it stays under 0.4, for
        // breathy or rough voices; its confidence is then above 0.6.
        if (bestLag >= 1 && bestValue < 0.4f)
            tau = bestLag;
        else
            return {};
    }

    float refinedTau = static_cast<float> (tau);
    // Both neighbours are known here: the slide computed the one after tau, and the fallback
    // follows a complete scan.
    if (tau > 1 && tau < maxLag)
    {
        const float curvature = dn[tau - 1] - 2.0f * dn[tau] + dn[tau + 1];
        if (std::abs (curvature) > 1.0e-9f)
            refinedTau += juce::jlimit (-1.0f, 1.0f, dspmath::parabolicVertexOffset (dn[tau - 1], dn[tau], dn[tau + 1]));
    }

    float period = refinedTau * static_cast<float> (decimation);
    float refined = 0.0f;
    // The search minimised differences, so the refinement does too. If it fails, the interpolated
    // coarse period stands.
    if (refineFullRate (period, std::min (W * decimation, maxRefinementLength), false, refined))
        period = refined;

    // Confidence comes from the whole-sample lag, not from the interpolated dip.
    return { true, period, juce::jlimit (0.0f, 1.0f, 1.0f - dn[tau]) };
}

std::pair<bool, PitchEstimate> PitchDetector::trackPeriod() noexcept
{
    // Returning this leaves tracking as it was, except for silence, which clears it.
    const std::pair<bool, PitchEstimate> nothing { false, {} };
    if (! copyAnalysis())
        return nothing;

    const float P = trackedPeriod;
    const int W = windowLength;
    const int A = analysisLength;
    // About one and a half periods, so the window follows the voice: a tracked period of 50 gives
    // 75 samples and candidate lags from 37 to 67.
    int t = std::min (std::max (static_cast<int> (std::lroundf (1.5f * P)), 24), W);
    const int lo = std::max (minLag, static_cast<int> (std::floor (0.75f * P)));
    const int hi = std::min (static_cast<int> (std::ceil (1.33f * P)), maxLag - 1);
    // So narrow a range could not show a clear peak with neighbours.
    if (hi - lo < 3)
        return nothing;

    int start = A - t;
    if (A < hi + t + 2)
    {
        t = A - hi - 2;
        if (t < 24)
            return nothing;
        start = hi + 2;
    }

    const float* x = analysis.data();
    float energy = 0.0f;
    for (int k = start; k < start + t; ++k)
        energy += x[k] * x[k];
    if (energy / static_cast<float> (t) < silentMeanSquare)
    {
        tracking = false;
        return nothing;
    }

    // One extra lag at each end lets the peak test look at both neighbours; for candidates 37 to
    // 67 that is 33 lags starting at 36.
    const int firstLag = lo - 1;
    const int lagCount = hi + 1 - firstLag + 1;
    // Keeps the lags within the 256 entries of nccf.
    if (lagCount > 250)
        return nothing;

    correlations (start, t, firstLag, lagCount, energy, nccf.data());

    auto rho = [&] (int lag) { return nccf[(size_t) (lag - firstLag)]; };
    // Strict on one side only, so a flat top of two equal values counts once, at its shorter lag.
    auto isLocalPeak = [&] (int lag) { return rho (lag) > rho (lag - 1) && rho (lag) >= rho (lag + 1); };

    int peakLag = -1;
    for (int lag = lo; lag <= hi; ++lag)
        if (isLocalPeak (lag) && (peakLag < 0 || rho (lag) > rho (peakLag)))
            peakLag = lag;

    // Below this the track is considered lost, and the caller turns to the full search.
    if (peakLag < 0 || rho (peakLag) < 0.85f)
        return nothing;

    // A nearly as strong peak at a shorter lag is the real period; the longer one is a multiple.
    for (int lag = lo; lag < peakLag; ++lag)
    {
        // With a best peak of 0.96, a shorter lag needs more than 0.893 to replace it.
        if (isLocalPeak (lag) && rho (lag) > 0.93f * rho (peakLag))
        {
            peakLag = lag;
            break;
        }
    }
    const float peak = rho (peakLag);

    auto refinePeak = [] (float before, float centre, float after)
    {
        const float curvature = before - 2.0f * centre + after;
        // A parabola through the three points gives a fraction of a lag; without a clear downward
        // bend there is no top to find.
        return curvature < -1.0e-9f ? juce::jlimit (-1.0f, 1.0f, dspmath::parabolicVertexOffset (before, centre, after)) : 0.0f;
    };

    // The voice may have jumped up an octave: check around half the peak lag.
    const int a = static_cast<int> (std::floor (0.46f * static_cast<float> (peakLag)));
    const int b = static_cast<int> (std::ceil (0.54f * static_cast<float> (peakLag)));
    if (a >= minLag && a < b && b - a + 3 <= maxHalfLags)
    {
        // a − 1 to b + 1: the candidates and their neighbours.
        float half[maxHalfLags];
        correlations (start, t, a - 1, b - a + 3, energy, half);
        auto at = [&half, a] (int lag) { return half[lag - a + 1]; };

        int halfLag = a;
        float halfValue = at (a);
        for (int lag = a + 1; lag <= b; ++lag)
        {
            const float value = at (lag);
            if (value > halfValue)
            {
                halfValue = value;
                halfLag = lag;
            }
        }

        // The half lag must match nearly as well as the full one, or strong even harmonics would
        // be taken for an octave jump.
        if (halfValue >= 0.98f * peak && halfValue >= 0.765f)
        {
            const float offset = refinePeak (at (halfLag - 1), halfValue, at (halfLag + 1));
            // Stored in decimated samples, so the next call searches around the new octave. This
            // path returns without full-rate refinement.
            trackedPeriod = static_cast<float> (halfLag) + offset;
            return { true, { true, static_cast<float> (decimation) * trackedPeriod, juce::jlimit (0.0f, 1.0f, halfValue) } };
        }
    }

    float period = static_cast<float> (decimation)
                   * (static_cast<float> (peakLag) + refinePeak (rho (peakLag - 1), peak, rho (peakLag + 1)));
    float refined = 0.0f;
    // Here the refinement maximises correlation, matching the measure that chose the peak.
    if (refineFullRate (period, std::min (t * decimation, maxRefinementLength), true, refined))
        period = refined;

    // Back to decimated samples for the next call, which lets the search range follow a gliding
    // voice.
    trackedPeriod = period / static_cast<float> (decimation);
    return { true, { true, period, juce::jlimit (0.0f, 1.0f, peak) } };
}
