/*
 * Builds the list of 48 built-in master presets from literal numbers and hands it out as one
 * shared, read-only vector. The first call of getFactoryPresets runs buildFactoryPresets on an
 * empty list, and that calls makeFactoryPreset once for each preset. There the 30 numbers of a
 * call are paired with parameter IDs purely by position. The argument order, the order of the
 * values array and the order of getMasterPresetParameterIds therefore have to agree. The sequence
 * of the calls is the sequence of the list, grouped by category from Basic Male to Effects.
 */
#include "FactoryPresets.h"

#include <iterator>

// Appends one preset and leaves the entries before it alone. The four indexes go to
// makeMasterPreset; the 30 arguments from compressorMacro on become pairs of ID and value. bool,
// int and float convert into each other silently, so swapped arguments still compile: a delayRate
// of 2 passed in the place of delayStereo would arrive as true and be stored as 1. A new parameter
// needs an argument here, an entry at the matching place in values, its ID at the same place in
// the ID list, and a number in each call below.
void makeFactoryPreset (std::vector<MasterPreset>& list, const juce::String& name, const juce::String& category,
                        int controlPresetIndex, int characterPresetIndex, int atmospherePresetIndex, int powerPresetIndex,
                        float compressorMacro, float colorAmount, float deesserAmount, float deesserFreq, float controlGainDb,
                        float characterLowGain, float characterMidGain, float characterHighGain, float characterLowCut,
                        float characterHighCut, float characterGainDb,
                        float reverbAmount, float reverbDecay, bool reverbOn, float atmosphereGainDb, float atmosphereLowCut,
                        float atmosphereHighCut, float reverbDucking, float delayAmount, int delayRate, bool delayStereo,
                        bool delayOn, float delayDucking,
                        float powerAmount, bool powerPostAtmosphere, float powerGainDb, float powerIntensity,
                        float motionAmount, float motionIntensity, bool motionBusMix)
{
    // None of the four indexes is checked against a range here; they are passed on as given.
    auto preset = makeMasterPreset (name, false, controlPresetIndex, characterPresetIndex, atmospherePresetIndex,
                                    powerPresetIndex);
    // makeMasterPreset is not given the category, so it has to be set before the preset moves into
    // the list.
    preset.category = category;

    // The pairs hold floats throughout, so a switch is stored as exactly 1 or 0.
    const auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    // The position in this array is the only link to an ID: compressorMacro is entry 0,
    // characterLowGain 5, reverbAmount 11, reverbDucking 17, powerAmount 23, motionAmount 27, and
    // the last entry is 29. Numbers are stored as written, without scaling to 0 … 1, so a de-esser
    // frequency stays 5200. The cast of delayRate is required, because an int variable may not
    // narrow to float inside braces.
    const float values[] {
        compressorMacro, colorAmount, deesserAmount, deesserFreq, controlGainDb,
        characterLowGain, characterMidGain, characterHighGain, characterLowCut, characterHighCut, characterGainDb,
        reverbAmount, reverbDecay, flag (reverbOn), atmosphereGainDb, atmosphereLowCut, atmosphereHighCut,
        reverbDucking, delayAmount, (float) delayRate, flag (delayStereo), flag (delayOn), delayDucking,
        powerAmount, flag (powerPostAtmosphere), powerGainDb, powerIntensity,
        motionAmount, motionIntensity, flag (motionBusMix)
    };

    const auto& ids = getMasterPresetParameterIds();
    // Compares the number of IDs with the 30 values, in debug builds only. A wrong order passes
    // unnoticed: two IDs exchanged in their list would simply receive each other's numbers.
    jassert (ids.size() == (int) std::size (values));
    preset.values.reserve (std::size (values));
    // Entry i of the ID list names value i. For Clean Slate, i = 3 pairs the fourth ID with 5200,
    // and i = 13 pairs the fourteenth with 1, which came from reverbOn being true.
    for (size_t i = 0; i < std::size (values); ++i)
        preset.values.push_back ({ ids[(int) i], values[i] });

    // The preset is given away here and must not be read afterwards.
    list.push_back (std::move (preset));
}

// Arguments after the four module-preset indexes: Control (compressor, colour, de-esser amount and
// frequency, gain), Character (low, mid, high, low cut, high cut, gain), Atmosphere (reverb amount,
// decay, on, gain, low cut, high cut, reverb ducking, delay amount, rate, stereo, on, delay
// ducking), Power (amount, post Atmosphere, gain, intensity), Motion (amount, intensity, bus mix).
// Some Power indexes lie past the six entries of the Power card: they are kept as they are.
void buildFactoryPresets (std::vector<MasterPreset>& list)
{
    // Room for the 48 calls below on top of whatever the list already holds, so that appending
    // them does not move earlier entries again and again. It is no limit: a 49th call would still
    // work, at the price of another reallocation.
    list.reserve (list.size() + 48);

    // A call read row by row: Control index 3, Character 2, Atmosphere 3 and Power 0 end the first
    // row. The next rows hold 5 Control numbers (entries 0 to 4), 6 for Character (5 to 10), 12
    // for Atmosphere (11 to 22), 4 for Power (23 to 26) and 3 for Motion (27 to 29). Here the
    // reverb amount 9.4 becomes entry 11, its ducking 26 entry 17, the delay amount 13 entry 18,
    // the rate 2 entry 19, and the two flags after it are both stored as 1.
    makeFactoryPreset (list, "Clean Slate", "Basic Male", 3, 2, 3, 0,
                       39.0f, 134.0f, 25.0f, 5200.0f, -0.1f,
                       -2.0f, 2.6f, 2.4f, 0.29f, 1.0f, 0.0f,
                       9.4f, 3.5f, true, 0.0f, 0.0f, 1.0f, 26.0f, 13.0f, 2, true, true, 0.0f,
                       5.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Counted from 0, six Power entries end at index 5, so the 8 that closes this row is one of
    // those past the card. 6 and 7 occur as well, in Sunwarm and Sharp Cut for example.
    makeFactoryPreset (list, "Glassline", "Basic Male", 3, 2, 1, 8,
                       40.0f, 100.0f, 30.0f, 5800.0f, 0.3f,
                       -2.1f, 1.1f, 3.1f, 0.24f, 1.0f, 0.0f,
                       2.6f, 2.8f, true, 0.0f, 0.0f, 0.84f, 0.0f, 1.2f, 2, true, true, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // With the delay off, its amount is 0, its stereo flag false and its rate 2, as in the other
    // presets of this list that have it off. These numbers can't be left out: a preset holds a
    // value for each of the 30 parameters, used or not.
    makeFactoryPreset (list, "Forward Edge", "Basic Male", 4, 3, 4, 4,
                       34.0f, 120.0f, 25.0f, 5200.0f, 0.2f,
                       -2.6f, 3.0f, 3.4f, 0.24f, 1.0f, 0.0f,
                       2.1f, 2.5f, true, 0.0f, 0.0f, 0.74f, 34.0f, 0.0f, 2, false, false, 0.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Both duckings are set here: 36, seventh in the Atmosphere row, is the reverb's, and 17, last
    // in the row, is the delay's. They land in entries 17 and 22.
    makeFactoryPreset (list, "Hearthline", "Basic Male", 0, 5, 4, 5,
                       36.0f, 100.0f, 15.0f, 4800.0f, 3.0f,
                       -2.1f, -1.5f, 3.9f, 0.24f, 0.95f, 0.0f,
                       4.0f, 2.4f, true, 0.0f, 0.0f, 0.74f, 36.0f, 3.1f, 2, true, true, 17.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The Power index and the Power amount are independent: index 8 is stored although the amount
    // is 0.
    makeFactoryPreset (list, "Skylight", "Basic Female", 0, 2, 7, 8,
                       40.0f, 100.0f, 20.0f, 5500.0f, 1.1f,
                       -3.4f, -2.0f, 4.6f, 0.31f, 0.98f, 0.0f,
                       6.3f, 3.4f, true, 0.0f, 0.0f, 1.0f, 20.0f, 8.7f, 2, true, true, 12.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Clearwater", "Basic Female", 3, 1, 1, 0,
                       40.0f, 100.0f, 30.0f, 5500.0f, 0.3f,
                       -2.5f, 1.6f, 2.9f, 0.28f, 1.0f, 0.0f,
                       5.9f, 2.8f, true, 0.0f, 0.0f, 0.82f, 0.0f, 2.5f, 2, true, true, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Silk Road", "Basic Female", 0, 6, 2, 0,
                       38.0f, 100.0f, 30.0f, 5000.0f, 2.2f,
                       2.2f, -1.4f, 4.1f, 0.31f, 0.99f, 0.0f,
                       1.7f, 4.5f, true, 0.0f, 0.0f, 1.0f, 23.0f, 0.0f, 2, false, false, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Fireside", "Basic Female", 3, 4, 0, 0,
                       25.0f, 100.0f, 15.0f, 5000.0f, 0.1f,
                       4.4f, -1.9f, 2.4f, 0.11f, 0.98f, 0.0f,
                       5.1f, 0.8f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Reverb and delay are both off, yet the reverb amount 5, the decay 0.6 and the cuts 0.41 and
    // 0.88 are stored all the same. Off is expressed by the flag in entry 13, not by zeros in the
    // numbers around it.
    makeFactoryPreset (list, "Close Mic", "Basic Female", 3, 1, 0, 0,
                       43.0f, 113.0f, 20.0f, 5000.0f, -1.3f,
                       -3.0f, 1.9f, 3.0f, 0.13f, 1.0f, 0.0f,
                       5.0f, 0.6f, false, 0.0f, 0.41f, 0.88f, 20.0f, 0.0f, 2, false, false, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Velvet Room", "Basic Female", 6, 7, 5, 5,
                       39.0f, 100.0f, 20.0f, 4800.0f, -0.1f,
                       3.7f, -3.1f, 3.7f, 0.23f, 1.0f, 0.0f,
                       2.2f, 3.0f, true, 0.0f, 0.0f, 1.0f, 0.0f, 9.0f, 2, true, true, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Two different low cuts: 0.26, fourth in the Character row, goes to entry 8, and 0.2, fifth
    // in the Atmosphere row, to entry 15. The high cut follows directly after each.
    makeFactoryPreset (list, "Amber Hall", "Basic Female", 5, 5, 1, 5,
                       37.0f, 132.0f, 20.0f, 5000.0f, -2.5f,
                       1.1f, -3.9f, 5.1f, 0.26f, 1.0f, 0.0f,
                       8.4f, 2.9f, true, 0.0f, 0.2f, 0.76f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The category is plain text repeated in each call and checked nowhere here, so a different
    // spelling or letter case would silently give a preset another category.
    makeFactoryPreset (list, "Sharp Cut", "Hip-Hop", 3, 6, 12, 7,
                       29.0f, 100.0f, 30.0f, 5500.0f, 1.2f,
                       -1.8f, 1.7f, 0.0f, 0.14f, 1.0f, 0.0f,
                       8.5f, 0.7f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       25.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Open Lane", "Hip-Hop", 3, 2, 2, 5,
                       47.0f, 112.0f, 25.0f, 5200.0f, -1.9f,
                       -2.0f, 1.3f, 2.5f, 0.28f, 1.0f, 0.0f,
                       10.0f, 4.4f, true, 0.0f, 0.0f, 1.0f, 0.0f, 6.5f, 2, true, true, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Street Lead", "Hip-Hop", 5, 2, 0, 4,
                       37.0f, 121.0f, 25.0f, 5200.0f, 0.7f,
                       -2.5f, 2.3f, 3.0f, 0.2f, 1.0f, 0.0f,
                       4.5f, 0.9f, true, 0.0f, 0.0f, 1.0f, 17.0f, 0.0f, 2, false, false, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Front Row", "Hip-Hop", 6, 6, 0, 4,
                       33.0f, 121.0f, 25.0f, 5200.0f, 0.4f,
                       -2.5f, 1.9f, 3.2f, 0.28f, 1.0f, 0.0f,
                       1.4f, 0.9f, true, 0.0f, 0.0f, 1.0f, 17.0f, 0.0f, 2, false, false, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Sunwarm", "Hip-Hop", 0, 5, 1, 6,
                       39.0f, 119.0f, 20.0f, 5000.0f, 0.1f,
                       0.3f, -3.4f, 4.0f, 0.27f, 1.0f, 0.0f,
                       1.1f, 2.5f, true, 0.0f, 0.0f, 0.78f, 0.0f, 1.0f, 2, true, true, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Rate 1 instead of the more frequent 2; as an int it is converted to 1.0 for entry 19. The
    // colour of 95 is the only one in the list below 100, so 100 must not be taken as its lower
    // bound.
    makeFactoryPreset (list, "Arena Glow", "Pop", 6, 6, 11, 2,
                       36.0f, 95.0f, 20.0f, 5000.0f, -0.1f,
                       -2.3f, 0.9f, 4.3f, 0.28f, 0.94f, 0.0f,
                       3.0f, 2.7f, true, 0.0f, 0.0f, 0.8f, 33.0f, 4.0f, 1, true, true, 11.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Big Chorus", "Pop", 1, 3, 10, 5,
                       42.0f, 100.0f, 25.0f, 5000.0f, 0.4f,
                       -1.4f, -0.1f, 1.8f, 0.31f, 1.0f, 0.0f,
                       6.4f, 2.2f, true, 0.0f, 0.0f, 1.0f, 23.0f, 3.7f, 2, true, true, 0.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Power index 0 does not imply an amount of 0: here the amount is 10, while Sparkle Lead,
    // right after it, has the same index with an amount of 0.
    makeFactoryPreset (list, "Lift Off", "Pop", 3, 2, 3, 0,
                       34.0f, 100.0f, 35.0f, 6000.0f, -0.3f,
                       0.0f, 3.2f, 0.0f, 0.26f, 1.0f, 0.0f,
                       3.3f, 3.2f, true, 0.0f, 0.0f, 1.0f, 0.0f, 3.5f, 2, true, true, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Sparkle Lead", "Pop", 3, 1, 9, 0,
                       36.0f, 110.0f, 30.0f, 5800.0f, 0.4f,
                       -3.0f, 2.3f, 4.5f, 0.23f, 1.0f, 0.0f,
                       3.4f, 4.0f, true, 0.0f, 0.0f, 0.86f, 19.0f, 8.2f, 2, true, true, 21.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Sunrise Drive", "Pop", 4, 3, 4, 4,
                       37.0f, 100.0f, 25.0f, 5200.0f, 0.1f,
                       0.0f, 2.2f, 3.9f, 0.35f, 1.0f, 0.0f,
                       4.8f, 2.4f, true, 0.0f, 0.0f, 0.8f, 15.0f, 0.0f, 2, false, false, 0.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Gloss", "Pop", 0, 2, 12, 8,
                       40.0f, 115.0f, 30.0f, 5800.0f, 0.0f,
                       0.0f, 1.9f, 4.3f, 0.34f, 1.0f, 0.0f,
                       2.0f, 2.3f, true, 0.0f, 0.0f, 1.0f, 13.0f, 2.5f, 2, true, true, 15.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Cloud Pop", "Pop", 3, 2, 1, 8,
                       36.0f, 110.0f, 30.0f, 5800.0f, -0.3f,
                       -1.6f, 1.6f, 3.5f, 0.24f, 1.0f, 0.0f,
                       4.7f, 2.7f, true, 0.0f, 0.0f, 0.84f, 0.0f, 3.7f, 2, true, true, 0.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Full Throttle", "Pop", 6, 7, 1, 4,
                       47.0f, 100.0f, 25.0f, 5000.0f, -3.4f,
                       -1.6f, -2.3f, 5.3f, 0.24f, 1.0f, 0.0f,
                       6.6f, 2.7f, true, 0.0f, 0.0f, 1.0f, 0.0f, 3.6f, 2, true, true, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Quick Step", "Pop", 3, 3, 4, 8,
                       48.0f, 118.0f, 30.0f, 5600.0f, -0.9f,
                       -2.3f, 3.2f, 0.0f, 0.26f, 1.0f, 0.0f,
                       8.2f, 2.6f, true, 0.0f, 0.0f, 0.8f, 11.0f, 11.0f, 1, true, true, 0.0f,
                       12.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Old Gold", "Pop", 3, 5, 5, 3,
                       32.0f, 100.0f, 20.0f, 4800.0f, 0.9f,
                       -2.4f, 0.0f, 4.9f, 0.2f, 1.0f, 0.0f,
                       5.4f, 1.4f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       25.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The delay is on but not stereo, so entries 20 and 21 become 0 and 1. Stereo comes first of
    // the two flags; exchanged, they would describe a stereo delay that is switched off, and
    // nothing would report it.
    makeFactoryPreset (list, "Razor", "Electronic", 4, 5, 4, 4,
                       38.0f, 100.0f, 25.0f, 5200.0f, 0.3f,
                       -1.4f, -3.3f, 4.8f, 0.43f, 1.0f, 0.0f,
                       7.8f, 2.3f, true, 0.0f, 0.26f, 0.78f, 17.0f, 3.3f, 1, false, true, 15.0f,
                       30.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Neon", "Electronic", 3, 2, 3, 8,
                       38.0f, 100.0f, 35.0f, 6000.0f, -1.4f,
                       -1.4f, 0.6f, 4.4f, 0.19f, 1.0f, 0.0f,
                       4.5f, 3.1f, true, 0.0f, 0.0f, 1.0f, 0.0f, 8.1f, 2, true, true, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Technicolor", "Electronic", 3, 3, 6, 8,
                       37.0f, 110.0f, 35.0f, 6000.0f, -0.7f,
                       0.0f, 0.0f, 4.5f, 0.36f, 1.0f, 0.0f,
                       11.0f, 2.4f, true, 0.0f, 0.0f, 1.0f, 15.0f, 6.2f, 2, true, true, 16.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The colour of 137 is the highest in the list. Nothing here caps an amount at 100.
    makeFactoryPreset (list, "Deep Blue", "Electronic", 3, 1, 6, 0,
                       39.0f, 137.0f, 20.0f, 5000.0f, -0.6f,
                       -3.5f, 3.2f, 5.0f, 0.22f, 1.0f, 0.0f,
                       2.8f, 4.4f, true, 0.0f, 0.36f, 0.8f, 13.0f, 9.0f, 1, true, true, 0.0f,
                       5.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The strongest ducking of the list, 39 for the reverb and 28 for the delay, next to its
    // longest reverb decay, 4.9.
    makeFactoryPreset (list, "Pulse Lead", "Electronic", 4, 3, 2, 7,
                       40.0f, 100.0f, 35.0f, 6000.0f, 0.5f,
                       0.0f, 2.5f, 5.5f, 0.3f, 1.0f, 0.0f,
                       5.0f, 4.9f, true, 0.0f, 0.0f, 1.0f, 39.0f, 4.2f, 2, false, true, 28.0f,
                       25.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Lifted Clean", "RnB", 4, 6, 4, 0,
                       23.0f, 100.0f, 30.0f, 5800.0f, -0.6f,
                       1.3f, -0.4f, 5.8f, 0.24f, 1.0f, 0.0f,
                       4.0f, 2.1f, true, 0.0f, 0.0f, 0.76f, 0.0f, 5.3f, 2, true, true, 0.0f,
                       5.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Pillow Talk", "RnB", 0, 5, 5, 0,
                       40.0f, 100.0f, 25.0f, 5200.0f, 1.0f,
                       -1.4f, -3.6f, 2.5f, 0.23f, 1.0f, 0.0f,
                       3.6f, 1.4f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Midnight Radio", "RnB", 0, 1, 12, 0,
                       35.0f, 110.0f, 30.0f, 5500.0f, 0.0f,
                       0.0f, 2.7f, -0.6f, 0.4f, 1.0f, 0.0f,
                       4.8f, 0.7f, true, 0.0f, 0.0f, 1.0f, 13.0f, 0.0f, 2, false, false, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Smooth Operator", "RnB", 0, 2, 2, 5,
                       45.0f, 100.0f, 25.0f, 5000.0f, 0.5f,
                       -1.9f, 1.5f, 3.8f, 0.3f, 0.99f, 0.0f,
                       1.6f, 4.3f, true, 0.0f, 0.0f, 1.0f, 23.0f, 0.0f, 2, false, false, 0.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // A delay amount of 0.5 with the delay on is small but not off. In this list a delay that is
    // on has an amount above 0, and one that is off has exactly 0; keep flag and amount in step
    // when editing.
    makeFactoryPreset (list, "Warm Glow", "RnB", 6, 2, 10, 5,
                       38.0f, 100.0f, 25.0f, 5000.0f, 0.4f,
                       0.0f, 3.2f, 0.0f, 0.31f, 1.0f, 0.0f,
                       1.5f, 1.9f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 2, true, true, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Amp Room", "Rock", 3, 3, 3, 4,
                       30.0f, 100.0f, 25.0f, 5200.0f, -0.7f,
                       -0.2f, 1.2f, 4.4f, 0.26f, 1.0f, 0.0f,
                       3.8f, 3.4f, true, 0.0f, 0.0f, 1.0f, 14.0f, 0.0f, 2, false, false, 0.0f,
                       25.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // Rate 3 appears here and in Cassette; the list uses 1, 2 and 3 and no other rate.
    makeFactoryPreset (list, "Tape Room", "Rock", 3, 1, 3, 0,
                       23.0f, 100.0f, 20.0f, 5000.0f, -1.1f,
                       0.0f, 2.8f, 0.0f, 0.26f, 0.96f, 0.0f,
                       3.6f, 3.1f, true, 0.0f, 0.0f, 1.0f, 0.0f, 13.0f, 3, false, true, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The Control gain ranges from -5.5 here to 4.1 in Pushed. The Character, Atmosphere and Power
    // gains are 0 in every preset, so of the four gains only this one, fifth in the Control row,
    // varies.
    makeFactoryPreset (list, "Soft Landing", "Rock", 0, 1, 2, 0,
                       38.0f, 133.0f, 20.0f, 5000.0f, -5.5f,
                       0.0f, -0.9f, 2.2f, 0.3f, 1.0f, 0.0f,
                       4.3f, 4.5f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Center Stage", "Rock", 1, 7, 10, 2,
                       34.0f, 123.0f, 20.0f, 5000.0f, 0.4f,
                       -2.1f, 2.6f, -1.5f, 0.26f, 1.0f, 0.0f,
                       9.7f, 1.8f, true, 0.0f, 0.0f, 1.0f, 23.0f, 17.0f, 2, false, true, 18.0f,
                       15.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Moonlit", "Indie", 6, 6, 2, 4,
                       27.0f, 100.0f, 20.0f, 4800.0f, 0.2f,
                       3.7f, -3.2f, 0.1f, 0.27f, 1.0f, 0.0f,
                       4.2f, 4.1f, true, 0.0f, 0.0f, 1.0f, 0.0f, 3.7f, 2, true, true, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The second preset with the reverb off, after Close Mic: its amount of 20 is stored beside a
    // flag of 0, so the amount alone does not tell whether the reverb runs.
    makeFactoryPreset (list, "Smoke Room", "Indie", 5, 5, 1, 5,
                       26.0f, 100.0f, 15.0f, 4800.0f, -0.8f,
                       2.6f, -4.0f, 2.0f, 0.04f, 1.0f, 0.0f,
                       20.0f, 1.8f, false, 0.0f, 0.39f, 0.87f, 20.0f, 0.0f, 2, false, false, 0.0f,
                       5.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The three Character gains are 0, which leaves this row only its low cut of 0.48, the highest
    // in the list, since a high cut of 1 is the value used almost throughout.
    makeFactoryPreset (list, "Cassette", "Indie", 3, 2, 5, 1,
                       36.0f, 100.0f, 15.0f, 4800.0f, 0.7f,
                       0.0f, 0.0f, 0.0f, 0.48f, 1.0f, 0.0f,
                       4.1f, 0.6f, true, 0.0f, 0.0f, 1.0f, 0.0f, 12.0f, 3, true, true, 13.0f,
                       35.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Open Window", "Indie", 0, 2, 1, 0,
                       23.0f, 100.0f, 15.0f, 5200.0f, 1.8f,
                       -2.9f, 0.0f, 1.6f, 0.26f, 1.0f, 0.0f,
                       5.9f, 2.8f, true, 0.0f, 0.0f, 0.82f, 0.0f, 1.6f, 2, false, true, 0.0f,
                       0.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Pushed", "Indie", 0, 1, 3, 0,
                       25.0f, 100.0f, 35.0f, 6000.0f, 4.1f,
                       -5.4f, -2.4f, 3.6f, 0.41f, 1.0f, 0.0f,
                       6.3f, 3.4f, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 2, false, false, 0.0f,
                       10.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    makeFactoryPreset (list, "Old Radio", "Indie", 6, 7, 11, 3,
                       45.0f, 119.0f, 20.0f, 4800.0f, 0.0f,
                       3.3f, -2.7f, 3.9f, 0.33f, 1.0f, 0.0f,
                       3.8f, 2.2f, true, 0.0f, 0.0f, 1.0f, 22.0f, 1.1f, 2, true, true, 15.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The amounts 91 and 82 are meant as written, not 9.1 and 8.2. Among the other presets with
    // the effect switched on, the reverb amount reaches 11 at most and the delay amount 17.
    makeFactoryPreset (list, "Echo Vault", "Effects", 0, 2, 8, 7,
                       27.0f, 100.0f, 20.0f, 5000.0f, -4.0f,
                       -3.8f, 0.0f, 0.0f, 0.3f, 0.95f, 0.0f,
                       91.0f, 4.8f, true, 0.0f, 0.0f, 0.82f, 0.0f, 82.0f, 2, true, true, 0.0f,
                       20.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
    // The 48th call, which fills the reserved room. A preset added after it leaves the positions
    // of all others unchanged, whereas one inserted further up moves each later preset by one
    // place.
    makeFactoryPreset (list, "Mist Veil", "Effects", 3, 2, 9, 8,
                       26.0f, 100.0f, 20.0f, 5500.0f, 0.3f,
                       0.0f, 0.0f, 0.0f, 0.02f, 0.59f, 0.0f,
                       9.0f, 4.1f, true, 0.0f, 0.0f, 0.7f, 0.0f, 14.0f, 2, true, true, 0.0f,
                       25.0f, false, 0.0f, 50.0f,
                       0.0f, 0.0f, false);
}

// Each call returns a reference to the same vector; only the first call builds it. The reference
// stays valid until static objects are destroyed at program end, so callers neither free nor need
// to copy it. As the vector is const, a preset that is to be edited has to be copied first. The
// first call allocates memory for the whole list, so make it outside the audio callback.
const std::vector<MasterPreset>& getFactoryPresets()
{
    // A function-local static: a first call from two threads at once still builds the list once.
    static const std::vector<MasterPreset> presets = []
    {
        // The list is filled inside a lambda so that presets can be const from the start. It has
        // to begin empty, because buildFactoryPresets only appends and would keep anything already
        // there in front of the factory presets.
        std::vector<MasterPreset> list;
        buildFactoryPresets (list);
        return list;
    }();

    return presets;
}
