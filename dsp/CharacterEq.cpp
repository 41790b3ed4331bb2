/*
 * Runs one or two channels through a high-pass, a low-pass and three peak filters in series, then
 * through a tanh drive. A setter stores its value in an atomic and hands the matching glide a new
 * target; process steps the glides once per chunk, redesigns the stages that moved and ramps their
 * coefficients across the chunk. Until a block has run since construction, prepare or reset,
 * glideSteps answers 0 and a new setting is designed on the spot. A second path, through
 * CharacterEqDesign, works the same five stages out from plain values and leaves the live filters
 * alone.
 */
#include "CharacterEq.h"

namespace
{
// Columns follow the member order of CharacterEqVoicing: three frequencies, three widths, the
// drive, three gain factors. Row 0 is also the fallback for an unknown index, so it has to stay
// first, and a new row needs the range check in getCharacterEqVoicing widened with it.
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

// The limit is on the user's dB, before the voicing's factor: 15 dB becomes 12, and with the
// Clarity low factor of 1.33 the band is designed at 15.96 dB.
float clampGain (float dB) noexcept
{
    return juce::jlimit (CharacterEq::minGainDb, CharacterEq::maxGainDb, dB);
}
} // namespace

CharacterEqVoicing getCharacterEqVoicing (int index) noexcept
{
    // The check keeps the array access in bounds: -1, 0 and 8 all read row 0.
    return index >= 1 && index <= 7 ? voicings[index] : voicings[0];
}

float normalisedToCharacterCutHz (float knob) noexcept
{
    // Equal knob travel is an equal frequency ratio: 0 gives 20 Hz, 0.5 about 632 Hz, 1 gives 20
    // kHz. The knob is limited first, so a value outside 0..1 lands on an end.
    return 20.0f * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, knob));
}

float applyDrive (float sample, float drive) noexcept
{
    // Dividing by the drive takes back the gain put in before the tanh, so quiet samples keep
    // their level while loud ones approach 1 / drive, about 0.33 at a drive of 3. A drive of 0 has
    // to bypass this, as it would divide by zero.
    return drive > 0.0f ? dspmath::fastTanh (sample * drive) / drive : sample;
}

//==============================================================================
dspmath::Biquad CharacterEqDesign::makeBand (double sampleRate, float hz, float q, float gainDb,
                                             float gainFactor) noexcept
{
    // Clamp first, then factor, in the same order as setBandTargets, so that both arrive at the
    // same gain for the same setting.
    return dspmath::makePeak (sampleRate, hz, q, clampGain (gainDb) * gainFactor);
}

CharacterEqDesign CharacterEqDesign::make (int voicingIndex, float lowGainDb, float midGainDb, float highGainDb,
                                           float lowCutHz, float highCutHz, double sampleRate) noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex);
    // The braces fill the members in declaration order: both cuts, then the low, mid and high
    // band. Reordering the struct would silently swap stages here.
    return { dspmath::makeHighPass (sampleRate, lowCutHz),
             dspmath::makeLowPass (sampleRate, highCutHz),
             makeBand (sampleRate, v.lowHz, v.lowQ, lowGainDb, v.lowGainFactor),
             makeBand (sampleRate, v.midHz, v.midQ, midGainDb, v.midGainFactor),
             makeBand (sampleRate, v.highHz, v.highQ, highGainDb, v.highGainFactor) };
}

double CharacterEqDesign::getMagnitudeAt (double frequency, double sampleRate) const noexcept
{
    double product = 1.0;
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
        // b0 and a0 are 1 and the rest 0, which passes the signal through; giving all six values
        // makes the object second order from the start.
        juce::dsp::IIR::Coefficients<float>::Ptr flat (new juce::dsp::IIR::Coefficients<float> (1, 0, 0, 1, 0, 0));
        for (auto& filter : *stage)
        {
            filter.coefficients = flat;
            filter.reset();
        }
    }
    // No block has been heard yet, so this designs each stage at once, at the default 44100 Hz.
    updateAll();
}

// In the logarithmic domain equal steps are equal ratios: halfway from 1000 to 4000 Hz is 2000 Hz,
// not 2500. Such values must be above zero.
float CharacterEq::Glide::toDomain (float value) const noexcept
{
    return logarithmic ? std::log2 (value) : value;
}

float CharacterEq::Glide::fromDomain (float x) const noexcept
{
    return logarithmic ? std::exp2 (x) : x;
}

void CharacterEq::Glide::setTarget (float value, int numSteps) noexcept
{
    // The same target again must not restart a glide under way, or repeated calls would keep it
    // from arriving. With no steps allowed, a glide still running falls through and lands now,
    // which is how reset ends one.
    if (value == target && (numSteps > 0 || remaining == 0))
        return;

    target = value;
    const float end = toDomain (value);
    if (numSteps <= 0)
    {
        current = end;
        remaining = 0;
        return;
    }
    remaining = numSteps;
    // The way is measured from the present position, so a new target in mid-glide bends the path
    // without a jump. From 0 to 6 dB in 60 steps is 0.1 dB a step.
    step = (end - current) / (float) numSteps;
}

void CharacterEq::Glide::snap() noexcept
{
    // Taking the position from the target again drops the rounding the repeated additions have
    // gathered.
    current = toDomain (target);
    remaining = 0;
}

// Answers true for the landing step as well, so the caller still designs the stage for the final
// value; only a glide that was already settled answers false.
bool CharacterEq::Glide::advance() noexcept
{
    if (remaining == 0)
        return false;
    if (--remaining == 0)
        snap();
    else
        current += step;
    return true;
}

float CharacterEq::Glide::value() const noexcept
{
    // A settled glide returns the target itself, since a trip through log2 and exp2 could change
    // its last bits.
    return remaining == 0 ? target : fromDomain (current);
}

bool CharacterEq::StageGlide::advance() noexcept
{
    // Every part steps: no short-circuit.
    const bool a = hz.advance(), b = q.advance(), c = gainDb.advance();
    // The parts can have different steps left: setTarget skips an unchanged value, so a gain moved
    // during a voicing change starts a full count while the frequency finishes its own.
    return a || b || c;
}

//==============================================================================
void CharacterEq::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // The number of redesigns in a glide: 0.02 s at 48000 Hz is 960 samples, or 60 steps of 16. At
    // least one step is kept, as setTarget divides by the count.
    steps = juce::jmax (1, (int) std::lround (glideSeconds * sampleRate / glideInterval));

    // Cleared before updateAll, so that glideSteps gives 0 and each stage is designed at the new
    // rate, even where its target has not changed.
    heard = false;
    updateAll();
    reset();
}

void CharacterEq::reset() noexcept
{
    // Nothing was heard yet: the settings take their values at once.
    heard = false;
    updateAll();

    for (auto* stage : { &lowBand, &midBand, &highBand, &lowCut, &highCut })
        for (auto& filter : *stage)
            filter.reset();
}

// Load and store are two separate steps, which is enough because one thread does the writing. A
// value nearly equal to the stored one is dropped and the old one stays.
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
    // The index is stored as given and only mapped to a row when it is read. The cuts are not part
    // of a voicing, so they are left alone below.
    voicingIndex.store (index);
    // The filter states stay, and the bands glide to the new voicing, so the change is heard without a gap.
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateDrive();
    return true;
}

bool CharacterEq::setLowGain (float dB) noexcept
{
    // The comparison sees the limited value: going from 12 to 15 dB is no change, and the answer
    // is false.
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
    // The stored value is in Hz, not the knob position, so the getters and designFromSettings can
    // use it without converting.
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

// One buffer serves all the stages, so each must be kept, redesigned and run before the next is
// kept. Channel 0 stands for both, and the five values are those of a second-order section with a0
// divided out.
void CharacterEq::keepCoefficients (const Stage& stage) noexcept
{
    const float* raw = stage[0].coefficients->getRawCoefficients();
    std::copy (raw, raw + 5, previous);
}

void CharacterEq::assign (Stage& stage, const dspmath::Biquad& coefficients) noexcept
{
    // The two filters share the object: one assignment into its existing storage updates both.
    *stage[0].coefficients = coefficients;
}

void CharacterEq::setBandTargets (Stage& stage, StageGlide& glide, float hz, float q, float gainDb,
                                  float gainFactor) noexcept
{
    // Zero before the first block, the full count after it; the three parts get the same number,
    // so those that change together arrive together.
    const int n = glideSteps();
    glide.hz.setTarget (hz, n);
    glide.q.setTarget (q, n);
    glide.gainDb.setTarget (clampGain (gainDb) * gainFactor, n);

    // A stage on its way is designed as it steps; one that took its value at once is designed now.
    if (! glide.isGliding())
        designBand (stage, glide);
}

// Overwrites the coefficients of both channels at once, so a caller that wants to ramp from the
// old ones has to call keepCoefficients first.
void CharacterEq::designBand (Stage& stage, const StageGlide& glide) noexcept
{
    assign (stage, dspmath::makePeak (sampleRate, glide.hz.value(), glide.q.value(), glide.gainDb.value()));
}

void CharacterEq::updateLowBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    setBandTargets (lowBand, lowBandGlide, v.lowHz, v.lowQ, lowGainDb.load(), v.lowGainFactor);
}

void CharacterEq::updateMidBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    setBandTargets (midBand, midBandGlide, v.midHz, v.midQ, midGainDb.load(), v.midGainFactor);
}

void CharacterEq::updateHighBand() noexcept
{
    const auto v = getCharacterEqVoicing (voicingIndex.load());
    setBandTargets (highBand, highBandGlide, v.highHz, v.highQ, highGainDb.load(), v.highGainFactor);
}

void CharacterEq::updateLowCut() noexcept
{
    // A cut moves only its frequency; the width and gain glides of its StageGlide stay settled, so
    // isGliding depends on the frequency alone.
    lowCutGlide.hz.setTarget (lowCutHz.load(), glideSteps());
    if (! lowCutGlide.isGliding())
        assign (lowCut, dspmath::makeHighPass (sampleRate, lowCutGlide.hz.value()));
}

void CharacterEq::updateHighCut() noexcept
{
    highCutGlide.hz.setTarget (highCutHz.load(), glideSteps());
    if (! highCutGlide.isGliding())
        assign (highCut, dspmath::makeLowPass (sampleRate, highCutGlide.hz.value()));
}

void CharacterEq::updateDrive() noexcept
{
    // The drive has no filter to design: process reads this glide directly and interpolates it per
    // sample.
    driveGlide.setTarget (getCharacterEqVoicing (voicingIndex.load()).drive, glideSteps());
}

void CharacterEq::updateAll() noexcept
{
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateLowCut();
    updateHighCut();
    updateDrive();
}

bool CharacterEq::isGliding() const noexcept
{
    return lowBandGlide.isGliding() || midBandGlide.isGliding() || highBandGlide.isGliding()
        || lowCutGlide.isGliding() || highCutGlide.isGliding() || driveGlide.remaining > 0;
}

//==============================================================================
void CharacterEq::processChunk (juce::AudioBuffer<float>& block, int start, int numSamples, float drive) noexcept
{
    // For settled stages only, as one set of coefficients and one drive hold for the whole run.
    // Channels past the second are left as they came.
    const int numChannels = juce::jmin (2, block.getNumChannels());

    if (numChannels == 2)
    {
        // The five sections in one loop, their recurrences overlapping.
        Filter* const stages[5][2] { { &lowCut[0], &lowCut[1] }, { &highCut[0], &highCut[1] }, { &lowBand[0], &lowBand[1] },
                                     { &midBand[0], &midBand[1] }, { &highBand[0], &highBand[1] } };
        Filter::processPairCascade (stages, block.getWritePointer (0, start), block.getWritePointer (1, start), numSamples);
    }
    else if (numChannels == 1)
    {
        // The order is that of the stereo cascade and of the gliding path, so a block can change
        // between them without rearranging the filters. Mono uses and advances only the first
        // filter of each stage.
        for (auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
            (*stage)[0].process (block.getWritePointer (0, start), numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = block.getWritePointer (ch, start);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = applyDrive (samples[i], drive);
    }
}

void CharacterEq::process (juce::AudioBuffer<float>& block) noexcept
{
    const int numChannels = juce::jmin (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    // From here on the setters glide, since a sudden change could now be heard; an empty block
    // counts too.
    heard = true;

    if (! isGliding())
    {
        processChunk (block, 0, numSamples, driveGlide.value());
    }
    else
    {
        // Each redesign is reached over the chunk before it, coefficient by coefficient, so no step of a
        // setting reaches the voice as a step of the filter.
        for (int start = 0; start < numSamples; start += glideInterval)
        {
            // The last chunk may be shorter: 100 samples run as six chunks of 16 and one of 4.
            // Each chunk takes one full glide step whatever its length.
            const int n = juce::jmin (glideInterval, numSamples - start);
            // The drive is read on both sides of the step, so the loop at the end of the chunk can
            // run from one value to the other.
            const float drive = driveGlide.value();
            driveGlide.advance();
            const float nextDrive = driveGlide.value();

            // Relies on previous holding this stage's coefficients from before the redesign. A
            // moved stage ramps from them to those just assigned; a still one runs plainly.
            auto run = [&] (Stage& stage, bool moved)
            {
                if (! moved)
                {
                    for (int ch = 0; ch < numChannels; ++ch)
                        stage[(size_t) ch].process (block.getWritePointer (ch, start), n);
                    return;
                }
                for (int ch = 0; ch < numChannels; ++ch)
                    stage[(size_t) ch].processRamped (previous, block.getWritePointer (ch, start), n);
            };

            keepCoefficients (lowCut);
            const bool lowCutMoved = lowCutGlide.hz.advance();
            if (lowCutMoved)
                assign (lowCut, dspmath::makeHighPass (sampleRate, lowCutGlide.hz.value()));
            run (lowCut, lowCutMoved);

            keepCoefficients (highCut);
            const bool highCutMoved = highCutGlide.hz.advance();
            if (highCutMoved)
                assign (highCut, dspmath::makeLowPass (sampleRate, highCutGlide.hz.value()));
            run (highCut, highCutMoved);

            for (auto [stage, glide] : { std::pair { &lowBand, &lowBandGlide }, std::pair { &midBand, &midBandGlide },
                                         std::pair { &highBand, &highBandGlide } })
            {
                keepCoefficients (*stage);
                // Advance before design: designBand has to see the value this chunk ends on, as
                // the ramp arrives there with the chunk's last sample.
                const bool moved = glide->advance();
                if (moved)
                    designBand (*stage, *glide);
                run (*stage, moved);
            }

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* samples = block.getWritePointer (ch, start);
                // With i + 1 the last sample gets exactly nextDrive, where the next chunk starts;
                // in a chunk of 16 the first sample takes a sixteenth of the change.
                for (int i = 0; i < n; ++i)
                    samples[i] = applyDrive (samples[i], drive + (nextDrive - drive) * (float) (i + 1) / (float) n);
            }
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        for (auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
            (*stage)[(size_t) ch].snapToZero();
}

double CharacterEq::getMagnitudeAt (double frequency) const noexcept
{
    // Above half the sample rate the answer is that at half the rate: at 44100 Hz, 30 kHz reads as
    // 22050. During a glide the result is the response of the moment, not of the setting.
    const double f = juce::jlimit (0.0, 0.5 * sampleRate, frequency);
    double product = 1.0;
    for (const auto* stage : { &lowCut, &highCut, &lowBand, &midBand, &highBand })
        product *= (*stage)[0].coefficients->getMagnitudeForFrequency (f, sampleRate);
    return product;
}

CharacterEqDesign CharacterEq::designFromSettings (double rate) const noexcept
{
    // The atomics hold the targets, so this is the design a glide will arrive at, not where it
    // stands now.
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
        // A magnitude of zero has no logarithm, so it takes the floor directly; 0.0001 would be
        // -80 dB and is raised to -60.
        curve[i] = magnitude > 0.0 ? (float) juce::jmax (-60.0, 20.0 * std::log10 (magnitude)) : -60.0f;
    }
    return curve;
}
