/*
 * Turns a block into its reverb in place. The main core runs first, then the low and high cuts,
 * then one stage picked by the algorithm; bloom and swell also measure the dry input beforehand to
 * drive their gain. Setters store clamped values and call updateVoicing, which gives the three
 * free parameters their meaning for the current algorithm. prepare has to come before any sound:
 * it sizes the work buffers, and longer blocks are cut into slices that fit them.
 */
#include "InstrumentReverb.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float swellArmDb = -40.0f;   // an onset above this restarts the fade-in
constexpr float swellRearmDb = -50.0f; // a pause below this allows the next one
constexpr float vibratoHz = 0.3f;
constexpr float maxVibratoSeconds = 0.003f;
constexpr float maxLofiNoise = 0.125f;

// Main-core voicing per algorithm: room size = base + span·decay.
struct CoreVoicing
{
    // Hall at decay 50 gets a room size of 0.55 + 0.43 · 0.5 = 0.765.
    float roomBase, roomSpan, damping, width, lowShelfDb, highShelfDb;
};

// Indexed directly by the Algorithm enum, so a new or moved row needs the same change there and in
// numAlgorithms.
constexpr CoreVoicing coreVoicings[InstrumentReverb::numAlgorithms] = {
    { 0.15f, 0.4f, 0.5f, 0.75f, 0.0f, 0.0f },   // Room
    { 0.55f, 0.43f, 0.3f, 1.0f, 0.0f, 0.0f },   // Hall
    { 0.35f, 0.4f, 0.15f, 0.5f, -2.0f, 2.0f },  // Plate
    { 0.15f, 0.3f, 0.15f, 0.3f, -4.0f, 2.0f },  // Spring
    { 0.5f, 0.4f, 0.3f, 1.0f, 0.0f, 0.0f },     // Shimmer
    { 0.7f, 0.3f, 0.1f, 1.0f, 0.0f, -2.0f },    // Cloud
    { 0.7f, 0.3f, 0.2f, 1.0f, 0.0f, 0.0f },     // Bloom
    { 0.5f, 0.35f, 0.3f, 0.9f, 0.0f, 0.0f },    // Swell
    { 0.3f, 0.4f, 0.5f, 0.6f, 2.0f, -6.0f },    // Lofi
};

float clampPercent (float value) noexcept
{
    return juce::jlimit (0.0f, 100.0f, value);
}
} // namespace

//==============================================================================
void SwellEnvelope::prepare (double rate) noexcept
{
    sampleRate = rate;
    const float fs = (float) rate;
    // One-pole factors for time constants of 5 ms up and 300 ms down. The slow fall keeps short
    // dips inside a note from re-arming the fade.
    attackCoef = std::exp (-1.0f / (0.005f * fs));
    releaseCoef = std::exp (-1.0f / (0.3f * fs));
    reset();
}

void SwellEnvelope::reset() noexcept
{
    // Starting low, armed and at full gain lets the first onset pull the gain to 0 like a later
    // one.
    envelope = -100.0f;
    gain = 1.0f;
    armed = true;
}

void SwellEnvelope::setRiseMs (float milliseconds) noexcept
{
    // Uses the stored sample rate, so it has to run again after prepare. At 44100 Hz a rise of
    // 1000 ms gives 1/44100 per sample; the floor of one sample keeps the step at 1 or less and
    // avoids dividing by zero.
    step = 1.0f / juce::jmax (1.0f, milliseconds * (float) sampleRate / 1000.0f);
}

void SwellEnvelope::process (const float* levelsDb, float* gains, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = levelsDb[i];
        dspmath::onePoleStep (envelope, level, level > envelope ? attackCoef : releaseCoef);

        // Between −50 and −40 dB neither branch runs, so a level wavering around one threshold
        // can't restart the fade again and again. Once disarmed, a held note keeps rising however
        // loud it gets.
        if (armed && envelope > swellArmDb)
        {
            gain = 0.0f;
            armed = false;
        }
        else if (envelope < swellRearmDb)
        {
            armed = true;
        }

        // Runs on the onset sample too, so the first gain after a restart is one step, not 0.
        gain = juce::jmin (1.0f, gain + step);
        gains[i] = gain;
    }
}

//==============================================================================
void ModulatedDelayLine::prepare (double rate)
{
    sampleRate = rate;
    // The small offset keeps 0.003·fs from rounding up at rates where it is a whole number.
    const int size = juce::jmax (8, 2 * (int) std::ceil (0.003 * rate - 1.0e-9) + 16);
    buffer.setSize (2, size, false, false, true);
    reset();
}

void ModulatedDelayLine::reset() noexcept
{
    buffer.clear();
    writePosition = 0;
    phaseL = 0.0f;
    phaseR = juce::MathConstants<float>::halfPi;
}

float ModulatedDelayLine::readInterpolated (int channel, float position) const noexcept
{
    const int size = buffer.getNumSamples();
    const auto* data = buffer.getReadPointer (channel);
    // A slightly negative position can round to exactly size once size is added. The clamp then
    // gives the last slot with t = 1, which yields slot 0, the right sample.
    const int i0 = juce::jlimit (0, size - 1, (int) position);
    // The neighbour of the last slot is slot 0: with 282 slots, position 281.25 blends slots 281
    // and 0 at 0.25.
    const int i1 = i0 + 1 < size ? i0 + 1 : 0;
    const float t = position - (float) i0;
    return data[i0] + t * (data[i1] - data[i0]);
}

void ModulatedDelayLine::process (juce::AudioBuffer<float>& audio, float depthSamples) noexcept
{
    const int size = buffer.getNumSamples();
    // At practically no depth the audio passes unchanged, without even the base delay of 2
    // samples.
    if (depthSamples <= 0.01f || size == 0)
        return;

    const int channels = juce::jmin (2, audio.getNumChannels());
    const int numSamples = audio.getNumSamples();
    const float increment = twoPi * vibratoHz / (float) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, writePosition, audio.getSample (ch, i));

        for (int ch = 0; ch < channels; ++ch)
        {
            const float phase = ch == 0 ? phaseL : phaseR;
            // The base of 2 keeps both interpolated samples behind the one just written. At 44100
            // Hz and full depth, 132.3 samples, the delay reaches 2 + 264.6 = 266.6, within the
            // 282 slots that prepare allots.
            float position = (float) writePosition - (2.0f + depthSamples + depthSamples * std::sin (phase));
            while (position < 0.0f)
                position += (float) size;
            audio.setSample (ch, i, readInterpolated (ch, position));
        }

        // Both phases advance even for mono, which keeps them a quarter turn apart; wrapping keeps
        // them small, where a float still resolves the tiny increment.
        phaseL += increment;
        if (phaseL >= twoPi)
            phaseL -= twoPi;
        phaseR += increment;
        if (phaseR >= twoPi)
            phaseR -= twoPi;

        if (++writePosition >= size)
            writePosition = 0;
    }
}

//==============================================================================
InstrumentReverb::InstrumentReverb()
{
    // Each pair shares one object, so updateLowCut and updateHighCut write only through the left
    // filter.
    lowCutL.coefficients = dspmath::makeBiquadCoefficients();
    lowCutR.coefficients = lowCutL.coefficients;
    highCutL.coefficients = dspmath::makeBiquadCoefficients();
    highCutR.coefficients = highCutL.coefficients;
}

void InstrumentReverb::prepare (double rate, int blockSize)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    preparedBlockSize = juce::jmax (1, blockSize);

    mainCore.prepare (sampleRate);
    cloudCore.prepare (sampleRate);
    shifter.prepare (sampleRate);

    // The second core's voicing is fixed here; the decay and algorithm settings reach only the
    // main core.
    cloudCore.setRoomSize (0.9f);
    cloudCore.setDamping (0.25f);
    cloudCore.setWidth (1.0f);
    cloudCore.setTone (0.0f, -1.5f, 0.0f);

    cloudBuffer.setSize (2, preparedBlockSize, false, false, true);
    shimmerBuffer.setSize (2, preparedBlockSize, false, false, true);
    shimmerFade.prepare ((int) std::lround (shimmerFadeSeconds * sampleRate));

    modulatedDelay.prepare (sampleRate);

    // At 44100 Hz this is 309 samples. The ring must be longer than the delay, or the read
    // position would fall on the slot about to be written.
    springDelay = (int) std::lround (0.007 * sampleRate);
    springBuffer.setSize (2, springDelay + 4, false, false, true);

    swellEnvelope.prepare (sampleRate);
    swellGainBuffer.setSize (1, preparedBlockSize, false, false, true);
    levelBuffer.setSize (1, preparedBlockSize, false, false, true);

    // Follows the preparation of the parts it tunes, since the rise time, the filter designs and
    // the vibrato depth all depend on the new rate.
    updateVoicing();
    reset();
}

void InstrumentReverb::reset()
{
    mainCore.reset();
    clearAlgorithmMemory();
    // Set here and not in clearAlgorithmMemory: after a mere change of algorithm the main core may
    // still ring, so the shifted copy has to fade in.
    shimmerFromSilence = true;
    swellGainBuffer.clear();
    heldL = heldR = 0.0f;
}

// Everything that carries memory except the main core, whose tail may carry over into a new algorithm.
void InstrumentReverb::clearAlgorithmMemory() noexcept
{
    cloudCore.reset();
    shifter.reset();
    shimmerFade.reset();
    for (auto* filter : { &lowCutL, &lowCutR, &highCutL, &highCutR })
        filter->reset();
    modulatedDelay.reset();
    springBuffer.clear();
    springPosition = 0;
    swellEnvelope.reset();
    // A zero counter makes processLofi take a fresh sample at once, so the held values need no
    // clearing here.
    holdCounterL = holdCounterR = 0;
}

void InstrumentReverb::setAlgorithm (int newAlgorithm)
{
    // The clamp keeps the index into coreVoicings valid.
    newAlgorithm = juce::jlimit (0, numAlgorithms - 1, newAlgorithm);
    if (newAlgorithm == algorithm)
        return;

    // Stored before updateVoicing, which reads it to decide what the unchanged parameter values
    // now control.
    algorithm = newAlgorithm;
    clearAlgorithmMemory();
    updateVoicing();
}

void InstrumentReverb::setDecay (float value)
{
    // Clamping comes before the comparison, so values beyond the range that land on the same limit
    // cause no redesign.
    value = clampPercent (value);
    if (juce::approximatelyEqual (value, decay))
        return;
    decay = value;
    updateVoicing();
}

void InstrumentReverb::setParam1 (float value)
{
    value = clampPercent (value);
    if (juce::approximatelyEqual (value, param1))
        return;
    param1 = value;
    updateVoicing();
}

void InstrumentReverb::setParam2 (float value)
{
    value = clampPercent (value);
    if (juce::approximatelyEqual (value, param2))
        return;
    param2 = value;
    updateVoicing();
}

void InstrumentReverb::setParam3 (float value)
{
    value = clampPercent (value);
    if (juce::approximatelyEqual (value, param3))
        return;
    param3 = value;
    updateVoicing();
}

// Routes each parameter by algorithm. param1 is the low cut, or lofi's hold length; param2 is the
// high cut, shimmer's interval or lofi's noise; param3 is a rise time, a vibrato depth, or an
// amount that processing reads directly for spring, shimmer and cloud.
void InstrumentReverb::updateVoicing()
{
    const float d = decay / 100.0f;
    const auto& v = coreVoicings[algorithm];
    mainCore.setRoomSize (v.roomBase + v.roomSpan * d);
    mainCore.setDamping (v.damping);
    mainCore.setWidth (v.width);
    mainCore.setTone (v.lowShelfDb, v.highShelfDb, 0.0f);

    // processSlice blends the shifted copy itself, so the shifter's own mix stays at 100. At
    // param3 = 50 the rise takes 50 + 1475 = 1525 ms for bloom and 20 + 740 = 760 ms for swell.
    if (algorithm == shimmer)
        shifter.setMix (100.0f);
    else if (algorithm == bloom)
        swellEnvelope.setRiseMs (50.0f + 2950.0f * param3 / 100.0f);
    else if (algorithm == swell)
        swellEnvelope.setRiseMs (20.0f + 1480.0f * param3 / 100.0f);

    if (algorithm == lofi)
        updateLofiHold();
    else
        updateLowCut();

    // Shimmer's interval runs from 0 to 24 semitones; 50 gives an octave.
    if (algorithm == shimmer)
        shifter.setSemitones (param2 * 24.0f / 100.0f);
    else if (algorithm == lofi)
        updateLofiNoise();
    else
        updateHighCut();

    if (algorithm == room || algorithm == hall || algorithm == plate || algorithm == lofi)
        updateModulationDepth();
}

// An exponential sweep gives equal musical steps: 0 is 20 Hz, 50 about 141 Hz and 100 is 1000 Hz.
void InstrumentReverb::updateLowCut()
{
    *lowCutL.coefficients = dspmath::makeHighPass (sampleRate, 20.0f * std::pow (50.0f, param1 / 100.0f));
}

// Runs from 800 Hz at 0 through about 3800 Hz at 50 to 18000 Hz at 100.
void InstrumentReverb::updateHighCut()
{
    *highCutL.coefficients = dspmath::makeLowPass (sampleRate, 800.0f * std::pow (22.5f, param2 / 100.0f));
}

void InstrumentReverb::updateLofiHold() noexcept
{
    // From 1 sample, which changes nothing, to 20; param1 = 50 gives 10.5, rounded to 11.
    holdLength = juce::jmax (1, (int) std::lround (param1 * 19.0f / 100.0f + 1.0f));
}

void InstrumentReverb::updateLofiNoise() noexcept
{
    noiseLevel = param2 / 100.0f * maxLofiNoise;
}

void InstrumentReverb::updateModulationDepth() noexcept
{
    // In samples: param3 = 50 at 44100 Hz gives 0.003 · 44100 · 0.5 = 66.15.
    modulationDepth = maxVibratoSeconds * (float) sampleRate * param3 / 100.0f;
}

void InstrumentReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    if (numSamples == 0 || channels == 0)
        return;

    if (preparedBlockSize == 0)
    {
        // Not prepared: no tail exists yet.
        for (int ch = 0; ch < channels; ++ch)
            buffer.clear (ch, 0, numSamples);
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        processSlice (buffer);
        return;
    }

    // Longer than prepared: slices of the prepared size keep the work buffers in bounds.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // Refers to the caller's memory, so the result lands in place. With 512 prepared, 1200
        // samples become slices of 512, 512 and 176.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processSlice (slice);
    }
}

void InstrumentReverb::processSlice (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int h = juce::jmin (2, buffer.getNumChannels());
    const bool swells = algorithm == bloom || algorithm == swell;

    // Levels come from the dry input, so this must precede the main core, which overwrites it; the
    // wet tail would blur the onsets. For mono, h − 1 makes both pointers the same channel.
    if (swells)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (h - 1);
        auto* levels = levelBuffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            levels[i] = dspmath::pairLevelDb (left[i], right[i]);
        swellEnvelope.process (levels, swellGainBuffer.getWritePointer (0), n);
    }

    mainCore.process (buffer);

    // Lofi uses param1 and param2 for hold and noise, so neither cut has a setting there; shimmer
    // likewise gives up only the high cut.
    if (algorithm != lofi)
    {
        for (int ch = 0; ch < h; ++ch)
        {
            auto& filter = ch == 0 ? lowCutL : lowCutR;
            auto* samples = buffer.getWritePointer (ch);
            filter.process (samples, n);
            filter.snapToZero();
        }
    }

    if (algorithm != shimmer && algorithm != lofi)
    {
        for (int ch = 0; ch < h; ++ch)
        {
            auto& filter = ch == 0 ? highCutL : highCutR;
            auto* samples = buffer.getWritePointer (ch);
            filter.process (samples, n);
            filter.snapToZero();
        }
    }

    switch (algorithm)
    {
        case room:
        case hall:
        case plate:
            modulatedDelay.process (buffer, modulationDepth);
            break;

        case spring:
            processSpring (buffer, h);
            break;

        case shimmer:
        {
            const float amount = param3 / 100.0f;
            const bool wanted = amount > 0.001f;
            if (wanted)
            {
                if (shimmerFade.isAtRest())
                {
                    shifter.reset(); // after a rest the shifter holds sound from before it
                    shimmerFilled = 0;
                    // The count of samples the shifter must take in before its output is usable;
                    // at ratio 1 there is nothing to wait for.
                    shimmerFillSamples = shifter.getTargetRatio() == 1.0f ? 0 : shifter.getFillSamples (shifter.getTargetRatio());

                    // Starting together with the whole reverb, the copy is no switch: the reverb is silent too.
                    if (shimmerFromSilence)
                        shimmerFade.setFull();
                }
                // Updated only while wanted: during the fade-out the parameter is already 0, and
                // using it would cut the copy off at once.
                shimmerAmount = amount;
            }
            shimmerFade.setOn (wanted);

            if (! shimmerFade.isAtRest())
            {
                // The shifter works on a copy, because its output is added on top of the reverb
                // instead of replacing it.
                juce::AudioBuffer<float> shifted (shimmerBuffer.getArrayOfWritePointers(), h, n);
                for (int ch = 0; ch < h; ++ch)
                    shifted.copyFrom (ch, 0, buffer, ch, 0, n);
                shifter.process (shifted);

                for (int i = 0; i < n; ++i)
                {
                    // The fade learns for each sample whether enough input has gone in, so it can
                    // begin in the middle of a block.
                    const float gain = shimmerFade.next (shimmerFilled >= shimmerFillSamples) * shimmerAmount;
                    shimmerFilled = juce::jmin (shimmerFilled + 1, shimmerFillSamples);
                    for (int ch = 0; ch < h; ++ch)
                        buffer.getWritePointer (ch)[i] += gain * shifted.getSample (ch, i);
                }
            }
            break;
        }

        case cloud:
        {
            const float amount = param3 / 100.0f;
            // The second core is fed by the filtered output of the first, so the two are in
            // series. An amount of 0.3 keeps 0.7 of the first and adds 0.3 of the second.
            if (amount > 0.001f)
            {
                juce::AudioBuffer<float> second (cloudBuffer.getArrayOfWritePointers(), h, n);
                for (int ch = 0; ch < h; ++ch)
                    second.copyFrom (ch, 0, buffer, ch, 0, n);
                cloudCore.process (second);
                for (int ch = 0; ch < h; ++ch)
                {
                    buffer.applyGain (ch, 0, n, 1.0f - amount);
                    buffer.addFrom (ch, 0, second, ch, 0, n, amount);
                }
            }
            break;
        }

        case bloom:
        case swell:
        {
            const auto* gains = swellGainBuffer.getReadPointer (0);
            for (int ch = 0; ch < h; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gains, n);
            break;
        }

        case lofi:
            // Hold and noise come before the vibrato, so the delay bends their stepped, noisy
            // result too.
            processLofi (buffer, h);
            modulatedDelay.process (buffer, modulationDepth);
            break;

        default:
            break;
    }

    // Cleared after any processed slice, whatever the algorithm, since the main core may now hold
    // a tail.
    shimmerFromSilence = false;
}

void InstrumentReverb::processSpring (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const float amount = param3 / 100.0f;
    if (amount <= 0.001f)
        return;

    // At most half, so full amount mixes the sound and its echo equally.
    const float t = amount * 0.5f;
    const int size = springBuffer.getNumSamples();
    const int n = buffer.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        int readPosition = springPosition - springDelay;
        if (readPosition < 0)
            readPosition += size;

        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = buffer.getSample (ch, i);
            const float slap = springBuffer.getSample (ch, readPosition);
            // Stores the input, not the mix, so there is one echo and no feedback.
            springBuffer.setSample (ch, springPosition, x);
            buffer.setSample (ch, i, (1.0f - t) * x + t * slap);
        }

        if (++springPosition >= size)
            springPosition = 0;
    }
}

void InstrumentReverb::processLofi (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        int& counter = ch == 0 ? holdCounterL : holdCounterR;
        float& held = ch == 0 ? heldL : heldR;

        for (int i = 0; i < n; ++i)
        {
            // The counters outlive the block, so a hold continues across its edge. With holdLength
            // 11 one sample is repeated for 11, and a new length takes effect at the next pick.
            if (counter < 1)
            {
                held = samples[i];
                counter = holdLength;
            }
            samples[i] = held;
            --counter;
        }
    }

    // Added after the hold, so the noise itself isn't stepped; each channel draws its own values,
    // within ±noiseLevel.
    if (noiseLevel > 1.0e-4f)
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                samples[i] += (2.0f * random.nextFloat() - 1.0f) * noiseLevel;
        }
}
