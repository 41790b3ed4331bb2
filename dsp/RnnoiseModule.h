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

    // Native runs the network's linear layers in our own vectorised kernel, which gives the same
    // floats; translatedOnly keeps the translated code throughout, as the reference it is held to.
    enum class Kernels { native, translatedOnly };

    explicit RnnoiseModule (Kernels kernels = Kernels::native);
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
