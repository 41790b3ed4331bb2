/*
 * Changes pitch by writing input into a ring and reading it back at another speed, which makes the
 * read delay drift by 1 − ratio per sample. When the delay leaves its range, process asks
 * findSplicePoint for a second tap about a whole number of periods away, then fades to it while
 * both taps drift alike. Both channels share one delay and one splice, so their timing stays
 * locked. prepare must come before process, because the ring vectors have no storage until then.
 */
#include "DelayLinePitchShifter.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxSpliceCandidates = 64;
} // namespace

void DelayLinePitchShifter::prepare (double rate)
{
    sampleRate = rate;
    // The ring holds at least 0.2 s, rounded up to a power of two because ringIndex masks instead
    // of dividing: 8820 samples at 44.1 kHz become 16384.
    const int wanted = static_cast<int> (0.2 * sampleRate);
    ringSize = wanted < 2 ? 1 : juce::nextPowerOfTwo (wanted);
    ringLeft.assign (static_cast<size_t> (ringSize), 0.0f);
    ringRight.assign (static_cast<size_t> (ringSize), 0.0f);
    // A time constant of 0.5 ms, about 0.044 of the remaining distance per sample at 44.1 kHz.
    ratioSmoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.0005 * sampleRate)));
    minPeriod = static_cast<float> (sampleRate / 1100.0);
    maxPeriod = static_cast<float> (sampleRate / 60.0);
    reset();
}

void DelayLinePitchShifter::reset()
{
    std::fill (ringLeft.begin(), ringLeft.end(), 0.0f);
    std::fill (ringRight.begin(), ringRight.end(), 0.0f);
    writeCount = 0;
    ratio = targetRatio = 1.0f;
    // Clearing started makes the next processed sample place the tap afresh, so readDelay needs no
    // value here.
    started = splicing = false;
    period = targetPeriod = static_cast<float> (sampleRate / 220.0);
}

void DelayLinePitchShifter::setTargetPeriod (float periodSamples) noexcept
{
    // The lower bound also keeps the period above zero, since process divides by it.
    targetPeriod = std::clamp (periodSamples, minPeriod, maxPeriod);
}

inline void DelayLinePitchShifter::readAt (std::int64_t written, double delay, float& left, float& right) const noexcept
{
    // The newest sample is at written − 1. The interpolation reaches two samples past the floor of
    // the position, so a delay of at least 2 keeps it on samples already written.
    const double position = static_cast<double> (written - 1) - delay;
    const double whole = std::floor (position);
    const auto i = static_cast<std::int64_t> (whole);
    const auto t = static_cast<float> (position - whole);
    const size_t i0 = dspmath::ringIndex (i - 1, ringSize), i1 = dspmath::ringIndex (i, ringSize),
                 i2 = dspmath::ringIndex (i + 1, ringSize), i3 = dspmath::ringIndex (i + 2, ringSize);
    left = dspmath::catmullRom (ringLeft[i0], ringLeft[i1], ringLeft[i2], ringLeft[i3], t);
    right = dspmath::catmullRom (ringRight[i0], ringRight[i1], ringRight[i2], ringRight[i3], t);
}

void DelayLinePitchShifter::process (float* left, float* right, int numSamples) noexcept
{
    // The margin of 8 keeps the oldest interpolation point from running into samples just
    // overwritten.
    const double longestDelay = static_cast<double> (ringSize - 8);

    // The state sample by sample in locals, which stay in registers: as members, each sample's update
    // would wait on the store of the one before. Written back around the (rare) splice search.
    std::int64_t written = writeCount;
    float currentRatio = ratio, currentPeriod = period;
    double delay = readDelay, nextDelay = spliceDelay;
    bool crossfading = splicing;
    int counter = spliceCounter, length = spliceLength;
    float* const ringL = ringLeft.data();
    float* const ringR = ringRight.data();

    for (int s = 0; s < numSamples; ++s)
    {
        const size_t writeIndex = dspmath::ringIndex (written, ringSize);
        ringL[writeIndex] = left[s];
        // Without a right channel both rings get the left one, so the reads below need no special
        // case.
        ringR[writeIndex] = right != nullptr ? right[s] : left[s];
        ++written;

        currentRatio += ratioSmoothing * (targetRatio - currentRatio);
        currentPeriod += 0.02f * (targetPeriod - currentPeriod);

        // About half a period: 200 samples give a window of 100, and at a ratio of 1.5 a minimum
        // delay of 50 + 100 + 4 = 154.
        const int window = std::clamp (static_cast<int> (0.5f * currentPeriod), 24, 160);
        // Room for a whole crossfade at the current speed before the tap would overtake the input.
        const double minimumDelay = window * std::max (currentRatio - 1.0f, 0.0f) + window + 4.0;

        if (! started)
        {
            delay = 0.5 * currentPeriod + minimumDelay;
            started = true;
        }

        if (! crossfading)
        {
            // A positive jump goes further into the past. With a minimum of 154 and a period of
            // 200, a delay of 150 jumps by +200, and one of 600 by −400, the most whole periods
            // that stay above the minimum. The tighter 1.15-period limit applies only when
            // pitching down, where the delay keeps growing.
            bool search = true;
            double jump = 0.0;
            if (minimumDelay > delay)
                jump = std::max (std::ceil ((minimumDelay - delay) / currentPeriod), 1.0) * currentPeriod;
            else if ((delay > minimumDelay + 1.15 * currentPeriod && currentRatio < 0.9995f)
                     || delay > minimumDelay + 2.2 * currentPeriod)
                jump = -std::max (std::floor ((delay - minimumDelay) / currentPeriod), 1.0) * currentPeriod;
            else
                search = false;

            if (search)
            {
                // findSplicePoint works on the members, so what it reads is stored first and what
                // it sets is fetched after. It does not use the ratio.
                writeCount = written;
                readDelay = delay;
                period = currentPeriod;
                findSplicePoint (jump, window);
                nextDelay = spliceDelay;
                counter = spliceCounter;
                length = spliceLength;
                crossfading = splicing;
            }
        }

        float outLeft = 0.0f, outRight = 0.0f;
        readAt (written, delay, outLeft, outRight);
        // At a ratio of 1.5 the delay shrinks by half a sample per output, so the tap advances 1.5
        // samples.
        const double step = 1.0 - currentRatio;

        if (crossfading)
        {
            float nextLeft = 0.0f, nextRight = 0.0f;
            readAt (written, nextDelay, nextLeft, nextRight);
            // The half-sample offset makes the fade symmetric, and the two taps' weights add up to
            // 1, which suits waveforms that line up.
            const float gain = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi
                                                        * (static_cast<float> (counter) + 0.5f)
                                                        / static_cast<float> (length)));
            outLeft += gain * (nextLeft - outLeft);
            outRight += gain * (nextRight - outRight);
            ++counter;
            delay += step;
            nextDelay += step;
            if (counter >= length)
            {
                // nextDelay has already taken this sample's step, so the next read continues the
                // new tap without a gap.
                delay = nextDelay;
                crossfading = false;
            }
        }
        else
        {
            delay += step;
        }

        delay = std::clamp (delay, 2.0, longestDelay);
        left[s] = outLeft;
        if (right != nullptr)
            right[s] = outRight;
    }

    writeCount = written;
    ratio = currentRatio;
    period = currentPeriod;
    readDelay = delay;
    spliceDelay = nextDelay;
    splicing = crossfading;
    spliceCounter = counter;
    spliceLength = length;
}

void DelayLinePitchShifter::findSplicePoint (double nominalJump, int window) noexcept
{
    double jump = nominalJump;
    const auto readIndex = static_cast<std::int64_t> (std::floor (static_cast<double> (writeCount - 1) - readDelay));
    // Limits the comparison to samples already written ahead of the tap.
    const int length = std::min (static_cast<int> (readDelay) - 3, window);
    auto at = [this] (std::int64_t index) { return ringLeft[dspmath::ringIndex (index, ringSize)]; };

    if (length >= 12)
    {
        // A period of 200 gives a radius of 16, so 33 jumps around the nominal one are scored by
        // normalised correlation.
        const int radius = std::max (static_cast<int> (period / 12.0f), 2);
        const auto centre = static_cast<int> (std::lround (jump));
        const int first = centre - radius;
        const int count = std::min (2 * radius + 1, maxSpliceCandidates);

        float energy = 0.0f;
        for (int k = 0; k < length; ++k)
            energy += at (readIndex + k) * at (readIndex + k);

        float scores[maxSpliceCandidates];
        bool valid[maxSpliceCandidates];
        int best = 0;
        for (int i = 0; i < count; ++i)
        {
            const int candidate = first + i;
            const double delay = readDelay + candidate;
            // The whole compared stretch must be written already and still be in the ring.
            valid[i] = delay >= length + 3 && delay <= ringSize - 16;
            // Correlations lie between about −1 and 1, so −2 loses to any valid candidate, and the
            // −1.5 test below tells whether there was one.
            scores[i] = -2.0f;
            if (valid[i])
            {
                float cross = 0.0f, candidateEnergy = 0.0f;
                for (int k = 0; k < length; ++k)
                {
                    const float a = at (readIndex + k), b = at (readIndex + k - candidate);
                    cross += a * b;
                    candidateEnergy += b * b;
                }
                // The small term makes silence score 0 instead of dividing zero by zero.
                scores[i] = cross / (std::sqrt (energy * candidateEnergy) + 1.0e-12f);
            }
            if (scores[i] > scores[best])
                best = i;
        }

        if (scores[best] > -1.5f)
        {
            jump = first + best;
            // An invalid neighbour's −2 would bend the parabola. Scores of 0.90, 0.96 and 0.94
            // have a curvature of −0.08 and move the jump by +0.25 sample.
            if (best > 0 && best < count - 1 && valid[best - 1] && valid[best + 1])
            {
                const float curvature = scores[best - 1] - 2.0f * scores[best] + scores[best + 1];
                if (curvature < -1.0e-12f)
                    jump += std::clamp (dspmath::parabolicVertexOffset (scores[best - 1], scores[best], scores[best + 1]), -0.5f, 0.5f);
            }
        }
    }

    // This also bounds a nominal jump that no search has checked.
    spliceDelay = std::clamp (readDelay + jump, 4.0, static_cast<double> (ringSize - 16));
    spliceCounter = 0;
    splicing = true;
    // The fade lasts as long as the stretch compared, or the full window when that was too short
    // to search.
    spliceLength = std::max (length >= 12 ? length : window, 8);
}
