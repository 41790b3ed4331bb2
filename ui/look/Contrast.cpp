#include "Contrast.h"

#include <cmath>

namespace
{
float linearChannel (juce::uint8 value)
{
    const float c = (float) value / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}
} // namespace

float getRelativeLuminance (juce::Colour colour)
{
    return 0.2126f * linearChannel (colour.getRed()) + 0.7152f * linearChannel (colour.getGreen())
           + 0.0722f * linearChannel (colour.getBlue());
}

float getContrastRatio (juce::Colour a, juce::Colour b)
{
    const float la = getRelativeLuminance (a), lb = getRelativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

juce::Colour withContrastAgainst (juce::Colour colour, juce::Colour background, float ratio)
{
    if (getContrastRatio (colour, background) >= ratio)
        return colour;

    // Towards whichever end leaves more room; the mix keeps the colour's hue as long as it can.
    const juce::Colour white (0xffffffff), black (0xff000000);
    const auto end = getContrastRatio (white, background) >= getContrastRatio (black, background) ? white : black;
    const auto mixed = [&] (float amount) { return colour.interpolatedWith (end, amount).withAlpha (colour.getAlpha()); };

    float low = 0.0f, high = 1.0f;
    for (int step = 0; step < 16; ++step)
    {
        const float middle = 0.5f * (low + high);
        (getContrastRatio (mixed (middle), background) >= ratio ? high : low) = middle;
    }
    return mixed (high);
}

juce::Colour withFaceDarkenedFor (juce::Colour face, juce::Colour text, float ratio)
{
    for (int step = 0; step < 40 && getContrastRatio (text, face.contrasting (0.05f)) < ratio; ++step)
        face = face.darker (0.15f);
    return face;
}
