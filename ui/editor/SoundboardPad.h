#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Whether a tile accepts a dragged file: the path ends, in any case, in one of the pad extensions.
bool isSupportedAudioFile (const juce::String& path);

// What a tile shows for a pad's file: its name without folders and extension.
juce::String getPadDisplayName (const juce::String& path);

// One tile of the stage view's pad grid: an empty well that asks for a drop or a click, or a key with
// the sample's name and a play-position bar, lit while the pad plays. It knows nothing of the engine:
// presses, releases and drops become callbacks, and its owner feeds it the pad's state. Message thread only.
class SoundboardPad : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::ChangeListener
{
public:
    explicit SoundboardPad (int padIndex);
    ~SoundboardPad() override;

    // Each is skipped while unset.
    std::function<void()> onClickEmpty;  // left press on a tile without a name
    std::function<void()> onTrigger;     // left press on a tile with a name
    std::function<void()> onRelease;     // release of any button but the right one
    std::function<void()> onRightClick;  // right press
    std::function<void (const juce::StringArray&)> onFilesDropped;

    // Each repaints only on a change.
    void setSampleName (const juce::String& name);
    void setPlaying (bool shouldBeLit);
    // Clamped to 0..1; anything but a number counts as 0. Repaints only the progress bar, and only
    // when its drawn length changes.
    void setProgress (float newProgress);
    // Where the progress bar runs.
    juce::Rectangle<float> getProgressTrack() const noexcept;

    int getPadIndex() const noexcept { return padIndex; }
    const juce::String& getSampleName() const noexcept { return sampleName; }
    bool isPlaying() const noexcept { return playing; }
    float getProgress() const noexcept { return progress; }
    bool isDragHovering() const noexcept { return dragHover; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    // The drawn length of the progress bar's fill, in quarter pixels.
    int getProgressFillQuarters (float value) const noexcept;

    const int padIndex;
    juce::String sampleName;
    bool playing = false;
    bool dragHover = false;
    float progress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardPad)
};
