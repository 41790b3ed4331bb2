#pragma once

#include <memory>

// One instance of the RNNoise network with its built-in model, in a module of its own with its own
// linear memory. Create and destroy off the audio thread; processFrame is real-time safe.
class RnnoiseModule
{
public:
    static constexpr int frameSize = 480;
    // The 0.2 model's output lags its input by this many whole frames.
    static constexpr int outputLagFrames = 2;

    // The network's linear layers run in our own vectorised kernel, which gives the same floats as
    // the translated code: with the widest instructions the processor has, or with the baseline SSE2,
    // or with AVX2 and nothing wider (so that each form can be held to the others on one processor).
    // translatedOnly keeps the translated code throughout, as the reference the kernel is held to.
    enum class Kernels { widest, baseline, translatedOnly, avx2 };

    explicit RnnoiseModule (Kernels kernels = Kernels::widest);
    ~RnnoiseModule();

    // Instantiates the module and creates the network state. False when that failed.
    bool create();
    void destroy();
    bool isValid() const noexcept;

    // One frame of 480 samples in the 16-bit range. False when the module trapped; it is then invalid.
    bool processFrame (const float* input, float* output) noexcept;

private:
    struct Instance;
    Kernels kernels;
    std::unique_ptr<Instance> instance;
};
