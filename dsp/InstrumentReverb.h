#pragma once

#include "GainRamp.h"
#include "InstrumentBiquad.h"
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
    // For an envelope switched in while sound plays: the level counts as heard already, so only the next onset
    // after a pause swells.
    void startAt (float levelDb) noexcept;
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
// A new depth glides there over 20 ms. Below 0.01 samples the line rests and passes its input: it fades out
// on the way there, and on the way back fades in once it holds what it reads.
class ModulatedDelayLine
{
public:
    void prepare (double rate);
    // Empty, and the next depth is taken at once: the line starts together with its input.
    void reset() noexcept;
    // Empty, and the next depth fades in once filled: for a line switched in while sound plays.
    void restart() noexcept;

    void process (juce::AudioBuffer<float>& buffer, float depthSamples) noexcept;
    float readInterpolated (int channel, float position) const noexcept;

    int getSize() const noexcept { return buffer.getNumSamples(); }

private:
    void processMoving (juce::AudioBuffer<float>& audio, int channels) noexcept;
    float delayedSample (int channel, float depth, float phase) const noexcept;
    void advance (float increment) noexcept;

    juce::AudioBuffer<float> buffer;
    int writePosition = 0;
    float phaseL = 0.0f;
    float phaseR = juce::MathConstants<float>::halfPi;
    double sampleRate = 44100.0;
    GainRamp depthRamp;
    SwitchFade fade;
    int filled = 0;
    bool fresh = true;
};

// The instrument channel's reverb: one voiced main core, low and high cuts, and one stage of the algorithm's
// own. Fully wet. Nothing of it steps while sound plays: a new algorithm's voicing starts on a second core,
// whose input is cross-faded over from the first while the first rings out in the old voicing (so the tail
// carries over), a new decay glides the voicing of the core in use, the cuts' designs glide, the stages'
// amounts glide, and a new algorithm's stage starts clean and cross-fades with the old one.
class InstrumentReverb
{
public:
    enum Algorithm { room, hall, plate, spring, shimmer, cloud, bloom, swell, lofi };
    static constexpr int numAlgorithms = 9;
    // How long "Shimmer"'s shifted copy takes to come in or go when its amount leaves or reaches 0, or when
    // its pitch does; the shifter itself needs 25 ms or more to fill.
    static constexpr double shimmerFadeSeconds = 0.02;
    static constexpr double stageFadeSeconds = 0.01;
    static constexpr double voicingGlideSeconds = 0.04;
    static constexpr double retireFadeSeconds = 0.02;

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
    const ReverbCore& getMainCore() const noexcept { return cores[coreInUse]; }
    float getModulationDepth() const noexcept { return modulationDepth; }
    int getHoldLength() const noexcept { return holdLength; }
    float getNoiseLevel() const noexcept { return noiseLevel; }
    int getSpringDelay() const noexcept { return springDelay; }

private:
    // What follows the cuts: algorithms that share one run the same state.
    enum Stage { noStage = -1, vibratoStage, springStage, shimmerStage, cloudStage, swellStage, lofiStage };
    static Stage stageOf (int algorithm) noexcept;

    struct Voicing
    {
        float roomSize, damping, width, lowShelfDb, highShelfDb;
        bool operator== (const Voicing& other) const noexcept;
    };

    void processSlice (juce::AudioBuffer<float>& buffer) noexcept;
    void processMainCore (juce::AudioBuffer<float>& buffer) noexcept;
    void processCut (InstrumentBiquad& filter, bool& running, bool used, GainRamp& setting,
                     dspmath::Biquad (InstrumentReverb::*design) (float) const, juce::AudioBuffer<float>& buffer) noexcept;
    dspmath::Biquad designLowCut (float value) const noexcept;
    dspmath::Biquad designHighCut (float value) const noexcept;
    void processStage (Stage which, juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void restartStage (Stage which) noexcept;
    void setMainVoicing (const Voicing& voicing) noexcept;
    static void applyVoicing (ReverbCore& core, const Voicing& voicing) noexcept;
    void processGliding (ReverbCore& core, juce::AudioBuffer<float>& buffer) noexcept;
    void startPendingSwap() noexcept;
    void processSpring (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void processShimmer (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void processCloud (juce::AudioBuffer<float>& buffer, int channels) noexcept;
    void processLofi (juce::AudioBuffer<float>& buffer, int channels) noexcept;

    int algorithm = room;
    float decay = 50.0f;
    float param1 = 50.0f;
    float param2 = 50.0f;
    float param3 = 50.0f;
    double sampleRate = 44100.0;
    // Nothing played since the last reset: settings are taken at once and stages start together with the sound.
    bool fresh = true;

    // The main cores: the one in use, and the other, which may still ring in an older voicing. A new algorithm
    // waits for the other to be idle, or fades the other's tail out first (retireFade) when it comes within it.
    ReverbCore cores[2];
    int coreInUse = 0;
    SwitchFade coreFade, retireFade;
    bool swapPending = false, retiring = false;
    juce::AudioBuffer<float> coreBuffer;
    Voicing voicingNow {}, voicingTarget {};
    int voicingStepsLeft = 0, voicingSteps = 1;

    // The cuts follow params 1 and 2 on a 20 ms glide, designed anew every few samples on the way, so that a
    // far move of the cut-off does not pass through designs that are not cuts.
    InstrumentBiquad lowCut, highCut;
    GainRamp lowCutSetting, highCutSetting;
    bool lowCutRunning = true, highCutRunning = true;

    // The stage heard, and the one it replaces while they cross-fade (the new one weighs 1 at the end).
    Stage stage = vibratoStage, outgoingStage = noStage;
    SwitchFade stageFade;
    juce::AudioBuffer<float> stageBuffer;

    ReverbCore cloudCore;
    juce::AudioBuffer<float> cloudBuffer;
    GainRamp cloudAmount;
    // Started from silence, the second reverb hears its input fade in: fed a running signal at once, each of
    // its lines would replay the sudden start.
    SwitchFade cloudInputFade;

    WsolaPitchShifter shifter;
    juce::AudioBuffer<float> shimmerBuffer;
    // The copy of "Shimmer" fades in when its amount leaves 0 and out when it reaches 0 (shimmerFade), and
    // between the plain copy and the shifted one when the pitch leaves or reaches 0 (pitchFade). A shifter
    // started from rest is first filled, so the copy never replays old sound or drops out; going to the
    // plain copy, it keeps its last pitch until the fade is done.
    SwitchFade shimmerFade, pitchFade;
    GainRamp shimmerAmount;
    int shimmerFilled = 0, shimmerFillSamples = 0;

    // Lofi has a line of its own: a cross-fade between it and a vibrato algorithm runs both.
    ModulatedDelayLine modulatedDelay, lofiDelay;
    float modulationDepth = 0.0f;

    juce::AudioBuffer<float> springBuffer;
    int springPosition = 0;
    int springDelay = 0;
    // The slap fades in once the line holds 7 ms of new sound, and its amount glides.
    SwitchFade springFade;
    GainRamp springAmount;
    int springFilled = 0;

    SwellEnvelope swellEnvelope;
    bool swellStarting = false; // switched in: started from the next slice's level
    juce::AudioBuffer<float> swellGainBuffer;
    juce::AudioBuffer<float> levelBuffer;

    int holdLength = 1;
    int holdCounterL = 0, holdCounterR = 0;
    float heldL = 0.0f, heldR = 0.0f;
    float noiseLevel = 0.0f;
    GainRamp noiseRamp;
    juce::Random random;
    int preparedBlockSize = 0;
};
