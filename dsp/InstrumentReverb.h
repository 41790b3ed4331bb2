#pragma once

#include "ReverbCore.h"
#include "SwitchFade.h"
#include "WsolaPitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "DspMath.h"

// Fades the wet signal in after each onset that follows a pause: the gain drops to 0 when the level envelope
// crosses −40 dB while armed and rises linearly back to 1 over the rise time; a pause below −50 dB re-arms it.
class SwellEnvelope
{
public:
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void setRiseMs (float milliseconds) noexcept;

    // Levels in dB per sample in, gains per sample out.
    void process (const float* levelsDb, float* gains, int numSamples) noexcept;

    float getGain() const noexcept { return gain; }

private:
    double sampleRate = 44100.0;
    float envelope = -100.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float gain = 1.0f;
    float step = 1.0f;
    bool armed = true;
};

// A 0.3 Hz vibrato: a delay swinging between 2 and 2 + 2·depth samples, left and right a quarter turn apart.
class ModulatedDelayLine
{
public:
    void prepare (double rate);
    void reset() noexcept;

    void process (juce::AudioBuffer<float>& buffer, float depthSamples) noexcept;
    float readInterpolated (int channel, float position) const noexcept;

    int getSize() const noexcept { return buffer.getNumSamples(); }

private:
    juce::AudioBuffer<float> buffer;
    int writePosition = 0;
    float phaseL = 0.0f;
    float phaseR = juce::MathConstants<float>::halfPi;
    double sampleRate = 44100.0;
};

// The instrument channel's reverb: one voiced main core, low and high cuts, and one stage of the algorithm's
// own. Fully wet.
class InstrumentReverb
{
public:
    enum Algorithm { room, hall, plate, spring, shimmer, cloud, bloom, swell, lofi };
    static constexpr int numAlgorithms = 9;
    // How long "Shimmer"'s shifted copy takes to come in or go when its amount leaves or reaches 0; the
    // shifter itself needs 25 ms or more to fill.
    static constexpr double shimmerFadeSeconds = 0.02;

    InstrumentReverb();

    void prepare (double rate, int blockSize);
    void reset();

    void setAlgorithm (int newAlgorithm);
    void setDecay (float value);
    void setParam1 (float value);
    void setParam2 (float value);
    void setParam3 (float value);

    void updateVoicing();
    void updateLowCut();
    void updateHighCut();
    void updateLofiHold() noexcept;
    void updateLofiNoise() noexcept;
    void updateModulationDepth() noexcept;

    // In place on channels 0 and 1.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getAlgorithm() const noexcept { return algorithm; }
    const ReverbCore& getMainCore() const noexcept { return mainCore; }
    float getModulationDepth() const noexcept { return modulationDepth; }
    int getHoldLength() const noexcept { return holdLength; }
    float getNoiseLevel() const noexcept { return noiseLevel; }
    int getSpringDelay() const noexcept { return springDelay; }

private:
    void processSlice (juce::AudioBuffer<float>& buffer) noexcept;
    void clearAlgorithmMemory() noexcept;
    void processSpring (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void processLofi (juce::AudioBuffer<float>& buffer, int channels) noexcept;

    int algorithm = room;
    float decay = 50.0f;
    float param1 = 50.0f;
    float param2 = 50.0f;
    float param3 = 50.0f;
    double sampleRate = 44100.0;
    ReverbCore mainCore;
    ReverbCore cloudCore;
    juce::AudioBuffer<float> cloudBuffer;
    WsolaPitchShifter shifter;
    juce::AudioBuffer<float> shimmerBuffer;
    // The shifted copy of "Shimmer" fades in once the shifter has filled after a rest, and out when its
    // amount goes to 0, so it never replays old sound or clicks; the amount in use while it fades out.
    SwitchFade shimmerFade;
    float shimmerAmount = 0.0f;
    int shimmerFilled = 0, shimmerFillSamples = 0;
    bool shimmerFromSilence = true;
    dspmath::IirFilter lowCutL, lowCutR, highCutL, highCutR;
    ModulatedDelayLine modulatedDelay;
    float modulationDepth = 0.0f;
    juce::AudioBuffer<float> springBuffer;
    int springPosition = 0;
    int springDelay = 0;
    SwellEnvelope swellEnvelope;
    juce::AudioBuffer<float> swellGainBuffer;
    juce::AudioBuffer<float> levelBuffer;
    int holdLength = 1;
    int holdCounterL = 0, holdCounterR = 0;
    float heldL = 0.0f, heldR = 0.0f;
    float noiseLevel = 0.0f;
    juce::Random random;
    int preparedBlockSize = 0;

    // Copies would share the cut filters' coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (InstrumentReverb)
};
