#pragma once

#include "DspMath.h"

#include <array>
#include <atomic>

// One voicing of the Character EQ: band centres, widths, drive and how much of the user's dB each band gets.
struct CharacterEqVoicing
{
    float lowHz, midHz, highHz;
    float lowQ, midQ, highQ;
    float drive;
    float lowGainFactor, midGainFactor, highGainFactor;
};

// Indexes other than 1 to 7 give voicing 0. Pure; any thread.
CharacterEqVoicing getCharacterEqVoicing (int index) noexcept;

// Cut knob 0..1 to Hz: 20 Hz to 20 kHz, logarithmic.
float normalisedToCharacterCutHz (float knob) noexcept;

// Soft saturation with unity small-signal gain.
float applyDrive (float sample, float drive) noexcept;

// The five stages of one Character setting, designed without touching any filter. The Character EQ, the
// linear-phase equaliser and the response curve all design through this, so they agree to the last bit.
struct CharacterEqDesign
{
    dspmath::Biquad lowCut, highCut, lowBand, midBand, highBand;

    static dspmath::Biquad makeBand (double sampleRate, float hz, float q, float gainDb, float gainFactor) noexcept;
    static CharacterEqDesign make (int voicingIndex, float lowGainDb, float midGainDb, float highGainDb,
                                   float lowCutHz, float highCutHz, double sampleRate) noexcept;

    // Product of the five magnitudes (drive not included).
    double getMagnitudeAt (double frequency, double sampleRate) const noexcept;
};

// Character module EQ: low cut, high cut and three voiced peaks, then the voicing's drive.
class CharacterEq
{
public:
    static constexpr float minGainDb = -12.0f, maxGainDb = 12.0f;
    static constexpr int responseCurvePoints = 160;
    using ResponseCurve = std::array<float, responseCurvePoints>;

    CharacterEq();

    // A new setting glides there over this time, the filters redesigned every glideInterval samples on the
    // way, so that a voicing change or a knob moved in steps never steps the voice.
    static constexpr double glideSeconds = 0.02;
    static constexpr int glideInterval = 16;

    void prepare (double rate);
    // Clears the filters; the settings take their values at once.
    void reset() noexcept;

    // Each setter answers whether the value changed; only then does it redesign its stage. Until the first
    // block after prepare or reset a change applies at once, later it glides.
    bool setVoicing (int index) noexcept;
    bool setLowGain (float dB) noexcept;
    bool setMidGain (float dB) noexcept;
    bool setHighGain (float dB) noexcept;
    bool setLowCut (float knob) noexcept;
    bool setHighCut (float knob) noexcept;

    void process (juce::AudioBuffer<float>& block) noexcept;

    bool isGliding() const noexcept;

    // Audio thread, or while no audio runs: reads the live filters.
    double getMagnitudeAt (double frequency) const noexcept;

    // Any thread: builds its own stages from the given values; dB with a −60 dB floor.
    static ResponseCurve computeResponseCurve (int voicingIndex, float lowGainDb, float midGainDb, float highGainDb,
                                               float lowCutKnob, float highCutKnob, double sampleRate,
                                               const ResponseCurve& frequenciesHz) noexcept;

    // The settings as the user set them; safe to read from any thread.
    int getVoicingIndex() const noexcept { return voicingIndex.load(); }
    float getLowGainDb() const noexcept { return lowGainDb.load(); }
    float getMidGainDb() const noexcept { return midGainDb.load(); }
    float getHighGainDb() const noexcept { return highGainDb.load(); }
    float getLowCutHz() const noexcept { return lowCutHz.load(); }
    float getHighCutHz() const noexcept { return highCutHz.load(); }

    // The design the settings give at a rate; any thread (atomic loads only).
    CharacterEqDesign designFromSettings (double rate) const noexcept;

private:
    using Filter = dspmath::IirFilter;
    using Stage = std::array<Filter, 2>;

    // One value on its way to its target in equal steps, one per redesign; frequencies and widths go in
    // octaves. Settled, it is exactly the target, so a settled stage is designed as the linear-phase copy is.
    struct Glide
    {
        bool logarithmic = false;
        float target = 0.0f, current = 0.0f, step = 0.0f;
        int remaining = 0;

        void setTarget (float value, int steps) noexcept;
        void snap() noexcept;
        bool advance() noexcept;
        float value() const noexcept;
        float toDomain (float value) const noexcept;
        float fromDomain (float x) const noexcept;
    };

    // The design values of one peak band, or of a cut (frequency only).
    struct StageGlide
    {
        Glide hz { true }, q { true }, gainDb;

        bool isGliding() const noexcept { return hz.remaining > 0 || q.remaining > 0 || gainDb.remaining > 0; }
        bool advance() noexcept;
    };

    void updateLowBand() noexcept;
    void updateMidBand() noexcept;
    void updateHighBand() noexcept;
    void updateLowCut() noexcept;
    void updateHighCut() noexcept;
    void updateDrive() noexcept;
    void updateAll() noexcept;
    void setBandTargets (Stage& stage, StageGlide& glide, float hz, float q, float gainDb, float gainFactor) noexcept;
    void designBand (Stage& stage, const StageGlide& glide) noexcept;
    int glideSteps() const noexcept { return heard ? steps : 0; }
    void processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, float drive) noexcept;

    static void assign (Stage& stage, const dspmath::Biquad& coefficients) noexcept;
    void keepCoefficients (const Stage& stage) noexcept;
    static bool storeIfChanged (std::atomic<float>& stored, float value) noexcept;

    double sampleRate = 44100.0;
    Stage lowBand, midBand, highBand, lowCut, highCut;
    StageGlide lowBandGlide, midBandGlide, highBandGlide, lowCutGlide, highCutGlide;
    Glide driveGlide;
    float previous[5] {}; // the coefficients a stage glides from over a chunk
    int steps = 1;
    bool heard = false; // a block has run since prepare or reset

    // Atomic because the linear-phase equaliser designs its copy from them on the message thread;
    // only the audio thread writes them.
    std::atomic<float> lowGainDb { 0.0f }, midGainDb { 0.0f }, highGainDb { 0.0f };
    std::atomic<float> lowCutHz { 20.0f }, highCutHz { 20000.0f };
    std::atomic<int> voicingIndex { 0 };
};
