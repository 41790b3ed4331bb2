#pragma once

#include "DspMath.h"

#include <cstdint>
#include <utility>
#include <vector>

struct PitchEstimate
{
    bool found = false;
    float periodSamples = 0.0f; // at the full rate
    float confidence = 0.0f;    // 0 to 1
};

// Fundamental-period estimator for the voice. Works on a copy decimated to about 11 kHz and refines
// on the full-rate history: a full YIN search to find a pitch, then a cheap correlation tracker that
// only looks around the last period.
class PitchDetector
{
public:
    void prepare (double sampleRate);
    void reset();

    void pushSample (float sample) noexcept;
    // The same for each sample of a block, the mean of the two channels where right is not null.
    void pushBlock (const float* left, const float* right, int numSamples) noexcept;

    PitchEstimate yinSearch (float threshold) noexcept;
    // True with an estimate when the tracker locks onto the last period.
    std::pair<bool, PitchEstimate> trackPeriod() noexcept;

    bool isTracking() const noexcept { return tracking; }
    int getDecimation() const noexcept { return decimation; }
    // The owner decides what a full search means for tracking (periodDecimated in decimated samples).
    void setTracking (bool shouldTrack, float periodDecimated) noexcept
    {
        tracking = shouldTrack;
        trackedPeriod = periodDecimated;
    }

private:
    static constexpr int maxLagsAtOnce = 12;
    static constexpr int maxHalfLags = 64;

    void decimateNewest() noexcept;
    bool copyAnalysis() noexcept;
    static void copyFromRing (const std::vector<float>& ring, std::int64_t first, int length, float* destination) noexcept;
    // The normalised correlations of the analysis from `start` over `length` samples with itself `lags`
    // lags from firstLag on, into out.
    void correlations (int start, int length, int firstLag, int lags, float energy, float* out) noexcept;
    // Best full-rate lag near periodSamples; false when the history or decimation does not allow it.
    bool refineFullRate (float periodSamples, int length, bool maximiseCorrelation, float& refined) noexcept;
    float inputAt (std::int64_t count) const noexcept { return inputRing[dspmath::ringIndex (count, inputRingSize)]; }

    bool tracking = false;
    float trackedPeriod = 0.0f;
    std::vector<float> nccf;
    std::vector<float> rawDifference; // yinSearch's squared differences by lag, computed ahead
    std::vector<float> refinementSpan; // scratch of refineFullRate, sized in prepare
    double sampleRate = 44100.0;
    double decimatedRate = 11025.0;
    int decimation = 4;
    int minLag = 11;
    int maxLag = 170;
    int windowLength = 170;
    int analysisLength = 344;
    int firLength = 33;
    std::vector<float> fir;
    std::vector<float> reversedFir; // the taps oldest sample first, for the straight dot product
    std::vector<float> inputRing;
    std::vector<float> decimatedRing;
    std::vector<float> analysis;
    std::vector<float> difference;
    std::vector<float> normalisedDifference;
    int inputRingSize = 2048;
    int decimatedRingSize = 512;
    int decimationPhase = 0;
    std::int64_t inputCount = 0;
    std::int64_t decimatedCount = 0;
};
