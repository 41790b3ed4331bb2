/*
 * Doubles the rate of a stereo block into two internal buffers and halves it again, using cascades
 * of first-order allpass sections that run at the device rate. The constructor designs both
 * filters and fixes the latency; prepare then sizes the buffers. For each block processUp fills
 * the buffers and processDown reads them, so the two run in that order with the same length.
 * Filter states, the delayed path's last output and the fractional delay's memory carry over from
 * block to block until reset. SSE2 kernels serve fixed section counts, and scalar loops serve any
 * other count or platform.
 */
#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #define VELMOR_OVERSAMPLER_SSE2 1
 #include <emmintrin.h>
#else
 #define VELMOR_OVERSAMPLER_SSE2 0
#endif

namespace
{
using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;

// The structure's two paths multiplied out into one transfer function, as the framework derives the
// filter's delay from it.
juce::dsp::IIR::Coefficients<float> combined (const Structure& structure)
{
    using Poly = juce::dsp::Polynomial<float>;
    constexpr float one = 1.0f;
    Poly numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });

    auto multiplyIn = [] (const auto& sections, Poly& numerator, Poly& denominator)
    {
        for (auto* section : sections)
        {
            const auto* c = section->getRawCoefficients();
            // The stored coefficients leave out the denominator's leading 1: a first-order section
            // holds b0, b1, a1 and a second-order one b0, b1, b2, a1, a2. That 1 is put back for
            // each product.
            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Poly ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Poly ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Poly ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Poly ({ one, c[3], c[4] }));
            }
        }
    };
    multiplyIn (structure.directPath, numerator1, denominator1);
    multiplyIn (structure.delayedPath, numerator2, denominator2);

    // The paths run in parallel, so their fractions add: N1/D1 + N2/D2 = (N1·D2 + N2·D1) /
    // (D1·D2). The averaging factor of one half is left out, since it cannot change the phase,
    // which is all that design reads.
    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> result;
    result.coefficients.clear();
    const float inversion = one / denominator[0];
    for (int i = 0; i <= numerator.getOrder(); ++i)
        result.coefficients.add (numerator[i] * inversion);
    // Starts at 1 because the coefficient object takes the leading denominator term as 1 and does
    // not store it.
    for (int i = 1; i <= denominator.getOrder(); ++i)
        result.coefficients.add (denominator[i] * inversion);
    return result;
}

#if VELMOR_OVERSAMPLER_SSE2
// One first-order allpass section on every lane: y = a·x + s, s = x − a·y.
inline __m128 allpass (__m128 input, __m128 a, __m128& state) noexcept
{
    const __m128 output = _mm_add_ps (_mm_mul_ps (a, input), state);
    // Needs the output just computed. With a = 0.5 and an empty state, an input of 1 gives y = 0.5
    // and s = 0.75; a following 0 gives y = 0.75 and s = −0.375.
    state = _mm_sub_ps (input, _mm_mul_ps (a, output));
    return output;
}

// The direct path's extra section on lanes 0 and 2; lanes 1 and 3 pass as they came.
inline __m128 extraSection (__m128 input, __m128 a, __m128& state) noexcept
{
    const __m128 directLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0));
    const __m128 output = allpass (input, a, state);
    // With coefficient 0 the section is a plain one-sample delay, so lanes 1 and 3 must take the
    // input here; taking the output would shift the delayed path by a sample.
    return _mm_or_ps (_mm_and_ps (directLanes, output), _mm_andnot_ps (directLanes, input));
}
#endif

// The same sections one lane at a time, for any number of them.
void allpassLanes (float* lanes, const float (*coefficients)[4], float (*state)[4], int stages, bool extra) noexcept
{
    for (int n = 0; n < stages + (extra ? 1 : 0); ++n)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Row number stages is the extra section, which belongs to the direct path alone, so
            // the odd lanes skip it.
            if (n == stages && k % 2 == 1)
                continue;
            const float a = coefficients[n][k];
            const float output = a * lanes[k] + state[n][k];
            state[n][k] = lanes[k] - a * output;
            lanes[k] = output;
        }
    }
}
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    // The framework's maximum-quality settings for a single 2x stage.
    double upDelay = 0.0, downDelay = 0.0;
    design (up, 0.10f * 0.5f, -90.0f, upDelay);
    design (down, 0.12f * 0.5f, -75.0f, downDelay);

    auto stageLatency = static_cast<float> (upDelay);
    stageLatency += static_cast<float> (downDelay);
    // The delays are counted in samples at the doubled rate, so half their sum is the latency at
    // the device rate.
    const float uncompensated = 0.0f + stageLatency / 2.0f;

    // The distance to the next whole sample, raised by one when it is too short for the Thiran
    // delay. A latency of 4.25 gets 0.75 and becomes 5; 4.7 gets 0.3, raised to 1.3, and becomes
    // 6; exactly 4 gets 0 and needs no compensation.
    float fractional = 1.0f - (uncompensated - std::floor (uncompensated));
    if (fractional == 1.0f)
        fractional = 0.0f;
    else if (fractional < 0.618f)
        fractional += 1.0f;

    compensating = fractional > 0.0f;
    latency = uncompensated + fractional;

    // The delay line's split into whole and fraction, which always ends at no whole sample here.
    int whole = static_cast<int> (std::floor (fractional));
    float fraction = fractional - static_cast<float> (whole);
    // Gives the whole sample back to the fraction: 1.3 splits into 1 and 0.3, then returns to 0
    // and 1.3. The allpass then makes the entire delay, here with alpha = −0.3 / 2.3, and no
    // sample buffer is needed.
    if (fraction < 0.618f && whole >= 1)
    {
        fraction++;
        whole--;
    }
    jassert (! compensating || (whole == 0 && fraction > 0.0f));
    thiranAlpha = (1.0f - fraction) / (1.0f + fraction);
}

// Turns the framework's design into lane coefficients and reports the filter's delay. A section
// works on every second sample at the doubled rate, so at the device rate it becomes a first-order
// allpass, and its first coefficient is all that is kept.
void HalfBandOversampler::design (Filter& filter, float transitionWidth, float stopbandDb, double& delayOut)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    // Phase lag divided by angular frequency is the delay in samples; the frequency is taken close
    // to zero, so this is the delay of low frequencies.
    delayOut = -combined (structure).getPhaseForFrequency (0.0001, 1.0) / (0.0001 * juce::MathConstants<double>::twoPi);

    // The delayed path's first section is the delay itself, which the interleaving of the two paths makes.
    std::vector<float> direct, delayed;
    for (int i = 0; i < structure.directPath.size(); ++i)
        direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    // The design gives the direct path as many sections as the delayed one, or one more.
    jassert ((direct.size() == delayed.size() || direct.size() == delayed.size() + 1) && delayed.size() <= maxStages);
    filter.pairedStages = std::min (static_cast<int> (delayed.size()), maxStages);
    filter.hasExtraStage = direct.size() > delayed.size();
    for (int n = 0; n < filter.pairedStages; ++n)
    {
        auto* lanes = filter.coefficients[n];
        lanes[0] = lanes[2] = direct[(size_t) n];
        lanes[1] = lanes[3] = delayed[(size_t) n];
    }
    if (filter.hasExtraStage)
    {
        // The extra section takes the row after the paired ones, which is why the arrays have
        // maxStages + 1 rows. Lanes 1 and 3 keep their 0.
        auto* lanes = filter.coefficients[filter.pairedStages];
        lanes[0] = lanes[2] = direct.back();
    }
}

// May allocate, so it belongs outside the audio callback. A size of 512 gives 1024 floats per
// channel, and a size below 1 counts as 1. The filters do not depend on it: they and the latency
// are ready after construction.
void HalfBandOversampler::prepare (int maxBlockSize)
{
    const auto length = static_cast<size_t> (2 * std::max (1, maxBlockSize));
    upLeft.assign (length, 0.0f);
    upRight.assign (length, 0.0f);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto* filter : { &up, &down })
        for (auto& lanes : filter->state)
            std::fill (std::begin (lanes), std::end (lanes), 0.0f);
    std::fill (upLeft.begin(), upLeft.end(), 0.0f);
    std::fill (upRight.begin(), upRight.end(), 0.0f);
    for (auto* lanes : { downDelayed, thiranInput, thiranOutput })
        std::fill (lanes, lanes + 4, 0.0f);
}

// The framework flushes tiny filter states to zero after every block, against denormals.
void HalfBandOversampler::snapStatesToZero (Filter& filter) noexcept
{
    for (int n = 0; n < filter.pairedStages + (filter.hasExtraStage ? 1 : 0); ++n)
        for (auto& s : filter.state[n])
            juce::dsp::util::snapToZero (s);
}

// The template arguments must match up.pairedStages and up.hasExtraStage, because they decide
// which coefficient and state rows are used.
template <int stages, bool extra>
void HalfBandOversampler::upKernel (const float* left, const float* right, int numSamples) noexcept
{
#if VELMOR_OVERSAMPLER_SSE2
    // The states live in registers for the whole block: each section's state waits on itself sample
    // after sample, and a round trip through memory would lengthen that wait.
    constexpr size_t sections = stages + (extra ? 1 : 0);
    __m128 a[sections], s[sections];
    for (size_t n = 0; n < sections; ++n)
    {
        // Aligned loads, which rely on the alignas (16) of the Filter arrays.
        a[n] = _mm_load_ps (up.coefficients[n]);
        s[n] = _mm_load_ps (up.state[n]);
    }

    float* outLeft = upLeft.data();
    float* outRight = upRight.data();
    for (int i = 0; i < numSamples; ++i)
    {
        __m128 x = _mm_setr_ps (left[i], left[i], right[i], right[i]);
        for (int n = 0; n < stages; ++n)
            x = allpass (x, a[n], s[n]);
        if constexpr (extra)
            x = extraSection (x, a[stages], s[stages]);
        // Storing a lane pair interleaves the two paths: for i = 3 the direct output goes to index
        // 6 and the delayed one to index 7. This order is the delayed path's one-sample delay at
        // the doubled rate.
        _mm_storel_pi (reinterpret_cast<__m64*> (outLeft + 2 * i), x);
        _mm_storeh_pi (reinterpret_cast<__m64*> (outRight + 2 * i), x);
    }

    for (size_t n = 0; n < sections; ++n)
        _mm_store_ps (up.state[n], s[n]);
#else
    upAnyStages (left, right, numSamples);
#endif
}

void HalfBandOversampler::upAnyStages (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float lanes[4] = { left[i], left[i], right[i], right[i] };
        allpassLanes (lanes, up.coefficients, up.state, up.pairedStages, up.hasExtraStage);
        upLeft[(size_t) (2 * i)] = lanes[0];
        upLeft[(size_t) (2 * i + 1)] = lanes[1];
        upRight[(size_t) (2 * i)] = lanes[2];
        upRight[(size_t) (2 * i + 1)] = lanes[3];
    }
}

// Picks the kernel compiled for the filter's shape, or the general loop, which computes the same
// recurrences.
int HalfBandOversampler::processUp (const float* left, const float* right, int numSamples) noexcept
{
    // Limits the block to what the buffers hold: 0 before prepare, and 0 for a negative count.
    // Samples beyond the limit are not processed, so the returned length is the one to work with.
    numSamples = std::clamp (numSamples, 0, static_cast<int> (upLeft.size()) / 2);

    if (up.pairedStages == 3 && up.hasExtraStage)
        upKernel<3, true> (left, right, numSamples); // the design in use
    else
        upAnyStages (left, right, numSamples);

    snapStatesToZero (up);
    return 2 * numSamples;
}

template <int stages, bool extra>
void HalfBandOversampler::downKernel (float* left, float* right, int numSamples) noexcept
{
#if VELMOR_OVERSAMPLER_SSE2
    constexpr size_t sections = stages + (extra ? 1 : 0);
    __m128 a[sections], s[sections];
    for (size_t n = 0; n < sections; ++n)
    {
        a[n] = _mm_load_ps (down.coefficients[n]);
        s[n] = _mm_load_ps (down.state[n]);
    }
    __m128 delayed = _mm_load_ps (downDelayed);
    __m128 thiranIn = _mm_load_ps (thiranInput);
    __m128 thiranOut = _mm_load_ps (thiranOutput);
    const __m128 alpha = _mm_set1_ps (thiranAlpha);
    const __m128 half = _mm_set1_ps (0.5f);

    const float* inLeft = upLeft.data();
    const float* inRight = upRight.data();
    for (int i = 0; i < numSamples; ++i)
    {
        // Each double only carries two neighbouring floats: the even sample goes to the direct
        // lane and the odd one to the delayed lane, left in the low half and right in the high
        // half.
        __m128 x = _mm_castpd_ps (_mm_loadh_pd (_mm_load_sd (reinterpret_cast<const double*> (inLeft + 2 * i)),
                                                reinterpret_cast<const double*> (inRight + 2 * i)));
        for (int n = 0; n < stages; ++n)
            x = allpass (x, a[n], s[n]);
        if constexpr (extra)
            x = extraSection (x, a[stages], s[stages]);

        // The delayed path's output joins one device sample later (lanes 0 and 2 are the outputs).
        __m128 out = _mm_mul_ps (_mm_add_ps (_mm_shuffle_ps (delayed, delayed, _MM_SHUFFLE (3, 3, 1, 1)), x), half);
        // Must follow the sum above, which needs the previous sample's lanes 1 and 3.
        delayed = x;

        if (compensating)
        {
            // Thiran: y = x[n − 1] + α (x[n] − y[n − 1]).
            thiranOut = _mm_add_ps (thiranIn, _mm_mul_ps (alpha, _mm_sub_ps (out, thiranOut)));
            // Replaced only after thiranOut has used the previous input.
            thiranIn = out;
            out = thiranOut;
        }
        left[i] = _mm_cvtss_f32 (out);
        // Moves lane 2, the right channel's output, down to lane 0, where it can be read as a
        // scalar.
        right[i] = _mm_cvtss_f32 (_mm_movehl_ps (out, out));
    }

    for (size_t n = 0; n < sections; ++n)
        _mm_store_ps (down.state[n], s[n]);
    _mm_store_ps (downDelayed, delayed);
    _mm_store_ps (thiranInput, thiranIn);
    _mm_store_ps (thiranOutput, thiranOut);
#else
    downAnyStages (left, right, numSamples);
#endif
}

void HalfBandOversampler::downAnyStages (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float lanes[4] = { upLeft[(size_t) (2 * i)], upLeft[(size_t) (2 * i + 1)], upRight[(size_t) (2 * i)],
                           upRight[(size_t) (2 * i + 1)] };
        allpassLanes (lanes, down.coefficients, down.state, down.pairedStages, down.hasExtraStage);

        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            // Each path passes low frequencies at unity gain, so the half keeps their sum at the
            // input's level.
            out[c] = (downDelayed[2 * c + 1] + lanes[2 * c]) * 0.5f;
            downDelayed[2 * c + 1] = lanes[2 * c + 1];
            if (compensating)
            {
                // With alpha = 0.25 and empty memory, an input of 1 gives 0.25, and a following 0
                // gives 1 + 0.25 · (0 − 0.25) = 0.9375.
                thiranOutput[2 * c] = thiranInput[2 * c] + thiranAlpha * (out[c] - thiranOutput[2 * c]);
                thiranInput[2 * c] = out[c];
                out[c] = thiranOutput[2 * c];
            }
        }
        left[i] = out[0];
        right[i] = out[1];
    }
}

// Reads the buffers as the caller left them and overwrites left and right. The count is limited as
// in processUp, so the same argument covers the same samples.
void HalfBandOversampler::processDown (float* left, float* right, int numSamples) noexcept
{
    numSamples = std::clamp (numSamples, 0, static_cast<int> (upLeft.size()) / 2);

    if (down.pairedStages == 3 && ! down.hasExtraStage)
        downKernel<3, false> (left, right, numSamples); // the design in use
    else
        downAnyStages (left, right, numSamples);

    snapStatesToZero (down);
}
