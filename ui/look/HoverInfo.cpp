/*
 * Listens to the mouse on a control from construction to destruction and turns enter and leave
 * into showing and clearing its text at the target.
 */
#include "HoverInfo.h"

HoverInfoAttachment::HoverInfoAttachment (juce::Component& controlIn, HoverInfoTarget& targetIn, const juce::String& textIn)
    : control (controlIn), target (targetIn), text (textIn), controlAlive (&controlIn)
{
    control.addMouseListener (this, true);
}

HoverInfoAttachment::~HoverInfoAttachment()
{
    // Null once the control is deleted.
    if (controlAlive != nullptr)
        control.removeMouseListener (this);
}

void HoverInfoAttachment::mouseEnter (const juce::MouseEvent&)
{
    target.showHoverInfo (text);
}

void HoverInfoAttachment::mouseExit (const juce::MouseEvent&)
{
    target.clearHoverInfo();
}
