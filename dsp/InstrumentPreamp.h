#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "DspMath.h"
#include "GainRamp.h"
#include "InstrumentBiquad.h"

// Drive (a tanh curve that also lowers the peak to ±1/k), a three-band tone stack and an output level. A
// moved setting glides: the drive's factor and the level over 20 ms, the tone filters' designs with them, and
// the curve itself fades in and out where the drive leaves or reaches 0.
class InstrumentPreamp
{
public:
    InstrumentPreamp() { shapeRamp.setTargetAndSnap (0.0f); }

    void prepare (double rate);
    // Clean filters, and every setting where it is going.
    void reset();

    void setDrive (float amount) noexcept; // 0 … 100
    void setBass (float dB) noexcept;
    void setMid (float dB) noexcept;
    void setTreble (float dB) noexcept;
    void setLevel (float dB) noexcept;

    void updateBassFilter() noexcept;
    void updateMidFilter() noexcept;
    void updateTrebleFilter() noexcept;

    static float shapeSample (float x, float k) noexcept { return k > 0.0f ? dspmath::fastTanh (k * x) / k : x; }

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getDrive() const noexcept { return drive; }
    float getLevel() const noexcept { return levelRamp.getTarget(); }

private:
    bool isSettled() const noexcept;
    void glideTo (InstrumentBiquad& filter, const dspmath::Biquad& design) noexcept;
    void processMoving (juce::AudioBuffer<float>& buffer, int channels) noexcept;

    double sampleRate = 44100.0;
    float drive = 0.0f;
    float bass = 0.0f;
    float mid = 0.0f;
    float treble = 0.0f;
    InstrumentBiquad bassFilter, midFilter, trebleFilter;
    // The curve's factor k, how much of the curve is heard (1 while driven, 0 at drive 0), and the level.
    GainRamp driveRamp, shapeRamp, levelRamp;
    bool fresh = true; // nothing played since the last reset: nothing to glide from
};
