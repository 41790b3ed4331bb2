#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

#include "DspMath.h"

// Tone and damping of the Atmosphere reverb for one of its fourteen curves.
struct ReverbCurveVoicing
{
    float damping;
    float width;
    float lowShelfDb;
    float highShelfDb;
    float lowPassHz; // 0: no low-pass
};

// Indexes outside 1 … 13 give the first curve.
ReverbCurveVoicing getReverbCurveVoicing (int curve) noexcept;

// One feedback comb whose read point wanders ±3 samples on a slow sine, read with cubic interpolation.
class ReverbComb
{
public:
    void setSize (int newLength);
    void clear() noexcept;

    static constexpr int maxChunk = 64;

    // A chunk of numSamples (at most maxChunk) runs in one of two ways. Where the comb neither wraps nor
    // reads what it writes, readChunk (true when that holds) reads the chunk's output and feedBack then
    // writes the damped feedback for several combs side by side, whose one-pole recurrences would otherwise
    // each wait on themselves; feedBack adds the outputs to sum. Otherwise readChunk changes nothing and
    // processSampleBySample feeds the chunk's input and adds the comb's output to sum, wrapping as it goes.
    bool readChunk (float* output, int numSamples) noexcept;
    // Moving (while a setting glides), the loop gains and damping take their steps every sample.
    static void feedBack (ReverbComb* const* combs, const float* const* outputs, int numCombs, const float* input,
                          float* sum, int numSamples, bool moving = false) noexcept;
    void processSampleBySample (const float* input, float* sum, int numSamples, bool moving = false) noexcept;

    std::vector<float> buffer;
    int writePosition = 0;
    int length = 1;
    // What the comb runs with now; a new setting glides them to the targets.
    float feedback = 0.5f;
    float damp1 = 0.5f;
    float damp2 = 0.5f;
    float targetFeedback = 0.5f;
    float targetDamp1 = 0.5f;
    float feedbackStep = 0.0f; // per sample, while a glide runs
    float damp1Step = 0.0f;
    float filterStore = 0.0f;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;

private:
    // The chunk's read point: first position and step, from the LFO at the chunk's two ends.
    void advanceLfo (int numSamples, float& firstOffset, float& offsetStep) noexcept;
    bool isStraight (float firstRead, float readStep, int numSamples) const noexcept;
    float wrappedReadPoint (float offset) const noexcept;
    template <bool moving>
    void runSampleBySample (float firstOffset, float offsetStep, const float* input, float* sum, int numSamples) noexcept;
};

class ReverbAllpass
{
public:
    void setSize (int newLength);
    void clear() noexcept;
    void process (float* samples, int numSamples) noexcept; // in place

    std::vector<float> buffer;
    int position = 0;
};

// The one stereo reverb engine: eight modulated combs and four allpasses per channel, either in room mode
// (feedback from a room size) or in decay-time mode (an exact RT60 at 1 kHz with frequency-dependent damping),
// followed by a tone stage. The output is fully wet. Once sound is in it, a new setting glides there over
// glideSeconds (the combs' loop gains and damping, the tone filters' coefficients, the width), so that a knob
// or a curve change never steps the tail; an idle core takes it at once.
class ReverbCore
{
public:
    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    static constexpr double glideSeconds = 0.05;
    // While a setting glides, the chunks are this short: within each the coefficients move sample by sample.
    static constexpr int glideChunk = 32;

    ReverbCore();

    void prepare (double rate);
    void reset();

    // Replaces channels 0 and 1 by the reverb of their sum; a one-channel buffer gets the right output.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    void setRoomSize (float newRoomSize);
    void setDamping (float newDamping);
    void setDecayTime (float seconds);
    void setWidth (float newWidth);
    void setTone (float newLowShelfDb, float newHighShelfDb, float newLowPassHz);

    // Both set the targets of what the settings give; the glide, or an idle core, takes them there.
    void updateCombs();
    void updateToneFilters();

    // The settings as last set (not where a glide has got to).
    float getRoomSize() const noexcept { return roomSize; }
    float getDamping() const noexcept { return damping; }
    float getDecayTime() const noexcept { return decayTime; }
    float getWidth() const noexcept { return width; }
    bool isRoomMode() const noexcept { return decayTime <= 0.0f; }
    const ReverbComb& getComb (int channel, int index) const noexcept { return (channel == 0 ? leftCombs : rightCombs)[(size_t) index]; }
    const ReverbAllpass& getAllpass (int channel, int index) const noexcept { return (channel == 0 ? leftAllpasses : rightAllpasses)[(size_t) index]; }
    bool isIdle() const noexcept { return idle; }
    bool isGliding() const noexcept { return glideRemaining > 0; }

private:
    std::array<ReverbComb, numCombs> leftCombs, rightCombs;
    std::array<ReverbAllpass, numAllpasses> leftAllpasses, rightAllpasses;
    // Low shelf L, R, high shelf L, R, low-pass L, R. The pairs share the running coefficients, which glide
    // to toneTargets; a low-pass that is off has a pass-through as its target and stops once it gets there.
    std::array<dspmath::IirFilter, 6> toneFilters;
    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, 3> toneTargets;
    std::array<std::array<float, 5>, 3> toneSteps {};
    bool lowPassRunning = false;
    float lowPassHz = 0.0f;
    float lowShelfDb = 0.0f;
    float highShelfDb = 0.0f;
    double sampleRate = 44100.0;
    float roomSize = 0.5f;
    float damping = 0.5f;
    float width = 1.0f;
    float runningWidth = 1.0f;
    float widthStep = 0.0f;
    float decayTime = 0.0f; // 0: room mode
    int glideSamples = (int) (glideSeconds * 44100.0);
    int glideRemaining = 0;

    void startGlide() noexcept;
    void startChunkOfGlide (int numSamples) noexcept;
    void endChunkOfGlide() noexcept;
    void finishGlide() noexcept;
    template <size_t numStages>
    void runToneStage (dspmath::IirFilter* const (&stages)[numStages][2], float* left, float* right, int numSamples,
                       bool moving) noexcept;

    // Fed silence, the reverb settles to nothing: once its output has stayed below the floor for longer
    // than any comb line, the state is cleared and processing skipped until sound arrives again.
    bool idle = true;
    int quietSamples = 0;
    int idleAfterSamples = 11025;

    // Copies would share the tone filters' coefficient objects.
    JUCE_DECLARE_NON_COPYABLE (ReverbCore)
};
