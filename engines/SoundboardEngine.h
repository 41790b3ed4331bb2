#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "PadPlayer.h"

#include <array>
#include <memory>
#include <vector>

// What became of the latest load asked of a pad.
enum class PadLoadState : int
{
    none = 0,    // nothing asked since the engine was built or the pad was cleared
    loading = 1, // being read in the background; the pad keeps what it had meanwhile
    loaded = 2,  // the pad holds the file
    failed = 3   // the file could not be read; the pad kept what it had
};

struct PadLoadStatus
{
    int request = 0; // raised by every accepted loadPadFile and by clearPad
    PadLoadState state = PadLoadState::none;
};

// The twelve-pad soundboard, mixed into the output after the voice mute. Pads are 0..11; a bad
// index does nothing and a query then answers false, 0 or an empty path.
//
// Threads: construction, destruction, loading, clearing, the setters and the queries on the message
// thread; renderNextBlock on the audio thread; triggerPad and releasePad on either. No stop waits
// for the audio callback, and neither the audio thread nor the message thread reads an audio file: a
// loader thread of the engine reads them, and long pads stream from disk through read-ahead buffers that
// one background thread, shared by every engine of the process, keeps filled. The audio thread never
// waits for either: what a stream has not read yet plays as silence.
//
// Loading never blocks. Building the engine only reads "soundboard.json" and asks for the stored files;
// a pad stays silent, and hasPadSample false, until its audio is ready. The editor learns how a load went
// by polling: right after an accepted loadPadFile it notes getPadLoadStatus (pad).request, and on its timer
// reads the status again. The same request with state loaded or failed is the answer; a higher request
// means a later load or a clear of that pad took its place.
//
// A file whose decoded audio fits in inMemoryLimitBytes is kept whole in memory. A longer one keeps only
// its first headSeconds in memory and streams the rest; a streamed file that changes or vanishes while
// the pad holds it stops the pad, which then reads the file again (and is emptied when it is gone).
class SoundboardEngine : private juce::AsyncUpdater
{
public:
    static constexpr int numPads = 12;

    // Decoded whole up to this size (about 22 s of 48 kHz stereo): streaming costs about as much, in its
    // eight read-ahead buffers and the head, whatever the file's length.
    static constexpr juce::int64 inMemoryLimitBytes = 8 * 1024 * 1024;
    // Of a streamed file, this much plays from memory while a voice's stream reads ahead after a restart.
    static constexpr double headSeconds = 2.0;
    // Read-ahead of each voice of a streamed pad: the framework's reader then keeps three blocks of 32768
    // frames, at least two of them (1.4 s at 48 kHz) ahead of the play position.
    static constexpr int streamBufferFrames = 2 * 32768;

    // Reads "soundboard.json" and asks for each stored pad's file.
    SoundboardEngine();
    // Writes "soundboard.json"; a load still under way is abandoned.
    ~SoundboardEngine() override;

    void prepareToPlay (int samplesPerBlock, double newSampleRate);
    void releaseResources();
    // Adds every playing pad voice into the block and starts queued plays.
    void renderNextBlock (juce::AudioBuffer<float>& output) noexcept;

    void triggerPad (int pad) noexcept;
    void releasePad (int pad) noexcept;

    // Returns at once. False, making no request, for a bad index, a path that is no existing file or a file
    // whose extension no format claims; the pad is then left as it was. True when the file is being read:
    // the pad then keeps what it had (and plays it) until the new file is ready, and is idle afterwards.
    // getPadPath names the new file meanwhile, and the old one again when the file cannot be read.
    bool loadPadFile (int pad, const juce::File& file);
    PadLoadStatus getPadLoadStatus (int pad) const;
    // Blocks until no pad is loading or the time is up; true when none is. For tests and tools: the
    // product polls getPadLoadStatus instead.
    bool waitForPadLoads (int timeoutMilliseconds) const;
    void clearPad (int pad);

    juce::String getPadPath (int pad) const;
    bool hasPadSample (int pad) const noexcept;
    bool isPadPlaying (int pad) const noexcept;
    float getPadProgress (int pad) const;
    // Whether the pad's file plays from disk rather than from memory (false while it has none).
    bool isPadStreamed (int pad) const;

    PadMode getPadMode (int pad) const noexcept;
    void setPadMode (int pad, PadMode newMode);
    int getPadRetrigger (int pad) const noexcept;
    void setPadRetrigger (int pad, int newRetrigger);
    float getPadGainDb (int pad) const noexcept;
    void setPadGainDb (int pad, float newGainDb);
    // While a gain drag lasts, setPadGainDb changes the sound at every step, but "soundboard.json" is
    // written once, when the last open drag ends. Every other change still writes it at once.
    void beginGainDrag() noexcept;
    void endGainDrag();

    static juce::File getSoundboardFile();

private:
    class Loader;
    class StreamThread;

    juce::AudioFormatManager formatManager;
    // Shared by every engine of the process; declared before the pads, whose streams it serves.
    std::shared_ptr<StreamThread> streamThread;
    std::array<std::unique_ptr<PadPlayer>, numPads> pads;
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> fetchWindow; // file frames of the voice being rendered
    // Set while the store is read, so that loading it does not write it back pad by pad.
    bool restoringState = false;
    int openGainDrags = 0;
    bool gainWriteOwed = false;
    std::unique_ptr<Loader> loader;

    PadPlayer* getPad (int pad) const noexcept;
    void applyGain (PadPlayer& player, float newGainDb) noexcept;
    void startOverlapVoice (PadPlayer& player) noexcept;

    // Loader thread: reads one request; null when the file cannot be read or the request was withdrawn.
    std::unique_ptr<PadAudio> readPadAudio (const juce::File& file, const std::function<bool()>& withdrawn);
    // Loader thread: what became of a request; returns what the pad held before, for freeing.
    std::unique_ptr<PadAudio> finishLoad (PadPlayer& player, int request, std::unique_ptr<PadAudio> result);
    // Loader thread: a streamed pad whose file changed is emptied and asked to read its file again.
    void checkStreamedFiles();
    // Frees a pad's old audio away from the calling thread (streams may wait for a disk read to end).
    void retire (std::unique_ptr<PadAudio> old);
    void wakeLoader() noexcept;
    juce::TimeSliceThread& getStreamThread() noexcept;

    void loadState();
    void saveState() const;
    // Every pad change reaches the file at once, so a process that never destroys us loses nothing.
    void padsChanged() const;
    // A load that failed gives the pad back its old path: the store hears of it on the message thread.
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (SoundboardEngine)
};
