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

    RnnoiseModule();
    ~RnnoiseModule();

    // Instantiates the module and creates the network state. False when that failed.
    bool create();
    void destroy();
    bool isValid() const noexcept;

    // One frame of 480 samples in the 16-bit range. False when the module trapped; it is then invalid.
    bool processFrame (const float* input, float* output) noexcept;

private:
    struct Instance;
    std::unique_ptr<Instance> instance;
};
