#include "dsp/DspMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The level conversions run on every sample of the dynamics units, in their own fast forms: they must
// agree with the exact formulas far below any audible or metered difference.
TEST (DspMath, LevelConversionsMatchTheExactFormulas)
{
    double worstDb = 0.0, worstRatio = 0.0;
    for (double dB = -99.99; dB <= 60.0; dB += 0.0137)
    {
        const float gain = (float) std::pow (10.0, dB / 20.0);
        worstDb = std::max (worstDb, std::abs (dspmath::gainToDb (gain) - 20.0 * std::log10 ((double) gain)));
        worstRatio = std::max (worstRatio, std::abs (dspmath::dbToGain ((float) dB) / std::pow (10.0, (float) dB / 20.0) - 1.0));
    }
    EXPECT_LT (worstDb, 1.0e-4);
    EXPECT_LT (worstRatio, 1.0e-6);

    // The phase vocoder's natural forms, over the log magnitudes it meets.
    double worstLog = 0.0, worstExp = 0.0;
    for (double x = -25.0; x <= 12.0; x += 0.0071)
    {
        worstLog = std::max (worstLog, (double) std::abs (dspmath::fastLog ((float) std::exp (x)) - std::log ((float) std::exp (x))));
        worstExp = std::max (worstExp, std::abs (dspmath::fastExp ((float) x) / std::exp ((double) (float) x) - 1.0));
    }
    EXPECT_LT (worstLog, 1.0e-5);
    EXPECT_LT (worstExp, 3.0e-6);

    // Exact where callers compare: unity, the floor, and what lies below or is not a number.
    EXPECT_EQ (dspmath::dbToGain (0.0f), 1.0f);
    EXPECT_EQ (dspmath::gainToDb (1.0f), 0.0f);
    EXPECT_EQ (dspmath::dbToGain (-100.0f), 0.0f);
    EXPECT_EQ (dspmath::dbToGain (-140.0f), 0.0f);
    EXPECT_EQ (dspmath::gainToDb (0.0f), -100.0f);
    EXPECT_EQ (dspmath::gainToDb (1.0e-7f), -100.0f);
    EXPECT_EQ (dspmath::gainToDb (-0.5f), -100.0f);
    EXPECT_EQ (dspmath::gainToDb (std::numeric_limits<float>::quiet_NaN()), -100.0f);
    EXPECT_EQ (dspmath::gainToDb (std::numeric_limits<float>::denorm_min()), -100.0f);
    EXPECT_EQ (dspmath::gainToDb (std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    EXPECT_NEAR (dspmath::gainToDb (std::numeric_limits<float>::max()), 770.6, 0.1);
}

// The block forms of the two conversions give each element exactly what the scalar ones give, the rare
// values (the floor, below it, beyond the float range, not a number) among common ones included.
TEST (DspMath, ArrayLevelConversionsMatchTheScalarOnes)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> gains { 0.0f, 1.0e-7f, 1.0e-5f, 1.1e-5f, -0.5f, nan, inf, 3.0e38f, std::numeric_limits<float>::denorm_min() };
    std::vector<float> decibels { -100.0f, -100.0001f, -99.999f, -140.0f, 0.0f, 699.0f, 700.0f, 1.0e30f, nan, -inf, inf };
    for (int i = 0; i < 300; ++i)
    {
        gains.push_back (std::pow (10.0f, -6.0f + 0.023f * (float) i));
        decibels.push_back (-110.0f + 0.53f * (float) i);
    }

    std::vector<float> dB (gains.size()), linear (decibels.size());
    dspmath::gainToDb (gains.data(), dB.data(), (int) gains.size());
    dspmath::dbToGain (decibels.data(), linear.data(), (int) decibels.size());

    const auto same = [] (float a, float b) { return (std::isnan (a) && std::isnan (b)) || a == b; };
    for (size_t i = 0; i < gains.size(); ++i)
        EXPECT_PRED2 (same, dB[i], dspmath::gainToDb (gains[i])) << "gain " << gains[i];
    for (size_t i = 0; i < decibels.size(); ++i)
        EXPECT_PRED2 (same, linear[i], dspmath::dbToGain (decibels[i])) << decibels[i] << " dB";
}

// The phase vocoder's atan2: every quadrant and axis within 1e-5 rad of the library's, zeros as the library.
TEST (DspMath, FastAtan2FollowsTheLibraryInEveryQuadrant)
{
    double worst = 0.0;
    for (int step = 0; step < 20000; ++step)
    {
        const double angle = -3.14159 + 6.28318 * step / 20000.0;
        for (const float radius : { 1.0e-6f, 1.0f, 3.0e4f })
        {
            const auto y = (float) (radius * std::sin (angle)), x = (float) (radius * std::cos (angle));
            worst = std::max (worst, (double) std::abs (dspmath::fastAtan2 (y, x) - std::atan2 (y, x)));
        }
    }
    EXPECT_LT (worst, 1.0e-5);

    for (const auto& [y, x] : { std::pair { 0.0f, 0.0f }, { -0.0f, -1.0f }, { 0.0f, -1.0f }, { 1.0f, 0.0f }, { -1.0f, 0.0f } })
        EXPECT_NEAR (dspmath::fastAtan2 (y, x), std::atan2 (y, x), 1.0e-6f) << y << ", " << x;

    // The branch-free form underneath: at zero it gives a signed zero whatever the sign of x.
    EXPECT_EQ (dspmath::fastAtan2Finite (0.0f, -0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (dspmath::fastAtan2Finite (-0.0f, 0.0f)));
}

// The phase vocoder's synthesis: sin and cos over several turns, the phase wrap and the floor under it.
TEST (DspMath, FastSinCosAndThePhaseWrapFollowTheLibrary)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    double worst = 0.0;
    for (double x = -3.0 * pi; x <= 3.0 * pi; x += 0.000731)
    {
        float sine, cosine;
        dspmath::fastSinCos ((float) x, sine, cosine);
        const double exact = (double) (float) x;
        worst = std::max ({ worst, std::abs (sine - std::sin (exact)), std::abs (cosine - std::cos (exact)) });
    }
    EXPECT_LT (worst, 3.0e-7);

    for (float phase = -4000.0f; phase <= 4000.0f; phase += 0.37f)
    {
        const float wrapped = dspmath::wrapPhase (phase);
        ASSERT_LE (std::abs (wrapped), pi + 5.0e-4) << phase;
        // A whole number of turns away, to the float resolution of the phase.
        ASSERT_NEAR (std::remainder ((double) phase - wrapped, 2.0 * pi), 0.0, 5.0e-4) << phase;
    }

    for (const float x : { 2.5f, -2.5f, -3.0f, 0.0f, 0.999999f, -0.000001f, 1.0e9f, -123456.5f })
        EXPECT_EQ (dspmath::floorOfSmall (x), std::floor (x)) << x;
}

// The saturators' tanh: close to the library's everywhere, relatively close near zero, odd, NaN kept.
TEST (DspMath, FastTanhFollowsTheLibrary)
{
    double worstAbsolute = 0.0, worstRelative = 0.0;
    for (double x = -20.0; x <= 20.0; x += 0.00037)
    {
        const auto f = (float) x;
        const double expected = std::tanh ((double) f);
        worstAbsolute = std::max (worstAbsolute, std::abs (dspmath::fastTanh (f) - expected));
        if (std::abs (f) < 0.5f && f != 0.0f)
            worstRelative = std::max (worstRelative, std::abs (dspmath::fastTanh (f) / expected - 1.0));
        ASSERT_EQ (dspmath::fastTanh (-f), -dspmath::fastTanh (f)) << f;
    }
    EXPECT_LT (worstAbsolute, 3.0e-7);
    EXPECT_LT (worstRelative, 1.0e-6);
    EXPECT_FLOAT_EQ (dspmath::fastTanh (1.0e-30f), 1.0e-30f);
    EXPECT_TRUE (std::isnan (dspmath::fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (dspmath::fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
}

// The inlined filter keeps the framework filter's arithmetic: same output for the same coefficient
// object, sample by sample and block by block, and a redesign through the shared object reaches it.
TEST (DspMath, IirFilterMatchesTheFrameworkFilter)
{
    auto coefficients = dspmath::makeBiquadCoefficients();
    *coefficients = dspmath::makePeak (48000.0, 2500.0, 1.3f, 7.5f);

    juce::dsp::IIR::Filter<float> reference (coefficients);
    dspmath::IirFilter perSample, perBlock;
    perSample.coefficients = perBlock.coefficients = coefficients;

    juce::Random random (7);
    std::vector<float> block (1000);
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1) // redesigned in place halfway, as the units do on the audio thread
            *coefficients = dspmath::makeHighShelf (48000.0, 6000.0, 0.707f, 0.25f);

        for (auto& x : block)
            x = random.nextFloat() * 2.0f - 1.0f;

        auto expected = block;
        std::vector<float> single (block.size());
        for (size_t i = 0; i < block.size(); ++i)
        {
            expected[i] = reference.processSample (block[i]);
            single[i] = perSample.processSample (block[i]);
        }
        perBlock.process (block.data(), (int) block.size());

        for (size_t i = 0; i < block.size(); ++i)
        {
            ASSERT_NEAR (single[i], expected[i], 1.0e-6f) << "pass " << pass << ", sample " << i;
            ASSERT_NEAR (block[i], expected[i], 1.0e-6f) << "pass " << pass << ", sample " << i;
        }
    }

    // Two channels in one loop give what each channel gives through its own filter.
    dspmath::IirFilter soloA, soloB, pairA, pairB;
    auto other = dspmath::makeBiquadCoefficients();
    *other = dspmath::makeLowPass (48000.0, 900.0);
    soloA.coefficients = pairA.coefficients = coefficients;
    soloB.coefficients = pairB.coefficients = other;
    std::vector<float> a (block), b (block.rbegin(), block.rend());
    auto pairedA = a, pairedB = b;
    soloA.process (a.data(), (int) a.size());
    soloB.process (b.data(), (int) b.size());
    dspmath::IirFilter::processPair (pairA, pairedA.data(), pairB, pairedB.data(), (int) a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_NEAR (pairedA[i], a[i], 1.0e-6f) << "sample " << i;
        ASSERT_NEAR (pairedB[i], b[i], 1.0e-6f) << "sample " << i;
    }

    // Stages in series in one loop give, bit for bit, what the pairs give one stage after the other,
    // block after block (the states carry over).
    {
        auto shelf = dspmath::makeBiquadCoefficients();
        *shelf = dspmath::makeLowShelf (48000.0, 200.0, 0.707f, 1.8f);
        std::array<dspmath::IirFilter, 6> staged, cascaded;
        const juce::dsp::IIR::Coefficients<float>::Ptr designs[3] { shelf, coefficients, other };
        for (size_t f = 0; f < 6; ++f)
            staged[f].coefficients = cascaded[f].coefficients = designs[f / 2];

        std::vector<float> left (block), right (block.rbegin(), block.rend());
        auto cascadeLeft = left, cascadeRight = right;
        for (int start = 0; start < (int) block.size(); start += 100)
        {
            const int n = std::min (100, (int) block.size() - start);
            const size_t stages = start < 500 ? 3 : 2; // two stages after the first half, as the reverb without its low-pass
            for (size_t f = 0; f < 2 * stages; f += 2)
                dspmath::IirFilter::processPair (staged[f], left.data() + start, staged[f + 1], right.data() + start, n);
            if (stages == 3)
            {
                dspmath::IirFilter* const chain[3][2] { { &cascaded[0], &cascaded[1] }, { &cascaded[2], &cascaded[3] },
                                                         { &cascaded[4], &cascaded[5] } };
                dspmath::IirFilter::processPairCascade (chain, cascadeLeft.data() + start, cascadeRight.data() + start, n);
            }
            else
            {
                dspmath::IirFilter* const chain[2][2] { { &cascaded[0], &cascaded[1] }, { &cascaded[2], &cascaded[3] } };
                dspmath::IirFilter::processPairCascade (chain, cascadeLeft.data() + start, cascadeRight.data() + start, n);
            }
        }
        EXPECT_EQ (cascadeLeft, left);
        EXPECT_EQ (cascadeRight, right);

        // And a pair is, bit for bit, each channel sample by sample.
        dspmath::IirFilter pairFirst, pairSecond, soloFirst, soloSecond;
        pairFirst.coefficients = soloFirst.coefficients = shelf;
        pairSecond.coefficients = soloSecond.coefficients = coefficients;
        auto pairedLeft = block, pairedRight = std::vector<float> (block.rbegin(), block.rend());
        auto soloLeft = pairedLeft, soloRight = pairedRight;
        dspmath::IirFilter::processPair (pairFirst, pairedLeft.data(), pairSecond, pairedRight.data(), (int) block.size());
        for (size_t i = 0; i < block.size(); ++i)
        {
            soloLeft[i] = soloFirst.processSample (soloLeft[i]);
            soloRight[i] = soloSecond.processSample (soloRight[i]);
        }
        EXPECT_EQ (pairedLeft, soloLeft);
        EXPECT_EQ (pairedRight, soloRight);
    }

    perBlock.reset();
    float impulse[3] = { 1.0f, 0.0f, 0.0f };
    perBlock.process (impulse, 3);
    EXPECT_FLOAT_EQ (impulse[0], coefficients->getRawCoefficients()[0]); // b0: the state was cleared
}

// The pitch searches' sums for many lags at once are, bit for bit, the one-lag sums they stand in for:
// every length around the eight-sample stride and the searches' own, every lag count a search asks for,
// on a signal wide in level whose rounding differs from sum to sum.
TEST (DspMath, LaggedSumsAreTheOneLagSumsBitForBit)
{
    std::vector<float> signal (1400);
    uint32_t state = 12345u;
    for (size_t i = 0; i < signal.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        const float unit = (float) (state >> 8) / 16777216.0f - 0.5f;
        signal[i] = unit * std::pow (10.0f, (float) (i % 7) - 3.0f);
    }
    const float* a = signal.data() + 700;
    const auto bits = [] (float f) { uint32_t b; std::memcpy (&b, &f, 4); return b; };

    for (const int n : { 0, 1, 7, 8, 9, 15, 16, 17, 33, 170, 171, 344, 512 })
        for (const int lags : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17 })
        {
            const float* b = a - 40;
            for (const bool widest : { true, false })
            {
                std::vector<float> cross ((size_t) lags), energy ((size_t) lags), differences ((size_t) lags);
                if (widest)
                {
                    dspmath::laggedCrossAndEnergy (a, b, n, lags, cross.data(), energy.data());
                    dspmath::laggedSquaredDifferences (a, b, n, lags, differences.data());
                }
                else
                {
                    dspmath::laggedCrossAndEnergyBaseline (a, b, n, lags, cross.data(), energy.data());
                    dspmath::laggedSquaredDifferencesBaseline (a, b, n, lags, differences.data());
                }
                const char* form = widest ? "widest" : "baseline";
                for (int l = 0; l < lags; ++l)
                {
                    EXPECT_EQ (bits (cross[(size_t) l]), bits (dspmath::dotProduct (a, b - l, n))) << form << ", " << n << " samples, lag " << l;
                    EXPECT_EQ (bits (energy[(size_t) l]), bits (dspmath::sumOfSquares (b - l, n))) << form << ", " << n << " samples, lag " << l;
                    EXPECT_EQ (bits (differences[(size_t) l]), bits (dspmath::sumOfSquaredDifferences (a, b - l, n)))
                        << form << ", " << n << " samples, lag " << l;
                }
            }
        }
}
