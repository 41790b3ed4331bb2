/*
 * Holds the fixed table of instrument categories, each a label with an ordered list of bands
 * giving label, frequency, Q and filter type. It is built once and shared by reference;
 * InstrumentChannel picks a category by its position and copies the band settings into its
 * equaliser. Gains are not part of the table.
 */
#include "InstrumentEqCategories.h"

namespace
{
// These values must match the type numbers that InstrumentEq::updateBand tests: 1 and 2 select the
// shelves, and any other value a peak.
constexpr int peak = 0, lowShelf = 1, highShelf = 2;

std::vector<InstrumentEqCategory> buildCategories()
{
    // Positions matter: a category's place is its index, and a band's place is the equaliser band
    // it sets. Keyboards, index 3, sets bands 0 to 2 and leaves 3 to 6 disabled. A list longer
    // than InstrumentEq::numBands would lose its tail.
    return {
        { "General", { { "Sub Bass", 60.0f, 0.65f, lowShelf },
                       { "Bass", 148.0f, 0.4f, peak },
                       { "Low Mid", 1002.0f, 0.2f, peak },
                       { "High Mid", 3754.0f, 0.9f, peak },
                       { "Presence", 6010.0f, 2.87f, peak },
                       { "High", 7056.0f, 0.65f, highShelf } } },
        { "Acoustic Guitar", { { "Rumble", 55.0f, 0.65f, lowShelf },
                               { "Power", 107.0f, 1.04f, peak },
                               { "Body", 250.0f, 1.71f, peak },
                               { "Quake", 1192.0f, 0.27f, peak },
                               { "Brilliance", 8087.0f, 1.98f, peak },
                               { "Refreshment", 10157.0f, 0.65f, highShelf } } },
        // The piano's rumble is a peak on purpose: a shelf would lift the whole low end.
        { "Piano", { { "Rumble", 101.0f, 0.65f, peak },
                     { "Drone", 167.0f, 1.98f, peak },
                     { "Warmth", 497.0f, 1.34f, peak },
                     { "Bell", 6019.0f, 1.98f, peak },
                     { "Brilliance", 10172.0f, 2.87f, highShelf } } },
        { "Keyboards", { { "Warmth", 505.0f, 1.27f, peak },
                         { "Funky", 901.0f, 2.58f, peak },
                         { "Presence", 4022.0f, 0.97f, peak } } },
        { "Bass", { { "Sub Bass", 60.0f, 0.65f, lowShelf },
                    { "More Bass", 148.0f, 0.4f, peak },
                    { "Mids", 471.0f, 0.75f, peak },
                    { "Fretness", 851.0f, 2.87f, peak },
                    { "Growl", 1478.0f, 1.04f, peak },
                    { "Brilliance", 2497.0f, 2.87f, peak },
                    { "Buzz", 3839.0f, 1.6f, peak } } },
        { "Guitar", { { "Sub Bass", 60.0f, 0.65f, lowShelf },
                      { "Lowest String", 114.0f, 1.5f, peak },
                      { "Warmth", 250.0f, 2.87f, peak },
                      { "Singing", 806.0f, 0.19f, peak },
                      { "Queen Solo", 4064.0f, 1.09f, peak },
                      { "High", 6019.0f, 4.32f, peak },
                      { "Brightness", 7045.0f, 4.32f, peak } } },
    };
}
} // namespace

// The first call builds the table and allocates; later calls return the same object, so references
// into it stay valid while the program runs.
const std::vector<InstrumentEqCategory>& getInstrumentEqCategories()
{
    static const std::vector<InstrumentEqCategory> categories = buildCategories();
    return categories;
}
