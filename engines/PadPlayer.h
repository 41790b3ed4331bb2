#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

// A pad's file, decoded whole on the message thread so that the audio thread never reads a file.
struct PadSample
{
    juce::AudioBuffer<float> audio; // one or two channels at the file's own rate
    double fileSampleRate = 0.0;
};

// One voice of a pad: its own read position in the pad's sample, resampled to the device rate.
// Play state is one atomic word, so starting and stopping never lock and never wait for the audio
// callback; the source lock only guards the exchange of the sample against a voice being rendered.
class PadVoice
{
public:
    // Message thread, with the voice stopped first: a null sample detaches it.
    void setSample (const PadSample* newSample) noexcept;
    bool hasSample() const noexcept { return sample.load() != nullptr; }

    void setLooping (bool shouldLoop) noexcept { looping.store (shouldLoop); }
    void setOutputSampleRate (double rate) noexcept { outputSampleRate.store (rate); }

    // Any thread, lock-free. start resumes from where the voice stopped; restart plays from the top.
    void start() noexcept;
    void restart() noexcept;
    void stop() noexcept { state.store (stopped); }
    bool isPlaying() const noexcept { return state.load() != stopped; }

    double getPositionSeconds() const noexcept;
    double getLengthSeconds() const noexcept;
    bool isAtEnd() const noexcept;

    // Audio thread: writes numSamples into both channels of the two-channel scratch buffer, with the
    // gain ramped from the previous block's. False (and scratch untouched) when nothing was rendered.
    bool render (juce::AudioBuffer<float>& scratch, int numSamples, float gain) noexcept;

    int startStamp = 0; // guarded by the pad lock

private:
    enum : int { stopped = 0, playing = 1, restartPending = 2 };

    std::atomic<const PadSample*> sample { nullptr };
    std::atomic<int> state { stopped };
    std::atomic<bool> looping { false };
    std::atomic<double> outputSampleRate { 0.0 };
    // What the queries read, so that no query touches a sample that may be being replaced:
    // the length, and the next read position the audio thread publishes, in seconds of the file.
    std::atomic<double> lengthSeconds { 0.0 };
    std::atomic<double> positionSeconds { 0.0 };

    double readPosition = 0.0; // audio thread, or under sourceLock
    float lastGain = 1.0f;
    juce::CriticalSection sourceLock;
};

// One pad: eight voices over one decoded sample.
class PadPlayer
{
public:
    static constexpr int numVoices = 8;
    static constexpr int maxQueued = 8;

    PadPlayer();

    std::array<std::unique_ptr<PadVoice>, numVoices> voices;
    juce::String path;
    std::atomic<int> mode { static_cast<int> (PadMode::oneShot) };
    std::atomic<int> retrigger { static_cast<int> (RetriggerMode::restart) };
    std::atomic<float> gainDb { 0.0f };
    std::atomic<float> gain { 1.0f };  // 10^(gainDb/20), what every voice plays at
    std::atomic<int> queuedCount { 0 };
    int startCounter = 0;             // guarded by lock
    juce::CriticalSection lock;

    // The decoded file the voices point at; replaced only under lock, freed outside it.
    std::unique_ptr<PadSample> sample;

    // Stops every voice and gives them newSample (or none); returns the sample they held.
    // Call with lock held.
    std::unique_ptr<PadSample> exchangeSample (std::unique_ptr<PadSample> newSample) noexcept;

    JUCE_DECLARE_NON_COPYABLE (PadPlayer)
};
