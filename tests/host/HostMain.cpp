#include "PluginHost.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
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

// The harness runs with HOME in a fresh temporary folder, like every test program: the plug-in
// keeps its settings under ~/.config, and no test may touch the real one.
int main (int argc, char** argv)
{
    char pattern[] = "/tmp/velmor-host-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        // The test thread is the host's message thread.
        juce::ScopedJuceInitialiser_GUI juce;

       #if VELMOR_SANITIZED
        // The plug-in's library stays loaded to the end, as in a host that scanned it, so that
        // LeakSanitizer still sees its globals at exit and can name its frames.
        dlopen (velmor::host::bundleFile().getChildFile ("Contents/x86_64-linux/VELMOR.so").getFullPathName().toRawUTF8(),
                RTLD_NOW | RTLD_NODELETE);
       #endif

        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
