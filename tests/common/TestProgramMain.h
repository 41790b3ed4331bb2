#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace velmor::test
{
// A bare X server without window manager answers some of the framework's requests with errors
// (BadAtom); Xlib's default handler would end the program for them.
inline int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// The main of a test program: HOME in a fresh temporary folder named from the prefix (the framework
// takes the settings folder from ~/.config, and no test may touch the real one), the tests run on
// this thread as the message thread, and the folder goes again at the end. beforeTests runs once the
// framework is up.
template <typename BeforeTests>
int runTestProgram (int argc, char** argv, const char* homePrefix, BeforeTests&& beforeTests)
{
    std::string pattern = std::string (homePrefix) + "XXXXXX";
    const char* home = mkdtemp (pattern.data());
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        beforeTests();
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
} // namespace velmor::test
