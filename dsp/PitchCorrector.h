#pragma once

#include "DelayLinePitchShifter.h"
#include "PitchDetector.h"
#include "SwitchFade.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Zirla pitch corrector: every analysis hop it detects the voice's period, picks the nearest allowed
// note of the key and scale, and glides the delay-line shifter towards it at the retune speed.
class PitchCorrector
{
public:
    static constexpr int hopLength = 128;
    static constexpr double switchFadeSeconds = 0.01;

    void prepare (double rate);
    void reset();

    // Switching on again starts from a clean state: the delay line must not replay old audio.
    void setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled; }
    void setKey (int newKey) noexcept { key = juce::jlimit (0, 11, newKey); }
    // 0 chromatic, 1 major, anything else natural minor.
    void setScale (int newScale) noexcept { scale = newScale; }
    void setRetuneSpeed (float speed) noexcept { retuneSpeed = juce::jlimit (0.0f, 100.0f, speed); }
    void setCorrectionAmount (float percent) noexcept { correctionAmount = juce::jlimit (0.0f, 100.0f, percent); }

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Signed distance in semitones from the sung pitch to the chosen note; updates the held note.
    float chooseTargetNote (float frequency) noexcept;
    // Signed circular distance from pitch class a to b, in [−6, 6).
    static float semitoneDistance (float a, float b) noexcept;

    float getCorrectionSemitones() const noexcept { return correctionSemitones; }
    int getTargetNote() const noexcept { return targetNote; }

private:
    void detectPitch() noexcept;
    void resetState() noexcept;

    PitchDetector detector;
    DelayLinePitchShifter shifter;
    double sampleRate = 44100.0;
    bool enabled = true;
    SwitchFade fade;  // between the voice (0) and the corrected voice (1)
    int filled = 0;   // samples written since a start from rest, up to filledEnough
    static constexpr int filledEnough = 1 << 20;
    int key = 0;
    int scale = 0;
    float retuneSpeed = 72.0f;
    float correctionAmount = 100.0f;
    float heldPeriod = 220.5f;
    int hopCountdown = hopLength;
    float periodHistory[3] = { 220.5f, 220.5f, 220.5f };
    int historyCount = 0;
    int unvoicedHops = 90;
    int targetNote = -1;
    float correctionSemitones = 0.0f;
};
