#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

// A real frame's transform, bins 0 … size/2, through FFTW's real-data plans on aligned buffers of its
// own, so that its vector code runs (the framework's wrapper plans for unaligned data, which keeps
// FFTW scalar). Plans are made in the constructor; the transforms run without allocating or locking.
class RealFft
{
public:
    using Complex = juce::dsp::Complex<float>;

    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    // size samples in, bins 0 … size/2 out (unnormalised, as the framework's forward transform).
    void forward (const float* samples, Complex* bins) noexcept;
    // Bins 0 … size/2 of a real frame back to its size samples, normalised: inverse (forward (x)) is x.
    // The imaginary parts of bins 0 and size/2 are taken as zero, as a real frame has them.
    void inverse (const Complex* bins, float* samples) noexcept;

private:
    struct Plans;
    int size;
    std::unique_ptr<Plans> plans;
};
