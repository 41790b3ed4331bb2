#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// One point per breakpoint of the amount knob (0, 11, 25, 40, 55, 70, 100).
struct CompressorCurveTable
{
    std::array<float, 7> thresholdDb, ratio, kneeDb, makeupDb;
};

// Blend weights of followers 1 and 2, attack and release of all three followers (ms), the ceiling of
// the reduction and how much of the fast follower's excess is added.
struct CompressorTimingProfile
{
    float weight1, weight2;
    float attack1Ms, release1Ms, attack2Ms, release2Ms, attack3Ms, release3Ms;
    float maxReductionDb, fastScale;
};

// Two peaking filters, a high shelf and a saturation strength.
struct CompressorColorProfile
{
    float peak1Db, peak1Hz, peak1Q;
    float peak2Db, peak2Hz, peak2Q;
    float shelfDb, shelfHz;
    float saturation;
};

// Rows of the curve tables; the index is clamped to 0 … 6.
const CompressorCurveTable& getCompressorCurveTable (int curve) noexcept;
const CompressorTimingProfile& getCompressorTimingProfile (int curve) noexcept;
const CompressorColorProfile& getCompressorColorProfile (int curve) noexcept;

// The one-knob compressor of the Control module: seven curves, three blended level followers and a
// colour stage faded in by the amount knob.
class CurveCompressor
{
public:
    struct BiquadCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    static constexpr int numCurves = 7;

    void prepare (double rate);
    void reset();

    void setCurve (int index);
    void updateCurveTimes();
    void setMacroAmount (float amount);
    void setColor (float amount);

    // Interpolates the curve point for an amount of 0 … 100.
    void setAmount (float amount);
    float computeGainReduction (float levelDb) const noexcept;
    void updateColor (float color, float amount);

    // One sample pair in place: the reference form, which the block form below follows exactly.
    void process (float& left, float& right) noexcept;
    // Two channels in place, with the same result as process on each pair in turn. While the knobs are
    // still, the block runs in colour periods: levels, curves and gains over the period at once, and only
    // the envelopes' recurrences sample by sample.
    void process (float* left, float* right, int numSamples) noexcept;

    // RBJ cookbook sections, normalised to a0 = 1; frequencies above 0.45·rate are designed at 0.45·rate.
    static BiquadCoefficients makePeak (double rate, double frequency, double gainDb, double q) noexcept;
    static BiquadCoefficients makeHighShelf (double rate, double frequency, double gainDb, double q) noexcept;

    int getCurve() const noexcept { return curveIndex; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    float getRatio() const noexcept { return ratio; }
    float getKneeDb() const noexcept { return kneeDb; }
    float getMakeupGain() const noexcept { return makeupGain; }
    float getGainReductionDb() const noexcept { return gainReductionDb; }
    bool isColorActive() const noexcept { return colorActive; }
    float getSaturationBlend() const noexcept { return saturationBlend; }

private:
    struct LevelFollower
    {
        double sampleRate = 44100.0;
        float attackCoef = 0.0f;
        float releaseCoef = 0.0f;
        float envelopeDb = -100.0f;
    };

    struct ColorBiquad
    {
        BiquadCoefficients c;
        float z1[2] = { 0.0f, 0.0f };
        float z2[2] = { 0.0f, 0.0f };

        float process (float x, int channel) noexcept
        {
            const float y = c.b0 * x + z1[channel];
            z1[channel] = c.b1 * x - c.a1 * y + z2[channel];
            z2[channel] = c.b2 * x - c.a2 * y;
            return y;
        }

        void clearState() noexcept
        {
            z1[0] = z1[1] = z2[0] = z2[1] = 0.0f;
        }

        // A pass-through section whose state has run out gives back its input (but for the sign of a zero).
        bool isIdle() const noexcept
        {
            return c.b0 == 1.0f && c.b1 == 0.0f && c.b2 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f
                   && z1[0] == 0.0f && z1[1] == 0.0f && z2[0] == 0.0f && z2[1] == 0.0f;
        }
    };

    // The inputs of the last colour design, so that an update with the same gains designs nothing.
    struct ColorDesign
    {
        int curve = -1;
        float g1 = 0.0f, g2 = 0.0f, gs = 0.0f;
    };

    static constexpr int colorUpdateInterval = 32;
    static constexpr int movingColorUpdateInterval = 4;

    // Up to one colour period of still knobs: sampleCounter is where the period stands.
    void processSteady (float* left, float* right, int numSamples) noexcept;
    void applyColor (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    int curveIndex = 0;
    std::array<LevelFollower, 3> followers;
    juce::SmoothedValue<float> macroAmount;
    juce::SmoothedValue<float> colorAmount;
    float thresholdDb = 0.0f, ratio = 1.0f, kneeDb = 12.0f, makeupGain = 1.0f;
    float slope = 0.0f, kneeCurvature = 0.0f; // 1 − 1/ratio, and slope / (2·knee) inside the knee
    float blendWeight1 = 0.5f, blendWeight2 = 0.5f; // the slow followers' weights over their sum
    float appliedAmount = -1.0f; // the curve point above belongs to this amount and curve
    int appliedCurve = -1;
    float grAttackCoef = 0.0f, grReleaseCoef = 0.0f;
    float gainReductionDb = 0.0f;
    float peakHold = 0.0f, peakDecayCoef = 0.0f;
    ColorBiquad colorPeak1, colorPeak2, colorShelf;
    ColorDesign colorDesign;
    bool colorActive = false;
    float saturationBlend = 0.0f;
    int sampleCounter = 0;
};
