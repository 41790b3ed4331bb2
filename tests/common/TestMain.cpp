#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// A bare X server without window manager answers some of the framework's requests with errors
// (BadAtom); Xlib's default handler would end the program for them.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// Every test program runs with HOME in a fresh temporary folder: the framework takes the
// settings folder from ~/.config, and no test may touch the real one.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/velmor-test-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
