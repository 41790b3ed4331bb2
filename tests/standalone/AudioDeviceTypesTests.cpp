// The audio device types the standalone program offers, from the same compiled framework and
// settings the program links.
#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
bool isLoaded (const char* library)
{
    auto* handle = ::dlopen (library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose (handle);
    return handle != nullptr;
}

bool canLoad (const char* library)
{
    auto* handle = ::dlopen (library, RTLD_LAZY);
    if (handle != nullptr)
        ::dlclose (handle);
    return handle != nullptr;
}
} // namespace

// ALSA stays first, so it remains the default on a machine where no JACK server runs. JACK's library
// is opened by the scan, never linked: a machine without it still starts.
TEST (StandaloneAudioDeviceTypes, OffersJackAfterAlsaAndOpensItsLibraryOnlyToScan)
{
    ASSERT_FALSE (isLoaded ("libjack.so.0")) << "libjack is loaded before any scan: something links it";

    juce::AudioDeviceManager manager;
    juce::StringArray names;
    for (auto* type : manager.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_EQ (names, juce::StringArray ({ "ALSA", "JACK" })) << names.joinIntoString (", ");

    if (! isLoaded ("libjack.so.0"))
        EXPECT_FALSE (canLoad ("libjack.so.0")) << "libjack.so.0 is installed, but the JACK scan did not open it";
}
