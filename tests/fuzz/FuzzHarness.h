#pragma once

#include "processor/SettingsFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Every fuzz input becomes the bytes of one store file. HOME points at a private temporary folder
// (the settings folder lives under ~/.config), so no real settings are touched.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static char pattern[] = "/tmp/velmor-fuzz-home-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        std::abort();
    setenv ("HOME", pattern, 1);
    return 0;
}

namespace velmor::fuzz
{
// A broken promise of the store is a crash the fuzzer keeps as an artifact.
inline void require (bool condition)
{
    if (! condition)
        std::abort();
}

// Starts an input from a clean settings folder holding just this file.
inline void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    const auto folder = getSettingsFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    // replaceWithData deletes the file for empty data, which is a case of its own.
    require (size == 0 || file.replaceWithData (data, size));
}
} // namespace velmor::fuzz
