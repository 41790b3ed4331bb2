#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "GainRamp.h"
#include "RealFft.h"
#include "SwitchFade.h"

#include <vector>

// Stage male to female, female to male and spooky: pitch and formants shifted independently by a
// short-time Fourier transform (2048-point Hann frames, hop 512). A cepstral lifter splits each frame's log
// magnitude into the envelope (formants) and the fine structure (harmonics); the fine structure and the
// instantaneous frequencies are stretched by the pitch ratio, the envelope by the formant ratio. The wet
// path lags by 2047 samples; the dry path is delayed by 2048 to stay with it. Mono analysis, the wet signal
// on both channels.
class SpectralVoiceShifter
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int frameSize = 1 << fftOrder;
    static constexpr int hopSize = frameSize / 4;
    static constexpr int binCount = frameSize / 2 + 1;
    static constexpr int dryDelaySamples = frameSize;
    // Switched on from rest, the input passes unchanged until the rings hold this much (by then the first
    // frame, which has no phase history and overlaps nothing, has left the output), then the shifter's output
    // fades in over switchFadeSeconds. Switched off (mix 0), its output fades out over the same time, and then
    // the shifter rests. While it runs, a new mix glides over GainRamp's time.
    static constexpr int fillSamples = 2 * frameSize;
    static constexpr double switchFadeSeconds = 0.02;

    SpectralVoiceShifter();

    void prepare (double rate);
    void reset() noexcept;

    void setPitchSemitones (float semitones) noexcept;
    void setFormantSemitones (float semitones) noexcept;
    void setFormantShiftPercent (float percent) noexcept;
    void setMix (float amount) noexcept; // 0 … 100

    // Does nothing while the mix is 0 and the fade-out is over. A switch-on after such a pause starts from
    // empty rings, so old audio is never replayed, and the voice passes unchanged until they have filled.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // out[i] = source at position i/ratio, linearly interpolated; above the top the top value when
    // clamping, else 0; 0 below the bottom. out must not alias source.
    static void remapBins (const float* source, float ratio, bool clampTop, float* out) noexcept;

    static constexpr int getBinCount() noexcept { return binCount; }
    float getPitchRatio() const noexcept { return pitchRatio; }
    float getFormantRatio() const noexcept { return formantRatio; }
    float getMix() const noexcept { return mix; }
    float getLoudnessGain() const noexcept { return loudnessGain; }
    bool isPrepared() const noexcept { return fifoSize > 0; }


private:
    using Complex = juce::dsp::Complex<float>;

    void processFrame() noexcept;
    void clearRings() noexcept;


    double sampleRate = 44100.0;
    RealFft fft { fftOrder };
    std::vector<float> window;
    std::vector<float> inputFifo;
    int fifoPosition = 0;
    std::vector<float> previousPhase;
    std::vector<float> synthesisPhase;
    bool hasPreviousFrame = false;
    std::vector<float> outputAccumulator;
    std::vector<float> windowPowerAccumulator;
    int outputPosition = 0;
    int hopCountdown = frameSize;
    std::vector<float> dryRingL, dryRingR;
    int dryPosition = 0;
    int fifoSize = 0, accumulatorSize = 0;
    float pitchRatio = 1.0f;
    float formantRatio = 1.0f;
    float mix = 0.0f;
    float dryPower = 0.0f, wetPower = 0.0f;
    float loudnessGain = 1.0f;
    float powerSmoothing = 0.0f;
    float gainSmoothing = 0.0f;

    // Work arrays: real frames and their bins 0 … frameSize/2.
    std::vector<float> frame, cepstrum, synthesisFrame;
    std::vector<Complex> spectrum, cepstrumSpectrum, synthesisSpectrum;
    std::vector<float> logMagnitude, envelope, fineStructure, frequency, shiftedFine, shiftedFrequency, warpedEnvelope;

    // Where the output stands between the input and the shifted signal; the mix in use while it fades out.
    SwitchFade fade;
    GainRamp runningMix;
    int filled = 0;

    JUCE_DECLARE_NON_COPYABLE (SpectralVoiceShifter)
};
