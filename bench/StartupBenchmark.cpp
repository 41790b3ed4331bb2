// What stored pads cost an instance: the time to build the processor, the time until every stored pad has
// loaded in the background, and the peak memory once all twelve have played for a while. Each row runs in
// its own child process with its own HOME, like the scenario rows.

#include "StartupBenchmark.h"

#include "BenchSupport.h"

#include "processor/PluginProcessor.h"
#include "processor/SettingsFiles.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/resource.h>

namespace
{
// At 48000 Hz this makes 8,640,000 frames, or about 35 MB as 16-bit stereo.
constexpr double padSeconds = 180.0;
constexpr double fileRate = 48000.0;
constexpr double playSeconds = 10.0;

struct StartupRow
{
    const char* name;
    bool storedPads;
};

// Crosses the pipe as raw bytes, so it must remain plain data. Both times run from the same start,
// so loadedMs includes constructMs: 40 ms to build and 200 ms more to load give 40 and 240.
struct StartupResult
{
    double constructMs = 0.0, loadedMs = 0.0;
    long peakMemoryKb = 0;
    int streamedPads = 0;
};

// Twelve looping pads, all on the same file, as the store the processor reads when it is built.
bool storeTwelvePads (const juce::File& file)
{
    // Has to run before the processor is constructed, since the store is read at that point.
    juce::Array<juce::var> pads;
    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("path", file.getFullPathName());
        entry->setProperty ("mode", (int) PadMode::loop);
        entry->setProperty ("retrigger", 0);
        entry->setProperty ("gain", -12.0);
        // The var shares ownership of the reference-counted object, so the raw pointer needs no
        // delete.
        pads.add (juce::var (entry));
    }

    const auto store = getSettingsFile ("soundboard.json");
    // The folder is created first because HOME is a new, empty directory in each child. A failure
    // of either step makes the row fail.
    return store.getParentDirectory().createDirectory() && store.replaceWithText (juce::JSON::toString (juce::var (pads)));
}

StartupResult measureStartup (const StartupRow& row)
{
    StartupResult result;
    std::unique_ptr<VelmorAudioProcessor> processor;
    // Taken on the worker, so the construction time includes the short hop to the message thread.
    const auto start = std::chrono::steady_clock::now();
    auto msSince = [] (std::chrono::steady_clock::time_point from)
    { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - from).count(); };

    onMessageThread ([&] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<VelmorAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        result.constructMs = msSince (start);
    });

    // Waits on the worker while the message loop keeps running. Preparing and playing come after
    // it, so they add nothing to the load time.
    processor->soundboard.waitForPadLoads (600000);
    result.loadedMs = msSince (start);

    onMessageThread ([&] {
        processor->setRateAndBufferSizeDetails (fileRate, 512);
        processor->prepareToPlay (fileRate, 512);
        for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
        {
            result.streamedPads += processor->soundboard.isPadStreamed (pad) ? 1 : 0;
            processor->soundboard.triggerPad (pad);
        }
    });

    // Played in real time, so that the streams read as they would in a host.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto playStart = std::chrono::steady_clock::now();
    // The fraction is cut off: 10 s at 48000 Hz is 937.5 blocks, so 937 are played.
    const int blocks = (int) (playSeconds * fileRate / 512);
    for (int b = 0; b < blocks; ++b)
    {
        // processBlock works in place, so the buffer still holds the previous output and must be
        // emptied to give a silent input.
        block.clear();
        processor->processBlock (block, midi);
        // Deadlines count from playStart, so a slow block does not shift the later ones.
        std::this_thread::sleep_until (playStart + std::chrono::microseconds ((long long) ((b + 1) * 512 * 1.0e6 / fileRate)));
    }

    onMessageThread ([&] {
        processor->releaseResources();
        processor.reset();
    });

    // ru_maxrss is the process's high-water mark, so reading it after the processor is gone still
    // gives the peak. It covers the whole child, including the writing of the pad file.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    result.peakMemoryKb = usage.ru_maxrss;
    return result;
}

bool runStartupRow (const StartupRow& row, StartupResult& result)
{
    return runRowInChild<StartupResult> ([&] (StartupResult& r) {
        // Written on the worker and read here afterwards, which needs no lock because
        // runBesideMessageLoop joins the worker before it returns.
        bool ok = true;
        runBesideMessageLoop ([&] {
            if (row.storedPads)
            {
                const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pad.wav");
                // The file and store are written before measureStartup takes its start time, so
                // their cost stays out of the timings. If either fails, nothing is measured. The
                // row without stored pads skips this and starts from an empty HOME.
                ok = writeVoiceFile (file, fileRate, padSeconds) && storeTwelvePads (file);
            }
            if (ok)
                r = measureStartup (row);
        });
        return ok;
    }, result);
}
} // namespace

// The filter is matched against the names of these rows, not the scenarios'. When it matches none,
// the heading is printed without rows and the result is still true.
bool printStartupTable (const char* filter)
{
    static const StartupRow rows[] = {
        { "none", false },
        { "twelve 3-minute WAV files (48 kHz, stereo)", true },
    };

    std::printf ("\nStored pads: the processor built on the message thread, the time until every stored pad has "
                 "loaded, and the peak memory after all twelve have then played, looping, for %.0f s.\n\n",
                 playSeconds);
    std::printf ("| Stored pads | Construction (ms) | All pads loaded (ms) | Streamed pads | Peak memory (MB) |\n");
    std::printf ("|---|---:|---:|---:|---:|\n");

    bool allRan = true;
    for (const auto& row : rows)
    {
        if (filter != nullptr && std::strstr (row.name, filter) == nullptr)
            continue;

        StartupResult r;
        if (! runStartupRow (row, r))
        {
            allRan = false;
            std::printf ("| %s | failed | | | |\n", row.name);
            continue;
        }

        std::printf ("| %s | %.1f | %.1f | %d | %.1f |\n", row.name, r.constructMs, r.loadedMs, r.streamedPads,
                     static_cast<double> (r.peakMemoryKb) / 1024.0);
        // Shows each finished row at once, even when the output goes to a file or pipe.
        std::fflush (stdout);
    }
    return allRan;
}
