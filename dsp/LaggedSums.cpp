/*
 * Compares a with b shifted back by 0 to lags − 1 samples, summing over n samples either the
 * products together with b's energy, or the squared differences. The public functions choose AVX2
 * code when it is compiled in and the processor has it, and the baseline otherwise. Both split the
 * lag count into groups of fixed size, moving b back and the outputs forward. b therefore needs
 * lags − 1 readable samples before it.
 */
#include "DspMath.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #define VELMOR_LAGGED_AVX2 1
 #include <immintrin.h>
#else
 #define VELMOR_LAGGED_AVX2 0
#endif

namespace
{
#if VELMOR_LAGGED_AVX2
// Read once when the library loads, never on the audio thread.
const bool hasAvx2 = []
{
    // A static initialiser can run before the runtime has filled in its processor data, so this
    // call must come first.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

// eightLaneSum's eight partial sums are the eight lanes of one register; then its pairing and its tail.
__attribute__ ((target ("avx2"))) inline float total (__m256 partials) noexcept
{
    // Adds lanes 0 and 4, 1 and 5, 2 and 6, 3 and 7, then the pairs. Float sums depend on their
    // grouping, so another order would change the last bits.
    alignas (16) float p[4];
    _mm_store_ps (p, _mm_add_ps (_mm256_castps256_ps128 (partials), _mm256_extractf128_ps (partials, 1)));
    return (p[0] + p[1]) + (p[2] + p[3]);
}

// Six lags keep twelve running sums, which with x and y still fit the sixteen vector registers of
// 64-bit x86.
template <int lags>
__attribute__ ((target ("avx2"))) void crossAndEnergyAvx2 (const float* a, const float* b, int n, float* cross, float* energy) noexcept
{
    constexpr auto count = static_cast<std::size_t> (lags);
    __m256 c[count], e[count];
    for (int l = 0; l < lags; ++l)
        c[l] = e[l] = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (a + i);
        for (int l = 0; l < lags; ++l)
        {
            // Neighbouring lags start one float apart, so these loads can't all be aligned.
            const __m256 y = _mm256_loadu_ps (b - l + i);
            // Multiply and add stay separate; a fused step rounds once and would change the last
            // bits.
            c[l] = _mm256_add_ps (c[l], _mm256_mul_ps (x, y));
            e[l] = _mm256_add_ps (e[l], _mm256_mul_ps (y, y));
        }
    }
    for (int l = 0; l < lags; ++l)
    {
        float sumCross = total (c[l]), sumEnergy = total (e[l]);
        // With n = 19 the vector loop covers 16 samples and this one the last 3.
        for (int j = i; j < n; ++j)
        {
            sumCross += a[j] * b[j - l];
            sumEnergy += b[j - l] * b[j - l];
        }
        cross[l] = sumCross;
        energy[l] = sumEnergy;
    }
}

template <int lags>
__attribute__ ((target ("avx2"))) void squaredDifferencesAvx2 (const float* a, const float* b, int n, float* sums) noexcept
{
    constexpr auto count = static_cast<std::size_t> (lags);
    __m256 s[count];
    for (int l = 0; l < lags; ++l)
        s[l] = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (a + i);
        for (int l = 0; l < lags; ++l)
        {
            const __m256 d = _mm256_sub_ps (x, _mm256_loadu_ps (b - l + i));
            s[l] = _mm256_add_ps (s[l], _mm256_mul_ps (d, d));
        }
    }
    for (int l = 0; l < lags; ++l)
    {
        float sum = total (s[l]);
        for (int j = i; j < n; ++j)
        {
            const float d = a[j] - b[j - l];
            sum += d * d;
        }
        sums[l] = sum;
    }
}

__attribute__ ((target ("avx2"))) void crossAndEnergyAvx2 (const float* a, const float* b, int n, int lags, float* cross,
                                                            float* energy) noexcept
{
    int l = 0;
    // Eleven lags run as 6, 2, 2 and 1.
    for (; l + 6 <= lags; l += 6)
        crossAndEnergyAvx2<6> (a, b - l, n, cross + l, energy + l);
    for (; l + 2 <= lags; l += 2)
        crossAndEnergyAvx2<2> (a, b - l, n, cross + l, energy + l);
    if (l < lags)
        crossAndEnergyAvx2<1> (a, b - l, n, cross + l, energy + l);
}

__attribute__ ((target ("avx2"))) void squaredDifferencesAvx2 (const float* a, const float* b, int n, int lags, float* sums) noexcept
{
    int l = 0;
    // One sum per lag leaves room for groups of eight: 13 lags run as 8, 2, 2 and 1.
    for (; l + 8 <= lags; l += 8)
        squaredDifferencesAvx2<8> (a, b - l, n, sums + l);
    for (; l + 2 <= lags; l += 2)
        squaredDifferencesAvx2<2> (a, b - l, n, sums + l);
    if (l < lags)
        squaredDifferencesAvx2<1> (a, b - l, n, sums + l);
}
#endif
} // namespace

namespace dspmath
{
void laggedCrossAndEnergyBaseline (const float* a, const float* b, int n, int lags, float* cross, float* energy) noexcept
{
    int l = 0;
    // Eight lags run as 3, 3 and 2.
    for (; l + 3 <= lags; l += 3)
        laggedCrossAndEnergy<3> (a, b - l, n, cross + l, energy + l);
    if (lags - l == 2)
        laggedCrossAndEnergy<2> (a, b - l, n, cross + l, energy + l);
    else if (lags - l == 1)
        laggedCrossAndEnergy<1> (a, b - l, n, cross + l, energy + l);
}

void laggedSquaredDifferencesBaseline (const float* a, const float* b, int n, int lags, float* sums) noexcept
{
    int l = 0;
    // Seven lags run as one group of 4 and three single ones.
    for (; l + 4 <= lags; l += 4)
        laggedSquaredDifferences<4> (a, b - l, n, sums + l);
    for (; l < lags; ++l)
        laggedSquaredDifferences<1> (a, b - l, n, sums + l);
}

void laggedCrossAndEnergy (const float* a, const float* b, int n, int lags, float* cross, float* energy) noexcept
{
#if VELMOR_LAGGED_AVX2
    // The check guards the call because AVX2 instructions would crash a processor without them.
    if (hasAvx2)
    {
        crossAndEnergyAvx2 (a, b, n, lags, cross, energy);
        return;
    }
#endif
    laggedCrossAndEnergyBaseline (a, b, n, lags, cross, energy);
}

void laggedSquaredDifferences (const float* a, const float* b, int n, int lags, float* sums) noexcept
{
#if VELMOR_LAGGED_AVX2
    if (hasAvx2)
    {
        squaredDifferencesAvx2 (a, b, n, lags, sums);
        return;
    }
#endif
    laggedSquaredDifferencesBaseline (a, b, n, lags, sums);
}
} // namespace dspmath
