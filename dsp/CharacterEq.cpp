/*
 * Filters an audio block through a low cut, a high cut and three peak bands in series, then bends
 * the result with a tanh-shaped drive. A voicing index picks a table row that fixes the band
 * centres, widths and drive and scales the user's gains. Setters clamp or convert a value, store
 * it in an atomic and redesign the stage it affects, and process then runs whatever coefficients
 * are in place. prepare has to come first, because it sets the rate the designs use and clears the
 * filter history. The response curve takes a separate path that builds the same five stages from
 * plain values and multiplies their magnitudes, so it touches no live filter.
 */
#include "CharacterEq.h"

namespace
{
// A row's position is its voicing index, so moving rows changes what a given index selects. Values
// follow the field order of CharacterEqVoicing: three centres in Hz, three Q values, the drive,
// then the three gain factors. A drive of 0 turns the saturation off, which leaves only rows 5 and
// 7 with any.
constexpr CharacterEqVoicing voicings[] = {
    { 180.0f, 1000.0f, 5000.0f, 0.707f, 0.7f, 0.7f, 0.0f, 1.0f, 1.0f, 1.0f },    // Natural Balance
    { 356.0f, 5374.0f, 8146.0f, 0.45f, 0.17f, 0.29f, 0.0f, 1.01f, 0.74f, 0.75f }, // Transparent
    { 192.0f, 6906.0f, 13683.0f, 1.14f, 0.33f, 0.41f, 0.0f, 1.33f, 1.02f, 1.25f }, // Clarity
    { 230.0f, 4839.0f, 10211.0f, 0.35f, 0.77f, 0.93f, 0.0f, 0.84f, 1.14f, 1.26f }, // Focus
    { 86.0f, 1016.0f, 7125.0f, 0.48f, 0.22f, 0.35f, 0.0f, 0.97f, 0.44f, 0.9f },    // Contour
    { 220.0f, 1424.0f, 3937.0f, 0.19f, 0.24f, 0.45f, 1.5f, 1.03f, 0.46f, 0.77f },  // Heritage
    { 180.0f, 5568.0f, 17809.0f, 0.27f, 0.19f, 0.12f, 0.0f, 1.01f, 0.89f, 1.33f }, // Crestline
    { 40.0f, 8869.0f, 9888.0f, 0.12f, 0.49f, 0.15f, 3.0f, 0.85f, 0.72f, 0.71f },   // Amber Glow
};

// Limits the user's dB only. The voicing's factor is applied afterwards, so a band may go past 12
// dB.
float clampGain (float dB) noexcept
{
    return juce::jlimit (CharacterEq::minGainDb, CharacterEq::maxGainDb, dB);
}
} // namespace

CharacterEqVoicing getCharacterEqVoicing (int index) noexcept
{
    // The range test comes before the array access, so -1 or 8 reads row 0 and never memory
    // outside the table. The upper limit is a literal and has to follow the table if rows are
    // added.
    return index >= 1 && index <= 7 ? voicings[index] : voicings[0];
}

float normalisedToCharacterCutHz (float knob) noexcept
{
    // Equal knob steps give equal frequency ratios: 0 gives 20 Hz, 0.5 gives 20 * 31.6 = 632 Hz
    // and 1 gives 20000 Hz. The knob is limited before the power, which keeps the result inside
    // those ends.
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, knob));
}

float applyDrive (float sample, float drive) noexcept
{
    // Dividing by the drive undoes the gain put in front of the tanh, so quiet samples keep their
    // level while loud ones level off near 1 / drive. With drive 3, a sample of 1.0 becomes about
    // 0.995 / 3 = 0.33. Drive 0 takes the other branch, which also avoids dividing by zero.
    return drive > 0.0f ? dspmath::fastTanh (sample * drive) / drive : sample;
}

//==============================================================================
dspmath::Biquad CharacterEqDesign::makeBand (double sampleRate, float hz, float q, float gainDb,
                                             float gainFactor) noexcept
{
    // Clamp first, factor second: a request for 20 dB with a factor of 1.33 becomes 12 * 1.33 =
    // 15.96 dB.
    return dspmath::makePeak (sampleRate, hz, q, clampGain (gainDb) * gainFactor);
}

CharacterEqDesign CharacterEqDesign::make (int voicingIndex, float lowGainDb, float midGainDb, float highGainDb,
                                           float lowCutHz, float highCutHz, double sampleRate) noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex);
    // The braces fill the members in their declared order, so this list must keep the order low
    // cut, high cut, low, mid, high. The cuts arrive in Hz; callers holding a knob position
    // convert it first.
    return { dspmath::makeHighPass (sampleRate, lowCutHz),
             dspmath::makeLowPass (sampleRate, highCutHz),
             makeBand (sampleRate, v.lowHz, v.lowQ, lowGainDb, v.lowGainFactor),
             makeBand (sampleRate, v.midHz, v.midQ, midGainDb, v.midGainFactor),
             makeBand (sampleRate, v.highHz, v.highQ, highGainDb, v.highGainFactor) };
}

double CharacterEqDesign::getMagnitudeAt (double frequency, double sampleRate) const noexcept
{
    double product = 1.0;
    // Stages in series multiply their linear gains, so a cut at 0.5 and a band at 2.0 cancel to
    // 1.0.
    for (const auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
        product *= dspmath::biquadMagnitude (*stage, frequency, sampleRate);
    return product;
}

//==============================================================================
CharacterEq::CharacterEq()
{
    // Both channels of a stage share one second-order coefficient object, so they can never differ, and the
    // filters get their second-order state here rather than on the first audio block.
    for (auto* stage : { &lowBand, &midBand, &highBand, &lowCut, &highCut })
    {
        // Each stage gets an object of its own, created inside the outer loop; one shared by all
        // five would let the last design overwrite the others. The numbers are b0, b1, b2, a0, a1,
        // a2, so the stage passes its input unchanged until it is designed.
        juce::dsp::IIR::Coefficients<float>::Ptr flat (new juce::dsp::IIR::Coefficients<float> (1, 0, 0, 1, 0, 0));
        for (auto& filter : *stage)
        {
            filter.coefficients = flat;
            filter.reset();
        }
    }
}

void CharacterEq::prepare (double rate)
{
    // The rate must be in place before the updates below, which read it. All five stages are
    // redesigned because the stored settings survive a rate change but the coefficients made from
    // them do not.
    sampleRate = rate > 0.0 ? rate : 44100.0;
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateLowCut();
    updateHighCut();
    reset();
}

void CharacterEq::reset() noexcept
{
    for (auto* stage : { &lowBand, &midBand, &highBand, &lowCut, &highCut })
        for (auto& filter : *stage)
            filter.reset();
}

bool CharacterEq::storeIfChanged (std::atomic<float>& stored, float value) noexcept
{
    if (juce::approximatelyEqual (stored.load(), value))
        return false;
    stored.store (value);
    return true;
}

bool CharacterEq::setVoicing (int index) noexcept
{
    if (index == voicingIndex.load())
        return false;
    // Stored before the updates, since each of them loads the index again. The cuts do not depend
    // on the voicing and are left alone, and process picks up the new drive at its next block.
    voicingIndex.store (index);
    // The filter states stay, so a voicing change is heard without a gap.
    updateLowBand();
    updateMidBand();
    updateHighBand();
    return true;
}

bool CharacterEq::setLowGain (float dB) noexcept
{
    // The clamped value is what gets compared and stored, so 15 dB followed by 20 dB is 12 dB
    // twice and the second call returns false without a redesign.
    if (! storeIfChanged (lowGainDb, clampGain (dB)))
        return false;
    updateLowBand();
    return true;
}

bool CharacterEq::setMidGain (float dB) noexcept
{
    if (! storeIfChanged (midGainDb, clampGain (dB)))
        return false;
    updateMidBand();
    return true;
}

bool CharacterEq::setHighGain (float dB) noexcept
{
    if (! storeIfChanged (highGainDb, clampGain (dB)))
        return false;
    updateHighBand();
    return true;
}

bool CharacterEq::setLowCut (float knob) noexcept
{
    // The comparison is made in Hz after the conversion, so knob values below 0 all count as 20 Hz
    // and cause no further redesign.
    if (! storeIfChanged (lowCutHz, normalisedToCharacterCutHz (knob)))
        return false;
    updateLowCut();
    return true;
}

bool CharacterEq::setHighCut (float knob) noexcept
{
    if (! storeIfChanged (highCutHz, normalisedToCharacterCutHz (knob)))
        return false;
    updateHighCut();
    return true;
}

void CharacterEq::assign (Stage& stage, const dspmath::Biquad& coefficients) noexcept
{
    // The two filters share the object: one assignment into its existing storage updates both.
    *stage[0].coefficients = coefficients;
}

void CharacterEq::updateLowBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    assign (lowBand, CharacterEqDesign::makeBand (sampleRate, v.lowHz, v.lowQ, lowGainDb.load(), v.lowGainFactor));
}

void CharacterEq::updateMidBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    assign (midBand, CharacterEqDesign::makeBand (sampleRate, v.midHz, v.midQ, midGainDb.load(), v.midGainFactor));
}

void CharacterEq::updateHighBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    assign (highBand,
            CharacterEqDesign::makeBand (sampleRate, v.highHz, v.highQ, highGainDb.load(), v.highGainFactor));
}

void CharacterEq::updateLowCut() noexcept
{
    assign (lowCut, dspmath::makeHighPass (sampleRate, lowCutHz.load()));
}

void CharacterEq::updateHighCut() noexcept
{
    assign (highCut, dspmath::makeLowPass (sampleRate, highCutHz.load()));
}

//==============================================================================
void CharacterEq::process (juce::AudioBuffer<float>& block) noexcept
{
    // Channels past the second are left untouched, and a block without channels falls through all
    // the branches below.
    const int numChannels = juce::jmin (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    const float drive = getCharacterEqVoicing (voicingIndex.load()).drive;

    if (numChannels == 2)
    {
        // The five sections in one loop, their recurrences overlapping.
        Filter* const stages[5][2] { { &lowCut[0], &lowCut[1] }, { &highCut[0], &highCut[1] }, { &lowBand[0], &lowBand[1] },
                                     { &midBand[0], &midBand[1] }, { &highBand[0], &highBand[1] } };
        Filter::processPairCascade (stages, block.getWritePointer (0), block.getWritePointer (1), numSamples);
    }
    else if (numChannels == 1)
    {
        // The same stage order as the stereo cascade. Only the first filter of each stage runs
        // here, so the second keeps its history until a stereo block or a reset.
        for (auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
            (*stage)[0].process (block.getWritePointer (0), numSamples);
    }

    // Drive comes after all five stages, so it saturates the equalised signal. It was read once
    // above and stays constant for the block.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = applyDrive (samples[i], drive);

        for (auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
            (*stage)[(size_t) ch].snapToZero();
    }
}

double CharacterEq::getMagnitudeAt (double frequency) const noexcept
{
    // A digital filter's response is defined up to half the sample rate, 24000 Hz at 48 kHz, so
    // higher requests read the value at that edge. Channel 0 answers for both channels because
    // they share coefficients.
    const double f = juce::jlimit (0.0, 0.5 * sampleRate, frequency);
    double product = 1.0;
    for (const auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
        product *= (*stage)[0].coefficients->getMagnitudeForFrequency (f, sampleRate);
    return product;
}

CharacterEqDesign CharacterEq::designFromSettings (double rate) const noexcept
{
    return CharacterEqDesign::make (voicingIndex.load(), lowGainDb.load(), midGainDb.load(), highGainDb.load(),
                                    lowCutHz.load(), highCutHz.load(), rate);
}

CharacterEq::ResponseCurve CharacterEq::computeResponseCurve (int voicingIndex, float lowGainDb, float midGainDb,
                                                              float highGainDb, float lowCutKnob, float highCutKnob,
                                                              double sampleRate,
                                                              const ResponseCurve& frequenciesHz) noexcept
{
    const auto design = CharacterEqDesign::make (voicingIndex, lowGainDb, midGainDb, highGainDb,
                                                 normalisedToCharacterCutHz (lowCutKnob),
                                                 normalisedToCharacterCutHz (highCutKnob), sampleRate);
    ResponseCurve curve {};
    for (size_t i = 0; i < curve.size(); ++i)
    {
        const double magnitude = design.getMagnitudeAt (frequenciesHz[i], sampleRate);
        // The logarithm of 0 is minus infinity, so a zero magnitude goes straight to the floor,
        // and a NaN fails the comparison and lands there too. A magnitude of 1 gives 0 dB, and
        // 0.0001 would give -80 dB but is raised to -60.
        curve[i] = magnitude > 0.0 ? (float) juce::jmax (-60.0, 20.0 * std::log10 (magnitude)) : -60.0f;
    }
    return curve;
}
