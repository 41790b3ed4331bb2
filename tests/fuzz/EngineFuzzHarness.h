#pragma once

#include "FuzzInput.h"

#include "engines/StoreJson.h"
#include "processor/PluginProcessor.h"
#include "tests/engines/EngineTestHelpers.h"

#include <juce_events/juce_events.h>

// The fuzzers over the whole shared code (the engines' store loaders, the state blob) run with the
// framework up and a private HOME. For the engines every input becomes the bytes of one store file,
// read by a fresh engine.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    velmor::fuzz::usePrivateHome();

    // Never shut down: libFuzzer leaves through exit(), and a static initialiser would outlive the
    // framework's own statics that its destructor still uses.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

namespace velmor::fuzz
{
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
