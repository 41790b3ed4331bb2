/*
 * Checks a real-input FFT against JUCE's complex FFT in both directions, then as a round trip and
 * for allocations. forward turns n real samples into n / 2 + 1 bins, and inverse turns such bins
 * back into n samples. The reference gets the same data as full-length complex frames, so the two
 * can be compared element by element.
 */
#include "dsp/RealFft.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Complex = RealFft::Complex;

namespace
{
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = random.nextFloat() - 0.5f;
    return x;
}
} // namespace

// Against the framework's complex transform of the whole frame, for the sizes in use and a small one.
TEST (RealFft, MatchesTheFullComplexTransformBothWays)
{
    // Order 3 means 8 samples and 5 bins, order 11 means 2048 samples and 1025 bins.
    for (const int order : { 3, 11 })
    {
        const int n = 1 << order;
        RealFft fft (order);
        juce::dsp::FFT full (order);

        const auto x = noise (n, order);
        std::vector<Complex> in ((size_t) n), expected ((size_t) n), bins ((size_t) n / 2 + 1);
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = { x[(size_t) i], 0.0f };
        full.perform (in.data(), expected.data(), false);
        fft.forward (x.data(), bins.data());

        // Bins of a noise frame grow with the square root of n, and the tolerance grows with them.
        for (int k = 0; k <= n / 2; ++k)
            ASSERT_LT (std::abs (bins[(size_t) k] - expected[(size_t) k]), 2.0e-6f * std::sqrt ((float) n)) << order << ", bin " << k;
        EXPECT_NEAR (bins[0].imag(), 0.0f, 1.0e-6f);
        EXPECT_NEAR (bins[(size_t) n / 2].imag(), 0.0f, 1.0e-6f);

        // A Hermitian spectrum back to its real frame, as the full inverse gives it.
        juce::Random random (order + 100);
        std::vector<Complex> spectrum ((size_t) n), time ((size_t) n);
        // Bins 0 and n / 2 are their own mirror images, so they must be real for the frame to be
        // real.
        for (int k = 0; k <= n / 2; ++k)
            spectrum[(size_t) k] = { random.nextFloat() - 0.5f, k == 0 || k == n / 2 ? 0.0f : random.nextFloat() - 0.5f };
        for (int k = 1; k < n / 2; ++k)
            spectrum[(size_t) (n - k)] = std::conj (spectrum[(size_t) k]);
        full.perform (spectrum.data(), time.data(), true);

        std::vector<float> samples ((size_t) n);
        fft.inverse (spectrum.data(), samples.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (samples[(size_t) i], time[(size_t) i].real(), 1.0e-6f) << order << ", sample " << i;

        // And the round trip.
        fft.forward (x.data(), bins.data());
        // bins has n / 2 + 1 entries, so inverse may read no further. Getting x back unscaled
        // shows that inverse includes the 1 / n factor.
        fft.inverse (bins.data(), samples.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (samples[(size_t) i], x[(size_t) i], 1.0e-6f) << order << ", sample " << i;
    }
}

TEST (RealFft, TransformsAllocateNothing)
{
    RealFft fft (11);
    const auto x = noise (2048, 1);
    std::vector<Complex> bins (1025);
    std::vector<float> back (2048);
    fft.forward (x.data(), bins.data()); // the framework may settle its plans on the first call

    // Starts after the vectors and the fft are built, so setup is not counted.
    ScopedAllocationCounter allocations;
    fft.forward (x.data(), bins.data());
    fft.inverse (bins.data(), back.data());
    EXPECT_EQ (allocations.get(), 0);
}
