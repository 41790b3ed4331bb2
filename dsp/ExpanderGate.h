#pragma once

// Control gate, classic mode: a stereo-linked downward expander whose threshold and ratio both follow
// one amount knob. Works in dB, one sample pair at a time.
class ExpanderGate
{
public:
    void prepare (double rate);
    void updateCoefficients();
    void reset();

    // 0 … 100: threshold −70 … −30 dB, ratio 1 … 10.
    void setAmount (float amount);

    // One sample pair in place: the reference form, which the block form below follows exactly.
    void process (float& left, float& right) noexcept;
    // Two channels in place, with the same result as process on each pair in turn: levels and gains over
    // a stretch of samples at once, and only the two envelopes' recurrences sample by sample.
    void process (float* left, float* right, int numSamples) noexcept;

    float getThresholdDb() const noexcept { return thresholdDb; }
    float getRatio() const noexcept { return ratio; }
    float getGainDb() const noexcept { return gainDb; }

private:
    double sampleRate = 44100.0;
    float thresholdDb = -70.0f;
    float ratio = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelopeDb = -100.0f;
    float gainDb = 0.0f;
};
