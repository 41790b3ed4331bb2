#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A real frame's transform through a complex one of half the size: the even samples go in as real parts,
// the odd as imaginary, and one twiddle per bin splits the result into the frame's bins 0 … size/2. Half
// the work of the framework's complex transform of the whole frame, in the same out-of-place complex form,
// which runs without allocating.
class RealFft
{
public:
    using Complex = juce::dsp::Complex<float>;

    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    // size samples in, bins 0 … size/2 out (unnormalised, as the framework's forward transform).
    void forward (const float* samples, Complex* bins) noexcept;
    // Bins 0 … size/2 of a real frame back to its size samples, normalised: inverse (forward (x)) is x.
    void inverse (const Complex* bins, float* samples) noexcept;

private:
    int size;
    juce::dsp::FFT halfTransform;
    std::vector<Complex> twiddles; // e^(−2πik/size), k = 0 … size/2
    std::vector<Complex> packed, packedBins;
};
