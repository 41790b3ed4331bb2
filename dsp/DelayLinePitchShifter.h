#pragma once

#include <cstdint>
#include <vector>

// Two-channel delay line read at a variable rate. The read tap is kept between a minimum delay and a
// few pitch periods by jumping whole periods; each jump is hidden by a raised-cosine crossfade to the
// best-matching point.
class DelayLinePitchShifter
{
public:
    void prepare (double sampleRate);
    void reset();

    void setTargetRatio (float newRatio) noexcept { targetRatio = newRatio; }
    // Kept between the shortest and longest voice period the shifter can splice by.
    void setTargetPeriod (float periodSamples) noexcept;

    // In place; right may be null for a one-channel signal.
    void process (float* left, float* right, int numSamples) noexcept;

    double getReadDelay() const noexcept { return readDelay; }
    float getRatio() const noexcept { return ratio; }

private:
    void findSplicePoint (double nominalJump, int window) noexcept;
    // The Catmull-Rom tap `delay` samples behind the newest of `written` samples.
    void readAt (std::int64_t written, double delay, float& left, float& right) const noexcept;

    double sampleRate = 44100.0;
    int ringSize = 1;
    std::vector<float> ringLeft, ringRight;
    std::int64_t writeCount = 0;
    float ratio = 1.0f;
    float targetRatio = 1.0f;
    float ratioSmoothing = 1.0f;
    float period = 200.0f;
    float targetPeriod = 200.0f;
    float minPeriod = 40.0f, maxPeriod = 735.0f;
    double readDelay = 0.0;
    double spliceDelay = 0.0;
    bool started = false;
    bool splicing = false;
    int spliceLength = 8;
    int spliceCounter = 0;
};
