#include "PluginHost.h"

#include "../common/TestProgramMain.h"

#include <dlfcn.h>

// The harness runs with HOME in a fresh temporary folder, like every test program; the test thread is
// the host's message thread.
int main (int argc, char** argv)
{
    return velmor::test::runTestProgram (argc, argv, "/tmp/velmor-host-home-", []
    {
       #if VELMOR_SANITIZED
        // The plug-in's library stays loaded to the end, as in a host that scanned it, so that
        // LeakSanitizer still sees its globals at exit and can name its frames.
        dlopen (velmor::host::bundleFile().getChildFile ("Contents/x86_64-linux/VELMOR.so").getFullPathName().toRawUTF8(),
                RTLD_NOW | RTLD_NODELETE);
       #endif
    });
}
