#include "RightPressSafe.h"

void RightPressSafeSlider::mouseDown (const juce::MouseEvent& e)
{
    rightPress = e.mods.isRightButtonDown();
    if (! rightPress)
        juce::Slider::mouseDown (e);
}

void RightPressSafeSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPress)
        juce::Slider::mouseDrag (e);
}

void RightPressSafeSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! std::exchange (rightPress, false))
        juce::Slider::mouseUp (e);
}

void RightPressSafeSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A right double click reaches here after its release: its modifiers still hold the button.
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick (e);
}
