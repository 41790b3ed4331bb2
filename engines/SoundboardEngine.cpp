/*
 * Plays a set of pads, each a PadPlayer, by mixing their voices into the output block by block.
 * Triggers and settings mostly change atomics that renderNextBlock reads, while a loader thread
 * reads files, swaps the result into the pad and frees what the pad held before. Each load carries
 * a request number, and a result whose number is no longer the pad's current one is dropped. Where
 * both locks of a pad are needed, loadLock is taken before lock. Voices stay silent until
 * prepareToPlay has given them a sample rate.
 */
#include "SoundboardEngine.h"

#include <mutex>
#include <utility>

namespace
{
// Brings a gain into -12 to 12 dB: 20 becomes 12, while an infinite value becomes 0 dB rather than
// a limit.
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
// The thread that keeps every streamed pad's read-ahead buffers filled; one per process, while any engine
// streams.
class SoundboardEngine::StreamThread : public juce::TimeSliceThread
{
public:
    StreamThread() : juce::TimeSliceThread ("Velmor pad streams") { startThread (juce::Thread::Priority::high); }
    // The thread has to end before the base class is destroyed; this waits up to ten seconds for
    // it.
    ~StreamThread() override { stopThread (10000); }

    static std::shared_ptr<StreamThread> getShared()
    {
        static std::mutex mutex;
        // A weak pointer, so this static does not keep the thread alive: it ends with the last
        // engine that holds it, and a later call starts a new one.
        static std::weak_ptr<StreamThread> shared;

        // Covers both the lookup and the creation, otherwise two engines asking at once could each
        // start a thread.
        const std::lock_guard<std::mutex> lock (mutex);
        auto thread = shared.lock();
        if (thread == nullptr)
        {
            thread = std::make_shared<StreamThread>();
            shared = thread;
        }
        return thread;
    }
};

// Reads the pads' files one request at a time, frees audio the pads no longer hold, and watches the files
// that streamed pads read.
class SoundboardEngine::Loader : private juce::Thread
{
public:
    explicit Loader (SoundboardEngine& owner) : juce::Thread ("Velmor pad loader"), engine (owner)
    {
        startThread (juce::Thread::Priority::normal);
    }

    ~Loader() override
    {
        // The order matters: the flag is set first, so that the loop sees it when the signal wakes
        // it. The loop sleeps on wake, which stopThread does not signal, so without the second
        // call it would sleep out its wait.
        signalThreadShouldExit();
        wake.signal();
        stopThread (60000); // a read stops at its next piece
        // The thread has ended, so whatever was retired after its last pass is freed here.
        freeRetired();
    }

    void wakeUp() noexcept { wake.signal(); }

    // Hands over audio a pad no longer holds, to be freed on the loader thread. Null, as from
    // clearing an empty pad, is ignored.
    void retire (std::unique_ptr<PadAudio> old)
    {
        if (old == nullptr)
            return;

        {
            const std::lock_guard<std::mutex> lock (retiredMutex);
            retired.push_back (std::move (old));
        }
        wake.signal();
    }

    // Signalled after each finished request.
    juce::WaitableEvent finished;

private:
    static constexpr juce::uint32 fileCheckIntervalMs = 500;

    void run() override
    {
        auto lastCheck = juce::Time::getMillisecondCounter();

        while (! threadShouldExit())
        {
            freeRetired();

            // After a load the loop goes round again without sleeping, so waiting requests follow
            // one another at once; the file check waits until none is left.
            if (loadOne())
            {
                finished.signal();
                continue;
            }

            if (juce::Time::getMillisecondCounter() - lastCheck >= fileCheckIntervalMs)
            {
                engine.checkStreamedFiles();
                lastCheck = juce::Time::getMillisecondCounter();
            }

            // Wakes at least every 250 ms, so the 500 ms check runs soon after it falls due. A
            // signal given while the thread was busy is kept by the event and ends this wait
            // immediately.
            wake.wait ((int) fileCheckIntervalMs / 2);
        }
    }

    // Takes the first pad with a waiting request, reads its file and installs the result. It
    // returns after one pad, so that run can free retired audio and signal finished between loads;
    // false means nothing was waiting.
    bool loadOne()
    {
        for (auto& pad : engine.pads)
        {
            auto& player = *pad;
            juce::File file;
            int request = 0;
            {
                const juce::ScopedLock sl (player.loadLock);
                if (player.pendingRequest == 0)
                    continue;

                // Number and file are taken together under the lock, and the zero left behind
                // keeps the same request from being read twice.
                request = std::exchange (player.pendingRequest, 0);
                file = player.pendingFile;
            }

            // A later request, a clear or the engine going away withdraws this one.
            const auto withdrawn = [this, &player, request]
            {
                if (threadShouldExit())
                    return true;
                const juce::ScopedLock sl (player.loadLock);
                // With request 4 being read, a clear raises the pad's number to 5 and this becomes
                // true.
                return player.request != request;
            };

            auto audio = engine.readPadAudio (file, withdrawn);
            // What comes back is the audio the pad held before, or the new audio if the request
            // was withdrawn. After a failed read it is null.
            engine.finishLoad (player, request, std::move (audio)).reset(); // freed outside every lock
            return true;
        }

        return false;
    }

    void freeRetired()
    {
        // The list is swapped out under the mutex and destroyed after it is released, so a caller
        // of retire does not wait while audio is freed.
        std::vector<std::unique_ptr<PadAudio>> toFree;
        {
            const std::lock_guard<std::mutex> lock (retiredMutex);
            toFree.swap (retired);
        }
    }

    SoundboardEngine& engine;
    juce::WaitableEvent wake;
    std::mutex retiredMutex;
    std::vector<std::unique_ptr<PadAudio>> retired;
};

//==============================================================================
SoundboardEngine::SoundboardEngine()
{
    // WAV, AIFF, FLAC, Ogg Vorbis and the framework's own MP3 reader, in that order.
    formatManager.registerBasicFormats();

    // Pads and formats must exist before the loader is created, because its thread starts going
    // through the pads at once.
    for (auto& pad : pads)
        pad = std::make_unique<PadPlayer>();

    // Work space for the file frames of one chunk. A file at twice the device rate uses two frames
    // per output sample, so render gets (4096 - 8) / 2 = 2044 samples from each filling.
    fetchWindow.setSize (2, 4096);
    loader = std::make_unique<Loader> (*this);

    loadState();
}

SoundboardEngine::~SoundboardEngine()
{
    // A read under way is abandoned; a pad still loading is saved with the file it asked for.
    loader.reset();
    // Comes after the loader has gone, since a failed load can trigger an update until then.
    cancelPendingUpdate();
    saveState();
    releaseResources();
}

juce::TimeSliceThread& SoundboardEngine::getStreamThread() noexcept
{
    // Created on first use, so an engine that asks for no stream starts no thread. The pointer
    // kept here holds the shared thread alive.
    if (streamThread == nullptr)
        streamThread = StreamThread::getShared();
    return *streamThread;
}

void SoundboardEngine::wakeLoader() noexcept
{
    if (loader != nullptr)
        loader->wakeUp();
}

void SoundboardEngine::retire (std::unique_ptr<PadAudio> old)
{
    // Without a loader, the audio is freed on the calling thread as the parameter goes out of
    // scope.
    if (loader != nullptr)
        loader->retire (std::move (old));
}

// Installs a finished read, or records its failure when result is null. The caller gets back
// whatever must be freed, and should let it go with no lock held.
std::unique_ptr<PadAudio> SoundboardEngine::finishLoad (PadPlayer& player, int request, std::unique_ptr<PadAudio> result)
{
    bool failed = false;
    {
        const juce::ScopedLock sl (player.loadLock);
        // Checked under the same lock that clearPad takes to raise the number, so a clear cannot
        // slip in between this test and the exchange.
        if (player.request != request)
            return result; // withdrawn meanwhile

        if (result == nullptr)
        {
            // The pad keeps what it had, and its name again.
            player.loadState = (int) PadLoadState::failed;
            // A pad holding kick.wav that failed to load snare.wav reports kick.wav again.
            player.path = player.installedPath;
            failed = true;
        }
        else
        {
            player.installedPath = player.path;
            player.loadState = (int) PadLoadState::loaded;
            const juce::ScopedLock pl (player.lock);
            // From here on, result is the audio the voices have just let go of.
            result = player.exchangeAudio (std::move (result));
        }
    }

    // Triggered after the lock is released; padsChanged then runs on the message thread instead of
    // this one.
    if (failed)
        triggerAsyncUpdate();
    return result;
}

// Runs on the loader thread. It copies what it needs under the lock, queries the disk without it,
// then locks again and goes on if the pad still holds the same audio.
void SoundboardEngine::checkStreamedFiles()
{
    for (auto& pad : pads)
    {
        auto& player = *pad;
        const PadAudio* current = nullptr;
        juce::File file;
        juce::int64 size = 0;
        juce::Time modified;
        {
            // Audio is exchanged with both locks held, and freed only by the loader (this thread).
            const juce::ScopedLock sl (player.loadLock);
            current = player.audio.get();
            if (current == nullptr || ! current->isStreamed())
                continue;
            file = current->file;
            size = current->fileSize;
            modified = current->fileModified;
        }

        if (file.existsAsFile() && file.getSize() == size && file.getLastModificationTime() == modified)
            continue;

        // The streams would read something else now: stop, and read the file again (an empty pad if it is gone).
        std::unique_ptr<PadAudio> old;
        {
            const juce::ScopedLock sl (player.loadLock);
            // The pad may have been cleared while the disk was queried. Comparing addresses is
            // enough: audio is freed on this thread, so the old address cannot have been reused in
            // the meantime.
            if (player.audio.get() != current)
                continue;

            {
                const juce::ScopedLock pl (player.lock);
                old = player.exchangeAudio (nullptr);
            }
            // If reading the file again fails, finishLoad copies this empty path back and the pad
            // shows as empty.
            player.installedPath = {};

            // A load already asked for is left to fill the pad. Otherwise the same file is
            // requested again; no wake is needed, as this thread looks for requests itself after
            // its next wait.
            if (player.loadState != (int) PadLoadState::loading)
            {
                player.request += 1;
                player.pendingRequest = player.request;
                player.pendingFile = file;
                player.path = file.getFullPathName();
                player.loadState = (int) PadLoadState::loading;
            }
        }
        old.reset();
    }
}

void SoundboardEngine::handleAsyncUpdate()
{
    padsChanged();
}

PadLoadStatus SoundboardEngine::getPadLoadStatus (int pad) const
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return {};

    const juce::ScopedLock sl (player->loadLock);
    // Read under one lock, so the state belongs to the request number returned with it.
    return { player->request, static_cast<PadLoadState> (player->loadState) };
}

bool SoundboardEngine::waitForPadLoads (int timeoutMilliseconds) const
{
    // A negative timeout counts as zero, which makes this a single check.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        bool loading = false;
        for (int pad = 0; pad < numPads; ++pad)
            loading = loading || getPadLoadStatus (pad).state == PadLoadState::loading;

        const auto now = juce::Time::getMillisecondCounter();
        if (! loading)
            return true;
        // Tested after the loading check, so loads that finish just at the deadline still give
        // true. Past this line now is below deadline, and the subtraction that follows cannot
        // wrap.
        if (now >= deadline || loader == nullptr)
            return false;

        // Sleeps for the time left but at most 20 ms, then looks again. The limit covers a signal
        // that another waiter used up.
        loader->finished.wait ((int) juce::jmin ((juce::uint32) 20, deadline - now));
    }
}

bool SoundboardEngine::isPadStreamed (int pad) const
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return false;

    // loadLock alone is enough to look at the audio, because exchanges are made with both locks
    // held.
    const juce::ScopedLock sl (player->loadLock);
    return player->audio != nullptr && player->audio->isStreamed();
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
    // The old contents are dropped and memory is reused when it is large enough. Rendering uses
    // this buffer without a lock, so this must not run during renderNextBlock.
    scratch.setSize (2, blockSize, false, false, true);

    for (auto& pad : pads)
        for (auto& voice : pad->voices)
            voice->setOutputSampleRate (sampleRate);
}

void SoundboardEngine::releaseResources()
{
    // The voices keep no buffers of their own: the pads' audio stays until cleared or replaced.
}

void SoundboardEngine::renderNextBlock (juce::AudioBuffer<float>& output) noexcept
{
    // A block longer than the prepared size is filled up to that size. Before prepareToPlay the
    // scratch buffer may be empty, and then no voice renders.
    const int numSamples = juce::jmin (output.getNumSamples(), scratch.getNumSamples());
    // A mono output receives the left channel alone.
    const int numChannels = juce::jmin (output.getNumChannels(), 2);

    for (auto& pad : pads)
    {
        auto& player = *pad;
        const float gain = player.gain.load();
        const bool loop = isMode (player, PadMode::loop);

        // A voice that returns false has left the previous voice's samples in scratch, so its
        // result must not be added.
        for (auto& voice : player.voices)
            if (voice->render (scratch, fetchWindow, numSamples, gain, loop))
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

            // The count is read again under the lock because a new retrigger mode or new audio may
            // have set it to zero since the first look; subtracting then would make it negative.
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
    // Guards the stamps and the counter, and keeps two triggers from choosing the same idle voice.
    const juce::ScopedLock sl (player.lock);

    PadVoice* chosen = nullptr;
    for (auto& voice : player.voices)
    {
        // A voice whose restart has not been rendered yet already counts as playing, so quick
        // triggers within one block get different voices.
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

    // With stamps 0 to 7 all sounding, the ninth trigger takes the voice stamped 0 and marks it 8;
    // the tenth takes the one stamped 1.
    chosen->startStamp = player.startCounter++;
    chosen->restart();
}

void SoundboardEngine::triggerPad (int pad) noexcept
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return;

    // Every mode except RETRIGGER with overlap plays through voice 0 alone.
    auto& mainVoice = *player->voices[0];
    const int mode = player->mode.load();
    if (! mainVoice.hasSample() || ! juce::isPositiveAndBelow (mode, numPadModes))
        return;

    const bool idle = ! mainVoice.isPlaying();

    switch (static_cast<PadMode> (mode))
    {
        case PadMode::oneShot:
        case PadMode::hold:
            // Starts from the top even while playing. ONE SHOT and HOLD differ in releasePad,
            // which stops a HOLD pad.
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
            // Stopping changes the play state alone, so start can go on from the same position. A
            // voice that played out stands at the file's end, where resuming would give nothing,
            // hence the restart.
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
                        // Test and increment share the lock, so two triggers cannot both pass at
                        // seven and make nine. Up to eight plays wait behind the one sounding.
                        const juce::ScopedLock sl (player->lock);
                        if (player->queuedCount.load() < PadPlayer::maxQueued)
                            player->queuedCount.fetch_add (1);
                    }
                    break;

                // The retrigger value is not range-checked before the cast; an unknown one does
                // nothing.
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

    std::unique_ptr<PadAudio> previous;
    {
        // Withdraws a load under way, too.
        const juce::ScopedLock sl (player->loadLock);
        // The new number makes a read under way withdraw, and the zero below keeps a request that
        // has not been taken from starting.
        player->request += 1;
        player->pendingRequest = 0;
        player->pendingFile = juce::File();
        player->path = {};
        player->installedPath = {};
        player->loadState = (int) PadLoadState::none;

        const juce::ScopedLock pl (player->lock);
        previous = player->exchangeAudio (nullptr);
    }
    retire (std::move (previous)); // freed on the loader thread

    player->mode.store (static_cast<int> (PadMode::oneShot));
    player->retrigger.store (static_cast<int> (RetriggerMode::restart));
    // Sets the gain directly instead of through setPadGainDb, so the whole clear reports one
    // change, even during a gain drag.
    applyGain (*player, 0.0f);

    padsChanged();
}

juce::String SoundboardEngine::getPadPath (int pad) const
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return {};

    const juce::ScopedLock sl (player->loadLock);
    // While a load runs this is the file asked for, which may not be the one being heard. It is
    // copied under the lock because the loader thread can rewrite it.
    return player->path;
}

bool SoundboardEngine::hasPadSample (int pad) const noexcept
{
    auto* player = getPad (pad);
    // Voice 0 answers for all eight, since exchangeAudio gives them the same audio. The pointer is
    // tested but not followed, so no lock is needed.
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

    // Voice 0 is the one to watch, except with overlap, where it may have ended while a later
    // voice still sounds.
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
    // The length is also zero before a sample rate is set, so this keeps the divisions below from
    // dividing by zero.
    if (! observed->hasSample() || length <= 0.0)
        return 0.0f;

    double x = 0.0;
    if (observed->isPlaying())
        x = observed->getPositionSeconds() / length;
    else if (isMode (*player, PadMode::playPause) && ! observed->isAtEnd() && observed->getPositionSeconds() > 0.0)
        x = observed->getPositionSeconds() / length; // a paused pad shows where it stopped

    const float progress = static_cast<float> (x);
    // A loop's position can pass the end before the next block wraps it: 101 of 100 frames shows
    // as 1. A NaN fails the comparison and gives 0.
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

    // The voices read the mode as they render, so they loop exactly while it is LOOP.
    const int previous = player->mode.exchange (static_cast<int> (newMode));

    // Setting the mode a pad already has reports nothing.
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
        // The queue is emptied even when the mode stays the same. renderNextBlock takes from it
        // under this lock, so the reset cannot fall between its test and its subtraction.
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

    // Compared after clamping: a pad at 12 dB asked for 20 stays at 12 and reports no change.
    if (previous == player->gainDb.load())
        return;

    // During a drag the gain is heard at once, but the report is held back until the last drag
    // ends.
    if (openGainDrags > 0)
        gainWriteOwed = true;
    else
        padsChanged();
}

void SoundboardEngine::beginGainDrag() noexcept
{
    ++openGainDrags;
}

void SoundboardEngine::endGainDrag()
{
    // An end without a begin is ignored, so the count stays at zero or above. With two drags open,
    // the first end returns here and the second goes on.
    if (openGainDrags == 0 || --openGainDrags > 0)
        return;

    // Clears the mark as it reads it, so many gain steps lead to one report and a drag that
    // changed nothing leads to none.
    if (std::exchange (gainWriteOwed, false))
        padsChanged();
}

void SoundboardEngine::applyGain (PadPlayer& player, float newGainDb) noexcept
{
    const float gainDb = clampPadGainDb (newGainDb);
    player.gainDb.store (gainDb);
    // Gives about 3.98 for 12 dB and 0.25 for -12 dB. 0 dB gives exactly 1, for which render skips
    // the multiplication once its ramp is done.
    player.gain.store (std::pow (10.0f, gainDb / 20.0f));
}
