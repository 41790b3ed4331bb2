/*
 * Holds one value, a clamped number or an index into a list of texts, and lets the mouse or
 * keyboard change it. A drag is measured from the state saved at mouse down, the wheel moves on
 * from the current value, and typing goes through a temporary text editor laid over the box. Each
 * of these stores the result first, then repaints, then calls onChange, where the owner reads it
 * back. beginTextEdit creates the editor, endTextEdit settles it, and retireEditor detaches it at
 * once but leaves its deletion to the message loop.
 */
#include "DragValueBox.h"

#include "ui/look/Contrast.h"

#include <cmath>

namespace
{
const juce::Colour boxFill { 0xff15161b };
const juce::Colour boxOutline { 0xff33363f };

// Mid grey is about 4.6 : 1 on the fill, which the 10-pixel caption's thin strokes do not reach.
juce::Colour getCaptionGrey()
{
    // Worked out once, on the first paint that has a caption, as both colours are constants.
    static const auto grey = withContrastAgainst (juce::Colour (0xff808080), boxFill, smallTextContrast);
    return grey;
}
} // namespace

DragValueBox::DragValueBox (int modeIn) : mode (modeIn)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

DragValueBox::~DragValueBox()
{
    retireEditor();
}

void DragValueBox::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;
}

void DragValueBox::setValue (double newValue, bool notify)
{
    // Clamped to the range in force now, so setRange has to come first: in the initial range of 0
    // to 1, a value of 120 is stored as 1.
    value = juce::jlimit (minimum, maximum, newValue);
    repaint();
    if (notify && onChange)
        onChange();
}

int DragValueBox::clampChoice (int index) const noexcept
{
    // An empty list gives an upper limit of max(-1, 0) = 0, so the index rests at 0, never -1.
    return juce::jlimit (0, juce::jmax (choices.size() - 1, 0), index);
}

void DragValueBox::setChoices (const juce::StringArray& newChoices)
{
    choices = newChoices;
    // A shorter list pulls the index back without calling onChange: with three choices left, index
    // 5 becomes 2.
    choiceIndex = clampChoice (choiceIndex);
    repaint();
}

void DragValueBox::setChoiceIndex (int index, bool notify)
{
    choiceIndex = clampChoice (index);
    repaint();
    if (notify && onChange)
        onChange();
}

void DragValueBox::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

void DragValueBox::setSuffix (const juce::String& text)
{
    suffix = text;
}

juce::String DragValueBox::getDisplayText() const
{
    if (isChoiceMode())
        return choices[choiceIndex];

    // Only the text is rounded: at a step of 1 a value of 2.5 shows as 3 and stays 2.5.
    const auto number = step >= 1.0 ? juce::String ((juce::int64) std::llround (value)) : juce::String (value, 1);
    return number + suffix;
}

void DragValueBox::mouseDown (const juce::MouseEvent& e)
{
    // Set afresh on each press, so the drag events that follow a right press are ignored.
    dragging = e.mods.isLeftButtonDown();
    if (! dragging)
        return;

    // Dragging works from this snapshot, so rounding to steps does not add up from one event to
    // the next.
    dragStartValue = value;
    dragStartIndex = choiceIndex;
    dragStartY = e.position.y;
}

void DragValueBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const float d = dragStartY - e.position.y;

    if (isChoiceMode())
    {
        // The index changes halfway between steps: 30 pixels up is 1.5 choices, which rounds to 2,
        // so index 1 becomes 3.
        choiceIndex = clampChoice (dragStartIndex + (int) std::lround (d / pixelsPerChoice));
    }
    else
    {
        // In a range of 0 to 200, 75 pixels up adds 100. Steps are counted from zero, not from
        // minimum, and the clamp comes after the rounding so that the result cannot leave the
        // range.
        double v = dragStartValue + (maximum - minimum) * (double) d / (double) pixelsPerRange;
        if (step > 0.0)
            v = std::round (v / step) * step;
        value = juce::jlimit (minimum, maximum, v);
    }

    repaint();
    if (onChange)
        onChange();
}

void DragValueBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int direction = wheel.deltaY > 0.0f ? 1 : -1;

    if (isChoiceMode())
        choiceIndex = clampChoice (choiceIndex + direction);
    else
        value = juce::jlimit (minimum, maximum, value + direction * step);

    repaint();
    if (onChange)
        onChange();
}

void DragValueBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isChoiceMode() && e.mods.isLeftButtonDown())
        beginTextEdit();
}

void DragValueBox::beginTextEdit()
{
    // Starting again during an edit drops the earlier editor without applying its text.
    retireEditor();

    inlineEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *inlineEditor;
    editor.setInputRestrictions (0, "0123456789.");
    editor.setText (juce::String (value, 2), false);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (juce::Font (12.0f));
    editor.applyFontToAllText (juce::Font (12.0f));

    // The editor's callbacks arrive as posted messages, possibly after the edit was settled (the
    // focus loss that follows Escape): each names its editor, and only the live one counts.
    const juce::Component::SafePointer<DragValueBox> box (this);
    // Only compared, never dereferenced, so it may outlive the editor it names.
    const auto* self = &editor;
    editor.onReturnKey = [box, self] { if (box != nullptr) box->endTextEdit (self, true); };
    editor.onFocusLost = [box, self] { if (box != nullptr) box->endTextEdit (self, true); };
    editor.onEscapeKey = [box, self] { if (box != nullptr) box->endTextEdit (self, false); };

    addAndMakeVisible (editor);
    editor.setBounds (getLocalBounds());
    editor.selectAll();
    editor.grabKeyboardFocus();
    repaint();
}

void DragValueBox::endTextEdit (const juce::TextEditor* editor, bool apply)
{
    if (editor == nullptr || editor != inlineEditor.get())
        return;

    // Read first, because retireEditor leaves inlineEditor null.
    const auto typed = inlineEditor->getText();
    retireEditor();
    if (apply)
        value = juce::jlimit (minimum, maximum, typed.getDoubleValue());
    repaint();

    // Last: the owner may delete the box from its change callback.
    if (apply && onChange)
        onChange();
}

void DragValueBox::retireEditor()
{
    if (inlineEditor == nullptr)
        return;

    // This may run inside one of the editor's own callbacks, and removing it sends it a focus
    // loss: it leaves the box at once but is deleted later, from the message loop, without its
    // callbacks.
    std::shared_ptr<juce::TextEditor> editor (inlineEditor.release());
    removeChildComponent (editor.get());
    editor->setVisible (false);

    // The lambda shares ownership because callAsync needs a copyable function; the editor is
    // deleted with the last copy, after its callbacks have been emptied.
    juce::MessageManager::callAsync ([editor]
    {
        editor->onReturnKey = nullptr;
        editor->onFocusLost = nullptr;
        editor->onEscapeKey = nullptr;
    });
}

void DragValueBox::resized()
{
    if (inlineEditor != nullptr)
        inlineEditor->setBounds (getLocalBounds());
}

void DragValueBox::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (boxFill);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    if (inlineEditor != nullptr)
        return;

    auto area = juce::Rectangle<int> (4, 2, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 4, 0));

    if (label.isNotEmpty())
    {
        // Taking the caption off also shrinks the area left for the value: a box 110 wide has 102
        // inside, 42 for the caption and 60 for the value.
        const auto caption = area.removeFromLeft ((int) ((float) area.getWidth() * 0.42f));
        g.setColour (getCaptionGrey());
        // Eight pixels ("BPM", "Decay") could not be read at the editor's size.
        g.setFont (juce::Font (10.0f));
        g.drawText (label, caption, juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (getDisplayText(), area, juce::Justification::centredRight, true);
}
