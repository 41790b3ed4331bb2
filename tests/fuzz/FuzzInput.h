#pragma once

#include "processor/SettingsFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace velmor::fuzz
{
// HOME in a private temporary folder (the settings folder lives under ~/.config), so that no real
// settings are touched. Call once, from LLVMFuzzerInitialize.
inline void usePrivateHome()
{
    static char pattern[] = "/tmp/velmor-fuzz-home-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        std::abort();
    setenv ("HOME", pattern, 1);
}

// A broken promise is a crash the fuzzer keeps as an artifact; the message, when given, says which one.
inline void require (bool condition, const char* promise = nullptr)
{
    if (! condition)
    {
        if (promise != nullptr)
            std::fprintf (stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

// Starts an input from a clean settings folder holding just this file.
inline void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    const auto folder = getSettingsFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    // replaceWithData deletes the file for empty data, which is a case of its own.
    require (size == 0 || file.replaceWithData (data, size), "the input is written");
}
} // namespace velmor::fuzz
