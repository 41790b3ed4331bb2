#pragma once

#include "engines/StoreJson.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFiles.h"
#include "tests/engines/EngineTestHelpers.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The engines' store loaders under libFuzzer: every input becomes the bytes of one store file, read by a
// fresh engine. HOME points at a private temporary folder, so no real settings are touched.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static char pattern[] = "/tmp/velmor-fuzz-home-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        std::abort();
    setenv ("HOME", pattern, 1);

    // Never shut down: libFuzzer leaves through exit(), and a static initialiser would outlive the
    // framework's own statics that its destructor still uses.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

namespace velmor::fuzz
{
// A broken promise is a crash the fuzzer keeps as an artifact; the message says which one.
inline void require (bool condition, const char* promise)
{
    if (! condition)
    {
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

// Whether the store's own reader takes the file; what it refuses must be kept aside when replaced.
inline bool isReadable (const juce::File& file)
{
    juce::var parsed;
    return StoreJson::readFile (file, StoreJson::Shape::array, parsed);
}

// After the engine replaced an unreadable input, the input is still there beside the store, byte for byte.
inline void requireKeptAside (const juce::File& file, const uint8_t* data, size_t size)
{
    juce::MemoryBlock kept;
    require (file.getSiblingFile (file.getFileName() + ".bak").loadFileAsData (kept), "unreadable input kept aside");
    require (kept == juce::MemoryBlock (data, size), "kept aside unchanged");
}

// The parameter tree the engines drive, made once.
inline velmor::test::ParameterTreeHost& tree()
{
    static auto* host = new velmor::test::ParameterTreeHost();
    return *host;
}
} // namespace velmor::fuzz
