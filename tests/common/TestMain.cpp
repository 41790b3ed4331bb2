#include "TestProgramMain.h"

// Every test program runs with HOME in a fresh temporary folder.
int main (int argc, char** argv)
{
    return velmor::test::runTestProgram (argc, argv, "/tmp/velmor-test-home-", [] {});
}
