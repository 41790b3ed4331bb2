#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "PadPlayer.h"

#include <array>
#include <memory>

// The twelve-pad soundboard, mixed into the output after the voice mute. Pads are 0..11; a bad
// index does nothing and a query then answers false, 0 or an empty path.
//
// Threads: construction, destruction, loading, clearing, the setters and the queries on the message
// thread; renderNextBlock on the audio thread; triggerPad and releasePad on either. No stop waits
// for the audio callback. The audio thread never reads a file: pads are decoded when loaded.
class SoundboardEngine
{
public:
    static constexpr int numPads = 12;

    // Reads "soundboard.json" and loads each stored pad's file.
    SoundboardEngine();
    // Writes "soundboard.json".
    ~SoundboardEngine();

    void prepareToPlay (int samplesPerBlock, double newSampleRate);
    void releaseResources();
    // Adds every playing pad voice into the block and starts queued plays.
    void renderNextBlock (juce::AudioBuffer<float>& output) noexcept;

    void triggerPad (int pad) noexcept;
    void releasePad (int pad) noexcept;

    // False for a bad index or a file no reader can decode; the pad is then left as it was.
    bool loadPadFile (int pad, const juce::File& file);
    void clearPad (int pad);

    juce::String getPadPath (int pad) const;
    bool hasPadSample (int pad) const noexcept;
    bool isPadPlaying (int pad) const noexcept;
    float getPadProgress (int pad) const;

    PadMode getPadMode (int pad) const noexcept;
    void setPadMode (int pad, PadMode newMode);
    int getPadRetrigger (int pad) const noexcept;
    void setPadRetrigger (int pad, int newRetrigger);
    float getPadGainDb (int pad) const noexcept;
    void setPadGainDb (int pad, float newGainDb);

    static juce::File getSoundboardFile();

    // The longest file a pad takes: pads are decoded whole into memory.
    static constexpr double maxPadSeconds = 600.0;

private:
    juce::AudioFormatManager formatManager;
    std::array<std::unique_ptr<PadPlayer>, numPads> pads;
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::AudioBuffer<float> scratch;
    // Set while the store is read, so that loading it does not write it back pad by pad.
    bool restoringState = false;

    PadPlayer* getPad (int pad) const noexcept;
    std::unique_ptr<PadSample> decodeFile (const juce::File& file);
    void applyGain (PadPlayer& player, float newGainDb) noexcept;
    void startOverlapVoice (PadPlayer& player) noexcept;

    void loadState();
    void saveState() const;
    // Every pad change reaches the file at once, so a process that never destroys us loses nothing.
    void padsChanged() const;

    JUCE_DECLARE_NON_COPYABLE (SoundboardEngine)
};
