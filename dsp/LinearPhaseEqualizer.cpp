#include "LinearPhaseEqualizer.h"

namespace
{
constexpr int timerIntervalMs = 100;

// FFTW (3.3, as the framework plans it) allocates a buffer inside every real transform of 256 points or more;
// the convolution's transforms are four times its block, so 32-sample pieces keep the audio thread free of
// allocations whatever the host's block size.
constexpr int convolutionBlockSize = 32;

// 4-term Blackman-Harris over the taps, centred on the middle one.
double blackmanHarris (int j, int length) noexcept
{
    const double x = juce::MathConstants<double>::twoPi * j / (length - 1);
    return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
}
} // namespace

LinearPhaseEqualizer::LinearPhaseEqualizer()
    : spectrum ((size_t) (2 * fftSize), 0.0f)
{
}

LinearPhaseEqualizer::~LinearPhaseEqualizer()
{
    stopTimer();
}

void LinearPhaseEqualizer::prepare (double rate, int blockSize)
{
    const juce::ScopedLock lock (designLock);

    const double r = rate > 0.0 ? rate : 44100.0;
    sampleRate.store (r);
    pieceSize = juce::jlimit (1, convolutionBlockSize, blockSize);

    // No audio runs now: a design still waiting for the audio thread belongs to the last preparation.
    slotState.store (slotEmpty);

    // Loaded before the convolution's prepare, which runs pending loads synchronously: the first block
    // already has the filter and its 511-sample delay, never the convolution's default pass-through.
    juce::AudioBuffer<float> taps (1, numTaps);
    designTaps (r, taps.getWritePointer (0));
    convolution.loadImpulseResponse (std::move (taps), r, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution.prepare ({ r, (juce::uint32) pieceSize, 2 });

    prepared.store (true);
    rebuildRequested.store (true);
    startTimer (timerIntervalMs);
}

void LinearPhaseEqualizer::reset() noexcept
{
    convolution.reset();
}

void LinearPhaseEqualizer::timerCallback()
{
    if (rebuildRequested.exchange (false))
        rebuild();
}

void LinearPhaseEqualizer::rebuild()
{
    const juce::ScopedLock lock (designLock);

    if (! prepared.load() || source == nullptr)
        return;

    // Take back a design the audio thread has not picked up yet: this one is newer. If the audio thread
    // is picking it up right now, try again at the next tick.
    int state = slotFull;
    if (! slotState.compare_exchange_strong (state, slotEmpty) && state == slotTaking)
    {
        rebuildRequested.store (true);
        return;
    }

    const double rate = sampleRate.load();
    slotTaps.setSize (1, numTaps, false, false, true); // allocates only after the audio thread took the last one
    designTaps (rate, slotTaps.getWritePointer (0));
    slotRate = rate;
    slotState.store (slotFull);
}

void LinearPhaseEqualizer::designTaps (double rate, float* taps)
{
    if (source == nullptr)
    {
        std::fill (taps, taps + numTaps, 0.0f);
        taps[latencySamples] = 1.0f;
        return;
    }

    const auto design = source->designFromSettings (rate);
    const int half = fftSize / 2;

    // Zero-phase spectrum: the magnitude as a real number in every bin, mirrored.
    std::fill (spectrum.begin(), spectrum.end(), 0.0f);
    for (int i = 0; i <= half; ++i)
    {
        const double f = juce::jlimit (1.0, 0.5 * rate - 1.0, rate * i / fftSize);
        spectrum[(size_t) (2 * i)] = (float) design.getMagnitudeAt (f, rate);
    }
    for (int i = 1; i < half; ++i)
        spectrum[(size_t) (2 * (fftSize - i))] = spectrum[(size_t) (2 * i)];

    fft.performRealOnlyInverseTransform (spectrum.data());
    const float* impulse = spectrum.data(); // centred on sample 0, wrapping around

    // Mirror each pair so the taps are symmetric to the bit, whatever rounding the transform left.
    for (int k = 0; k <= latencySamples; ++k)
    {
        const double even = 0.5 * ((double) impulse[k] + (double) impulse[(fftSize - k) % fftSize]);
        const auto tap = (float) (blackmanHarris (latencySamples + k, numTaps) * even);
        taps[latencySamples + k] = tap;
        taps[latencySamples - k] = tap;
    }
}

void LinearPhaseEqualizer::takePendingTaps() noexcept
{
    int state = slotFull;
    if (! slotState.compare_exchange_strong (state, slotTaking))
        return;

    // A design for another rate would be resampled by the convolution and change the delay: drop it.
    if (slotRate == sampleRate.load() && slotTaps.getNumSamples() == numTaps)
    {
        // Moves the buffer without copying or allocating; the convolution's loader thread builds the engine
        // and its crossfade takes over from the old filter.
        convolution.loadImpulseResponse (std::move (slotTaps), slotRate, juce::dsp::Convolution::Stereo::no,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    }

    slotState.store (slotEmpty);
}

void LinearPhaseEqualizer::process (juce::AudioBuffer<float>& block) noexcept
{
    const int numChannels = juce::jmin (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();

    if (! prepared.load() || numChannels == 0 || numSamples == 0)
        return;

    // The convolution may only be loaded from the thread that runs it.
    takePendingTaps();

    juce::dsp::AudioBlock<float> whole (block.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);

    // The convolution runs on pieces of at most the size it was prepared for.
    for (int start = 0; start < numSamples; start += pieceSize)
    {
        auto part = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (pieceSize, numSamples - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (part));
    }
}
