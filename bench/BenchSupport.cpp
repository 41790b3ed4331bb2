/*
 * Isolates a measurement in a forked child and passes its plain bytes back through a pipe, with
 * helpers that drive a processor inside that child. runRowInChild forks, runInChild gives the
 * child a fresh HOME and calls the row, and the row normally enters runBesideMessageLoop. Code on
 * that worker thread can then use onMessageThread, which relies on the loop running. The pad and
 * WAV helpers write under HOME, so they belong inside a row.
 */
#include "BenchSupport.h"

#include "VoiceLikeSignal.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

void onMessageThread (std::function<void()> function)
{
    // The event and the function are captured by reference, which holds because this frame stays
    // alive until the signal. Calling this from the message thread itself would deadlock: the wait
    // would block the loop that has to run the callback.
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { function(); done.signal(); });
    done.wait();
}

void runBesideMessageLoop (std::function<void()> work)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto* messageManager = juce::MessageManager::getInstance();

    std::thread worker ([&] {
        work();
        messageManager->stopDispatchLoop();
    });

    messageManager->runDispatchLoop();
    worker.join();
}

namespace
{
[[noreturn]] void runInChild (const std::function<bool (void*)>& row, void* result, std::size_t resultSize, int pipeOut)
{
    // The processor reads and writes its settings under HOME; never the user's own.
    char pattern[] = "/tmp/velmor-bench-home-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        _exit (2);
    // Must come before row runs, since paths derived from HOME are looked up from there on.
    setenv ("HOME", home, 1);

    const bool ok = row (result);
    juce::File (home).deleteRecursively();

    const bool written = ok && write (pipeOut, result, resultSize) == static_cast<ssize_t> (resultSize);
    close (pipeOut);
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which a normal
    // exit would run and flush a second time.
    _exit (written ? 0 : 3);
}
} // namespace

bool runRowInChild (const std::function<bool (void*)>& row, void* result, std::size_t resultSize)
{
    int fds[2];
    if (pipe (fds) != 0)
        return false;

    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush (stdout);
    std::fflush (stderr);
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
        runInChild (row, result, resultSize, fds[1]);
    }

    // Unless the parent drops its own write end, read would not report end of file after a child
    // that died early, and the loop below would hang.
    close (fds[1]);
    std::size_t got = 0;
    auto* bytes = static_cast<char*> (result);
    // A pipe may deliver fewer bytes than asked, so reading goes on until the result is full or
    // the child's end closes.
    while (got < resultSize)
    {
        const ssize_t n = read (fds[0], bytes + got, resultSize - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t> (n);
    }
    close (fds[0]);

    int status = 0;
    waitpid (child, &status, 0);
    return got == resultSize && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

bool writeVoiceFile (const juce::File& file, double sampleRate, double seconds)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    VoiceLikeSignal voice (sampleRate);
    juce::AudioBuffer<float> piece (2, 48000);
    const auto total = static_cast<int> (seconds * sampleRate);
    // The last piece may be short: 1.5 s at 48000 Hz is 72000 frames, written as 48000 and then
    // 24000.
    for (int written = 0; written < total; written += piece.getNumSamples())
    {
        const int count = std::min (piece.getNumSamples(), total - written);
        voice.render (piece, count);
        if (! writer->writeFromAudioSampleBuffer (piece, 0, count))
            return false;
    }
    return true;
}

void loadTwelvePads (VelmorAudioProcessor& processor, bool play)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pad.wav");
    if (! writeVoiceFile (file, 48000.0, 1.0))
        std::fprintf (stderr, "benchmark: cannot write %s\n", file.getFullPathName().toRawUTF8());

    for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
    {
        if (! processor.soundboard.loadPadFile (pad, file))
            std::fprintf (stderr, "benchmark: pad %d did not load\n", pad);
        processor.soundboard.waitForPadLoads (10000);
        processor.soundboard.setPadMode (pad, PadMode::loop);
        processor.soundboard.setPadGainDb (pad, -12.0f);
        if (play)
            processor.soundboard.triggerPad (pad);
    }
}

void setParameter (VelmorAudioProcessor& processor, const juce::String& id, float plainValue)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    else
        std::fprintf (stderr, "benchmark: no parameter %s\n", id.toRawUTF8());
}
