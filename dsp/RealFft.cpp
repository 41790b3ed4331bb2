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
    // Written out in real arithmetic: the library's complex product guards against NaN with a call.
    for (int k = 0; k <= half; ++k)
    {
        const Complex z = packedBins[(size_t) (k & (half - 1))];
        const Complex m = packedBins[(size_t) ((half - k) & (half - 1))]; // conj of this is Z[−k]
        const float evenRe = 0.5f * (z.real() + m.real()), evenIm = 0.5f * (z.imag() - m.imag());
        const float oddRe = 0.5f * (z.imag() + m.imag()), oddIm = -0.5f * (z.real() - m.real());
        const float wRe = twiddles[(size_t) k].real(), wIm = twiddles[(size_t) k].imag();
        bins[k] = { evenRe + wRe * oddRe - wIm * oddIm, evenIm + wRe * oddIm + wIm * oddRe };
    }
}

void RealFft::inverse (const Complex* bins, float* samples) noexcept
{
    const int half = size / 2;
    for (int k = 0; k < half; ++k)
    {
        const Complex bin = bins[k];
        const Complex m = bins[half - k]; // conj of this is X[half − k] mirrored
        const float evenRe = 0.5f * (bin.real() + m.real()), evenIm = 0.5f * (bin.imag() - m.imag());
        const float dRe = 0.5f * (bin.real() - m.real()), dIm = 0.5f * (bin.imag() + m.imag());
        // odd = d · conj(w)
        const float wRe = twiddles[(size_t) k].real(), wIm = twiddles[(size_t) k].imag();
        const float oddRe = dRe * wRe + dIm * wIm, oddIm = dIm * wRe - dRe * wIm;
        packed[(size_t) k] = { evenRe - oddIm, evenIm + oddRe }; // even + i·odd
    }

    // The framework's inverse is normalised by its size, which makes this one normalised by the frame's.
    halfTransform.perform (packed.data(), packedBins.data(), true);
    for (int n = 0; n < half; ++n)
    {
        samples[2 * n] = packedBins[(size_t) n].real();
        samples[2 * n + 1] = packedBins[(size_t) n].imag();
    }
}
