/*
 * Converts master presets to and from JSON and moves them in and out of preset files. Saving turns
 * the preset into a tree of JSON objects, renders that as text and hands it to the file writer.
 * Loading runs the other way, with a stricter check in front: the tree reader accepts any value
 * and fills gaps with defaults, so the file loader itself must refuse objects that are not
 * presets. The parameter list is a fixed table that the conversions do not consult, so unknown IDs
 * pass through them unchanged.
 */
#include "MasterPreset.h"

#include "StoreJson.h"
#include "processor/ParameterIDs.h"
#include "processor/SettingsFiles.h"

const juce::StringArray& getMasterPresetParameterIds()
{
    using namespace ParamIDs;
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const juce::StringArray ids {
        controlCompressorMacro, controlColorAmount, controlDeesserAmount, controlDeesserFreq, controlGainDb,
        characterLowGain, characterMidGain, characterHighGain, characterLowCut, characterHighCut, characterGainDb,
        atmosphereReverbAmount, atmosphereReverbDecay, atmosphereReverbOn, atmosphereGainDb, atmosphereLowCut,
        atmosphereHighCut, atmosphereReverbDucking, atmosphereDelayAmount, atmosphereDelayRate, atmosphereDelayStereo,
        atmosphereDelayOn, atmosphereDelayDucking, powerAmount, powerPostAtmosphere, powerGainDb, powerIntensity,
        motionAmount, motionIntensity, motionBusMix
    };
    return ids;
}

MasterPreset makeMasterPreset (const juce::String& name, bool isUser, int controlPresetIndex, int characterPresetIndex,
                               int atmospherePresetIndex, int powerPresetIndex)
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = isUser;
    preset.controlPresetIndex = controlPresetIndex;
    preset.characterPresetIndex = characterPresetIndex;
    preset.atmospherePresetIndex = atmospherePresetIndex;
    preset.powerPresetIndex = powerPresetIndex;
    return preset;
}

juce::var presetToVar (const MasterPreset& preset)
{
    auto* object = new juce::DynamicObject();
    // The var takes its reference to the new object at once and so owns it; the raw pointer is
    // good while result lives.
    juce::var result (object);

    object->setProperty ("name", preset.name);
    object->setProperty ("author", preset.author);
    object->setProperty ("controlPresetIndex", preset.controlPresetIndex);
    object->setProperty ("characterPresetIndex", preset.characterPresetIndex);
    object->setProperty ("atmospherePresetIndex", preset.atmospherePresetIndex);
    object->setProperty ("powerPresetIndex", preset.powerPresetIndex);

    juce::Array<juce::var> values;
    values.ensureStorageAllocated ((int) preset.values.size());
    for (const auto& value : preset.values)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", value.id);
        // The exact double of the float, so narrowing it back restores the same value.
        entry->setProperty ("v", (double) value.v);
        values.add (juce::var (entry));
    }
    object->setProperty ("values", juce::var (std::move (values)));

    return result;
}

MasterPreset presetFromVar (const juce::var& value)
{
    MasterPreset preset;
    preset.name = "Untitled";
    preset.isUser = true;

    // Null for a number, text, array or null value; the caller then gets the "Untitled" user
    // preset with no values.
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return preset;

    // A member that is present counts, even as null: only a missing one keeps the default.
    const auto readText = [object] (const char* key, juce::String& field)
    {
        if (object->hasProperty (key))
            field = StoreJson::toText (object->getProperty (key));
    };
    const auto readInt = [object] (const char* key, int& field)
    {
        if (object->hasProperty (key))
            field = StoreJson::toInt (object->getProperty (key));
    };

    readText ("name", preset.name);
    readText ("author", preset.author);
    readInt ("controlPresetIndex", preset.controlPresetIndex);
    readInt ("characterPresetIndex", preset.characterPresetIndex);
    readInt ("atmospherePresetIndex", preset.atmospherePresetIndex);
    readInt ("powerPresetIndex", preset.powerPresetIndex);

    // A missing "values" reads as a null var, and getArray gives nullptr for that as for any other
    // non-array, so the list stays empty.
    if (auto* values = object->getProperty ("values").getArray())
    {
        preset.values.reserve ((size_t) values->size());
        for (const auto& element : *values)
        {
            // An element that is not an object still adds an entry, with an empty ID and 0, so the
            // list keeps the length and positions of the stored array.
            PresetValue entry;
            if (auto* item = element.getDynamicObject())
            {
                entry.id = StoreJson::toText (item->getProperty ("id"));
                entry.v = StoreJson::toFloat (item->getProperty ("v"));
            }
            preset.values.push_back (std::move (entry));
        }
    }

    return preset;
}

bool savePresetToFile (const MasterPreset& preset, const juce::File& file)
{
    return writeChosenFile (file, StoreJson::render (presetToVar (preset)));
}

bool loadPresetFromFile (const juce::File& file, MasterPreset& preset)
{
    juce::var parsed;
    if (! StoreJson::readFile (file, StoreJson::Shape::object, parsed))
        return false;

    auto* object = parsed.getDynamicObject();
    // Must come before the conversion, which would turn an object without these members into a
    // valid-looking "Untitled" preset. Presence is enough: "values" holding a number passes and
    // gives a preset without values.
    if (! object->hasProperty ("name") || ! object->hasProperty ("values"))
        return false;

    // The caller's preset is overwritten before the name is checked, so it has changed even when
    // an empty name makes the result false.
    preset = presetFromVar (parsed);
    return preset.name.isNotEmpty();
}
