/*
 * Supplies the Power texts, colour and parameter IDs to RoutedEffectContent, which builds and runs
 * the controls.
 */
#include "PowerContent.h"

#include "processor/ParameterIDs.h"

// Setup is filled by position, so the order here must match its fields. The second button is the
// one bound to powerPostAtmosphere, so on means post.
PowerContent::PowerContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
    : RoutedEffectContent (hoverTarget, state, Setup {
          ParamIDs::powerIntensity, ParamIDs::powerAmount, ParamIDs::powerPostAtmosphere,
          "Pre atmosphere", "Post atmosphere",
          juce::Colour (themeColour),
          "Intensity -- how strong the selected preset's own character is (drive/resonance/width); 0 is off/bypass, "
          "50 is the classic default, 100 doubles it",
          "Output -- how much of the processed signal blends with the original vocal",
          "Pre atmosphere -- Power processes before reverb/delay",
          "Post atmosphere -- Power processes after reverb/delay" })
{
}
