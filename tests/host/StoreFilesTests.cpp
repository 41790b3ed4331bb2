#include "PluginHost.h"

using namespace velmor::host;

// A store nested 200 000 brackets deep exhausted the stack of the framework's own JSON parser and took
// the host down with the plug-in. Each of the engines' stores in turn, then all at once: the plug-in
// loads, plays, and keeps the file aside when it next writes the store.
TEST (PluginHostStores, DeeplyNestedStoresStillLoadThePlugin)
{
    const juce::StringArray stores { "soundboard.json", "midiBindings.json", "hotkeyBindings.json", "macroLinks.json" };
    std::vector<juce::StringArray> rounds;
    for (const auto& store : stores)
        rounds.push_back (juce::StringArray { store });
    rounds.push_back (stores);

    const auto nested = juce::String::repeatedString ("[", 200000);

    for (const auto& round : rounds)
    {
        SCOPED_TRACE (round.joinIntoString (", ").toStdString());
        for (const auto& store : round)
        {
            ASSERT_TRUE (pluginSettingsFile (store).getParentDirectory().createDirectory());
            ASSERT_TRUE (pluginSettingsFile (store).replaceWithText (nested));
        }

        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);

        NoisySignal signal (44100.0);
        juce::AudioBuffer<float> block (2, 512);
        for (int b = 0; b < 20; ++b)
        {
            signal.fill (block);
            process (*plugin, block);
            ASSERT_FALSE (findBadSample (block).found());
        }
        EXPECT_GT (block.getMagnitude (0, 512), 0.0f);
        plugin.reset();

        // The soundboard writes its store when it goes: the nested text now waits beside it.
        if (round.contains ("soundboard.json"))
            EXPECT_EQ (pluginSettingsFile ("soundboard.json.bak").loadFileAsString(), nested);

        // The whole program shares one HOME: later instances must start without these files.
        for (const auto& store : stores)
        {
            pluginSettingsFile (store).deleteFile();
            pluginSettingsFile (store + ".bak").deleteFile();
        }
    }
}
