/*
 * Configures the shared routed-effect panel for Motion by handing its base class three parameter
 * IDs, two button captions, a colour and four hover texts.
 */
#include "MotionContent.h"

#include "processor/ParameterIDs.h"

// Setup is filled by position, so the order matters: neighbouring captions or hover texts could be
// swapped without a compile error.
MotionContent::MotionContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
    : RoutedEffectContent (hoverTarget, state, Setup {
          ParamIDs::motionIntensity, ParamIDs::motionAmount, ParamIDs::motionBusMix,
          "Blend", "Bus Mix",
          juce::Colour (themeColour),
          "Intensity -- how strong the selected preset's own character is (detune/depth); 0 is off/bypass, "
          "50 is the classic default, 100 doubles it",
          "Output -- how much of the processed signal blends with the original vocal (see Blend/Bus Mix below "
          "for what that actually means)",
          "Blend -- Dry/Wet crossfades between the original vocal and the effect (raising it lowers the dry vocal)",
          "Bus Mix -- the vocal stays untouched; Dry/Wet instead layers the effect on top, like a backing effects send" })
{
}
