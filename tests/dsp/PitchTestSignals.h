#pragma once

#include <cmath>
#include <random>
#include <vector>

// Generated signals and pitch measurements shared by the pitch detector and corrector tests.
namespace velmor::test::pitch
{
constexpr double twoPi = 6.283185307179586;

inline double cents (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

// Fundamental plus harmonics falling off as 1/k, peak around 0.5.
inline std::vector<float> harmonicTone (double frequency, double sampleRate, int numSamples, int harmonics = 5)
{
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin (twoPi * k * frequency * n / sampleRate) / k;
        out[(size_t) n] = (float) (0.3 * v);
    }
    return out;
}

inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        out[(size_t) n] = amplitude * (float) std::sin (twoPi * frequency * n / sampleRate);
    return out;
}

inline std::vector<float> whiteNoise (int numSamples, unsigned seed, float amplitude = 0.3f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);
    for (auto& v : out)
        v = uniform (generator);
    return out;
}

// Mean frequency over [start, start + length) from linearly interpolated upward zero crossings.
inline double zeroCrossingFrequency (const float* x, int start, int length, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int n = start + 1; n < start + length; ++n)
    {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            const double t = (n - 1) + x[n - 1] / (double) (x[n - 1] - x[n]);
            if (crossings == 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Largest sample-to-sample step over [start, end).
inline float largestStep (const float* x, int start, int end)
{
    float step = 0.0f;
    for (int n = std::max (start, 1); n < end; ++n)
        step = std::max (step, std::abs (x[n] - x[n - 1]));
    return step;
}
} // namespace velmor::test::pitch
