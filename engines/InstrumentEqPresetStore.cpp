/*
 * Keeps the presets in one JSON array and the last-used gains in one JSON object keyed by
 * category, with no copy in memory between calls. An edit reads the file, changes the parsed
 * content and writes it back whole. Reading is lenient: whatever a stored value lacks is filled
 * with defaults, so callers get a complete set of band gains.
 */
#include "InstrumentEqPresetStore.h"

#include "StoreJson.h"
#include "processor/SettingsFiles.h"

juce::File getInstrumentEqPresetsFile()  { return getSettingsFile ("instrumentEqPresets.json"); }
juce::File getInstrumentEqLastUsedFile() { return getSettingsFile ("instrumentEqLastUsed.json"); }

namespace
{
juce::var gainsToVar (const InstrumentEqGains& gains)
{
    juce::Array<juce::var> items;
    for (const float gain : gains)
        items.add ((double) gain);

    return juce::var (std::move (items));
}

// The first seven elements of an array replace the first gains; anything else leaves them.
void readGains (const juce::var& value, InstrumentEqGains& gains)
{
    // A short array sets the bands it has and a long one is cut off: 3 and -2 read over zeros give
    // 3, -2, 0, 0, 0, 0, 0.
    if (auto* items = value.getArray())
        for (int i = 0; i < juce::jmin (items->size(), numInstrumentEqPresetBands); ++i)
            gains[(size_t) i] = StoreJson::toFloat (items->getReference (i));
}

bool samePreset (const InstrumentEqPreset& a, const InstrumentEqPreset& b)
{
    // Gains are compared exactly, without tolerance, so a preset to be removed must carry the
    // values it was loaded with. The same name in two categories means two presets.
    return a.name == b.name && a.category == b.category && a.bands == b.bands;
}
} // namespace

juce::var eqPresetToVar (const InstrumentEqPreset& preset)
{
    auto* object = new juce::DynamicObject();
    // Takes ownership of the new object before anything is put into it.
    juce::var result (object);
    object->setProperty ("name", preset.name);
    object->setProperty ("category", preset.category);
    object->setProperty ("bands", gainsToVar (preset.bands));
    return result;
}

InstrumentEqPreset eqPresetFromVar (const juce::var& value)
{
    InstrumentEqPreset preset;
    preset.name = "Untitled";

    if (auto* object = value.getDynamicObject())
    {
        // An absent name keeps "Untitled"; a present one replaces it.
        if (object->hasProperty ("name"))
            preset.name = StoreJson::toText (object->getProperty ("name"));
        if (object->hasProperty ("category"))
            preset.category = StoreJson::toText (object->getProperty ("category"));
        // An absent property yields a void value, which is no array, so the bands stay at 0 dB.
        readGains (object->getProperty ("bands"), preset.bands);
    }

    return preset;
}

std::vector<InstrumentEqPreset> loadInstrumentEqPresets()
{
    std::vector<InstrumentEqPreset> presets;
    juce::var parsed;
    if (StoreJson::readFile (getInstrumentEqPresetsFile(), StoreJson::Shape::array, parsed))
        for (const auto& element : *parsed.getArray())
            presets.push_back (eqPresetFromVar (element));

    return presets;
}

void saveInstrumentEqPresets (const std::vector<InstrumentEqPreset>& presets)
{
    juce::Array<juce::var> items;
    for (const auto& preset : presets)
        items.add (eqPresetToVar (preset));

    StoreJson::writeFile (getInstrumentEqPresetsFile(), StoreJson::Shape::array, juce::var (std::move (items)));
}

bool addInstrumentEqPreset (const InstrumentEqPreset& preset, std::vector<InstrumentEqPreset>& storedPresets)
{
    // Filled before the limit is checked, so the caller sees the stored list after a refusal too.
    // With 29 stored the new one becomes the 30th; with 30 it is refused.
    storedPresets = loadInstrumentEqPresets();
    if ((int) storedPresets.size() >= maxInstrumentEqPresets)
        return false;

    // Converting there and back gives the entry the form that loading produces.
    storedPresets.push_back (eqPresetFromVar (eqPresetToVar (preset)));
    saveInstrumentEqPresets (storedPresets);
    return true;
}

std::vector<InstrumentEqPreset> removeInstrumentEqPreset (const InstrumentEqPreset& preset)
{
    auto presets = loadInstrumentEqPresets();
    for (auto it = presets.begin(); it != presets.end(); ++it)
    {
        if (samePreset (*it, preset))
        {
            // Stops after one match, so identical duplicates remain, and the iterator is not used
            // after the erase. Without a match nothing is written.
            presets.erase (it);
            saveInstrumentEqPresets (presets);
            break;
        }
    }
    return presets;
}

InstrumentEqGains loadInstrumentEqLastUsed (const juce::String& categoryName)
{
    InstrumentEqGains gains {};
    juce::var parsed;
    if (categoryName.isNotEmpty()
        && StoreJson::readFile (getInstrumentEqLastUsedFile(), StoreJson::Shape::object, parsed))
    {
        // A category with no entry gives a void value, and the zeros stay.
        readGains (parsed.getDynamicObject()->getProperty (categoryName), gains);
    }

    return gains;
}

void saveInstrumentEqLastUsed (const juce::String& categoryName, const InstrumentEqGains& gains)
{
    // A property needs a name; an unnamed category has nothing to keep.
    if (categoryName.isEmpty())
        return;

    const auto file = getInstrumentEqLastUsedFile();
    juce::var stored;
    if (! StoreJson::readFile (file, StoreJson::Shape::object, stored))
        stored = juce::var (new juce::DynamicObject());

    // Changes the parsed object in place, which is what keeps the other categories' entries in the
    // file.
    stored.getDynamicObject()->setProperty (categoryName, gainsToVar (gains));
    // An unreadable file is moved aside before this replaces it with the one category.
    StoreJson::writeFile (file, StoreJson::Shape::object, stored);
}
