// What stored pads cost an instance: the time to build the processor, the time until every stored pad has
// loaded in the background, and the peak memory once all twelve have played for a while. Each row runs in
// its own child process with its own HOME, like the scenario rows.

#include "StartupBenchmark.h"

#include "VoiceLikeSignal.h"

#include "processor/PluginProcessor.h"
#include "processor/SettingsFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double padSeconds = 180.0;
constexpr double fileRate = 48000.0;
constexpr double playSeconds = 10.0;

struct StartupRow
{
    const char* name;
    bool storedPads;
};

struct StartupResult
{
    double constructMs = 0.0, loadedMs = 0.0;
    long peakMemoryKb = 0;
    int streamedPads = 0;
};

// A three-minute stereo file of voice-like audio, written in pieces so that writing it costs no memory.
bool writePadFile (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    VoiceLikeSignal voice (fileRate);
    juce::AudioBuffer<float> piece (2, 48000);
    for (int written = 0; written < (int) (padSeconds * fileRate); written += piece.getNumSamples())
    {
        voice.render (piece, piece.getNumSamples());
        if (! writer->writeFromAudioSampleBuffer (piece, 0, piece.getNumSamples()))
            return false;
    }
    return true;
}

// Twelve looping pads, all on the same file, as the store the processor reads when it is built.
bool storeTwelvePads (const juce::File& file)
{
    juce::Array<juce::var> pads;
    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("path", file.getFullPathName());
        entry->setProperty ("mode", (int) PadMode::loop);
        entry->setProperty ("retrigger", 0);
        entry->setProperty ("gain", -12.0);
        pads.add (juce::var (entry));
    }

    const auto store = getSettingsFile ("soundboard.json");
    return store.getParentDirectory().createDirectory() && store.replaceWithText (juce::JSON::toString (juce::var (pads)));
}

void onMessageThread (std::function<void()> function)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { function(); done.signal(); });
    done.wait();
}

StartupResult measureStartup (const StartupRow& row)
{
    StartupResult result;
    std::unique_ptr<VelmorAudioProcessor> processor;
    const auto start = std::chrono::steady_clock::now();
    auto msSince = [] (std::chrono::steady_clock::time_point from)
    { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - from).count(); };

    onMessageThread ([&] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<VelmorAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        result.constructMs = msSince (start);
    });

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
    const int blocks = (int) (playSeconds * fileRate / 512);
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        processor->processBlock (block, midi);
        std::this_thread::sleep_until (playStart + std::chrono::microseconds ((long long) ((b + 1) * 512 * 1.0e6 / fileRate)));
    }

    onMessageThread ([&] {
        processor->releaseResources();
        processor.reset();
    });

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    result.peakMemoryKb = usage.ru_maxrss;
    return result;
}

[[noreturn]] void runStartupChild (const StartupRow& row, int pipeOut)
{
    char pattern[] = "/tmp/velmor-bench-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        _exit (2);
    setenv ("HOME", home, 1);

    StartupResult result;
    bool ok = true;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        if (row.storedPads)
        {
            const auto file = juce::File (home).getChildFile ("pad.wav");
            ok = writePadFile (file) && storeTwelvePads (file);
        }

        if (ok)
        {
            auto* messageManager = juce::MessageManager::getInstance();
            std::thread worker ([&] {
                result = measureStartup (row);
                messageManager->stopDispatchLoop();
            });
            messageManager->runDispatchLoop();
            worker.join();
        }
    }

    juce::File (home).deleteRecursively();
    const bool written = ok && write (pipeOut, &result, sizeof (result)) == static_cast<ssize_t> (sizeof (result));
    close (pipeOut);
    _exit (written ? 0 : 3);
}

bool runStartupRow (const StartupRow& row, StartupResult& result)
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;

    std::fflush (stdout);
    const pid_t child = fork();
    if (child < 0)
    {
        close (fds[0]);
        close (fds[1]);
        return false;
    }
    if (child == 0)
    {
        close (fds[0]);
        runStartupChild (row, fds[1]);
    }

    close (fds[1]);
    ssize_t got = 0;
    auto* bytes = reinterpret_cast<char*> (&result);
    while (got < static_cast<ssize_t> (sizeof (result)))
    {
        const ssize_t n = read (fds[0], bytes + got, sizeof (result) - static_cast<size_t> (got));
        if (n <= 0)
            break;
        got += n;
    }
    close (fds[0]);

    int status = 0;
    waitpid (child, &status, 0);
    return got == static_cast<ssize_t> (sizeof (result)) && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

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
        std::fflush (stdout);
    }
    return allRan;
}
