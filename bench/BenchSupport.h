#pragma once

// What every table of the benchmark shares: rows in child processes with a private HOME, calls
// onto the message thread, and the generated pads.

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <functional>

// Runs a function on the message thread and waits for it, as a host's set-up calls do.
void onMessageThread (std::function<void()> function);

// In the child: the framework comes up, work runs on a thread of its own while this thread runs the
// message loop, and the loop stops when work returns.
void runBesideMessageLoop (std::function<void()> work);

// Runs row in a child process forked before the framework exists in this process, with its own
// temporary HOME, so that peak memory is the row's own and no settings file written by one row leaks
// into the next. row fills the plain-data result and says whether it succeeded; the result comes
// back through a pipe. False when the child failed.
bool runRowInChild (const std::function<bool (void* result)>& row, void* result, std::size_t resultSize);

template <typename Result>
bool runRowInChild (const std::function<bool (Result&)>& row, Result& result)
{
    return runRowInChild ([&row] (void* r) { return row (*static_cast<Result*> (r)); }, &result, sizeof (Result));
}

// A stereo WAV of generated voice-like audio, written in pieces so that a long one costs no memory.
bool writeVoiceFile (const juce::File& file, double sampleRate, double seconds);

// Loads the twelve pads with a second of generated voice-like audio (written into HOME), looping at
// -12 dB; with play, starts them all.
void loadTwelvePads (VelmorAudioProcessor& processor, bool play);

void setParameter (VelmorAudioProcessor& processor, const juce::String& id, float plainValue);
