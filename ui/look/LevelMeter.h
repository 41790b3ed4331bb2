#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Passive meters: they draw what their owners feed them from their timers and read nothing
// themselves. Message thread only.

// A horizontal bar for a level given as a proportion 0 … 1.
class LevelMeter : public juce::Component
{
public:
    LevelMeter() = default;

    void setLevel (float proportion);
    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

// One effect send: three vertical bars under a title, the level going in, the ducking gain
// reduction and the level coming out, captioned "IN", "DUCK" and "OUT". Takes no mouse clicks.
class SendMeterTrio : public juce::Component
{
public:
    enum Bar { inBar = 0, duckBar, outBar, numBars };

    explicit SendMeterTrio (const juce::String& title);

    // Levels in dB: in and out over −60 … +12, the ducking gain over −24 (full bar) … 0 (empty).
    // Repaints only when a bar changes, as its owner calls it on every timer tick.
    void setLevels (float inDb, float duckDb, float outDb);

    float getProportion (Bar bar) const noexcept { return proportions[(size_t) bar]; }
    juce::Rectangle<float> getBarBounds (Bar bar) const noexcept { return bars[(size_t) bar]; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    juce::Rectangle<int> getCaptionArea (Bar bar) const noexcept { return captionAreas[(size_t) bar]; }

    static float sendProportion (float db);
    static float duckProportion (float db);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const juce::String title;
    std::array<float, numBars> proportions {};
    std::array<juce::Rectangle<float>, numBars> bars;
    juce::Rectangle<int> titleArea;
    std::array<juce::Rectangle<int>, numBars> captionAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendMeterTrio)
};
