#pragma once

#include "FuzzInput.h"

// Every fuzz input becomes the bytes of one store file, read with a private HOME.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    velmor::fuzz::usePrivateHome();
    return 0;
}
