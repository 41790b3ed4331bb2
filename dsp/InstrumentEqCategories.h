#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One band of an instrument category: where it sits and how it bends; the user sets only its gain.
struct InstrumentEqBandSpec
{
    juce::String name;
    float frequency; // Hz
    float q;
    int type; // 0 peak, 1 low shelf, 2 high shelf; anything else is a peak
};

struct InstrumentEqCategory
{
    juce::String name;
    std::vector<InstrumentEqBandSpec> bands; // at most seven
};

// The six categories, in the order of the category parameter. Built once on first use, read-only, safe to
// read from any thread.
const std::vector<InstrumentEqCategory>& getInstrumentEqCategories();
