#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>

// What a trigger of a pad does; stored as is in "soundboard.json".
enum class PadMode : int
{
    oneShot = 0,
    hold = 1,
    loop = 2,
    toggle = 3,
    retrigger = 4,
    continuePlaying = 5,
    playPause = 6
};

// What a trigger of a RETRIGGER pad does; stored as is.
enum class RetriggerMode : int
{
    restart = 0,
    overlap = 1,
    ignoreWhilePlaying = 2,
    queue = 3
};

inline constexpr int numPadModes = 7;
inline constexpr int numRetriggerModes = 4;

// The names the pads show, in value order.
inline constexpr const char* padModeNames[numPadModes] = { "ONE SHOT", "HOLD", "LOOP", "TOGGLE",
                                                           "RETRIGGER", "CONTINUE", "PLAY/PAUSE" };
inline constexpr const char* retriggerModeNames[numRetriggerModes] = { "Restart", "Overlap",
                                                                       "Ignore While Playing", "Queue" };

// A pad's file as its eight voices read it. A short file is decoded whole into `head`; a long one keeps only
// its first seconds (and last frames) decoded and streams the rest from disk, each voice through its own
// read-ahead reader that a background thread fills. Built and freed away from the audio thread.
struct PadAudio
{
    static constexpr int numStreams = 8;
    static constexpr int tailLength = 4;

    bool isStreamed() const noexcept { return streams[0] != nullptr; }
    // Moves where a stream reads ahead, without reading; never waits.
    static void pointStreamAt (juce::BufferingAudioReader& stream, juce::int64 frame) noexcept;
    double getLengthSeconds() const noexcept { return fileSampleRate > 0.0 ? (double) length / fileSampleRate : 0.0; }

    juce::AudioBuffer<float> head;  // one or two channels at the file's rate, from its first frame
    juce::AudioBuffer<float> tail;  // streamed only: the last tailLength frames, the neighbours of a loop's wrap
    juce::int64 length = 0;         // frames of the whole file
    double fileSampleRate = 0.0;
    std::array<std::unique_ptr<juce::BufferingAudioReader>, numStreams> streams;

    // What the streamed file looked like when it was opened: a change means the streams read something else.
    juce::File file;
    juce::int64 fileSize = 0;
    juce::Time fileModified;
    // Set when the streamed file changed or vanished: voices stop and play nothing more of it.
    std::atomic<bool> broken { false };
};

// One voice of a pad: its own read position in the pad's audio, resampled to the device rate.
// Play state is one atomic word, so starting and stopping never lock and never wait for the audio
// callback; the source lock only guards the exchange of the audio against a voice being rendered.
class PadVoice
{
public:
    // Any thread but the audio thread, with the pad lock held: stops the voice and gives it newAudio
    // (null detaches it), read through stream when the audio is streamed.
    void setAudio (const PadAudio* newAudio, juce::BufferingAudioReader* stream) noexcept;
    bool hasSample() const noexcept { return audio.load() != nullptr; }

    void setOutputSampleRate (double rate) noexcept { outputSampleRate.store (rate); }

    // Any thread, lock-free. start resumes from where the voice stopped; restart plays from the top.
    void start() noexcept;
    void restart() noexcept;
    void stop() noexcept { state.store (stopped); }
    bool isPlaying() const noexcept { return state.load() != stopped; }

    double getPositionSeconds() const noexcept;
    double getLengthSeconds() const noexcept;
    bool isAtEnd() const noexcept;

    // Audio thread: writes numSamples into both channels of the two-channel scratch buffer, with the gain
    // ramped from the previous block's; the two-channel window is work space for the file frames read.
    // Never waits for the disk: frames a stream has not read yet play as silence. False (and scratch
    // untouched) when nothing was rendered.
    bool render (juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& window, int numSamples, float gain,
                 bool loop) noexcept;

    int startStamp = 0; // guarded by the pad lock

private:
    enum : int { stopped = 0, playing = 1, restartPending = 2 };

    // Copies file frames [first, first + count) into the window, wrapping when looping, else silent
    // outside the file. True when every frame came from memory.
    bool fetch (const PadAudio& source, juce::int64 first, int count, bool loop, float* left, float* right) noexcept;
    void fetchRun (const PadAudio& source, juce::int64 start, int count, float* left, float* right) noexcept;

    std::atomic<const PadAudio*> audio { nullptr };
    juce::BufferingAudioReader* stream = nullptr; // under sourceLock
    std::atomic<int> state { stopped };
    std::atomic<double> outputSampleRate { 0.0 };
    // What the queries read, so that no query touches audio that may be being replaced:
    // the length, and the next read position the audio thread publishes, in seconds of the file.
    std::atomic<double> lengthSeconds { 0.0 };
    std::atomic<double> positionSeconds { 0.0 };

    double readPosition = 0.0; // audio thread, or under sourceLock
    float lastGain = 1.0f;
    juce::CriticalSection sourceLock;
};

// One pad: eight voices over one file.
class PadPlayer
{
public:
    static constexpr int numVoices = 8;
    static constexpr int maxQueued = 8;

    PadPlayer();

    std::array<std::unique_ptr<PadVoice>, numVoices> voices;
    std::atomic<int> mode { static_cast<int> (PadMode::oneShot) };
    std::atomic<int> retrigger { static_cast<int> (RetriggerMode::restart) };
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> gain { 1.0f };  // 10^(gainDb/20), what every voice plays at
    std::atomic<int> queuedCount { 0 };
    int startCounter = 0;             // guarded by lock
    juce::CriticalSection lock;

    // The audio the voices point at; replaced only under lock, and never freed while it is held.
    std::unique_ptr<PadAudio> audio;

    // Stops every voice and gives them newAudio (or none); returns the audio they held.
    // Call with lock held.
    std::unique_ptr<PadAudio> exchangeAudio (std::unique_ptr<PadAudio> newAudio) noexcept;

    // The loading side, never touched by the audio thread; guarded by loadLock, which is taken before lock.
    juce::CriticalSection loadLock;
    juce::String path;          // the file asked for while it loads, else the file the pad holds
    juce::String installedPath; // the file the pad holds
    int request = 0;            // counts load requests and clears
    int pendingRequest = 0;     // the request the loader has still to read; 0 for none
    juce::File pendingFile;
    int loadState = 0;          // a SoundboardEngine::PadLoadState

    JUCE_DECLARE_NON_COPYABLE (PadPlayer)
};
