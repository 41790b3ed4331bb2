#include "PadPlayer.h"

namespace
{
// Catmull-Rom through four neighbours; exact at frac 0, so a file at the device rate plays bit for bit.
inline float interpolate (const float* x, float frac) noexcept
{
    const float xm1 = x[-1], x0 = x[0], x1 = x[1], x2 = x[2];
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * frac + c2) * frac + c1) * frac + x0;
}

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void PadAudio::pointStreamAt (juce::BufferingAudioReader& stream, juce::int64 frame) noexcept
{
    // A read of no frames only moves where the reader's thread reads ahead.
    float unused[2] {};
    int* const none[2] = { reinterpret_cast<int*> (unused), reinterpret_cast<int*> (unused + 1) };
    stream.readSamples (none, 2, 0, frame, 0);
}

//==============================================================================
void PadVoice::setAudio (const PadAudio* newAudio, juce::BufferingAudioReader* newStream) noexcept
{
    stop();

    // Waits at most for this voice's render in the current block.
    const juce::ScopedLock sl (sourceLock);
    audio.store (newAudio);
    stream = newStream;
    state.store (stopped);
    readPosition = 0.0;
    positionSeconds.store (0.0);
    lengthSeconds.store (newAudio != nullptr ? newAudio->getLengthSeconds() : 0.0);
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

//==============================================================================
void PadVoice::fetchRun (const PadAudio& source, juce::int64 start, int count, float* left, float* right) noexcept
{
    const int headLength = source.head.getNumSamples();
    const bool stereo = source.head.getNumChannels() > 1;

    while (count > 0)
    {
        int done = 0;
        const juce::int64 tailStart = source.length - PadAudio::tailLength;

        if (start < headLength)
        {
            done = (int) juce::jmin ((juce::int64) count, headLength - start);
            juce::FloatVectorOperations::copy (left, source.head.getReadPointer (0, (int) start), done);
            juce::FloatVectorOperations::copy (right, source.head.getReadPointer (stereo ? 1 : 0, (int) start), done);
        }
        else if (source.isStreamed() && start >= tailStart)
        {
            done = count;
            const auto offset = (int) (start - tailStart);
            juce::FloatVectorOperations::copy (left, source.tail.getReadPointer (0, offset), done);
            juce::FloatVectorOperations::copy (right, source.tail.getReadPointer (stereo ? 1 : 0, offset), done);
        }
        else if (stream != nullptr)
        {
            // Timeout 0: what the read-ahead thread has not reached yet comes back as silence.
            done = (int) juce::jmin ((juce::int64) count, tailStart - start);
            int* const channels[2] = { reinterpret_cast<int*> (left), reinterpret_cast<int*> (right) };
            stream->readSamples (channels, 2, 0, start, done);
            if (! stereo)
                juce::FloatVectorOperations::copy (right, left, done);
            for (int i = 0; i < done; ++i)
            {
                left[i] = finiteOrZero (left[i]);
                right[i] = finiteOrZero (right[i]);
            }
        }
        else
        {
            done = count; // nothing to read from: a voice without its stream
            juce::FloatVectorOperations::clear (left, done);
            juce::FloatVectorOperations::clear (right, done);
        }

        start += done;
        count -= done;
        left += done;
        right += done;
    }
}

bool PadVoice::fetch (const PadAudio& source, juce::int64 first, int count, bool loop, float* left,
                      float* right) noexcept
{
    const juce::int64 length = source.length;
    const int headLength = source.head.getNumSamples();
    bool fromMemory = true;

    for (juce::int64 k = first, end = first + count; k < end;)
    {
        juce::int64 frame = k, run = end - k;

        if (loop)
        {
            frame = k % length;
            if (frame < 0)
                frame += length;
            run = juce::jmin (run, length - frame);
        }
        else if (k < 0 || k >= length)
        {
            run = k < 0 ? juce::jmin (run, -k) : run;
            juce::FloatVectorOperations::clear (left, (int) run);
            juce::FloatVectorOperations::clear (right, (int) run);
            frame = -1;
        }
        else
        {
            run = juce::jmin (run, length - k);
        }

        if (frame >= 0)
        {
            fetchRun (source, frame, (int) run, left, right);
            fromMemory = fromMemory && (frame + run <= headLength || frame >= length - PadAudio::tailLength);
        }

        k += run;
        left += run;
        right += run;
    }

    return fromMemory;
}

bool PadVoice::render (juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& window, int numSamples,
                       float gain, bool loop) noexcept
{
    int playState = state.load();
    if (playState == stopped || numSamples <= 0)
        return false;

    // Held elsewhere only while the audio is exchanged, and the voice is stopped for that.
    const juce::ScopedTryLock sl (sourceLock);
    if (! sl.isLocked())
        return false;

    const auto* source = audio.load();
    const double outputRate = outputSampleRate.load();
    if (source == nullptr || outputRate <= 0.0 || window.getNumSamples() < 16)
        return false; // an unprepared voice keeps its state and sounds once prepared

    if (source->broken.load())
    {
        // The file under a stream changed or vanished: nothing more of it is played.
        state.store (stopped);
        return false;
    }

    if (playState == restartPending && state.compare_exchange_strong (playState, playing))
    {
        readPosition = 0.0;
        playState = playing;
    }

    if (playState == stopped)
        return false;

    const juce::int64 length = source->length;
    const double step = source->fileSampleRate / outputRate;
    const int windowLength = window.getNumSamples();
    // Outputs per chunk such that their frames and the interpolation's neighbours fit in the window.
    const int outputsPerChunk = juce::jmax (1, (int) ((windowLength - 8) / step));
    float* winLeft = window.getWritePointer (0);
    float* winRight = window.getWritePointer (1);
    float* outLeft = scratch.getWritePointer (0);
    float* outRight = scratch.getWritePointer (1);

    double pos = readPosition;
    int i = 0;
    bool onlyFromMemory = true;

    while (i < numSamples && length > 0)
    {
        if (pos >= (double) length)
        {
            if (! loop)
                break;
            pos = std::fmod (pos, (double) length);
        }

        // A chunk ends at the file's end: there a loop wraps, exactly as if each sample were taken alone.
        int count = juce::jmin (numSamples - i, outputsPerChunk);
        count = juce::jmax (1, (int) juce::jmin ((double) count, std::ceil (((double) length - pos) / step)));

        // The chunk's frames with the interpolation's neighbours (one more for rounding), window index 0
        // being file frame `first`.
        const auto first = (juce::int64) pos - 1;
        const auto last = (juce::int64) (pos + (count - 1) * step);
        const int frames = (int) juce::jmin ((juce::int64) windowLength, last - first + 4);
        onlyFromMemory = fetch (*source, first, frames, loop, winLeft, winRight) && onlyFromMemory;

        for (int j = 0; j < count; ++j, ++i)
        {
            const auto index = (juce::int64) pos;
            const auto frac = static_cast<float> (pos - (double) index);
            const int w = juce::jmin ((int) (index - first), frames - 3);
            outLeft[i] = frac == 0.0f ? winLeft[w] : interpolate (winLeft + w, frac);
            outRight[i] = frac == 0.0f ? winRight[w] : interpolate (winRight + w, frac);
            pos += step;
        }
    }

    if (i < numSamples)
    {
        juce::FloatVectorOperations::clear (outLeft + i, numSamples - i);
        juce::FloatVectorOperations::clear (outRight + i, numSamples - i);
    }

    const bool ended = ! loop && pos >= (double) length;

    // Playing from memory, a streamed voice points its read-ahead at the first frame after the head, so the
    // stream is ready by the time the voice gets there (after a restart, a loop or a resume). At its end it
    // parks the stream on the last block, which keeps one block in memory instead of a read-ahead's worth.
    if (stream != nullptr && (onlyFromMemory || ended))
        PadAudio::pointStreamAt (*stream, ended ? length - 1 : source->head.getNumSamples());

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

std::unique_ptr<PadAudio> PadPlayer::exchangeAudio (std::unique_ptr<PadAudio> newAudio) noexcept
{
    for (size_t j = 0; j < voices.size(); ++j)
    {
        voices[j]->setAudio (newAudio.get(), newAudio != nullptr ? newAudio->streams[j].get() : nullptr);
        voices[j]->startStamp = 0;
    }

    startCounter = 0;
    queuedCount.store (0);

    std::swap (audio, newAudio);
    return newAudio;
}
