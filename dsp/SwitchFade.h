#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Where a switched effect stands between its input (weight 0) and its own output (weight 1), sample by
// sample. Switched on from rest, the effect starts from empty buffers: the weight holds at 0 until the
// effect says it is filled, so nothing of it plays that is silence or older than the switch, and then rises.
// Switched off, the weight falls while the effect keeps running; at 0 the effect may stop. Both moves are
// raised-cosine, so neither clicks.
class SwitchFade
{
public:
    void prepare (int fadeSamples) noexcept
    {
        step = 1.0f / (float) juce::jmax (1, fadeSamples);
        reset();
    }

    // At rest and off.
    void reset() noexcept
    {
        level = 0.0f;
        on = false;
    }

    // Whether the effect needs to run at all: a switch-on from rest is the moment to empty it.
    bool isAtRest() const noexcept { return ! on && level <= 0.0f; }
    bool isOn() const noexcept { return on; }
    bool isFull() const noexcept { return on && level >= 1.0f; }

    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    // On, with no fade: for a switch between two paths that already line up.
    void setFull() noexcept
    {
        on = true;
        level = 1.0f;
    }

    // The weight of the effect for the next sample; filled says whether the effect's output is whole yet.
    float next (bool filled) noexcept
    {
        if (on)
        {
            if (filled && level < 1.0f)
                level = juce::jmin (1.0f, level + step);
        }
        else if (level > 0.0f)
        {
            level = juce::jmax (0.0f, level - step);
        }

        if (level >= 1.0f)
            return 1.0f;
        if (level <= 0.0f)
            return 0.0f;
        return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * level);
    }

private:
    float step = 1.0f;
    float level = 0.0f;
    bool on = false;
};
