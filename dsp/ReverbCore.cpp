#include "ReverbCore.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The classic public-domain comb and allpass tunings at 44.1 kHz; the right channel is 23 samples longer.
constexpr int combTunings[ReverbCore::numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allpassTunings[ReverbCore::numAllpasses] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr int combGuardSamples = 10; // room for the modulated, interpolated read around the nominal length

constexpr float inputGain = 0.015f;
constexpr float allpassFeedback = 0.5f;
constexpr float dampingScale = 0.9f;
constexpr float modulationDepth = 3.0f; // samples
constexpr float twoPi = 6.2831855f;

constexpr float toneQ = 0.707f;
constexpr double lowShelfHz = 200.0;
constexpr double highShelfHz = 6000.0;

constexpr ReverbCurveVoicing curveVoicings[] = {
    { 0.28f, 1.0f, 5.0f, 0.0f, 7000.0f },    // Close Quarters
    { 0.37f, 1.0f, 0.0f, 1.0f, 4500.0f },    // Shadow Hall
    { 0.05f, 1.0f, 1.0f, -6.0f, 10500.0f },  // Steel Bloom
    { 0.36f, 1.0f, -0.5f, 0.5f, 6000.0f },   // Clearwave
    { 0.36f, 1.0f, 2.0f, 6.0f, 3500.0f },    // Stone Chamber
    { 0.19f, 1.0f, 3.0f, -1.0f, 0.0f },      // Quick Bloom
    { 0.07f, 1.0f, 0.5f, 6.0f, 4000.0f },    // Glass Air
    { 0.0f, 1.0f, 2.0f, -6.0f, 8500.0f },    // Sunlit Hall
    { 0.37f, 1.0f, -2.0f, -6.0f, 10000.0f }, // Everglow
    { 0.57f, 1.0f, 0.5f, -4.0f, 12000.0f },  // Full Bloom
    { 0.26f, 1.0f, 1.5f, -6.0f, 0.0f },      // Open Space
    { 0.25f, 1.0f, 2.0f, 4.0f, 3000.0f },    // Old Tape
    { 0.02f, 1.0f, 8.0f, -6.0f, 9500.0f },   // Whisper Space
    { 0.44f, 1.0f, 2.5f, 2.5f, 3000.0f },    // Cathedral
};

int scaledLength (int tuning, double scale) noexcept
{
    return juce::jmax (1, (int) std::round (tuning * scale));
}

bool same (float a, float b) noexcept
{
    return juce::approximatelyEqual (a, b);
}

// Gain of the one-pole damping filter y = (1 − w)·x + w·y at the frequency whose cosine is c.
double onePoleGain (double w, double c) noexcept
{
    return (1.0 - w) / std::sqrt (1.0 + w * w - 2.0 * w * c);
}
} // namespace

ReverbCurveVoicing getReverbCurveVoicing (int curve) noexcept
{
    constexpr int numCurves = (int) (sizeof (curveVoicings) / sizeof (curveVoicings[0]));
    return curveVoicings[curve >= 1 && curve < numCurves ? curve : 0];
}

//==============================================================================
void ReverbComb::setSize (int newLength)
{
    length = juce::jmax (1, newLength);
    buffer.assign ((size_t) (length + combGuardSamples), 0.0f);
    writePosition = 0;
}

void ReverbComb::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    filterStore = 0.0f;
    lfoPhase = 0.0f;
}

void ReverbComb::advanceLfo (int numSamples, float& firstOffset, float& offsetStep) noexcept
{
    jassert (numSamples >= 1 && numSamples <= maxChunk);

    // Over one chunk the LFO turns by a few thousandths of a radian (a few hundredths at 8 kHz), so its sine
    // is drawn as a straight line between the chunk's first and last sample: one sine per chunk, not per
    // sample, and the read point is off by under a thousandth of a sample.
    float firstPhase = lfoPhase + lfoIncrement;
    if (firstPhase > twoPi)
        firstPhase -= twoPi;
    lfoPhase += lfoIncrement * (float) numSamples;
    while (lfoPhase > twoPi)
        lfoPhase -= twoPi;

    firstOffset = modulationDepth * std::sin (firstPhase);
    const float lastOffset = modulationDepth * std::sin (lfoPhase);
    offsetStep = numSamples > 1 ? (lastOffset - firstOffset) / (float) (numSamples - 1) : 0.0f;
}

// The read point lies within 3 samples of the nominal length behind the write point, and the buffer is at
// least 11 samples long, so one wrap of the point and of each neighbour is enough.
float ReverbComb::wrappedReadPoint (float offset) const noexcept
{
    const auto size = (float) buffer.size();
    float read = (float) (writePosition - length) - offset;
    if (read < 0.0f)
        read += size;
    else if (read >= size)
        read -= size;
    return read;
}

// Mostly neither the four read taps nor the writes cross the end of the buffer within a chunk, and a line
// longer than a chunk never reads what the same chunk writes.
bool ReverbComb::isStraight (float firstRead, float readStep, int numSamples) const noexcept
{
    const int size = (int) buffer.size();
    const float lastRead = firstRead + readStep * (float) (numSamples - 1);
    return length > maxChunk + combGuardSamples && firstRead >= 1.0f && lastRead + 3.0f < (float) size
           && writePosition + numSamples <= size;
}

bool ReverbComb::readChunk (float* output, int numSamples) noexcept
{
    float firstOffset = 0.0f, offsetStep = 0.0f;
    const float phase = lfoPhase;
    advanceLfo (numSamples, firstOffset, offsetStep);

    const float firstRead = wrappedReadPoint (firstOffset);
    const float readStep = 1.0f - offsetStep;
    if (! isStraight (firstRead, readStep, numSamples))
    {
        lfoPhase = phase; // processSampleBySample runs the chunk instead
        return false;
    }

    float fraction[maxChunk];
    int tap[maxChunk];
    for (int n = 0; n < numSamples; ++n)
    {
        const float read = firstRead + readStep * (float) n;
        tap[n] = (int) read;
        fraction[n] = read - (float) tap[n];
    }

    // The integer tap advances by exactly one per sample except where the slowly drifting fraction wraps:
    // between those points the four taps are straight runs through the line. Mostly the whole chunk is
    // one run, which a loop without a branch finds out.
    const float* const data = buffer.data();
    int breaks = 0;
    for (int n = 0; n < numSamples; ++n)
        breaks |= tap[n] - n != tap[0] ? 1 : 0;
    if (breaks == 0)
    {
        const float* const line = data + tap[0];
        for (int n = 0; n < numSamples; ++n)
            output[n] = dspmath::catmullRom (line[n - 1], line[n], line[n + 1], line[n + 2], fraction[n]);
        return true;
    }

    for (int runStart = 0; runStart < numSamples;)
    {
        const int offset = tap[runStart] - runStart;
        int runEnd = runStart + 1;
        while (runEnd < numSamples && tap[runEnd] - runEnd == offset)
            ++runEnd;

        const float* const line = data + offset;
        for (int n = runStart; n < runEnd; ++n)
            output[n] = dspmath::catmullRom (line[n - 1], line[n], line[n + 1], line[n + 2], fraction[n]);
        runStart = runEnd;
    }

    return true;
}

namespace
{
// The combs' one-pole damping and feedback writes, side by side; with a count known when compiling (all
// eight combs of a channel, the common case) the loop over the combs is unrolled. Moving, the loop gains and
// damping take a step every sample.
template <int count, bool moving>
void feedBackCombs (float* store, float* keep, float* take, float* loopGain, const float* keepStep,
                    const float* gainStep, float* const* line, const float* const* outputs, int numCombs,
                    const float* input, float* sum, int numSamples) noexcept
{
    const int combsHere = count > 0 ? count : numCombs;
    for (int n = 0; n < numSamples; ++n)
    {
        float total = 0.0f;
        for (int k = 0; k < combsHere; ++k)
        {
            if constexpr (moving)
            {
                keep[k] += keepStep[k];
                take[k] = 1.0f - keep[k];
                loopGain[k] += gainStep[k];
            }

            const float output = outputs[k][n];
            store[k] = store[k] * keep[k] + output * take[k];
            line[k][n] = store[k] * loopGain[k] + input[n];
            total += output;
        }
        sum[n] += total;
    }
}
} // namespace

void ReverbComb::feedBack (ReverbComb* const* combs, const float* const* outputs, int numCombs, const float* input,
                           float* sum, int numSamples, bool moving) noexcept
{
    constexpr int most = ReverbCore::numCombs;
    jassert (numCombs <= most);

    float store[most], keep[most], take[most], loopGain[most], keepStep[most], gainStep[most];
    float* line[most];
    for (int k = 0; k < numCombs; ++k)
    {
        store[k] = combs[k]->filterStore;
        keep[k] = combs[k]->damp1;
        take[k] = combs[k]->damp2;
        loopGain[k] = combs[k]->feedback;
        keepStep[k] = moving ? combs[k]->damp1Step : 0.0f;
        gainStep[k] = moving ? combs[k]->feedbackStep : 0.0f;
        line[k] = combs[k]->buffer.data() + combs[k]->writePosition;
    }

    if (moving)
    {
        if (numCombs == most)
            feedBackCombs<most, true> (store, keep, take, loopGain, keepStep, gainStep, line, outputs, numCombs, input, sum, numSamples);
        else
            feedBackCombs<0, true> (store, keep, take, loopGain, keepStep, gainStep, line, outputs, numCombs, input, sum, numSamples);
    }
    else
    {
        if (numCombs == most)
            feedBackCombs<most, false> (store, keep, take, loopGain, keepStep, gainStep, line, outputs, numCombs, input, sum, numSamples);
        else
            feedBackCombs<0, false> (store, keep, take, loopGain, keepStep, gainStep, line, outputs, numCombs, input, sum, numSamples);
    }

    for (int k = 0; k < numCombs; ++k)
    {
        auto& comb = *combs[k];
        comb.filterStore = store[k];
        if (moving)
        {
            comb.feedback = loopGain[k];
            comb.damp1 = keep[k];
            comb.damp2 = take[k];
        }
        comb.writePosition += numSamples;
        if (comb.writePosition >= (int) comb.buffer.size())
            comb.writePosition = 0;
    }
}

// Moving, the loop gain and damping take a step every sample.
template <bool moving>
void ReverbComb::runSampleBySample (float firstOffset, float offsetStep, const float* input, float* sum,
                                    int numSamples) noexcept
{
    float* const data = buffer.data();
    const int size = (int) buffer.size();
    float loopGain = feedback, keep = damp1, take = damp2;
    float store = filterStore;

    for (int n = 0; n < numSamples; ++n)
    {
        const float read = wrappedReadPoint (firstOffset + offsetStep * (float) n);
        const int i = juce::jmin ((int) read, size - 1);
        const float t = read - (float) i;
        const int before = i > 0 ? i - 1 : size - 1;
        const int next = i + 1 < size ? i + 1 : i + 1 - size;
        const int afterNext = i + 2 < size ? i + 2 : i + 2 - size;
        const float output = dspmath::catmullRom (data[before], data[i], data[next], data[afterNext], t);

        if constexpr (moving)
        {
            keep += damp1Step;
            take = 1.0f - keep;
            loopGain += feedbackStep;
        }

        store = store * keep + output * take;
        data[writePosition] = store * loopGain + input[n];
        if (++writePosition >= size)
            writePosition = 0;

        sum[n] += output;
    }

    filterStore = store;
    if constexpr (moving)
    {
        feedback = loopGain;
        damp1 = keep;
        damp2 = take;
    }
}

void ReverbComb::processSampleBySample (const float* input, float* sum, int numSamples, bool moving) noexcept
{
    float firstOffset = 0.0f, offsetStep = 0.0f;
    advanceLfo (numSamples, firstOffset, offsetStep);

    if (moving)
        runSampleBySample<true> (firstOffset, offsetStep, input, sum, numSamples);
    else
        runSampleBySample<false> (firstOffset, offsetStep, input, sum, numSamples);
}

void ReverbAllpass::setSize (int newLength)
{
    buffer.assign ((size_t) juce::jmax (1, newLength), 0.0f);
    position = 0;
}

void ReverbAllpass::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

void ReverbAllpass::process (float* samples, int numSamples) noexcept
{
    float* const data = buffer.data();
    const int size = (int) buffer.size();
    int p = position;
    if (size == 0)
        return;

    // In straight runs up to the end of the line: within a run each sample reads and writes a cell of
    // its own, so the loop vectorises.
    for (int start = 0; start < numSamples;)
    {
        const int run = juce::jmin (numSamples - start, size - p);
        float* const line = data + p;
        float* const io = samples + start;
        for (int n = 0; n < run; ++n)
        {
            const float input = io[n];
            const float delayed = line[n];
            line[n] = delayed * allpassFeedback + input;
            io[n] = delayed - input;
        }
        start += run;
        p += run;
        if (p >= size)
            p = 0;
    }

    position = p;
}

//==============================================================================
ReverbCore::ReverbCore()
{
    // One second-order coefficient object per filter pair, so redesigns on the audio thread only overwrite numbers.
    for (size_t pair = 0; pair < 3; ++pair)
    {
        auto coefficients = dspmath::makeBiquadCoefficients();
        toneFilters[2 * pair].coefficients = coefficients;
        toneFilters[2 * pair + 1].coefficients = coefficients;
        toneTargets[pair] = dspmath::makeBiquadCoefficients();
    }

    for (auto& filter : toneFilters)
        filter.reset();
}

namespace
{
constexpr float silentInput = 1.0e-9f; // about −180 dB
constexpr float idleFloor = 1.0e-6f;   // −120 dB

float peakOf (const float* left, const float* right, int numSamples) noexcept
{
    const auto l = juce::FloatVectorOperations::findMinAndMax (left, numSamples);
    const auto r = juce::FloatVectorOperations::findMinAndMax (right, numSamples);
    return juce::jmax (-l.getStart(), l.getEnd(), -r.getStart(), r.getEnd());
}
} // namespace

void ReverbCore::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    idleAfterSamples = static_cast<int> (0.25 * sampleRate);
    glideSamples = juce::jmax (1, static_cast<int> (std::lround (glideSeconds * sampleRate)));
    const double scale = sampleRate / 44100.0;

    for (int k = 0; k < numCombs; ++k)
    {
        auto& left = leftCombs[(size_t) k];
        auto& right = rightCombs[(size_t) k];
        left.setSize (scaledLength (combTunings[k], scale));
        right.setSize (scaledLength (combTunings[k] + stereoSpread, scale));
        left.lfoIncrement = right.lfoIncrement = (float) ((0.13 + 0.06 * k) * juce::MathConstants<double>::twoPi / sampleRate);
    }

    for (int k = 0; k < numAllpasses; ++k)
    {
        leftAllpasses[(size_t) k].setSize (scaledLength (allpassTunings[k], scale));
        rightAllpasses[(size_t) k].setSize (scaledLength (allpassTunings[k] + stereoSpread, scale));
    }

    updateCombs();
    updateToneFilters();
    reset();
}

void ReverbCore::reset()
{
    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
            comb.clear();

    for (auto* allpasses : { &leftAllpasses, &rightAllpasses })
        for (auto& allpass : *allpasses)
            allpass.clear();

    for (auto& filter : toneFilters)
        filter.reset();

    idle = true;
    quietSamples = 0;
    finishGlide();
}

void ReverbCore::setRoomSize (float newRoomSize)
{
    const float value = juce::jlimit (0.0f, 1.0f, newRoomSize);
    if (same (value, roomSize) && isRoomMode())
        return;

    roomSize = value;
    decayTime = 0.0f;
    updateCombs();
}

void ReverbCore::setDamping (float newDamping)
{
    const float value = juce::jlimit (0.0f, 1.0f, newDamping);
    if (same (value, damping))
        return;

    damping = value;
    updateCombs();
}

void ReverbCore::setDecayTime (float seconds)
{
    const float value = juce::jlimit (0.05f, 20.0f, seconds);
    if (same (value, decayTime))
        return;

    decayTime = value;
    updateCombs();
}

void ReverbCore::setWidth (float newWidth)
{
    const float value = juce::jlimit (0.0f, 1.0f, newWidth);
    if (same (value, width))
        return;

    width = value;
    startGlide();
}

void ReverbCore::setTone (float newLowShelfDb, float newHighShelfDb, float newLowPassHz)
{
    if (same (newLowShelfDb, lowShelfDb) && same (newHighShelfDb, highShelfDb) && same (newLowPassHz, lowPassHz))
        return;

    lowShelfDb = newLowShelfDb;
    highShelfDb = newHighShelfDb;
    lowPassHz = newLowPassHz;
    updateToneFilters();
}

void ReverbCore::updateCombs()
{
    if (isRoomMode())
    {
        const float feedback = roomSize * 0.28f + 0.7f;
        const float damp1 = damping * dampingScale;

        for (auto* combs : { &leftCombs, &rightCombs })
            for (auto& comb : *combs)
            {
                comb.targetFeedback = feedback;
                comb.targetDamp1 = damp1;
            }
        startGlide();
        return;
    }

    // Decay-time mode: the loop gain at 1 kHz sets the RT60 of every comb, and the damping pole is solved so
    // that 8 kHz decays h times as fast.
    const double T = decayTime;
    const double fs = sampleRate;

    double meanLength = 0.0;
    for (const auto& comb : leftCombs)
        meanLength += comb.length;
    meanLength *= 0.125;

    const double h = juce::jlimit (0.12, 1.0, 1.0 - 0.85 * (double) damping);
    const double extraLossDb = juce::jmax (0.0, meanLength * 60.0 / (T * fs) * (1.0 / h - 1.0));

    const double c1 = std::cos (juce::MathConstants<double>::twoPi * 1000.0 / fs);
    const double c8 = std::cos (juce::MathConstants<double>::twoPi * 8000.0 / fs);
    auto lossDifferenceDb = [c1, c8] (double w)
    {
        return 20.0 * std::log10 (onePoleGain (w, c1)) - 20.0 * std::log10 (onePoleGain (w, c8));
    };

    double lo = 0.0, hi = 0.97;
    for (int step = 0; step < 28; ++step)
    {
        const double w = 0.5 * (lo + hi);
        if (extraLossDb > lossDifferenceDb (w))
            lo = w;
        else
            hi = w;
    }

    const double w = 0.5 * (lo + hi);
    const double gain1k = onePoleGain (w, c1);

    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
        {
            const double loopGain = std::pow (10.0, -3.0 * comb.length / (T * fs)) / gain1k;
            comb.targetFeedback = (float) juce::jlimit (0.0, 0.9985, loopGain);
            comb.targetDamp1 = (float) w;
        }
    startGlide();
}

namespace
{
constexpr dspmath::Biquad passThrough { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
}

void ReverbCore::updateToneFilters()
{
    *toneTargets[0] = dspmath::makeLowShelf (sampleRate, lowShelfHz, toneQ, dspmath::dbToGain (lowShelfDb));
    *toneTargets[1] = dspmath::makeHighShelf (sampleRate, highShelfHz, toneQ, dspmath::dbToGain (highShelfDb));

    // Without a cut-off the low-pass glides to a pass-through and then stops running. Switched on, it starts
    // as a pass-through from rest, which is exactly where the output stood.
    if (lowPassHz > 0.0f)
    {
        *toneTargets[2] = dspmath::makeLowPass (sampleRate, (double) lowPassHz, toneQ);
        if (! lowPassRunning)
        {
            *toneFilters[4].coefficients = passThrough;
            toneFilters[4].reset();
            toneFilters[5].reset();
            lowPassRunning = true;
        }
    }
    else
    {
        *toneTargets[2] = passThrough;
    }

    startGlide();
}

void ReverbCore::startGlide() noexcept
{
    if (idle)
        finishGlide(); // nothing rings that a step could be heard in
    else
        glideRemaining = glideSamples;
}

// The glide moves every sample, by the distance left over the time left, so that a glide restarted half-way
// carries on from where it stood; chunk by chunk the steps are set here, and the last chunk ends exactly on the
// targets.
void ReverbCore::startChunkOfGlide (int numSamples) noexcept
{
    const int over = numSamples >= glideRemaining ? numSamples : glideRemaining;
    const float perSample = 1.0f / (float) over;

    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
        {
            comb.feedbackStep = (comb.targetFeedback - comb.feedback) * perSample;
            comb.damp1Step = (comb.targetDamp1 - comb.damp1) * perSample;
        }

    for (size_t pair = 0; pair < 3; ++pair)
    {
        const float* target = toneTargets[pair]->getRawCoefficients();
        const float* running = toneFilters[2 * pair].coefficients->getRawCoefficients();
        for (int i = 0; i < 5; ++i)
            toneSteps[pair][(size_t) i] = (target[i] - running[i]) * perSample;
    }

    widthStep = (width - runningWidth) * perSample;
    glideRemaining = juce::jmax (0, glideRemaining - numSamples);
}

void ReverbCore::endChunkOfGlide() noexcept
{
    if (isGliding())
        return;

    for (auto* combs : { &leftCombs, &rightCombs })
        for (auto& comb : *combs)
        {
            comb.feedback = comb.targetFeedback;
            comb.damp1 = comb.targetDamp1;
            comb.damp2 = 1.0f - comb.damp1;
            comb.feedbackStep = comb.damp1Step = 0.0f;
        }

    for (size_t pair = 0; pair < 3; ++pair)
        std::copy_n (toneTargets[pair]->getRawCoefficients(), 5, toneFilters[2 * pair].coefficients->getRawCoefficients());

    runningWidth = width;
    widthStep = 0.0f;
}

// Gliding, the coefficients take their step before every sample.
template <size_t numStages>
void ReverbCore::runToneStage (dspmath::IirFilter* const (&stages)[numStages][2], float* left, float* right,
                               int numSamples, bool moving) noexcept
{
    if (! moving)
    {
        dspmath::IirFilter::processPairCascade (stages, left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t pair = 0; pair < numStages; ++pair)
        {
            float* running = toneFilters[2 * pair].coefficients->getRawCoefficients();
            for (size_t j = 0; j < 5; ++j)
                running[j] += toneSteps[pair][j];
        }
        dspmath::IirFilter::processPairCascade (stages, left + i, right + i, 1);
    }
}

void ReverbCore::finishGlide() noexcept
{
    glideRemaining = 0;
    endChunkOfGlide();

    if (lowPassRunning && lowPassHz <= 0.0f)
    {
        lowPassRunning = false;
        toneFilters[4].reset();
        toneFilters[5].reset();
    }
}

void ReverbCore::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || leftAllpasses[0].buffer.empty())
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : left;

    const bool inputSilent = peakOf (left, right, numSamples) <= silentInput;
    if (inputSilent && idle)
    {
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        return;
    }
    idle = false;

    // Chunk by chunk: each comb reads its chunk, then the combs of a channel write their feedback side by
    // side, then each allpass runs over the chunk. The lines stay in cache and the loops keep their state in
    // registers. A comb whose chunk wraps (a few in a hundred) runs sample by sample instead.
    constexpr int maxChunk = ReverbComb::maxChunk;
    const int chunk = isGliding() ? glideChunk : maxChunk;
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = juce::jmin (chunk, numSamples - start);
        float input[maxChunk], sumL[maxChunk] {}, sumR[maxChunk] {};

        const bool moving = isGliding();
        if (moving)
            startChunkOfGlide (n);

        for (int i = 0; i < n; ++i)
            input[i] = (left[start + i] + right[start + i]) * inputGain;

        for (auto [combs, sum] : { std::pair { &leftCombs, sumL }, std::pair { &rightCombs, sumR } })
        {
            float outputs[numCombs][maxChunk];
            ReverbComb* straight[numCombs];
            const float* straightOutputs[numCombs];
            int numStraight = 0;

            for (auto& comb : *combs)
            {
                if (comb.readChunk (outputs[numStraight], n))
                {
                    straight[numStraight] = &comb;
                    straightOutputs[numStraight] = outputs[numStraight];
                    ++numStraight;
                }
                else
                {
                    comb.processSampleBySample (input, sum, n, moving);
                }
            }

            ReverbComb::feedBack (straight, straightOutputs, numStraight, input, sum, n, moving);
        }

        for (int k = 0; k < numAllpasses; ++k)
        {
            leftAllpasses[(size_t) k].process (sumL, n);
            rightAllpasses[(size_t) k].process (sumR, n);
        }

        float outL[maxChunk], outR[maxChunk];
        if (! moving)
        {
            const float wet1 = 0.5f * runningWidth + 0.5f;
            const float wet2 = 0.5f * (1.0f - runningWidth);
            for (int i = 0; i < n; ++i)
            {
                outL[i] = sumL[i] * wet1 + sumR[i] * wet2;
                outR[i] = sumR[i] * wet1 + sumL[i] * wet2;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                runningWidth += widthStep;
                const float wet1 = 0.5f * runningWidth + 0.5f;
                const float wet2 = 0.5f * (1.0f - runningWidth);
                outL[i] = sumL[i] * wet1 + sumR[i] * wet2;
                outR[i] = sumR[i] * wet1 + sumL[i] * wet2;
            }
        }

        // The tone stage: the shelves, then the low-pass when it runs, each channel through its own.
        if (lowPassRunning)
        {
            dspmath::IirFilter* const stages[3][2] { { &toneFilters[0], &toneFilters[1] },
                                                      { &toneFilters[2], &toneFilters[3] },
                                                      { &toneFilters[4], &toneFilters[5] } };
            runToneStage (stages, outL, outR, n, moving);
        }
        else
        {
            dspmath::IirFilter* const stages[2][2] { { &toneFilters[0], &toneFilters[1] },
                                                      { &toneFilters[2], &toneFilters[3] } };
            runToneStage (stages, outL, outR, n, moving);
        }

        if (moving)
            endChunkOfGlide();
        else if (lowPassRunning && lowPassHz <= 0.0f)
            finishGlide(); // a low-pass switched off has run a whole chunk as a pass-through, which emptied it

        // A one-channel buffer ends up with the right output.
        for (int i = 0; i < n; ++i)
        {
            left[start + i] = outL[i];
            right[start + i] = outR[i];
        }
    }

    if (! inputSilent || peakOf (left, right, numSamples) > idleFloor)
        quietSamples = 0;
    else if ((quietSamples += numSamples) >= idleAfterSamples)
        reset(); // what is left is below −120 dB: clear it and rest
}
