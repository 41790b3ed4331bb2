// A host's whole session with the plug-in, to the end: scan, load, process, open and close the
// editor, delete the instance, and let the framework unload the module when the host shuts down.
// Under LeakSanitizer the exit then finds whatever the plug-in left behind; the framework's own leak
// detector prints what it finds on the way out.
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int run()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, VELMOR_VST3_BUNDLE);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no plug-in in %s\n", VELMOR_VST3_BUNDLE);
        return 1;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "could not create the plug-in: %s\n", error.toRawUTF8());
        return 1;
    }

    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 50; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 256; ++s)
                block.setSample (ch, s, 0.1f * std::sin (0.03f * (float) (i * 256 + s)));
        instance->processBlock (block, midi);
    }

    if (std::getenv ("DISPLAY") != nullptr)
    {
        for (int round = 0; round < 2; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            if (editor == nullptr)
                return 1;
            editor->addToDesktop (0);
            editor->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    instance->releaseResources();
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return 0;
}
} // namespace

int main()
{
    char pattern[] = "/tmp/velmor-unload-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);
    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = run();
    }
    // The framework has shut down: the module is unloaded now.
    juce::File (home).deleteRecursively();
    if (result == 0)
        std::puts ("the plug-in was loaded, used and unloaded");
    return result;
}
