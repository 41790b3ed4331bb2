/*
 * Measures an editor's opening times and its load on the message thread, then prints the best
 * figures per theme. printEditorTable starts an X server and runs each attempt in a forked child,
 * where measureEditor works on a worker thread beside the message loop. That worker sequences the
 * phases, a third thread feeds audio, and everything that touches the window's components is sent
 * to the message thread. HostWindow's paint counter is the link back: the worker polls it to learn
 * that the editor is on screen and to derive paint rates. The results return as plain data through
 * the child's pipe.
 */
#include "EditorBenchmark.h"

#include "BenchSupport.h"
#include "VoiceLikeSignal.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "ui/look/Themes.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double cpuSeconds = 10.0;
// Long enough for the meters' fall and the reverb's tail to end after the input goes silent.
constexpr double silenceSettleSeconds = 6.0;

struct EditorRun
{
    const char* name;
    int theme;
};

// The default theme, and one that decorates its cards with stickers.
constexpr EditorRun runs[] = { { "Spotlight Gold", ThemeIndex::spotlightGold }, { "Cat (stickers)", ThemeIndex::cat } };

// The order carries meaning: values before stripMoving are milliseconds, the others percentages,
// and the table's formatting tests for that. The enumerators also index rows and the arrays in
// EditorResult, so a new row must be added at the same position in both lists.
enum Row { firstOpen, reopen, stripMoving, stageMoving, silent, noEditor, numRows };

struct RowInfo
{
    const char* name;
    const char* unit;
    double target;
};

constexpr RowInfo rows[numRows] = {
    { "first open in the process: built and painted", "ms", 300.0 },
    { "reopen: built and painted", "ms", 150.0 },
    { "message thread CPU over 10 s: strip, meters moving on a voice", "% of a core", 5.0 },
    { "message thread CPU over 10 s: stage, twelve pads playing, voice in", "% of a core", 5.0 },
    { "message thread CPU over 10 s: strip, input silent, nothing changing", "% of a core", 1.0 },
    // What the processor's own timers cost without an editor, for comparison.
    { "message thread CPU over 10 s: editor closed, input silent", "% of a core", 0.0 },
};

// Copied byte for byte through a pipe between processes, so it must stay free of pointers and
// owning members.
struct EditorResult
{
    double values[numRows] {};
    double paintsPerSecond[numRows] {};
};

// A bare X server has no window manager: some of the framework's requests come back as errors (BadAtom),
// which Xlib's default handler would end the program for.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

// The clock counts the calling thread's CPU time alone, so this has to run on the thread being
// measured, and both readings of a span must come from that same thread.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

// What a host does: a window of its own with the editor inside. It notes when the editor was first
// painted and counts the paints that reach the window.
struct HostWindow final : juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
    }

    ~HostWindow() override { editor.reset(); }

    void paintOverChildren (juce::Graphics&) override
    {
        // Noted before the count moves: the count is what the measuring thread waits on.
        if (paints.load() == 0)
            firstPaint = Clock::now();
        paints.fetch_add (1);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::atomic<int> paints { 0 };
    Clock::time_point firstPaint;
};

// Builds the editor and puts it on screen; the time runs until its first paint.
bool openEditor (VelmorAudioProcessor& processor, std::unique_ptr<HostWindow>& window, double& milliseconds)
{
    // Taken inside the callback, so the wait for the message thread to pick it up is not counted.
    Clock::time_point start;
    onMessageThread ([&] {
        start = Clock::now();
        // The window takes ownership of the editor through its unique_ptr.
        window = std::make_unique<HostWindow> (processor.createEditorIfNeeded());
        window->setTopLeftPosition (40, 40);
        window->addToDesktop (0);
        window->setVisible (true);
    });

    // Polling happens on the worker, which leaves the message thread free to paint. On a timeout
    // the window stays open, and the caller has to close it.
    const auto deadline = Clock::now() + std::chrono::seconds (20);
    while (window->paints.load() == 0)
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    // Reading firstPaint without a lock is sound here: it was written before the atomic count
    // moved, and this thread has already seen the count above zero.
    milliseconds = std::chrono::duration<double, std::milli> (window->firstPaint - start).count();
    return true;
}

void closeEditor (std::unique_ptr<HostWindow>& window)
{
    onMessageThread ([&] { window.reset(); });
}

VelmorAudioProcessorEditor& editorOf (HostWindow& window)
{
    // The reference cast throws std::bad_cast if the processor made another kind of editor.
    return dynamic_cast<VelmorAudioProcessorEditor&> (*window.editor);
}

// The message thread's CPU over a span, in % of one core, and the paints per second meanwhile.
void measureCpu (const HostWindow* window, double& percent, double& paintsPerSecond)
{
    double cpuStart = 0.0, cpuEnd = 0.0;
    onMessageThread ([&] { cpuStart = threadCpuSeconds(); });
    const auto wallStart = Clock::now();
    const int paintsStart = window != nullptr ? window->paints.load() : 0;

    std::this_thread::sleep_for (std::chrono::duration<double> (cpuSeconds));

    onMessageThread ([&] { cpuEnd = threadCpuSeconds(); });
    const double wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
    // Divides by the measured wall time, not the nominal span, because sleeping and the hops to
    // the message thread take a little longer. For example, 0.5 s of CPU over 10 s of wall time
    // gives 5 %.
    percent = 100.0 * (cpuEnd - cpuStart) / wall;
    paintsPerSecond = window != nullptr ? (window->paints.load() - paintsStart) / wall : 0.0;
}

void sleepSeconds (double seconds)
{
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
}

// Runs on the worker beside the message loop. The phases build on each other: the first open has
// to precede the reopen, and the CPU rows reuse the reopened window. If either open times out, the
// remaining phases are skipped, but the clean-up at the end still runs.
bool measureEditor (int theme, EditorResult& result)
{
    std::unique_ptr<VelmorAudioProcessor> processor;
    onMessageThread ([&] {
        // Set before the processor and editor are built.
        setCurrentTheme (theme);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<VelmorAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    });
    // Called from the worker directly, with play off, so the pads stay idle until the stage phase
    // triggers them.
    loadTwelvePads (*processor, false);

    // The audio thread, in real time: a voice, or silence.
    std::atomic<bool> voiceIn { true }, stopAudio { false };
    std::thread audio ([&] {
        VoiceLikeSignal voice (rate);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto start = Clock::now();
        for (long long b = 0; ! stopAudio.load(); ++b)
        {
            if (voiceIn.load())
                voice.render (buffer, block);
            else
                buffer.clear();
            processor->processBlock (buffer, midi);
            // Each deadline is computed from the start, so rounding does not add up: the first
            // falls at 10666 µs, the third at 32000 µs. After a late block the sleep returns at
            // once and the thread catches up.
            std::this_thread::sleep_until (start + std::chrono::microseconds ((b + 1) * block * 1000000LL / (long long) rate));
        }
    });

    std::unique_ptr<HostWindow> window;
    bool ok = openEditor (*processor, window, result.values[firstOpen]);
    if (ok)
    {
        // Lets the work that follows an opening settle before the window is closed; the shorter
        // pause after closing does the same ahead of the reopen.
        sleepSeconds (1.0);
        closeEditor (window);
        sleepSeconds (0.5);
        ok = openEditor (*processor, window, result.values[reopen]);
    }

    if (ok)
    {
        sleepSeconds (1.0);
        measureCpu (window.get(), result.values[stripMoving], result.paintsPerSecond[stripMoving]);

        onMessageThread ([&] {
            editorOf (*window).getMainView().setViewMode (MainView::stage);
            for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
                processor->soundboard.triggerPad (pad);
        });
        sleepSeconds (1.0);
        measureCpu (window.get(), result.values[stageMoving], result.paintsPerSecond[stageMoving]);

        onMessageThread ([&] {
            // The check matters because triggerPad is also what starts a pad: calling it on one
            // that is already idle could set it playing in the phase meant to be silent.
            for (int pad = 0; pad < SoundboardEngine::numPads; ++pad)
                if (processor->soundboard.isPadPlaying (pad))
                    processor->soundboard.triggerPad (pad);
            editorOf (*window).getMainView().setViewMode (MainView::strip);
        });
        voiceIn = false;
        sleepSeconds (silenceSettleSeconds);
        measureCpu (window.get(), result.values[silent], result.paintsPerSecond[silent]);

        // The processor and its audio thread carry on without the window, so this row gives the
        // baseline to compare the silent row with.
        closeEditor (window);
        sleepSeconds (1.0);
        measureCpu (nullptr, result.values[noEditor], result.paintsPerSecond[noEditor]);
    }

    // Still set only when an open timed out. The editor has to go before the processor it belongs
    // to.
    if (window != nullptr)
        closeEditor (window);
    // The audio thread calls processBlock on this processor, so it must have ended before the
    // processor is released and destroyed.
    stopAudio = true;
    audio.join();
    onMessageThread ([&] {
        processor->releaseResources();
        processor.reset();
    });
    return ok;
}

// An X server of our own: started here, ended by its process id.
struct PrivateXServer
{
    ~PrivateXServer()
    {
        // Also reaps a server that failed to start: the pid is set as soon as the fork succeeds,
        // and waitpid keeps it from lingering as a zombie.
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    // Blocks until the server reports its display number or closes the pipe. A child that cannot
    // execute Xvfb exits with 127, which closes the pipe, leaves the number empty and makes this
    // return false.
    bool start()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return false;

        std::fflush (stdout);
        pid = fork();
        if (pid < 0)
        {
            close (fds[0]);
            close (fds[1]);
            return false;
        }
        if (pid == 0)
        {
            close (fds[0]);
            // Keeps the server's own messages out of the printed table.
            const int quiet = open ("/dev/null", O_WRONLY);
            if (quiet >= 0)
            {
                dup2 (quiet, 1);
                dup2 (quiet, 2);
            }
            // The descriptor stays open across exec, so its number can be handed over as an
            // argument.
            const auto fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                    static_cast<char*> (nullptr));
            _exit (127);
        }

        // The server writes its display number once it accepts clients.
        close (fds[1]);
        std::string number;
        char c = 0;
        while (read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close (fds[0]);
        if (number.empty())
            return false;

        // Children forked later inherit this; a server that reports 1 gives ":1".
        setenv ("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    pid_t pid = -1;
};
} // namespace

bool printEditorTable (int repeats)
{
    // A private server, so that no desktop, compositor or other program's windows share the figures; the
    // current display only when Xvfb is missing.
    PrivateXServer server;
    if (! server.start() && std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("\nEditor: skipped, no X display and no Xvfb could be started (package xvfb).\n");
        return false;
    }

    std::printf ("\nEditor, %s, in a host window on X display %s: the plug-in's editor at %d × %d, the processor "
                 "fed in real time (%.0f Hz, %d-sample blocks) by an audio thread; message thread CPU from "
                 "CLOCK_THREAD_CPUTIME_ID; best of %d runs (all runs in brackets).\n\n",
                 "each theme in a child process of its own", std::getenv ("DISPLAY"), VelmorAudioProcessorEditor::defaultWidth,
                 VelmorAudioProcessorEditor::defaultHeight, rate, block, repeats);
    std::printf ("| Row | Theme | Measured | Runs | Target | Paints/s |\n");
    std::printf ("|---|---|---:|---|---:|---:|\n");

    bool allRan = true;
    for (const auto& run : runs)
    {
        std::vector<EditorResult> results;
        // A failed attempt is dropped and the others still count. The theme is reported as failed
        // when no attempt is left.
        for (int attempt = 0; attempt < repeats; ++attempt)
        {
            EditorResult r;
            const bool ran = runRowInChild<EditorResult> ([&] (EditorResult& out) {
                XSetErrorHandler (ignoreXError);
                bool ok = false;
                runBesideMessageLoop ([&] { ok = measureEditor (run.theme, out); });
                return ok;
            }, r);
            if (ran)
                results.push_back (r);
        }

        if (results.empty())
        {
            allRan = false;
            std::printf ("| all rows | %s | failed | | | |\n", run.name);
            continue;
        }

        // The best attempt is chosen for each row separately, so the figures of one theme may come
        // from different runs. Paints per second are taken from the attempt that supplied the
        // row's best value.
        for (int row = 0; row < numRows; ++row)
        {
            // Other work on a shared machine only ever adds time: the lowest is the editor's own.
            size_t best = 0;
            std::string all;
            for (size_t i = 0; i < results.size(); ++i)
            {
                if (results[i].values[row] < results[best].values[row])
                    best = i;
                char text[32];
                std::snprintf (text, sizeof (text), "%s%.*f", i == 0 ? "" : ", ", row < stripMoving ? 0 : 2, results[i].values[row]);
                all += text;
            }

            const auto& info = rows[row];
            char paints[32] = "";
            // The two opening rows count no paints, and the last row has no window to count them
            // on.
            if (row >= stripMoving && row != noEditor)
                std::snprintf (paints, sizeof (paints), "%.1f", results[best].paintsPerSecond[row]);
            char target[32] = "";
            if (info.target > 0.0)
                std::snprintf (target, sizeof (target), "≤ %.0f %s", info.target, info.unit);
            std::printf ("| %s | %s | %.*f %s | (%s) | %s | %s |\n", info.name, run.name, row < stripMoving ? 0 : 2,
                         results[best].values[row], info.unit, all.c_str(), target, paints);
        }
        std::fflush (stdout);
    }
    return allRan;
}
