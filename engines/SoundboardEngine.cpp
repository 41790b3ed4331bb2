#include "SoundboardEngine.h"

namespace
{
float clampPadGainDb (float gainDb) noexcept
{
    // A NaN would pass any range check and silence the output through the gain.
    return std::isfinite (gainDb) ? juce::jlimit (-12.0f, 12.0f, gainDb) : 0.0f;
}

bool isMode (const PadPlayer& player, PadMode mode) noexcept
{
    return player.mode.load() == static_cast<int> (mode);
}
} // namespace

//==============================================================================
SoundboardEngine::SoundboardEngine()
{
    // WAV, AIFF, FLAC, Ogg Vorbis and the framework's own MP3 reader, in that order.
    formatManager.registerBasicFormats();

    for (auto& pad : pads)
        pad = std::make_unique<PadPlayer>();

    loadState();
}

SoundboardEngine::~SoundboardEngine()
{
    saveState();
    releaseResources();
}

PadPlayer* SoundboardEngine::getPad (int pad) const noexcept
{
    return juce::isPositiveAndBelow (pad, numPads) ? pads[(size_t) pad].get() : nullptr;
}

//==============================================================================
void SoundboardEngine::prepareToPlay (int samplesPerBlock, double newSampleRate)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, samplesPerBlock);
    scratch.setSize (2, blockSize, false, false, true);

    for (auto& pad : pads)
        for (auto& voice : pad->voices)
            voice->setOutputSampleRate (sampleRate);
}

void SoundboardEngine::releaseResources()
{
    // The voices keep no buffers of their own: the decoded pads stay until cleared or replaced.
}

void SoundboardEngine::renderNextBlock (juce::AudioBuffer<float>& output) noexcept
{
    const int numSamples = juce::jmin (output.getNumSamples(), scratch.getNumSamples());
    const int numChannels = juce::jmin (output.getNumChannels(), 2);

    for (auto& pad : pads)
    {
        auto& player = *pad;
        const float gain = player.gain.load();

        for (auto& voice : player.voices)
            if (voice->render (scratch, numSamples, gain))
                for (int ch = 0; ch < numChannels; ++ch)
                    output.addFrom (ch, 0, scratch, ch, 0, numSamples);

        // A queued play starts in the block after the one in which the last play ended.
        if (isMode (player, PadMode::retrigger)
            && player.retrigger.load() == static_cast<int> (RetriggerMode::queue)
            && player.queuedCount.load() > 0)
        {
            // Held by the message thread only for short edits; when it is, the queue waits a block.
            const juce::ScopedTryLock sl (player.lock);
            auto& mainVoice = *player.voices[0];

            if (sl.isLocked() && mainVoice.hasSample() && ! mainVoice.isPlaying() && player.queuedCount.load() > 0)
            {
                player.queuedCount.fetch_sub (1);
                mainVoice.restart();
            }
        }
    }
}

//==============================================================================
void SoundboardEngine::startOverlapVoice (PadPlayer& player) noexcept
{
    const juce::ScopedLock sl (player.lock);

    PadVoice* chosen = nullptr;
    for (auto& voice : player.voices)
    {
        if (! voice->isPlaying())
        {
            chosen = voice.get();
            break;
        }
    }

    // All eight sound: take the one started first.
    if (chosen == nullptr)
    {
        chosen = player.voices[0].get();
        for (auto& voice : player.voices)
            if (voice->startStamp < chosen->startStamp)
                chosen = voice.get();
    }

    if (! chosen->hasSample())
        return;

    chosen->startStamp = player.startCounter++;
    chosen->restart();
}

void SoundboardEngine::triggerPad (int pad) noexcept
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    auto& mainVoice = *player->voices[0];
    const int mode = player->mode.load();
    if (! mainVoice.hasSample() || ! juce::isPositiveAndBelow (mode, numPadModes))
        return;

    const bool idle = ! mainVoice.isPlaying();

    switch (static_cast<PadMode> (mode))
    {
        case PadMode::oneShot:
        case PadMode::hold:
            mainVoice.restart();
            break;

        case PadMode::loop:
        case PadMode::toggle:
            if (idle)
                mainVoice.restart();
            else
                mainVoice.stop();
            break;

        case PadMode::continuePlaying:
            if (idle)
                mainVoice.restart();
            break;

        case PadMode::playPause:
            if (! idle)
                mainVoice.stop();          // pause: the position stays where it is
            else if (mainVoice.isAtEnd())
                mainVoice.restart();
            else
                mainVoice.start();         // resume
            break;

        case PadMode::retrigger:
            switch (static_cast<RetriggerMode> (player->retrigger.load()))
            {
                case RetriggerMode::restart:
                    mainVoice.restart();
                    break;

                case RetriggerMode::overlap:
                    startOverlapVoice (*player);
                    break;

                case RetriggerMode::ignoreWhilePlaying:
                    if (idle)
                        mainVoice.restart();
                    break;

                case RetriggerMode::queue:
                    if (idle)
                    {
                        mainVoice.restart();
                    }
                    else
                    {
                        const juce::ScopedLock sl (player->lock);
                        if (player->queuedCount.load() < PadPlayer::maxQueued)
                            player->queuedCount.fetch_add (1);
                    }
                    break;

                default:
                    break;
            }
            break;
    }
}

void SoundboardEngine::releasePad (int pad) noexcept
{
    // The mode is read now: a pad switched away from HOLD while it plays keeps playing.
    if (auto* player = getPad (pad))
        if (isMode (*player, PadMode::hold))
            player->voices[0]->stop();
}

//==============================================================================
void SoundboardEngine::clearPad (int pad)
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    std::unique_ptr<PadSample> previous;
    {
        const juce::ScopedLock sl (player->lock);
        previous = player->exchangeSample (nullptr);
    }
    previous.reset(); // freed outside the lock

    player->path = {};
    player->mode.store (static_cast<int> (PadMode::oneShot));
    player->retrigger.store (static_cast<int> (RetriggerMode::restart));
    for (auto& voice : player->voices)
        voice->setLooping (false);
    applyGain (*player, 0.0f);

    padsChanged();
}

juce::String SoundboardEngine::getPadPath (int pad) const
{
    auto* player = getPad (pad);
    return player != nullptr ? player->path : juce::String();
}

bool SoundboardEngine::hasPadSample (int pad) const noexcept
{
    auto* player = getPad (pad);
    return player != nullptr && player->voices[0]->hasSample();
}

bool SoundboardEngine::isPadPlaying (int pad) const noexcept
{
    if (auto* player = getPad (pad))
        for (auto& voice : player->voices)
            if (voice->isPlaying())
                return true;

    return false;
}

float SoundboardEngine::getPadProgress (int pad) const
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return 0.0f;

    const PadVoice* observed = player->voices[0].get();
    const bool overlap = isMode (*player, PadMode::retrigger)
                         && player->retrigger.load() == static_cast<int> (RetriggerMode::overlap);

    if (overlap)
    {
        // The newest playing voice; the lowest index among equal stamps.
        const juce::ScopedLock sl (player->lock);
        const PadVoice* newest = nullptr;
        for (auto& voice : player->voices)
            if (voice->isPlaying() && (newest == nullptr || voice->startStamp > newest->startStamp))
                newest = voice.get();

        if (newest == nullptr)
            return 0.0f;
        observed = newest;
    }

    const double length = observed->getLengthSeconds();
    if (! observed->hasSample() || length <= 0.0)
        return 0.0f;

    double x = 0.0;
    if (observed->isPlaying())
        x = observed->getPositionSeconds() / length;
    else if (isMode (*player, PadMode::playPause) && ! observed->isAtEnd() && observed->getPositionSeconds() > 0.0)
        x = observed->getPositionSeconds() / length; // a paused pad shows where it stopped

    const float progress = static_cast<float> (x);
    return progress > 0.0f ? juce::jmin (progress, 1.0f) : 0.0f;
}

//==============================================================================
PadMode SoundboardEngine::getPadMode (int pad) const noexcept
{
    auto* player = getPad (pad);
    return player != nullptr ? static_cast<PadMode> (player->mode.load()) : PadMode::oneShot;
}

void SoundboardEngine::setPadMode (int pad, PadMode newMode)
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    const int previous = player->mode.exchange (static_cast<int> (newMode));
    for (auto& voice : player->voices)
        voice->setLooping (newMode == PadMode::loop);

    if (previous != static_cast<int> (newMode))
        padsChanged();
}

int SoundboardEngine::getPadRetrigger (int pad) const noexcept
{
    auto* player = getPad (pad);
    return player != nullptr ? player->retrigger.load() : 0;
}

void SoundboardEngine::setPadRetrigger (int pad, int newRetrigger)
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    const int previous = player->retrigger.exchange (newRetrigger);
    {
        const juce::ScopedLock sl (player->lock);
        player->queuedCount.store (0);
    }

    if (previous != newRetrigger)
        padsChanged();
}

float SoundboardEngine::getPadGainDb (int pad) const noexcept
{
    auto* player = getPad (pad);
    return player != nullptr ? player->gainDb.load() : 0.0f;
}

void SoundboardEngine::setPadGainDb (int pad, float newGainDb)
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    const float previous = player->gainDb.load();
    applyGain (*player, newGainDb);

    if (previous != player->gainDb.load())
        padsChanged();
}

void SoundboardEngine::applyGain (PadPlayer& player, float newGainDb) noexcept
{
    const float gainDb = clampPadGainDb (newGainDb);
    player.gainDb.store (gainDb);
    player.gain.store (std::pow (10.0f, gainDb / 20.0f));
}
