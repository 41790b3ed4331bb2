#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A small dark value field: a grey caption on the left, the value in white on the right. It holds
// a number in a range (dragged up and down, stepped with the wheel, typed after a double click) or
// one of a list of texts. It is attached to no parameter: its owner reads it in onChange and
// writes it back. Only the left button drags and types; a right press is left to the box's
// right-click listener. Message thread only.
class DragValueBox : public juce::Component
{
public:
    enum Mode { numberMode = 0, choiceMode = 1 };

    // Pixels of drag per choice step, and for the whole number range.
    static constexpr float pixelsPerChoice = 20.0f;
    static constexpr float pixelsPerRange = 150.0f;

    explicit DragValueBox (int mode);
    ~DragValueBox() override;

    // After a change the user made, or a set call asked to notify.
    std::function<void()> onChange;

    // Neither clamps the value nor repaints.
    void setRange (double minimum, double maximum, double step);
    void setValue (double newValue, bool notify);
    double getValue() const noexcept { return value; }

    void setChoices (const juce::StringArray& newChoices);
    void setChoiceIndex (int index, bool notify);
    int getChoiceIndex() const noexcept { return choiceIndex; }

    void setLabel (const juce::String& text);
    void setSuffix (const juce::String& text);

    // The choice, or the number (whole from a step of 1, else one decimal) with its suffix.
    juce::String getDisplayText() const;

    // Starts typing a number in an editor over the box.
    void beginTextEdit();
    // The editor while a number is being typed; nullptr otherwise.
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool isChoiceMode() const noexcept { return mode == choiceMode; }
    int clampChoice (int index) const noexcept;
    // Settles the edit of that editor once: Return and focus loss apply, Escape does not.
    void endTextEdit (const juce::TextEditor* editor, bool apply);
    void retireEditor();

    int mode;
    juce::String label;
    double value = 0.0, minimum = 0.0, maximum = 1.0, step = 0.1;
    juce::String suffix;
    juce::StringArray choices;
    int choiceIndex = 0;
    double dragStartValue = 0.0;
    int dragStartIndex = 0;
    float dragStartY = 0.0f;
    bool dragging = false;
    std::unique_ptr<juce::TextEditor> inlineEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragValueBox)
};
