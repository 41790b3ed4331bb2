#include "RealFft.h"

#include <cmath>

RealFft::RealFft (int order)
    : size (1 << order),
      halfTransform (order - 1),
      twiddles ((size_t) (size / 2 + 1)),
      packed ((size_t) (size / 2)),
      packedBins ((size_t) (size / 2))
{
    jassert (order >= 2);
    for (int k = 0; k <= size / 2; ++k)
    {
        const double angle = juce::MathConstants<double>::twoPi * k / size;
        twiddles[(size_t) k] = Complex ((float) std::cos (angle), (float) -std::sin (angle));
    }
}

void RealFft::forward (const float* samples, Complex* bins) noexcept
{
    const int half = size / 2;
    for (int n = 0; n < half; ++n)
        packed[(size_t) n] = { samples[2 * n], samples[2 * n + 1] };
    halfTransform.perform (packed.data(), packedBins.data(), false);

    // With Z the packed transform: the even samples' transform E = (Z[k] + conj Z[−k]) / 2, the odd ones'
    // O = (Z[k] − conj Z[−k]) / 2i, and the frame's bin k = E + e^(−2πik/size)·O.
    for (int k = 0; k <= half; ++k)
    {
        const Complex z = packedBins[(size_t) (k & (half - 1))];
        const Complex mirrored = std::conj (packedBins[(size_t) ((half - k) & (half - 1))]);
        const Complex even = 0.5f * (z + mirrored);
        const Complex difference = 0.5f * (z - mirrored);
        const Complex odd (difference.imag(), -difference.real()); // difference / i
        bins[k] = even + twiddles[(size_t) k] * odd;
    }
}

void RealFft::inverse (const Complex* bins, float* samples) noexcept
{
    const int half = size / 2;
    for (int k = 0; k < half; ++k)
    {
        const Complex bin = bins[k];
        const Complex mirrored = std::conj (bins[half - k]);
        const Complex even = 0.5f * (bin + mirrored);
        const Complex odd = 0.5f * (bin - mirrored) * std::conj (twiddles[(size_t) k]);
        packed[(size_t) k] = even + Complex (-odd.imag(), odd.real()); // even + i·odd
    }

    // The framework's inverse is normalised by its size, which makes this one normalised by the frame's.
    halfTransform.perform (packed.data(), packedBins.data(), true);
    for (int n = 0; n < half; ++n)
    {
        samples[2 * n] = packedBins[(size_t) n].real();
        samples[2 * n + 1] = packedBins[(size_t) n].imag();
    }
}
