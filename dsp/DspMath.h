#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

// Small helpers every unit shares: levels, one-pole smoothing and filter redesigns that do not allocate.
namespace dspmath
{

constexpr float silenceDb = -100.0f;

// log2 of a positive normal float, to within about 2e-7: the mantissa is brought into [√½, √2) and its
// logarithm taken from the atanh series. Inline, because the dynamics units take it on every sample.
inline float fastLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int exponent = static_cast<int> ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    // Both sides worked out, then chosen: a select, not a branch, so loops of it vectorise.
    const bool high = m > 1.41421356f;
    const float halved = m * 0.5f;
    m = high ? halved : m;
    exponent += high ? 1 : 0;

    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float lnM = s * (2.0f + s2 * (0.66666667f + s2 * (0.4f + s2 * (0.28571429f + s2 * 0.22222222f))));
    return static_cast<float> (exponent) + lnM * 1.44269504f;
}

// 2^x for x within [−126, 127], to within about 2e-7: 2^round(x) from the exponent bits times the Taylor
// series of 2^f for |f| ≤ ½. (Rounded by truncation: the library's rounding is a call on plain x86-64.)
inline float fastExp2 (float x) noexcept
{
    const auto whole = static_cast<float> (static_cast<int> (x + (x >= 0.0f ? 0.5f : -0.5f)));
    const float f = (x - whole) * 0.69314718f;
    const float series = 1.0f + f * (1.0f + f * (0.5f + f * (0.16666667f + f * (0.041666667f + f * (0.0083333333f + f * 0.0013888889f)))));
    const auto bits = static_cast<std::uint32_t> (static_cast<int> (whole) + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return series * scale;
}

// Natural logarithm of a positive normal float (to about 1e-7 absolute), and e^x for |x| < 87 (to about
// 2e-6 relative for |x| up to 12, from rounding x·log2(e) in float): the phase vocoder takes one of each
// per bin and frame.
inline float fastLog (float x) noexcept
{
    return fastLog2 (x) * 0.69314718f;
}

inline float fastExp (float x) noexcept
{
    return fastExp2 (juce::jlimit (-87.0f, 87.0f, x) * 1.44269504f);
}

// tanh to within about 2e-7, NaN kept: the Taylor series near 0, else (1 − u)/(1 + u) with u = e^(−2|x|),
// whose error shrinks with u. The saturating units take one or two per sample.
inline float fastTanh (float x) noexcept
{
    const float a = std::abs (x);
    if (a < 0.25f)
    {
        const float s = x * x;
        return x * (1.0f + s * (-0.33333333f + s * (0.13333333f + s * (-0.053968254f + s * 0.021869489f))));
    }
    if (! (a <= 9.0f)) // tanh(9) rounds to 1
        return a > 9.0f ? std::copysign (1.0f, x) : x;

    const float u = fastExp2 (-2.88539008f * a); // e^(−2a)
    return std::copysign ((1.0f - u) / (1.0f + u), x);
}

// g dB as a factor; exactly 0 at or below −100 dB.
inline float dbToGain (float dB) noexcept
{
    if (dB <= silenceDb)
        return 0.0f;
    return dB < 700.0f ? fastExp2 (dB * 0.16609640f) : std::pow (10.0f, dB * 0.05f); // log2(10)/20
}

// Linear magnitude in dB with a −100 dB floor.
inline float gainToDb (float gain) noexcept
{
    if (! (gain > 1.0e-5f)) // −100 dB and below, and NaN
        return gain > 0.0f ? juce::jmax (silenceDb, 20.0f * std::log10 (gain)) : silenceDb;
    return gain <= std::numeric_limits<float>::max() ? 6.02059991f * fastLog2 (gain) : 20.0f * std::log10 (gain);
}

// Level of a sample pair: max(|L|, |R|) in dB.
inline float pairLevelDb (float left, float right) noexcept
{
    return gainToDb (juce::jmax (std::abs (left), std::abs (right)));
}

// gainToDb over an array (not in place: the rare gains at or below −100 dB, and beyond the float range,
// are found again afterwards), with the same result for every element; the common range in one loop the
// compiler vectorises.
inline void gainToDb (const float* gains, float* dB, int numSamples) noexcept
{
    jassert (dB + numSamples <= gains || gains + numSamples <= dB);
    int unusual = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = gains[i];
        unusual += (gain > 1.0e-5f && gain <= std::numeric_limits<float>::max()) ? 0 : 1;
        dB[i] = 6.02059991f * fastLog2 (gain);
    }

    if (unusual != 0)
        for (int i = 0; i < numSamples; ++i)
            if (! (gains[i] > 1.0e-5f && gains[i] <= std::numeric_limits<float>::max()))
                dB[i] = gainToDb (gains[i]);
}

// dbToGain over an array (not in place), element for element the same, vectorised. The input is clamped
// before the power of two so that the lanes that select 0 or the library's power stay defined.
inline void dbToGain (const float* dB, float* gains, int numSamples) noexcept
{
    jassert (gains + numSamples <= dB || dB + numSamples <= gains);
    int unusual = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = dB[i];
        unusual += x < 700.0f ? 0 : 1; // also counts NaN
        const float safe = x > silenceDb ? (x < 700.0f ? x : 700.0f) : silenceDb; // NaN too
        gains[i] = x <= silenceDb ? 0.0f : fastExp2 (safe * 0.16609640f);
    }

    if (unusual != 0)
        for (int i = 0; i < numSamples; ++i)
            if (! (dB[i] < 700.0f))
                gains[i] = dbToGain (dB[i]);
}

// Coefficient c of the one-pole step y ← t + c·(y − t) for a time constant in seconds.
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return seconds > 0.0 && sampleRate > 0.0 ? static_cast<float> (std::exp (-1.0 / (seconds * sampleRate))) : 0.0f;
}

// The same smoothing written as y += s·(t − y): s = 1 − c = 1 − exp(−1/(T·fs)).
inline float onePoleStepSize (double seconds, double sampleRate) noexcept
{
    return seconds > 0.0 && sampleRate > 0.0 ? static_cast<float> (1.0 - std::exp (-1.0 / (seconds * sampleRate))) : 1.0f;
}

inline void onePoleStep (float& y, float target, float coefficient) noexcept
{
    y = target + coefficient * (y - target);
}

// Design frequencies above this make unstable biquads at low rates.
inline double clampDesignFrequency (double frequency, double sampleRate) noexcept
{
    return juce::jlimit (1.0, 0.45 * sampleRate, frequency);
}

// Four-point Catmull-Rom interpolation between y1 (t = 0) and y2 (t = 1).
inline float catmullRom (float y0, float y1, float y2, float y3, float t) noexcept
{
    const float t2 = t * t, t3 = t2 * t;
    return y0 * (-0.5f * t3 + t2 - 0.5f * t) + y1 * (1.5f * t3 - 2.5f * t2 + 1.0f)
         + y2 * (-1.5f * t3 + 2.0f * t2 + 0.5f * t) + y3 * (0.5f * t3 - 0.5f * t2);
}

// Offset of a parabola's vertex from the middle of three equally spaced values. The caller checks the
// curvature (before − 2·centre + after) for sign and size first.
inline float parabolicVertexOffset (float before, float centre, float after) noexcept
{
    return 0.5f * (before - after) / (before - 2.0f * centre + after);
}

// Index into a power-of-two ring from a running count; masking keeps negative counts in range too.
inline size_t ringIndex (std::int64_t count, int ringSize) noexcept
{
    return static_cast<size_t> (count & static_cast<std::int64_t> (ringSize - 1));
}

// floor for finite |x| < 2^31 (undefined beyond) by integer truncation, which vectorises where the
// library's floor is a call.
inline float floorOfSmall (float x) noexcept
{
    const auto truncated = static_cast<float> (static_cast<int> (x));
    return truncated - (truncated > x ? 1.0f : 0.0f);
}

// A phase into [−π, π] (to the float resolution of the phase given), for |phase| up to about 10^9 rad,
// so that accumulated phases keep their float precision however long they run.
inline float wrapPhase (float phase) noexcept
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    return phase - twoPi * floorOfSmall ((phase + juce::MathConstants<float>::pi) * (1.0f / twoPi));
}

// sin and cos together, to within about 2e-7, for |x| up to a few π: the nearest quarter turn taken out
// in two steps (Cody and Waite), then the minimax polynomials of both on [−π/4, π/4], swapped and signed
// for the quadrant. Branch-free, so loops of it vectorise.
inline void fastSinCos (float x, float& sine, float& cosine) noexcept
{
    const float quarterTurns = floorOfSmall (x * 0.63661977f + 0.5f);
    const int quadrant = static_cast<int> (quarterTurns);
    const float r = (x - quarterTurns * 1.5703125f) - quarterTurns * 4.8382679e-4f;
    const float z = r * r;
    const float sinR = r + r * z * (-1.6666654611e-1f + z * (8.3321608736e-3f + z * -1.9515295891e-4f));
    const float cosR = 1.0f - 0.5f * z + z * z * (4.166664568e-2f + z * (-1.388731625e-3f + z * 2.443315711e-5f));
    const bool odd = (quadrant & 1) != 0;
    const float s = odd ? cosR : sinR, c = odd ? sinR : cosR;
    sine = (quadrant & 2) != 0 ? -s : s;
    cosine = ((quadrant + 1) & 2) != 0 ? -c : c;
}

// A non-finite sample would stick in any envelope or filter state it reaches; it counts as silence.
// (Written as a comparison, which loops vectorise, where the library's test is a branch.)
inline float finiteOrZero (float sample) noexcept
{
    return std::abs (sample) <= std::numeric_limits<float>::max() ? sample : 0.0f;
}

// The block form of a stereo-linked gain computer in dB, in place: the pair's level (max of |L| and |R|)
// followed by an envelope and the gain by a smoother, each a one-pole step with the attack coefficient
// while rising and the release coefficient while falling. Levels and gains are worked out over a stretch
// of samples at once, and only the two recurrences sample by sample. Samples that are not finite become
// silence first; gainTarget (envelope dB) gives the gain's target in dB, apply (left, right, gain) puts
// the linear gain on one pair.
template <typename GainTarget, typename Apply>
inline void linkedGainBlock (float* left, float* right, int numSamples, float& envelopeDb, float& gainDb,
                             float attack, float release, GainTarget&& gainTarget, Apply&& apply) noexcept
{
    constexpr int stretch = 64;
    float linear[stretch], dB[stretch]; // levels, then gains

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = juce::jmin (stretch, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < n; ++i)
        {
            const float a = finiteOrZero (l[i]), b = finiteOrZero (r[i]);
            l[i] = a;
            r[i] = b;
            linear[i] = juce::jmax (std::abs (a), std::abs (b));
        }
        gainToDb (linear, dB, n);

        float envelope = envelopeDb, gain = gainDb;
        for (int i = 0; i < n; ++i)
        {
            const float x = dB[i];
            envelope = x + (x > envelope ? attack : release) * (envelope - x);
            const float target = gainTarget (envelope);
            gain = target + (gain > target ? attack : release) * (gain - target);
            dB[i] = gain;
        }
        envelopeDb = envelope;
        gainDb = gain;

        dbToGain (dB, linear, n);
        for (int i = 0; i < n; ++i)
            apply (l[i], r[i], linear[i]);
    }
}

// Filter redesigns on the audio thread: assign the framework's IIR::ArrayCoefficients into an existing
// coefficient object (*coefficients = ArrayCoefficients<float>::makePeakFilter (...)). The numbers are the
// same as a freshly made object, and the storage is reused, so nothing is allocated.
using Biquad = std::array<float, 6>; // b0, b1, b2, a0, a1, a2 as ArrayCoefficients returns them

// Gain factor for a peak filter: a factor of 0 would divide by zero in its design, so it floors at −100 dB.
inline float peakGainFactor (float dB) noexcept
{
    return std::pow (10.0f, juce::jmax (silenceDb, dB) * 0.05f);
}

inline Biquad makePeak (double sampleRate, double frequency, float q, float gainDb) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q, peakGainFactor (gainDb));
}

inline Biquad makeHighPass (double sampleRate, double frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate));
}

inline Biquad makeLowPass (double sampleRate, double frequency) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate));
}

inline Biquad makeHighPass (double sampleRate, double frequency, float q) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q);
}

inline Biquad makeLowPass (double sampleRate, double frequency, float q) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q);
}

// Shelves take a plain gain factor (dbToGain), which may be 0.
inline Biquad makeLowShelf (double sampleRate, double frequency, float q, float gainFactor) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q, gainFactor);
}

inline Biquad makeHighShelf (double sampleRate, double frequency, float q, float gainFactor) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (
        sampleRate, (float) clampDesignFrequency (frequency, sampleRate), q, gainFactor);
}

// A flat second-order coefficient object for a filter to own from construction on: later redesigns assign
// into it, and the filter's state already has second-order size, so neither allocates.
inline juce::dsp::IIR::Coefficients<float>::Ptr makeBiquadCoefficients()
{
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// |H(f)| of a biquad, computed as the framework's Coefficients::getMagnitudeForFrequency does for the same
// numbers (normalised by a0 in float), but without a coefficient object, so it is usable on any thread.
inline double biquadMagnitude (const Biquad& c, double frequency, double sampleRate) noexcept
{
    const float a0Inv = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    const auto numerator = (double) (c[0] * a0Inv) + (double) (c[1] * a0Inv) * z1 + (double) (c[2] * a0Inv) * z2;
    const auto denominator = 1.0 + (double) (c[4] * a0Inv) * z1 + (double) (c[5] * a0Inv) * z2;
    return std::abs (numerator / denominator);
}

// atan2 of finite values to within about 1e-5 rad, branch-free for vector loops: the phase vocoder
// takes one per bin and frame, where the library's own is the heaviest call. (±0, ±0) gives ±0
// whatever the sign of x.
inline float fastAtan2Finite (float y, float x) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    const float big = juce::jmax (ax, ay);
    const float a = juce::jmin (ax, ay) / (big > 0.0f ? big : 1.0f);
    const float s = a * a;
    const float octant = a * (0.99997726f + s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    const float reflected = 1.57079633f - octant;
    const float quadrant = ay > ax ? reflected : octant;
    const float mirrored = 3.14159265f - quadrant;
    return std::copysign (x < 0.0f ? mirrored : quadrant, y);
}

// The same with the library's quadrants at zero (atan2 (0, 0) is 0, atan2 (0, −0) is π) and its NaN.
inline float fastAtan2 (float y, float x) noexcept
{
    if (! (juce::jmax (std::abs (x), std::abs (y)) > 0.0f))
        return std::atan2 (y, x); // zeros (signed) and NaN as the library has them
    return fastAtan2Finite (y, x);
}

// Sums over float arrays with eight running partial sums, which the compiler keeps in vector registers:
// the correlation searches of the pitch detector spend their time here.
template <typename Term>
inline float eightLaneSum (int n, Term term) noexcept
{
    float partial[8] {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            partial[k] += term (i + k);

    float sum = ((partial[0] + partial[4]) + (partial[1] + partial[5])) + ((partial[2] + partial[6]) + (partial[3] + partial[7]));
    for (; i < n; ++i)
        sum += term (i);
    return sum;
}

inline float dotProduct (const float* a, const float* b, int n) noexcept
{
    return eightLaneSum (n, [a, b] (int i) { return a[i] * b[i]; });
}

inline float sumOfSquares (const float* a, int n) noexcept
{
    return dotProduct (a, a, n);
}

inline float sumOfSquaredDifferences (const float* a, const float* b, int n) noexcept
{
    return eightLaneSum (n, [a, b] (int i) { const float d = a[i] - b[i]; return d * d; });
}

// The same sums for `lags` neighbouring lags at once: for lag l < lags, with c = b − l, the dotProduct of a
// and c with the sumOfSquares of c (laggedCrossAndEnergy), or the sumOfSquaredDifferences of a and c
// (laggedSquaredDifferences), each added in eightLaneSum's own order, so that every result is the same
// float. The lags share the loads of a, and their sums, waiting each on itself, overlap.
template <int lags>
inline void laggedCrossAndEnergy (const float* a, const float* b, int n, float* cross, float* energy) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    constexpr auto count = static_cast<std::size_t> (lags);
    __m128 c0[count], c1[count], e0[count], e1[count];
    for (int l = 0; l < lags; ++l)
        c0[l] = c1[l] = e0[l] = e1[l] = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a0 = _mm_loadu_ps (a + i), a1 = _mm_loadu_ps (a + i + 4);
        for (int l = 0; l < lags; ++l)
        {
            const __m128 b0 = _mm_loadu_ps (b - l + i), b1 = _mm_loadu_ps (b - l + i + 4);
            c0[l] = _mm_add_ps (c0[l], _mm_mul_ps (a0, b0));
            c1[l] = _mm_add_ps (c1[l], _mm_mul_ps (a1, b1));
            e0[l] = _mm_add_ps (e0[l], _mm_mul_ps (b0, b0));
            e1[l] = _mm_add_ps (e1[l], _mm_mul_ps (b1, b1));
        }
    }
    // The partial sums k and k + 4 first, then as eightLaneSum pairs them; then the tail in order.
    auto total = [] (__m128 low, __m128 high) noexcept
    {
        alignas (16) float p[4];
        _mm_store_ps (p, _mm_add_ps (low, high));
        return (p[0] + p[1]) + (p[2] + p[3]);
    };
    for (int l = 0; l < lags; ++l)
    {
        float c = total (c0[l], c1[l]), e = total (e0[l], e1[l]);
        for (int j = i; j < n; ++j)
        {
            c += a[j] * b[j - l];
            e += b[j - l] * b[j - l];
        }
        cross[l] = c;
        energy[l] = e;
    }
#else
    for (int l = 0; l < lags; ++l)
    {
        cross[l] = dotProduct (a, b - l, n);
        energy[l] = sumOfSquares (b - l, n);
    }
#endif
}

template <int lags>
inline void laggedSquaredDifferences (const float* a, const float* b, int n, float* sums) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    constexpr auto count = static_cast<std::size_t> (lags);
    __m128 s0[count], s1[count];
    for (int l = 0; l < lags; ++l)
        s0[l] = s1[l] = _mm_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m128 a0 = _mm_loadu_ps (a + i), a1 = _mm_loadu_ps (a + i + 4);
        for (int l = 0; l < lags; ++l)
        {
            const __m128 d0 = _mm_sub_ps (a0, _mm_loadu_ps (b - l + i));
            const __m128 d1 = _mm_sub_ps (a1, _mm_loadu_ps (b - l + i + 4));
            s0[l] = _mm_add_ps (s0[l], _mm_mul_ps (d0, d0));
            s1[l] = _mm_add_ps (s1[l], _mm_mul_ps (d1, d1));
        }
    }
    for (int l = 0; l < lags; ++l)
    {
        alignas (16) float p[4];
        _mm_store_ps (p, _mm_add_ps (s0[l], s1[l]));
        float sum = (p[0] + p[1]) + (p[2] + p[3]);
        for (int j = i; j < n; ++j)
        {
            const float d = a[j] - b[j - l];
            sum += d * d;
        }
        sums[l] = sum;
    }
#else
    for (int l = 0; l < lags; ++l)
        sums[l] = sumOfSquaredDifferences (a, b - l, n);
#endif
}

// Both for any number of lags: with AVX2 where the processor has it (one register holds the eight
// partial sums), else in groups of three (cross and energy) or four (differences). The same floats either way.
void laggedCrossAndEnergy (const float* a, const float* b, int n, int lags, float* cross, float* energy) noexcept;
void laggedSquaredDifferences (const float* a, const float* b, int n, int lags, float* sums) noexcept;
// The same without AVX2 whatever the processor, so that the two forms can be held to each other.
void laggedCrossAndEnergyBaseline (const float* a, const float* b, int n, int lags, float* cross, float* energy) noexcept;
void laggedSquaredDifferencesBaseline (const float* a, const float* b, int n, int lags, float* sums) noexcept;

// Biquads in series (transposed direct form II) on two channels in place, in one loop, all the sections'
// recurrences overlapping instead of each waiting for the one before to finish the block. coefficients[k]
// holds section k's b0, b1, b2, a1 and a2, each as one lane per channel (lane 0 the first channel, lane 1
// the second, lanes 2 and 3 zero); z1[k] and z2[k] are its two states per channel, carried on. With SSE2
// the two channels are the two low lanes of one register (lane by lane the same multiplies and adds).
template <size_t numSections>
inline void pairCascade (const float (*coefficients)[5][4], float (*z1)[2], float (*z2)[2], float* firstSamples,
                         float* secondSamples, int numSamples) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    __m128 c[numSections][5], s1[numSections], s2[numSections];
    for (size_t k = 0; k < numSections; ++k)
    {
        for (size_t i = 0; i < 5; ++i)
            c[k][i] = _mm_loadu_ps (coefficients[k][i]);
        s1[k] = _mm_setr_ps (z1[k][0], z1[k][1], 0.0f, 0.0f);
        s2[k] = _mm_setr_ps (z2[k][0], z2[k][1], 0.0f, 0.0f);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        __m128 x = _mm_unpacklo_ps (_mm_load_ss (firstSamples + i), _mm_load_ss (secondSamples + i));
        for (size_t k = 0; k < numSections; ++k)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (c[k][0], x), s1[k]);
            s1[k] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c[k][1], x), _mm_mul_ps (c[k][3], y)), s2[k]);
            s2[k] = _mm_sub_ps (_mm_mul_ps (c[k][2], x), _mm_mul_ps (c[k][4], y));
            x = y;
        }
        _mm_store_ss (firstSamples + i, x);
        _mm_store_ss (secondSamples + i, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    for (size_t k = 0; k < numSections; ++k)
    {
        alignas (16) float state[2][4];
        _mm_store_ps (state[0], s1[k]);
        _mm_store_ps (state[1], s2[k]);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            z1[k][ch] = state[0][ch];
            z2[k][ch] = state[1][ch];
        }
    }
#else
    for (int i = 0; i < numSamples; ++i)
    {
        float x = firstSamples[i], u = secondSamples[i];
        for (size_t k = 0; k < numSections; ++k)
        {
            const auto& c = coefficients[k];
            const float y = c[0][0] * x + z1[k][0], v = c[0][1] * u + z1[k][1];
            z1[k][0] = c[1][0] * x - c[3][0] * y + z2[k][0];
            z1[k][1] = c[1][1] * u - c[3][1] * v + z2[k][1];
            z2[k][0] = c[2][0] * x - c[4][0] * y;
            z2[k][1] = c[2][1] * u - c[4][1] * v;
            x = y;
            u = v;
        }
        firstSamples[i] = x;
        secondSamples[i] = u;
    }
#endif
}

// A second-order IIR filter on the framework's coefficient objects, with the framework's arithmetic
// (transposed direct form II), so a redesign is still an assignment into the shared object. Inlined, and
// without the framework filter's per-sample check of the coefficient order, which cost more than the filter.
// The coefficient object must be second order (makeBiquadCoefficients or any ArrayCoefficients design).
class IirFilter
{
public:
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;

    void reset() noexcept { s1 = s2 = 0.0f; }

    void snapToZero() noexcept
    {
        JUCE_SNAP_TO_ZERO (s1);
        JUCE_SNAP_TO_ZERO (s2);
    }

    float processSample (float x) noexcept
    {
        const float* c = coefficients->getRawCoefficients(); // b0, b1, b2, a1, a2 over a0
        const float y = c[0] * x + s1;
        s1 = c[1] * x - c[3] * y + s2;
        s2 = c[2] * x - c[4] * y;
        return y;
    }

    // One channel in place; the coefficients are read once.
    void process (float* samples, int numSamples) noexcept
    {
        const float* c = coefficients->getRawCoefficients();
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        float z1 = s1, z2 = s2;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            samples[i] = y;
        }
        s1 = z1;
        s2 = z2;
    }

    // One channel in place while the coefficients move from `from` (b0, b1, b2, a1, a2) to the object's
    // own in equal steps, the last sample on the new ones: a redesign heard as a glide, not a step. Between
    // two stable designs every step is stable too (the stable region of a1, a2 is convex).
    void processRamped (const float (&from)[5], float* samples, int numSamples) noexcept
    {
        const float* to = coefficients->getRawCoefficients();
        float c[5], d[5];
        const float share = 1.0f / (float) std::max (1, numSamples);
        for (int k = 0; k < 5; ++k)
        {
            d[k] = (to[k] - from[k]) * share;
            c[k] = from[k];
        }

        float z1 = s1, z2 = s2;
        for (int i = 0; i < numSamples; ++i)
        {
            for (int k = 0; k < 5; ++k)
                c[k] += d[k];
            const float x = samples[i];
            const float y = c[0] * x + z1;
            z1 = c[1] * x - c[3] * y + z2;
            z2 = c[2] * x - c[4] * y;
            samples[i] = y;
        }
        s1 = z1;
        s2 = z2;
    }

    // Two channels in place, each through its own filter, in one loop: a filter's recurrence waits on
    // itself, and two independent ones overlap.
    static void processPair (IirFilter& first, float* firstSamples, IirFilter& second, float* secondSamples,
                             int numSamples) noexcept
    {
        const float* c = first.coefficients->getRawCoefficients();
        const float* d = second.coefficients->getRawCoefficients();
        const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
        const float e0 = d[0], e1 = d[1], e2 = d[2], f1 = d[3], f2 = d[4];
        float z1 = first.s1, z2 = first.s2, w1 = second.s1, w2 = second.s2;
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = firstSamples[i], u = secondSamples[i];
            const float y = b0 * x + z1, v = e0 * u + w1;
            z1 = b1 * x - a1 * y + z2;
            w1 = e1 * u - f1 * v + w2;
            z2 = b2 * x - a2 * y;
            w2 = e2 * u - f2 * v;
            firstSamples[i] = y;
            secondSamples[i] = v;
        }
        first.s1 = z1;
        first.s2 = z2;
        second.s1 = w1;
        second.s2 = w2;
    }

    // Filters in series on two channels (stages[k][0] on the first channel, stages[k][1] on the second),
    // through pairCascade: stage by stage the same arithmetic as processPair.
    template <size_t numStages>
    static void processPairCascade (IirFilter* const (&stages)[numStages][2], float* firstSamples, float* secondSamples,
                                    int numSamples) noexcept
    {
        float c[numStages][5][4] {}, z1[numStages][2], z2[numStages][2];
        for (size_t k = 0; k < numStages; ++k)
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const float* raw = stages[k][ch]->coefficients->getRawCoefficients();
                for (size_t i = 0; i < 5; ++i)
                    c[k][i][ch] = raw[i];
                z1[k][ch] = stages[k][ch]->s1;
                z2[k][ch] = stages[k][ch]->s2;
            }

        pairCascade<numStages> (c, z1, z2, firstSamples, secondSamples, numSamples);

        for (size_t k = 0; k < numStages; ++k)
            for (size_t ch = 0; ch < 2; ++ch)
            {
                stages[k][ch]->s1 = z1[k][ch];
                stages[k][ch]->s2 = z2[k][ch];
            }
    }

private:
    float s1 = 0.0f, s2 = 0.0f;
};
} // namespace dspmath
