/*
 * Shifts pitch and formants independently with a phase vocoder working on the mono sum. process
 * feeds input and dry rings sample by sample, calls processFrame once per hop, and reads the
 * result back from overlap-add rings. processFrame splits each spectrum into a smooth envelope and
 * the detail around it, moves the two by their own ratios and rebuilds the sound with running
 * phases. A loudness gain then matches the wet signal to the delayed dry one before they are
 * mixed. prepare must come first, since it sizes the rings and work vectors.
 */
#include "SpectralVoiceShifter.h"

#include "DspMath.h"

#include <cmath>

namespace
{
// Positions wrap with a bit mask, which works only for a power of two.
constexpr int ringSize = 8192; // input history and overlap-add rings: four frames, a power of two
constexpr int topBin = SpectralVoiceShifter::binCount - 1;
constexpr float magnitudeFloor = 1.0e-9f;
// Below this window power the output is not divided, since a tiny divisor would blow up the edges
// of the first frame.
constexpr float windowPowerFloor = 0.05f;
constexpr float powerFloor = 1.0e-10f;
// The loudness match can take the wet signal down by 6 dB or up by 12 dB at most.
constexpr float minimumLoudnessGain = 0.5f;
constexpr float maximumLoudnessGain = 4.0f;
constexpr double liftSeconds = 0.003; // envelope detail kept by the lifter: quefrencies below 3 ms
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

template <typename T>
void zero (std::vector<T>& v) noexcept
{
    std::fill (v.begin(), v.end(), T {});
}
} // namespace

SpectralVoiceShifter::SpectralVoiceShifter()
{
    window.resize ((size_t) frameSize);
    // A Hann window, zero at both ends. It is applied before the analysis and again after the
    // synthesis, hence the squared window in the power ring.
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / (frameSize - 1)));
}

void SpectralVoiceShifter::prepare (double rate)
{
    sampleRate = rate;
    fifoSize = accumulatorSize = ringSize;

    inputFifo.assign ((size_t) fifoSize, 0.0f);
    outputAccumulator.assign ((size_t) accumulatorSize, 0.0f);
    windowPowerAccumulator.assign ((size_t) accumulatorSize, 0.0f);
    dryRingL.assign ((size_t) dryDelaySamples, 0.0f);
    dryRingR.assign ((size_t) dryDelaySamples, 0.0f);
    previousPhase.assign ((size_t) binCount, 0.0f);
    synthesisPhase.assign ((size_t) binCount, 0.0f);

    for (auto* v : { &frame, &cepstrum, &synthesisFrame })
        v->assign ((size_t) frameSize, 0.0f);
    for (auto* v : { &spectrum, &cepstrumSpectrum, &synthesisSpectrum })
        v->assign ((size_t) binCount, Complex {});
    for (auto* v : { &logMagnitude, &envelope, &fineStructure, &frequency, &shiftedFine, &shiftedFrequency, &warpedEnvelope })
        v->assign ((size_t) binCount, 0.0f);

    powerSmoothing = dspmath::onePoleStepSize (0.08, rate);
    gainSmoothing = dspmath::onePoleStepSize (0.01, rate);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    runningMix.prepare (rate);
    reset();
}

// Unlike clearRings alone, this also puts the fade at rest, so the next block with a mix above 0
// starts afresh.
void SpectralVoiceShifter::reset() noexcept
{
    clearRings();
    fade.reset();
}

void SpectralVoiceShifter::clearRings() noexcept
{
    zero (inputFifo);
    zero (outputAccumulator);
    zero (windowPowerAccumulator);
    zero (dryRingL);
    zero (dryRingR);
    zero (previousPhase);
    zero (synthesisPhase);
    fifoPosition = outputPosition = dryPosition = 0;
    hasPreviousFrame = false;
    // The first frame waits for a full frame of input; later ones follow every hop.
    hopCountdown = frameSize;
    loudnessGain = 1.0f;
    dryPower = wetPower = 0.0f;
    filled = 0;
}

void SpectralVoiceShifter::setPitchSemitones (float semitones) noexcept
{
    // Equal temperament: +12 semitones give ratio 2, −12 give 0.5.
    pitchRatio = std::pow (2.0f, semitones / 12.0f);
}

void SpectralVoiceShifter::setFormantSemitones (float semitones) noexcept
{
    formantRatio = std::pow (2.0f, semitones / 12.0f);
}

// Writes the same ratio as setFormantSemitones, so the later call wins. 20 % gives 1.2.
void SpectralVoiceShifter::setFormantShiftPercent (float percent) noexcept
{
    formantRatio = 1.0f + percent / 100.0f;
}

void SpectralVoiceShifter::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

// Stretches a curve over the bins by reading backwards: bin i takes the value at i / ratio,
// interpolated. At ratio 1.25, bin 101 reads 80.8, which is 0.2 of bin 80 plus 0.8 of bin 81. Past
// the top bin the result is the last value or 0, as clampTop says; a ratio of 0 or less gives
// zeros throughout.
void SpectralVoiceShifter::remapBins (const float* source, float ratio, bool clampTop, float* out) noexcept
{
    for (int i = 0; i < binCount; ++i)
    {
        const float position = ratio > 0.0f ? (float) i / ratio : -1.0f;
        if (position < 0.0f)
        {
            out[i] = 0.0f;
        }
        else if (position > (float) topBin)
        {
            out[i] = clampTop ? source[topBin] : 0.0f;
        }
        else
        {
            const int lower = (int) position;
            const int upper = juce::jmin (lower + 1, topBin);
            const float f = position - (float) lower;
            out[i] = (1.0f - f) * source[lower] + f * source[upper];
        }
    }
}

void SpectralVoiceShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (! isPrepared() || channels == 0)
        return;

    if (mix > 0.0f)
    {
        if (fade.isAtRest())
        {
            clearRings(); // starting after a pause: the rings hold audio from before it
            // Snapped, because the fade already smooths the start. With the mix at 0 the target is
            // left alone, so a fade-out keeps its last mix.
            runningMix.setTargetAndSnap (mix);
        }
        runningMix.setTarget (mix);
    }
    fade.setOn (mix > 0.0f);

    if (fade.isAtRest())
        return;

    const int fifoMask = fifoSize - 1, accumulatorMask = accumulatorSize - 1, dryMask = dryDelaySamples - 1;
    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        // A NaN let in here would stay in the running power averages and spoil every later sample.
        const float l = dspmath::finiteOrZero (left[n]);
        const float r = right != nullptr ? dspmath::finiteOrZero (right[n]) : l;

        // Read before the slot is overwritten, so the dry delay is exactly the ring's length.
        const float oldL = dryRingL[(size_t) dryPosition], oldR = dryRingR[(size_t) dryPosition];
        dryRingL[(size_t) dryPosition] = l;
        dryRingR[(size_t) dryPosition] = r;
        dryPosition = (dryPosition + 1) & dryMask;

        // Only the mono sum is shifted; the same wet signal goes to both outputs, and the stereo
        // image survives in the dry share.
        inputFifo[(size_t) fifoPosition] = right != nullptr ? 0.5f * (l + r) : l;
        fifoPosition = (fifoPosition + 1) & fifoMask;

        if (--hopCountdown <= 0)
        {
            // Runs after the newest sample is stored and before the output is read, because the
            // frame is added from the current output position on.
            processFrame();
            hopCountdown += hopSize;
        }

        const float w = windowPowerAccumulator[(size_t) outputPosition];
        const float y = outputAccumulator[(size_t) outputPosition];
        // Emptied once read: the ring comes round again, and new frames would otherwise add to old
        // audio.
        windowPowerAccumulator[(size_t) outputPosition] = 0.0f;
        outputAccumulator[(size_t) outputPosition] = 0.0f;
        outputPosition = (outputPosition + 1) & accumulatorMask;
        // Dividing by the summed window power undoes the two windowings, whatever number of frames
        // overlaps here.
        const float wet = w > windowPowerFloor ? y / w : y;

        const float d = right != nullptr ? 0.5f * (oldL + oldR) : oldL;
        dryPower += powerSmoothing * (d * d - dryPower);
        wetPower += powerSmoothing * (wet * wet - wetPower);
        // A dry power of 0.04 against a wet power of 0.01 asks for a gain of 2. When either is
        // nearly silent the ratio means nothing, so the gain holds.
        const float target = dryPower > powerFloor && wetPower > powerFloor
                                 ? juce::jlimit (minimumLoudnessGain, maximumLoudnessGain, std::sqrt (dryPower / wetPower))
                                 : loudnessGain;
        loudnessGain += gainSmoothing * (target - loudnessGain);

        const float m = runningMix.next();
        const float shaped = m * loudnessGain * wet;
        const float outL = (1.0f - m) * oldL + shaped;
        const float outR = (1.0f - m) * oldR + shaped;

        // Until the rings have filled, and while it fades, the input shares the output.
        const float weight = fade.next (filled >= fillSamples);
        // Counted after the fade's step, so the first fillSamples samples all pass false to it.
        filled = juce::jmin (filled + 1, fillSamples);
        // The fade runs from the undelayed input, not the delayed dry signal, so a resting shifter
        // adds no delay. At full weight the output is taken directly, free of rounding.
        left[n] = weight >= 1.0f ? outL : l + weight * (outL - l);
        if (right != nullptr)
            right[n] = weight >= 1.0f ? outR : r + weight * (outR - r);

        if (fade.isAtRest())
            break; // faded out: the rest of the block passes untouched
    }
}

// Turns the latest frame of input into one frame of output. The input position already points past
// the newest sample, so counting back a frame from it gives the oldest one.
void SpectralVoiceShifter::processFrame() noexcept
{
    const int fifoMask = fifoSize - 1, accumulatorMask = accumulatorSize - 1;
    const double fs = sampleRate;

    // 1. The newest frame, oldest sample first.
    for (int i = 0; i < frameSize; ++i)
        frame[(size_t) i] = window[(size_t) i] * inputFifo[(size_t) ((fifoPosition + i - frameSize) & fifoMask)];
    fft.forward (frame.data(), spectrum.data());

    // 2. Magnitudes, phases and instantaneous frequencies, in float and branch-free so the loop vectorises.
    // A bin's expected advance per hop, k·2π·hop/size, is k quarter turns: k mod 4 of them after wrapping.
    static_assert (hopSize * 4 == frameSize, "the expected advance below counts quarter turns");
    // At 48 kHz with a 2048 frame a bin is 23.4 Hz wide. A phase deviation of half a turn over one
    // hop is 46.9 Hz, so a measured frequency lies within two bins of its bin's centre.
    const auto binHz = (float) (fs / frameSize);
    const auto hopToHz = (float) (fs / (twoPi * hopSize));
    {
        const Complex* __restrict bins = spectrum.data();
        float* __restrict previous = previousPhase.data();
        float* __restrict instantaneous = frequency.data();
        float* __restrict logMagnitudes = logMagnitude.data();
        // The first frame has no earlier phase to compare with; a factor of 0 leaves each bin at
        // its centre frequency without a branch in the loop.
        const float known = hasPreviousFrame ? 1.0f : 0.0f;

        for (int k = 0; k < binCount; ++k)
        {
            const float re = bins[k].real(), im = bins[k].imag();
            // Spectrum values are far from float overflow, so the plain root is as good as hypot, and cheaper.
            const float m = std::sqrt (re * re + im * im);
            const float phase = dspmath::fastAtan2Finite (im, re);
            // Bin 5 turns five quarters per hop, which wraps to one quarter: 5 & 3 = 1.
            const float expected = (float) (k & 3) * juce::MathConstants<float>::halfPi;
            const float delta = dspmath::wrapPhase (phase - previous[k] - expected);
            instantaneous[k] = known * delta * hopToHz + (float) k * binHz;
            previous[k] = phase;
            // The floor keeps the logarithm of an empty bin finite, at about −20.7.
            logMagnitudes[k] = dspmath::fastLog (m + magnitudeFloor);
        }
    }
    hasPreviousFrame = true;

    // 3. Cepstral split: the liftered log spectrum is the envelope, the rest the fine structure.
    // The log spectrum is real and even, so are its cepstrum and the liftered result.
    for (int k = 0; k < binCount; ++k)
        cepstrumSpectrum[(size_t) k] = { logMagnitude[(size_t) k], 0.0f };
    fft.inverse (cepstrumSpectrum.data(), cepstrum.data());

    // Low quefrencies sit at both ends of the cepstrum, so only the middle is cleared. At 44.1 kHz
    // q is 132: 0 to 131 stay, and so do their mirror images 1917 to 2047. Clearing one side only
    // would break the symmetry that keeps the envelope real.
    const int q = juce::jmax ((int) (liftSeconds * fs), 2);
    for (int i = q; i <= frameSize - q; ++i)
        cepstrum[(size_t) i] = 0.0f;
    fft.forward (cepstrum.data(), cepstrumSpectrum.data());

    for (int k = 0; k < binCount; ++k)
    {
        envelope[(size_t) k] = cepstrumSpectrum[(size_t) k].real();
        // A difference of logs, so adding the two parts back restores the magnitude when both
        // ratios are 1.
        fineStructure[(size_t) k] = logMagnitude[(size_t) k] - envelope[(size_t) k];
    }

    // 4. Harmonics and their frequencies follow the pitch ratio, the envelope the formant ratio.
    remapBins (fineStructure.data(), pitchRatio, false, shiftedFine.data());
    remapBins (frequency.data(), pitchRatio, false, shiftedFrequency.data());
    // Remapping moves a partial to its new bin but leaves its old frequency in the value: at ratio
    // 2, a 440 Hz reading found an octave up must become 880.
    for (auto& f : shiftedFrequency)
        f *= pitchRatio;
    // Holds the top value when formants move down; a 0 here would mean a log magnitude of 0, far
    // louder than a quiet top end.
    remapBins (envelope.data(), formantRatio, true, warpedEnvelope.data());

    // 5. Resynthesis with accumulated phases, wrapped every hop: an unwrapped float phase loses its
    // fraction within minutes and the output turns to noise. Wrapped, a hop's advance (under 4000 rad
    // even at the top bin an octave up) rounds by at most 2.4e-4 rad in float.
    const auto hzToHop = (float) (twoPi * hopSize / fs);
    {
        Complex* __restrict out = synthesisSpectrum.data();
        float* __restrict phases = synthesisPhase.data();
        const float* __restrict advance = shiftedFrequency.data();
        const float* __restrict logEnvelope = warpedEnvelope.data();
        const float* __restrict logFine = shiftedFine.data();

        for (int k = 1; k < topBin; ++k)
        {
            // The phase continues from the last hop, so successive frames join up in the overlap
            // instead of cancelling.
            const float phase = dspmath::wrapPhase (phases[k] + advance[k] * hzToHop);
            phases[k] = phase;
            const float magnitude = dspmath::fastExp (logEnvelope[k] + logFine[k]);
            float sine, cosine;
            dspmath::fastSinCos (phase, sine, cosine);
            out[k] = Complex (magnitude * cosine, magnitude * sine);
        }
        // The first and last bins of a real signal's spectrum have no imaginary part, so they get
        // a magnitude without a phase.
        out[0] = { dspmath::fastExp (logEnvelope[0] + logFine[0]), 0.0f };
        out[topBin] = { dspmath::fastExp (logEnvelope[topBin] + logFine[topBin]), 0.0f };
    }
    fft.inverse (synthesisSpectrum.data(), synthesisFrame.data());

    // 6. Overlap-add, with the window power for normalisation.
    for (int i = 0; i < frameSize; ++i)
    {
        // Starts at the slot process reads next. A frame is shorter than the ring, so it never
        // overlaps itself.
        const auto index = (size_t) ((outputPosition + i) & accumulatorMask);
        outputAccumulator[index] += window[(size_t) i] * synthesisFrame[(size_t) i];
        windowPowerAccumulator[index] += window[(size_t) i] * window[(size_t) i];
    }
}
