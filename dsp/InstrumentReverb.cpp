/*
 * Turns the buffer it is given into reverb in place: a main reverb core, a low and a high cut,
 * then one stage chosen by the algorithm (vibrato, slap, pitched copy, second core, swell gain, or
 * sample hold with noise). The setters clamp a value and call updateVoicing(), which passes it to
 * the part that uses it under the current algorithm; processSlice() then glides there. An
 * algorithm change during sound moves the input to a second core while the first rings on, and
 * cross-fades the stages. prepare() has to run first, since it sizes the work buffers, and the
 * fresh flag lets settings apply at once until a block has played.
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
constexpr int voicingStepSamples = 8; // a gliding voicing moves in steps this far apart
constexpr int cutStepSamples = 16;     // a gliding cut is designed anew this often
constexpr int rampChunk = 64;

// Main-core voicing per algorithm: room size = base + span·decay.
struct CoreVoicing
{
    float roomBase, roomSpan, damping, width, lowShelfDb, highShelfDb;
};

// Indexed by the algorithm number, so the rows must keep that order. Hall at decay 50 gets a room
// size of 0.55 + 0.43 · 0.5 = 0.765.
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
    // Time constants of 5 ms upwards and 300 ms downwards: the envelope follows an onset quickly,
    // while a short gap between notes pulls it down only slowly.
    attackCoef = std::exp (-1.0f / (0.005f * fs));
    releaseCoef = std::exp (-1.0f / (0.3f * fs));
    reset();
}

void SwellEnvelope::reset() noexcept
{
    // Far below both thresholds and armed, so the first sound above −40 dB starts a fade-in.
    envelope = -100.0f;
    gain = 1.0f;
    armed = true;
}

void SwellEnvelope::startAt (float levelDb) noexcept
{
    // Joins sound that is already playing: started at −20 dB it is not armed, so the gain stays at
    // 1 until the envelope has dropped below −50 dB and risen past −40 dB again.
    envelope = levelDb;
    gain = 1.0f;
    armed = levelDb < swellRearmDb;
}

void SwellEnvelope::setRiseMs (float milliseconds) noexcept
{
    // Gain added per sample: 1000 ms at 48000 Hz gives 1/48000. The floor of one sample keeps the
    // step at 1 or less. The rate is read here, so a new rate needs a new call.
    step = 1.0f / juce::jmax (1.0f, milliseconds * (float) sampleRate / 1000.0f);
}

void SwellEnvelope::process (const float* levelsDb, float* gains, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float level = levelsDb[i];
        dspmath::onePoleStep (envelope, level, level > envelope ? attackCoef : releaseCoef);

        // The 10 dB between the thresholds keep a wavering level from restarting the fade again
        // and again: after an onset, nothing restarts it until the envelope has been below −50 dB.
        if (armed && envelope > swellArmDb)
        {
            gain = 0.0f;
            armed = false;
        }
        else if (envelope < swellRearmDb)
        {
            armed = true;
        }

        // The step is added on the onset sample too, so the first gain after a restart is one
        // step, not 0.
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
    // At 48000 Hz this is 2 · 144 + 16 = 304 samples; the longest delay is 2 + 2 · 144 = 290, so a
    // read stays within the line. Old contents are not cleared here; reset() does that.
    buffer.setSize (2, size, false, false, true);
    depthRamp.prepare (rate);
    fade.prepare ((int) std::lround (InstrumentReverb::stageFadeSeconds * rate));
    reset();
}

void ModulatedDelayLine::reset() noexcept
{
    restart();
    // Has to follow restart(), which clears the flag: only after a full reset may the vibrato
    // start without a fade.
    fresh = true;
}

void ModulatedDelayLine::restart() noexcept
{
    buffer.clear();
    writePosition = 0;
    phaseL = 0.0f;
    // A quarter turn ahead of the left, so the two channels' delays move differently.
    phaseR = juce::MathConstants<float>::halfPi;
    fade.reset();
    filled = 0;
    fresh = false;
}

float ModulatedDelayLine::readInterpolated (int channel, float position) const noexcept
{
    // Blends two neighbouring samples and wraps at the end. A position that rounding has lifted to
    // exactly the size, say 304.0 of 304, gives i0 = 303 and t = 1, which is sample 0, the right
    // one.
    const int size = buffer.getNumSamples();
    const auto* data = buffer.getReadPointer (channel);
    const int i0 = juce::jlimit (0, size - 1, (int) position);
    const int i1 = i0 + 1 < size ? i0 + 1 : 0;
    const float t = position - (float) i0;
    return data[i0] + t * (data[i1] - data[i0]);
}

float ModulatedDelayLine::delayedSample (int channel, float depth, float phase) const noexcept
{
    // The delay swings between 2 and 2 + 2 · depth samples; the lower bound keeps both
    // interpolated neighbours behind the write position. With 304 samples, write position 10,
    // depth 100 and phase 0 it reads at 10 − 102 = −92, wrapped to 212.
    float position = (float) writePosition - (2.0f + depth + depth * std::sin (phase));
    while (position < 0.0f)
        position += (float) buffer.getNumSamples();
    return readInterpolated (channel, position);
}

void ModulatedDelayLine::advance (float increment) noexcept
{
    // One subtraction is enough, as the increment is a tiny part of a turn: at 48000 Hz a turn
    // takes 160000 samples. To be called once per frame, after both channels have used the phases
    // and the write position.
    phaseL += increment;
    if (phaseL >= twoPi)
        phaseL -= twoPi;
    phaseR += increment;
    if (phaseR >= twoPi)
        phaseR -= twoPi;

    if (++writePosition >= buffer.getNumSamples())
        writePosition = 0;
}

void ModulatedDelayLine::process (juce::AudioBuffer<float>& audio, float depthSamples) noexcept
{
    const int size = buffer.getNumSamples();
    const bool wanted = depthSamples > 0.01f && size > 0;
    if (wanted)
    {
        if (fade.isAtRest())
        {
            // After a rest the line holds sound from before it: it starts empty and comes in once filled.
            if (! fresh && filled > 0)
                restart();
            // Nothing of the line is heard at rest, so the depth may jump; while it sounds, the
            // depth glides.
            depthRamp.setTargetAndSnap (depthSamples);
            if (fresh)
                fade.setFull();
        }
        depthRamp.setTarget (depthSamples); // fading out, it keeps the depth it had
    }
    fade.setOn (wanted);
    // Cleared even when no vibrato was wanted: a block has now played, and a later start has to
    // fade in.
    fresh = false;

    if (fade.isAtRest())
        return;

    const int channels = juce::jmin (2, audio.getNumChannels());
    if (! fade.isFull() || ! depthRamp.isSettled())
    {
        processMoving (audio, channels);
        return;
    }

    // Fully in, the delayed sample replaces the input outright. The input goes into the line
    // first, since the same buffer then receives the output.
    const float depth = depthRamp.getCurrent();
    const float increment = twoPi * vibratoHz / (float) sampleRate;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, writePosition, audio.getSample (ch, i));

        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, delayedSample (ch, depth, ch == 0 ? phaseL : phaseR));

        advance (increment);
    }
}

void ModulatedDelayLine::processMoving (juce::AudioBuffer<float>& audio, int channels) noexcept
{
    const int size = buffer.getNumSamples();
    const float increment = twoPi * vibratoHz / (float) sampleRate;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, writePosition, audio.getSample (ch, i));
        filled = juce::jmin (filled + 1, size);

        const float depth = depthRamp.next();
        // A fade-in waits until the line has been written through once, so that the silence left
        // by restart() is not heard as a dropout.
        const float weight = fade.next (filled >= size);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = audio.getSample (ch, i);
            audio.setSample (ch, i, x + weight * (delayedSample (ch, depth, ch == 0 ? phaseL : phaseR) - x));
        }

        advance (increment);
    }
}

//==============================================================================
InstrumentReverb::Stage InstrumentReverb::stageOf (int algorithm) noexcept
{
    // Bloom and Swell share a stage, so a change between them alters only the core's voicing and
    // the rise time. Room, Hall and Plate take the default.
    switch (algorithm)
    {
        case spring: return springStage;
        case shimmer: return shimmerStage;
        case cloud: return cloudStage;
        case bloom:
        case swell: return swellStage;
        case lofi: return lofiStage;
        default: return vibratoStage;
    }
}

bool InstrumentReverb::Voicing::operator== (const Voicing& other) const noexcept
{
    // Compared exactly: the same settings compute the same values, and a tiny difference merely
    // starts another glide.
    return roomSize == other.roomSize && damping == other.damping && width == other.width
        && lowShelfDb == other.lowShelfDb && highShelfDb == other.highShelfDb;
}

void InstrumentReverb::prepare (double rate, int blockSize)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    preparedBlockSize = juce::jmax (1, blockSize);

    for (auto& core : cores)
        core.prepare (sampleRate);
    cloudCore.prepare (sampleRate);
    shifter.prepare (sampleRate);

    // The second core's voicing is fixed; only its input and its share of the mix change while
    // playing.
    cloudCore.setRoomSize (0.9f);
    cloudCore.setDamping (0.25f);
    cloudCore.setWidth (1.0f);
    cloudCore.setTone (0.0f, -1.5f, 0.0f);

    // The work buffers hold one prepared block; process() cuts longer input into slices so that
    // none of them is overrun.
    cloudBuffer.setSize (2, preparedBlockSize, false, false, true);
    shimmerBuffer.setSize (2, preparedBlockSize, false, false, true);
    stageBuffer.setSize (2, preparedBlockSize, false, false, true);
    coreBuffer.setSize (2, preparedBlockSize, false, false, true);
    coreFade.prepare ((int) std::lround (stageFadeSeconds * sampleRate));
    retireFade.prepare ((int) std::lround (retireFadeSeconds * sampleRate));
    const int shimmerFadeSamples = (int) std::lround (shimmerFadeSeconds * sampleRate);
    shimmerFade.prepare (shimmerFadeSamples);
    pitchFade.prepare (shimmerFadeSamples);
    springFade.prepare ((int) std::lround (stageFadeSeconds * sampleRate));
    cloudInputFade.prepare ((int) std::lround (stageFadeSeconds * sampleRate));
    stageFade.prepare ((int) std::lround (stageFadeSeconds * sampleRate));
    for (auto* ramp : { &cloudAmount, &shimmerAmount, &springAmount, &noiseRamp, &lowCutSetting, &highCutSetting })
        ramp->prepare (sampleRate);
    lowCut.prepare (sampleRate);
    highCut.prepare (sampleRate);
    voicingSteps = juce::jmax (1, (int) std::lround (voicingGlideSeconds * sampleRate / voicingStepSamples));

    modulatedDelay.prepare (sampleRate);
    lofiDelay.prepare (sampleRate);

    // 7 ms is 336 samples at 48000 Hz; the ring of 340 is a little longer, so reading and writing
    // touch different slots.
    springDelay = (int) std::lround (0.007 * sampleRate);
    springBuffer.setSize (2, springDelay + 4, false, false, true);

    swellEnvelope.prepare (sampleRate);
    swellGainBuffer.setSize (1, preparedBlockSize, false, false, true);
    levelBuffer.setSize (1, preparedBlockSize, false, false, true);

    // The flag goes up first so that updateVoicing() applies everything at once, and the units are
    // prepared before that call because rise time, cut designs and vibrato depth depend on the new
    // rate.
    fresh = true;
    updateVoicing();
    reset();
}

void InstrumentReverb::reset()
{
    for (auto& core : cores)
        core.reset();
    // No hand-over is under way any more: the core in use gets the whole input, and a glide in
    // progress ends at its target.
    coreFade.setFull();
    retireFade.reset();
    swapPending = retiring = false;
    voicingNow = voicingTarget;
    voicingStepsLeft = 0;
    applyVoicing (cores[coreInUse], voicingNow);

    stage = stageOf (algorithm);
    outgoingStage = noStage;
    stageFade.setFull();
    // Every stage is emptied, not only the current one. The resets below must come after this:
    // restartStage() leaves the delay lines marked as not fresh, and it marks the swell as
    // starting, which is withdrawn further down.
    for (auto s : { vibratoStage, springStage, shimmerStage, cloudStage, swellStage, lofiStage })
        restartStage (s);
    modulatedDelay.reset();
    lofiDelay.reset();
    swellEnvelope.reset();
    swellStarting = false;
    swellGainBuffer.clear();

    for (auto* ramp : { &cloudAmount, &shimmerAmount, &springAmount, &noiseRamp, &lowCutSetting, &highCutSetting })
        ramp->snap();
    lowCut.reset();
    highCut.reset();
    lowCut.snapTo (designLowCut (lowCutSetting.getCurrent()));
    highCut.snapTo (designHighCut (highCutSetting.getCurrent()));
    // Both count as running; the first block stops whichever its algorithm does without before any
    // sound passes.
    lowCutRunning = highCutRunning = true;
    fresh = true;
}

// A stage switched in while sound plays: nothing of what it held before plays again, and what needs filling
// fills before it is heard.
void InstrumentReverb::restartStage (Stage which) noexcept
{
    switch (which)
    {
        case vibratoStage: modulatedDelay.restart(); break;
        case springStage:
            springBuffer.clear();
            springPosition = 0;
            springFilled = 0;
            springFade.reset();
            break;
        case shimmerStage:
            // With the pitch fade at rest, processShimmer() resets the shifter itself once a
            // pitched copy starts.
            shimmerFade.reset();
            pitchFade.reset();
            break;
        case cloudStage:
            cloudCore.reset();
            cloudInputFade.reset();
            break;
        // The input's level is not known here; processSlice() sets the envelope from the next
        // block.
        case swellStage: swellStarting = true; break;
        case lofiStage:
            lofiDelay.restart();
            // At 0, the next sample is captured at once, so the cleared held values are not
            // played.
            holdCounterL = holdCounterR = 0;
            heldL = heldR = 0.0f;
            noiseRamp.setTargetAndSnap (0.0f);
            break;
        case noStage: break;
    }
}

void InstrumentReverb::setAlgorithm (int newAlgorithm)
{
    newAlgorithm = juce::jlimit (0, numAlgorithms - 1, newAlgorithm);
    if (newAlgorithm == algorithm)
        return;

    algorithm = newAlgorithm;
    // While sound rings, the new voicing goes to the other core. This must be decided before
    // updateVoicing(), because setMainVoicing() would otherwise start a glide on the core that
    // still rings with the old algorithm.
    if (! fresh && ! cores[coreInUse].isIdle())
        swapPending = true;
    updateVoicing();
}

void InstrumentReverb::setDecay (float value)
{
    value = clampPercent (value);
    if (juce::approximatelyEqual (value, decay))
        return;
    decay = value;
    updateVoicing();
}

void InstrumentReverb::setParam1 (float value)
{
    // What the three parameters do depends on the algorithm; updateVoicing() sorts them out. The
    // stored values survive a change of algorithm, so the new one starts from them.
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

void InstrumentReverb::updateVoicing()
{
    const float d = decay / 100.0f;
    const auto& v = coreVoicings[algorithm];
    setMainVoicing ({ v.roomBase + v.roomSpan * d, v.damping, v.width, v.lowShelfDb, v.highShelfDb });

    // Param 3 sets the rise: 50 to 3000 ms for Bloom and 20 to 1500 ms for Swell, so a value of 50
    // gives Bloom 1525 ms. The shifter runs at full mix because processShimmer() does the
    // blending.
    if (algorithm == shimmer)
        shifter.setMix (100.0f);
    else if (algorithm == bloom)
        swellEnvelope.setRiseMs (50.0f + 2950.0f * param3 / 100.0f);
    else if (algorithm == swell)
        swellEnvelope.setRiseMs (20.0f + 1480.0f * param3 / 100.0f);

    // Param 1 is the hold length in Lofi and the low cut elsewhere. Only the part in use is
    // updated; the other catches up on a change of algorithm, which comes through here again.
    if (algorithm == lofi)
        updateLofiHold();
    else
        updateLowCut();

    // At pitch 0 the copy is the plain reverb; the shifter keeps its last pitch while the copy fades there.
    if (algorithm == shimmer && param2 > 0.0f)
        shifter.setSemitones (param2 * 24.0f / 100.0f);
    else if (algorithm == lofi)
        updateLofiNoise();
    else if (algorithm != shimmer)
        updateHighCut();

    // The other algorithms use param 3 differently, so the depth is left as it was, and a vibrato
    // stage that is fading out keeps its own.
    if (algorithm == room || algorithm == hall || algorithm == plate || algorithm == lofi)
        updateModulationDepth();
}

// Silent, the core in use takes a new voicing at once; sounding, it glides there in steps of a few samples,
// unless a new algorithm brings the voicing on the other core.
void InstrumentReverb::setMainVoicing (const Voicing& voicing) noexcept
{
    auto& core = cores[coreInUse];
    // An equal voicing is ignored only while the core sounds. Fresh or idle, it is applied all the
    // same, since a glide may not have reached it yet.
    if (voicing == voicingTarget && ! fresh && ! core.isIdle())
        return;

    voicingTarget = voicing;
    if (fresh || core.isIdle())
    {
        voicingNow = voicing;
        voicingStepsLeft = 0;
        applyVoicing (core, voicing);
    }
    else if (! swapPending)
    {
        // A full set of steps, counted from where the voicing is now, so a change in mid-glide
        // causes no jump. With a swap pending only the target is kept, and startPendingSwap()
        // applies it.
        voicingStepsLeft = voicingSteps;
    }
}

void InstrumentReverb::applyVoicing (ReverbCore& core, const Voicing& v) noexcept
{
    core.setRoomSize (v.roomSize);
    core.setDamping (v.damping);
    core.setWidth (v.width);
    core.setTone (v.lowShelfDb, v.highShelfDb, 0.0f);
}

dspmath::Biquad InstrumentReverb::designLowCut (float value) const noexcept
{
    // An exponential sweep: 0 gives 20 Hz, 50 about 141 Hz and 100 gives 1000 Hz.
    return dspmath::makeHighPass (sampleRate, 20.0f * std::pow (50.0f, value / 100.0f));
}

dspmath::Biquad InstrumentReverb::designHighCut (float value) const noexcept
{
    // 0 gives 800 Hz, 50 about 3795 Hz and 100 gives 18000 Hz, so the highest setting is the most
    // open.
    return dspmath::makeLowPass (sampleRate, 800.0f * std::pow (22.5f, value / 100.0f));
}

void InstrumentReverb::updateLowCut()
{
    // Only the target moves here; processCut() redesigns the filter as the setting glides.
    lowCutSetting.setTarget (param1);
    if (fresh)
    {
        lowCutSetting.snap();
        lowCut.snapTo (designLowCut (param1));
    }
}

void InstrumentReverb::updateHighCut()
{
    highCutSetting.setTarget (param2);
    if (fresh)
    {
        highCutSetting.snap();
        highCut.snapTo (designHighCut (param2));
    }
}

void InstrumentReverb::updateLofiHold() noexcept
{
    // 0 holds each value for one sample, which changes nothing; 100 holds it for 20.
    holdLength = juce::jmax (1, (int) std::lround (param1 * 19.0f / 100.0f + 1.0f));
}

void InstrumentReverb::updateLofiNoise() noexcept
{
    noiseLevel = param2 / 100.0f * maxLofiNoise;
}

void InstrumentReverb::updateModulationDepth() noexcept
{
    // Depth in samples: param 3 at 50 gives 0.003 · 48000 · 0.5 = 72 at 48000 Hz.
    // ModulatedDelayLine::prepare() sizes its line for the same 3 ms maximum, so the two must
    // change together.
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
        // The slice refers to the caller's samples, so the result lands in place.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), channels, start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        processSlice (slice);
    }
}

void InstrumentReverb::processSlice (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int h = juce::jmin (2, buffer.getNumChannels());

    // A new algorithm's stage: at once before any sound, else a cross-fade (one at a time; a switch during
    // one waits for it to end).
    const Stage wanted = stageOf (algorithm);
    // The comparison is made again on every slice, so of several changes during a cross-fade only
    // the latest gets its stage.
    if (wanted != stage && outgoingStage == noStage)
    {
        if (! fresh)
        {
            outgoingStage = stage;
            restartStage (wanted);
            stageFade.reset();
            stageFade.setOn (true);
        }
        stage = wanted;
    }

    // Measured before the core runs, so the swell follows the dry input and not the reverb's own
    // tail. Mono reads channel 0 as both sides. An outgoing swell stage still needs its gains.
    if (stage == swellStage || outgoingStage == swellStage)
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (h - 1);
        auto* levels = levelBuffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            levels[i] = dspmath::pairLevelDb (left[i], right[i]);
        if (swellStarting)
        {
            // Starting from the block's loudest level keeps notes that already sound from passing
            // for an onset.
            swellEnvelope.startAt (juce::FloatVectorOperations::findMaximum (levels, n));
            swellStarting = false;
        }
        swellEnvelope.process (levels, swellGainBuffer.getWritePointer (0), n);
    }

    processMainCore (buffer);

    // Lofi does without both cuts and Shimmer without the high one, because the parameters that
    // set them serve another purpose there.
    processCut (lowCut, lowCutRunning, stage != lofiStage, lowCutSetting, &InstrumentReverb::designLowCut, buffer);
    processCut (highCut, highCutRunning, stage != shimmerStage && stage != lofiStage, highCutSetting,
                &InstrumentReverb::designHighCut, buffer);

    if (outgoingStage == noStage)
    {
        processStage (stage, buffer, h);
    }
    else
    {
        // Both stages need the same input and work in place, so the outgoing one gets a copy. It
        // has a buffer of its own because Shimmer and Cloud fill their work buffers meanwhile.
        juce::AudioBuffer<float> old (stageBuffer.getArrayOfWritePointers(), h, n);
        for (int ch = 0; ch < h; ++ch)
            old.copyFrom (ch, 0, buffer, ch, 0, n);
        processStage (outgoingStage, old, h);
        processStage (stage, buffer, h);

        for (int i = 0; i < n; ++i)
        {
            const float w = stageFade.next (true);
            for (int ch = 0; ch < h; ++ch)
            {
                const float from = old.getSample (ch, i);
                buffer.setSample (ch, i, from + w * (buffer.getSample (ch, i) - from));
            }
        }
        if (stageFade.isFull())
            outgoingStage = noStage;
    }

    // Comes last, because the cuts and stages above read the flag to choose between starting at
    // once and fading in.
    fresh = false;
}

// Once the other core is free (idle, or its tail faded out), it takes the new voicing from silence and the
// input moves over to it.
void InstrumentReverb::startPendingSwap() noexcept
{
    // One hand-over at a time: the next waits until the input has moved over completely.
    if (! swapPending || ! coreFade.isFull())
        return;

    auto& other = cores[1 - coreInUse];
    // The other core may still ring from the change before. Its tail is faded out first, as a
    // reset while it sounds would cut it off abruptly.
    if (! other.isIdle() && ! retiring)
    {
        retiring = true;
        retireFade.setFull();
        retireFade.setOn (false);
    }
    if (! other.isIdle() && ! retireFade.isAtRest())
        return;

    other.reset();
    // The latest target counts, so several changes of algorithm during the wait end in one swap.
    voicingNow = voicingTarget;
    voicingStepsLeft = 0;
    applyVoicing (other, voicingNow);
    coreInUse = 1 - coreInUse;
    coreFade.reset();
    coreFade.setOn (true);
    swapPending = retiring = false;
}

void InstrumentReverb::processMainCore (juce::AudioBuffer<float>& buffer) noexcept
{
    startPendingSwap();

    auto& inUse = cores[coreInUse];
    auto& other = cores[1 - coreInUse];
    const bool crossfading = ! coreFade.isFull();
    // Two cores run only while one hands over to the other or the former one still rings.
    if (! crossfading && other.isIdle())
    {
        processGliding (inUse, buffer);
        return;
    }

    // The other core hears what the one in use does not, and rings on with it.
    const int n = buffer.getNumSamples(), h = juce::jmin (2, buffer.getNumChannels());
    juce::AudioBuffer<float> rest (coreBuffer.getArrayOfWritePointers(), h, n);
    if (crossfading)
    {
        for (int i = 0; i < n; ++i)
        {
            // The two shares add up to the input: x = 0.8 at w = 0.25 sends 0.2 to the new core
            // and 0.6 to the old one.
            const float w = coreFade.next (true);
            for (int ch = 0; ch < h; ++ch)
            {
                const float x = buffer.getSample (ch, i);
                rest.setSample (ch, i, x - w * x);
                buffer.setSample (ch, i, w * x);
            }
        }
    }
    else
    {
        rest.clear();
    }

    processGliding (inUse, buffer);
    other.process (rest);

    // A retiring tail is scaled down to silence; otherwise it is added in full and dies away by
    // itself.
    if (retiring)
        for (int i = 0; i < n; ++i)
        {
            const float g = retireFade.next (true);
            for (int ch = 0; ch < h; ++ch)
                buffer.getWritePointer (ch)[i] += g * rest.getSample (ch, i);
        }
    else
        for (int ch = 0; ch < h; ++ch)
            buffer.addFrom (ch, 0, rest, ch, 0, n);
}

void InstrumentReverb::processGliding (ReverbCore& core, juce::AudioBuffer<float>& buffer) noexcept
{
    if (voicingStepsLeft == 0)
    {
        core.process (buffer);
        return;
    }

    const int n = buffer.getNumSamples();
    for (int start = 0; start < n;)
    {
        // With 20 samples and two steps left the pieces are 8, 8 and 4: once the glide ends, the
        // remainder runs in one piece.
        const int length = voicingStepsLeft > 0 ? juce::jmin (voicingStepSamples, n - start) : n - start;
        if (voicingStepsLeft > 0)
        {
            // Dividing by the steps still left makes the path straight: from 0 to 1 in four steps
            // it takes 1/4, then 1/3 of the rest and so on, which gives 0.25, 0.5, 0.75 and 1.
            const float share = 1.0f / (float) voicingStepsLeft--;
            auto towards = [share] (float now, float target) { return now + share * (target - now); };
            voicingNow = { towards (voicingNow.roomSize, voicingTarget.roomSize), towards (voicingNow.damping, voicingTarget.damping),
                           towards (voicingNow.width, voicingTarget.width), towards (voicingNow.lowShelfDb, voicingTarget.lowShelfDb),
                           towards (voicingNow.highShelfDb, voicingTarget.highShelfDb) };
            // Lands exactly on the target, whatever rounding the steps have gathered.
            if (voicingStepsLeft == 0)
                voicingNow = voicingTarget;
            applyVoicing (core, voicingNow);
        }

        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        core.process (part);
        start += length;
    }
}

// A cut the algorithm does without glides to flat and then rests; taken up again, it starts clean from flat.
void InstrumentReverb::processCut (InstrumentBiquad& filter, bool& running, bool used, GainRamp& setting,
                                   dspmath::Biquad (InstrumentReverb::*design) (float) const,
                                   juce::AudioBuffer<float>& buffer) noexcept
{
    if (used && ! running)
    {
        // The target may have moved while the filter rested. With nothing heard the setting can
        // jump, and the filter's glide from flat covers the entry.
        setting.snap();
        filter.startFlat();
        filter.glideTo ((this->*design) (setting.getCurrent()));
        running = true;
    }
    else if (! used && running)
    {
        if (fresh)
            running = false;
        else
            filter.glideToFlat();
    }

    if (! running)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int n = buffer.getNumSamples();
    // An unused filter keeps running until it is flat, so it drops out without a step in the
    // sound.
    if (! used || setting.isSettled())
    {
        filter.process (left, right, n);
        if (! used && filter.isFlat())
            running = false;
        return;
    }

    for (int start = 0; start < n; start += cutStepSamples)
    {
        const int length = juce::jmin (cutStepSamples, n - start);
        // The ramp advances sample by sample, so its duration does not depend on the piece length;
        // the filter then heads for the design at the end of the piece. A block of 40 gives pieces
        // of 16, 16 and 8.
        for (int i = 0; i < length; ++i)
            setting.next();
        filter.glideTo ((this->*design) (setting.getCurrent()), length);
        filter.process (left + start, right != nullptr ? right + start : nullptr, length);
    }
}

void InstrumentReverb::processStage (Stage which, juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    switch (which)
    {
        case vibratoStage:
            modulatedDelay.process (buffer, modulationDepth);
            break;

        case springStage:
            processSpring (buffer, channels);
            break;

        case shimmerStage:
            processShimmer (buffer, channels);
            break;

        case cloudStage:
            processCloud (buffer, channels);
            break;

        case swellStage:
        {
            // processSlice() has already written one gain per sample for this block.
            const auto* gains = swellGainBuffer.getReadPointer (0);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gains, buffer.getNumSamples());
            break;
        }

        case lofiStage:
            // The hold and its noise come first, so the vibrato bends both. The delay line is
            // Lofi's own, since the vibrato stage may be cross-fading with this one.
            processLofi (buffer, channels);
            lofiDelay.process (buffer, modulationDepth);
            break;

        case noStage:
            break;
    }
}

void InstrumentReverb::processSpring (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const float amount = param3 / 100.0f;
    const bool wanted = amount > 0.001f;
    if (wanted)
    {
        if (springFade.isAtRest())
        {
            // After a rest the line holds sound from before it: the slap waits for 7 ms of new sound.
            if (! fresh && springFilled > 0)
            {
                springBuffer.clear();
                springPosition = 0;
                springFilled = 0;
            }
            // Param 3 at 100 gives 0.5, an even mix of direct and delayed sound.
            springAmount.setTargetAndSnap (amount * 0.5f);
            if (fresh)
                springFade.setFull();
        }
        springAmount.setTarget (amount * 0.5f);
    }
    springFade.setOn (wanted);

    if (springFade.isAtRest())
        return;

    const int size = springBuffer.getNumSamples();
    const int n = buffer.getNumSamples();
    const bool settled = springFade.isFull() && springAmount.isSettled();
    const float steady = springAmount.getCurrent();

    for (int i = 0; i < n; ++i)
    {
        // At 48000 Hz and position 10 this is 10 − 336 = −326, wrapped to 14 in the ring of 340.
        int readPosition = springPosition - springDelay;
        if (readPosition < 0)
            readPosition += size;

        float t = steady;
        if (! settled)
        {
            // The count includes the sample written below. At 337, with a delay of 336, the slot
            // read holds the first new sample, and only then may a fade-in begin.
            springFilled = juce::jmin (springFilled + 1, springDelay + 1);
            t = springFade.next (springFilled > springDelay) * springAmount.next();
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = buffer.getSample (ch, i);
            const float slap = springBuffer.getSample (ch, readPosition);
            // The ring stores the input and not the mix, so there is a single slap without
            // feedback.
            springBuffer.setSample (ch, springPosition, x);
            buffer.setSample (ch, i, (1.0f - t) * x + t * slap);
        }

        if (++springPosition >= size)
            springPosition = 0;
    }
    // The steady loop does not count, so the line is marked as filled for the next block that
    // fades or glides.
    if (settled)
        springFilled = springDelay + 1;
}

void InstrumentReverb::processShimmer (juce::AudioBuffer<float>& buffer, int h) noexcept
{
    const int n = buffer.getNumSamples();
    const float amount = param3 / 100.0f;
    const bool wanted = amount > 0.001f;
    const bool shifting = param2 > 0.0f;

    bool copyStarts = false;
    if (wanted)
    {
        if (shimmerFade.isAtRest())
        {
            // The copy starts from rest, and the shifter with it: its fade waits for the shifter's fill.
            copyStarts = true;
            // Puts the pitch fade at rest, so that the branch further down resets the shifter and
            // asks for its fill anew.
            pitchFade.reset();
            shimmerAmount.setTargetAndSnap (amount);
            if (fresh) // starting together with the whole reverb, the copy is no switch: the reverb is silent too
                shimmerFade.setFull();
        }
        shimmerAmount.setTarget (amount);
    }
    shimmerFade.setOn (wanted);

    if (shimmerFade.isAtRest())
        return;

    if (shifting && pitchFade.isAtRest())
    {
        shifter.reset(); // after a rest the shifter holds sound from before it
        shimmerFilled = 0;
        shimmerFillSamples = shifter.getFillSamples (shifter.getTargetRatio());
        // With the copy not heard yet, the copy's own fade does the waiting.
        if (fresh || copyStarts)
            pitchFade.setFull();
    }
    pitchFade.setOn (shifting);

    // Also true while the pitch fades out after param 2 went to 0: the shifter runs on until the
    // plain copy has taken over.
    const bool pitched = ! pitchFade.isAtRest();
    juce::AudioBuffer<float> shifted (shimmerBuffer.getArrayOfWritePointers(), h, n);
    if (pitched)
    {
        for (int ch = 0; ch < h; ++ch)
            shifted.copyFrom (ch, 0, buffer, ch, 0, n);
        shifter.process (shifted);
    }

    for (int i = 0; i < n; ++i)
    {
        // Both fades hold until the shifter has taken in its fill; an unpitched copy has nothing
        // to wait for.
        const bool filled = ! pitched || shimmerFilled >= shimmerFillSamples;
        shimmerFilled = juce::jmin (shimmerFilled + 1, shimmerFillSamples);
        const float gain = shimmerFade.next (filled) * shimmerAmount.next();
        const float p = pitched ? pitchFade.next (filled) : 0.0f;
        for (int ch = 0; ch < h; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            const float x = samples[i];
            float copy = x;
            if (pitched)
                copy = p >= 1.0f ? shifted.getSample (ch, i) : x + p * (shifted.getSample (ch, i) - x);
            // The copy comes on top of the full reverb: unpitched and at gain 0.5 it makes 1.5 ·
            // x.
            samples[i] = x + gain * copy;
        }
    }
}

void InstrumentReverb::processCloud (juce::AudioBuffer<float>& buffer, int h) noexcept
{
    const float amount = param3 / 100.0f;
    const bool wanted = amount > 0.001f;
    if (wanted && cloudInputFade.isAtRest())
    {
        cloudCore.reset(); // after a rest its tail is from before it
        if (fresh)
            cloudInputFade.setFull();
    }
    cloudInputFade.setOn (wanted);

    // Switching off closes the core's input and glides its share to 0 at the same time, so the
    // tail leaves with the share.
    cloudAmount.setTarget (wanted ? amount : 0.0f);
    if (fresh)
        cloudAmount.snap();

    if (cloudAmount.isSettled() && cloudAmount.getCurrent() <= 0.0f)
    {
        // Fully out, the input fade is put to rest, so the next start finds it there and clears
        // the core.
        cloudInputFade.reset();
        return;
    }

    const int n = buffer.getNumSamples();
    juce::AudioBuffer<float> second (cloudBuffer.getArrayOfWritePointers(), h, n);
    // The second core is fed with the main reverb's output, so the two run in series.
    for (int ch = 0; ch < h; ++ch)
        second.copyFrom (ch, 0, buffer, ch, 0, n);
    if (! cloudInputFade.isFull())
        for (int i = 0; i < n; ++i)
        {
            const float w = cloudInputFade.next (true);
            for (int ch = 0; ch < h; ++ch)
                second.getWritePointer (ch)[i] *= w;
        }
    cloudCore.process (second);

    if (cloudAmount.isSettled())
    {
        // An amount of 0.3 leaves 0.7 of the main reverb and adds 0.3 of the second.
        const float a = cloudAmount.getCurrent();
        for (int ch = 0; ch < h; ++ch)
        {
            buffer.applyGain (ch, 0, n, 1.0f - a);
            buffer.addFrom (ch, 0, second, ch, 0, n, a);
        }
        return;
    }

    float gains[rampChunk];
    for (int start = 0; start < n; start += rampChunk)
    {
        const int length = juce::jmin (rampChunk, n - start);
        cloudAmount.fill (gains, length);
        for (int ch = 0; ch < h; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch, start);
            const auto* wet = second.getReadPointer (ch, start);
            for (int i = 0; i < length; ++i)
                samples[i] = (1.0f - gains[i]) * samples[i] + gains[i] * wet[i];
        }
    }
}

void InstrumentReverb::processLofi (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        // Counter and held value outlive the block, so the hold pattern runs on across block
        // borders.
        int& counter = ch == 0 ? holdCounterL : holdCounterR;
        float& held = ch == 0 ? heldL : heldR;

        for (int i = 0; i < n; ++i)
        {
            // With a length of 3 the input a, b, c, d becomes a, a, a, d. A new length counts from
            // the next capture.
            if (counter < 1)
            {
                held = samples[i];
                counter = holdLength;
            }
            samples[i] = held;
            --counter;
        }
    }

    noiseRamp.setTarget (noiseLevel);
    if (fresh)
        noiseRamp.snap();

    if (noiseRamp.isSettled())
    {
        const float level = noiseRamp.getCurrent();
        // At or below this level no noise is added and no random numbers are drawn.
        if (level > 1.0e-4f)
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* samples = buffer.getWritePointer (ch);
                for (int i = 0; i < n; ++i)
                    samples[i] += (2.0f * random.nextFloat() - 1.0f) * level;
            }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // One level per frame for both channels, but a random value for each, so the noise differs
        // between left and right.
        const float level = noiseRamp.next();
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer (ch)[i] += (2.0f * random.nextFloat() - 1.0f) * level;
    }
}
