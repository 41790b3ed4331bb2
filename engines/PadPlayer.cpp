#include "PadPlayer.h"

namespace
{
// Catmull-Rom through four neighbours; exact at frac 0, so a file at the device rate plays bit for bit.
inline float interpolate (const float* data, int length, int index, float frac, bool loop) noexcept
{
    auto at = [&] (int i) noexcept
    {
        if (i >= 0 && i < length)
            return data[i];
        if (! loop)
            return 0.0f;
        i %= length;
        return data[i < 0 ? i + length : i];
    };

    const float x0 = data[index];
    if (frac == 0.0f)
        return x0;

    // Away from the ends (nearly always) the neighbours need no checks.
    const bool inside = index >= 1 && index + 2 < length;
    const float xm1 = inside ? data[index - 1] : at (index - 1);
    const float x1 = inside ? data[index + 1] : at (index + 1);
    const float x2 = inside ? data[index + 2] : at (index + 2);
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * frac + c2) * frac + c1) * frac + x0;
}
} // namespace

//==============================================================================
void PadVoice::setSample (const PadSample* newSample) noexcept
{
    stop();

    // Waits at most for this voice's render in the current block.
    const juce::ScopedLock sl (sourceLock);
    sample.store (newSample);
    state.store (stopped);
    readPosition = 0.0;
    positionSeconds.store (0.0);
    lengthSeconds.store (newSample != nullptr && newSample->fileSampleRate > 0.0
                             ? newSample->audio.getNumSamples() / newSample->fileSampleRate
                             : 0.0);
}

void PadVoice::start() noexcept
{
    if (! hasSample())
        return;

    int expected = stopped;
    state.compare_exchange_strong (expected, playing);
}

void PadVoice::restart() noexcept
{
    if (hasSample())
        state.store (restartPending); // the audio thread rewinds before it renders the next block
}

double PadVoice::getPositionSeconds() const noexcept
{
    if (outputSampleRate.load() <= 0.0 || state.load() == restartPending)
        return 0.0;

    return positionSeconds.load();
}

double PadVoice::getLengthSeconds() const noexcept
{
    return outputSampleRate.load() > 0.0 ? lengthSeconds.load() : 0.0;
}

bool PadVoice::isAtEnd() const noexcept
{
    const double length = getLengthSeconds();
    if (outputSampleRate.load() <= 0.0 || length <= 0.0)
        return false;

    return getPositionSeconds() >= length - 0.01;
}

bool PadVoice::render (juce::AudioBuffer<float>& scratch, int numSamples, float gain) noexcept
{
    int playState = state.load();
    if (playState == stopped || numSamples <= 0)
        return false;

    // Held elsewhere only while the sample is exchanged, and the voice is stopped for that.
    const juce::ScopedTryLock sl (sourceLock);
    if (! sl.isLocked())
        return false;

    const auto* source = sample.load();
    const double outputRate = outputSampleRate.load();
    if (source == nullptr || outputRate <= 0.0)
        return false; // an unprepared voice keeps its state and sounds once prepared

    if (playState == restartPending && state.compare_exchange_strong (playState, playing))
    {
        readPosition = 0.0;
        playState = playing;
    }

    if (playState == stopped)
        return false;

    const int length = source->audio.getNumSamples();
    const bool loop = looping.load();
    const double step = source->fileSampleRate / outputRate;
    const int lastChannel = source->audio.getNumChannels() - 1;
    const float* inLeft = source->audio.getReadPointer (0);
    const float* inRight = source->audio.getReadPointer (juce::jmin (1, lastChannel));
    float* outLeft = scratch.getWritePointer (0);
    float* outRight = scratch.getWritePointer (1);

    double pos = readPosition;
    int i = 0;

    for (; i < numSamples; ++i)
    {
        if (pos >= length)
        {
            if (! loop || length <= 0)
                break;
            pos = std::fmod (pos, (double) length);
        }

        const int index = static_cast<int> (pos);
        const float frac = static_cast<float> (pos - index);
        outLeft[i] = interpolate (inLeft, length, index, frac, loop);
        outRight[i] = inRight == inLeft ? outLeft[i] : interpolate (inRight, length, index, frac, loop);
        pos += step;
    }

    if (i < numSamples)
    {
        juce::FloatVectorOperations::clear (outLeft + i, numSamples - i);
        juce::FloatVectorOperations::clear (outRight + i, numSamples - i);
    }

    const bool ended = ! loop && pos >= length;
    readPosition = ended ? (double) length : pos;
    positionSeconds.store (readPosition / source->fileSampleRate);

    if (lastGain != gain)
    {
        scratch.applyGainRamp (0, numSamples, lastGain, gain);
        lastGain = gain;
    }
    else if (gain != 1.0f)
    {
        scratch.applyGain (0, numSamples, gain);
    }

    // Played to its end: stops by itself, unless a restart or stop came in meanwhile.
    if (ended)
    {
        int expected = playing;
        state.compare_exchange_strong (expected, stopped);
    }

    return true;
}

//==============================================================================
PadPlayer::PadPlayer()
{
    for (auto& voice : voices)
        voice = std::make_unique<PadVoice>();
}

std::unique_ptr<PadSample> PadPlayer::exchangeSample (std::unique_ptr<PadSample> newSample) noexcept
{
    for (auto& voice : voices)
    {
        voice->setSample (newSample.get());
        voice->startStamp = 0;
    }

    startCounter = 0;
    queuedCount.store (0);

    std::swap (sample, newSample);
    return newSample;
}
