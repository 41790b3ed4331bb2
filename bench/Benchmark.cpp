// Offline speed benchmark of the voice chain: renders generated voice-like audio through the
// processor and prints, per scenario, the time per block against the real-time budget.
//
// Each row runs in its own child process with its own temporary HOME (see runRowInChild).

#include "VoiceLikeSignal.h"

#include "BenchSupport.h"
#include "EditorBenchmark.h"
#include "StartupBenchmark.h"
#include "UnitBenchmarks.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
constexpr double renderSeconds = 20.0;
constexpr double warmUpSeconds = 1.0;
constexpr double sampleRates[] = { 44100.0, 48000.0 };
constexpr int blockSizes[] = { 128, 512 };

void setEveryModuleOn (VelmorAudioProcessor& processor)
{
    using namespace ParamIDs;

    for (const auto* id : { &controlActive, &characterActive, &airActive, &atmosphereActive, &atmosphereReverbOn,
                            &atmosphereDelayOn, &powerActive, &motionActive, &pitcherActive, &instrumentOn,
                            &instrumentEqActive, &instrumentPreampActive, &stageMegaphoneOn, &stageTelephoneOn,
                            &stageSuperReverbOn, &stagePitchStereoOn, &stageChipmunkOn, &stageSpookyOn,
                            &stageMaleToFemaleOn, &stageFemaleToMaleOn })
        setParameter (processor, *id, 1.0f);

    // The neural denoiser instead of the gate.
    setParameter (processor, controlGateMode, 1.0f);

    // Every amount (the controls that run from 0 to 100 %, or 200 % for the colour) at half its range.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            if (ranged->range.start == 0.0f && ranged->range.end >= 100.0f)
                ranged->setValueNotifyingHost (0.5f);

    processor.setQualityMode (1); // studio mode: the linear-phase Character EQ
    loadTwelvePads (processor, true);
}

// A typical live chain: AI denoiser, compressor with colour, de-esser, Zirla, Character, Air, and both
// Atmosphere sends.
void setTypicalLiveChain (VelmorAudioProcessor& processor)
{
    using namespace ParamIDs;
    setParameter (processor, controlGateMode, 1.0f);
    setParameter (processor, controlGateAmount, 70.0f);
    setParameter (processor, controlCompressorMacro, 50.0f);
    setParameter (processor, controlColorAmount, 100.0f);
    setParameter (processor, controlDeesserAmount, 40.0f);
    setParameter (processor, characterLowGain, 2.0f);
    setParameter (processor, characterHighGain, 3.0f);
    setParameter (processor, airMid, 30.0f);
    setParameter (processor, airHigh, 40.0f);
    setParameter (processor, atmosphereReverbAmount, 30.0f);
    setParameter (processor, atmosphereReverbDucking, 40.0f);
    setParameter (processor, atmosphereDelayAmount, 20.0f);
    setParameter (processor, atmosphereDelayDucking, 50.0f);
}

struct Scenario
{
    const char* name;
    juce::AudioProcessor::WrapperType shell; // the standalone shell adds the instrument channel
    std::function<void (VelmorAudioProcessor&)> setUp;
};

// One row per scenario and configuration; a unit's own row is one more entry here.
const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list {
        { "defaults", juce::AudioProcessor::wrapperType_VST3, [] (VelmorAudioProcessor&) {} },
        { "typical live chain", juce::AudioProcessor::wrapperType_VST3, setTypicalLiveChain },
        { "every module on", juce::AudioProcessor::wrapperType_Standalone, setEveryModuleOn },
    };
    return list;
}

const char* shellName (juce::AudioProcessor::WrapperType shell)
{
    return shell == juce::AudioProcessor::wrapperType_Standalone ? "standalone" : "plug-in";
}

//==============================================================================
// Plain data, so that a child can hand it to the parent through a pipe.
struct RowResult
{
    double meanPercent = 0.0, p99Percent = 0.0, maxPercent = 0.0;
    long peakMemoryKb = 0;
    int latencySamples = 0;
};

// The audio-thread side of one row.
RowResult measure (const Scenario& scenario, double sampleRate, int blockSize)
{
    std::unique_ptr<VelmorAudioProcessor> processor;

    onMessageThread ([&] {
        // As the shells do it: mark the next processor, build it, clear the mark.
        juce::AudioProcessor::setTypeOfNextNewPlugin (scenario.shell);
        processor = std::make_unique<VelmorAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        scenario.setUp (*processor);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    });

    VoiceLikeSignal voice (sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    const auto renderBlocks = [&] (int count) {
        for (int b = 0; b < count; ++b)
        {
            voice.render (block, blockSize);
            processor->processBlock (block, midi);
        }
    };

    // Warm up, give the message thread time to finish what the first blocks asked of it, warm up again.
    const int warmUpBlocks = static_cast<int> (std::ceil (warmUpSeconds * sampleRate / blockSize));
    renderBlocks (warmUpBlocks);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    renderBlocks (warmUpBlocks);

    const int numBlocks = static_cast<int> (std::ceil (renderSeconds * sampleRate / blockSize));
    std::vector<double> seconds (static_cast<size_t> (numBlocks));

    for (auto& elapsed : seconds)
    {
        voice.render (block, blockSize);
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (block, midi);
        const auto end = std::chrono::steady_clock::now();
        elapsed = std::chrono::duration<double> (end - start).count();
    }

    RowResult result;
    result.latencySamples = processor->getLatencySamples();
    onMessageThread ([&] {
        processor->releaseResources();
        processor.reset();
    });

    const double budget = blockSize / sampleRate;
    double sum = 0.0;
    for (auto s : seconds)
        sum += s;

    std::sort (seconds.begin(), seconds.end());
    const auto p99Index = static_cast<size_t> (std::ceil (0.99 * numBlocks)) - 1;
    result.meanPercent = 100.0 * sum / numBlocks / budget;
    result.p99Percent = 100.0 * seconds[p99Index] / budget;
    result.maxPercent = 100.0 * seconds.back() / budget;

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    result.peakMemoryKb = usage.ru_maxrss; // kilobytes on Linux
    return result;
}

// Each row in a child process of its own: see runRowInChild.
bool runRow (const Scenario& scenario, double sampleRate, int blockSize, RowResult& result)
{
    return runRowInChild<RowResult> ([&] (RowResult& r) {
        // The message loop keeps running meanwhile, so that timers the processor relies on (filter
        // designs, parameter notifications) fire as they would in a host.
        runBesideMessageLoop ([&] { r = measure (scenario, sampleRate, blockSize); });
        return true;
    }, result);
}
} // namespace

// Arguments, all optional: a part of a scenario's name (only matching rows run, in the stored-pads table
// too), "--rate R" and "--block B" (only that rate or block size), "--repeat N" (each row N times, the run
// with the lowest mean kept: other work on a shared machine only ever adds time; 3 by default, for the unit
// rows too), "--no-units" (no per-unit table), "--no-startup" (no stored-pads table), "--unit U" (only the
// unit rows whose name contains U, and no scenario or stored-pads row unless a scenario is named), "--editor"
// (only the editor rows), "--no-editor" (no editor rows). One scenario, rate and block, or one unit, with
// "--repeat 1" is handy under a profiler.
int main (int argc, char** argv)
{
    const char* onlyScenario = nullptr;
    double onlyRate = 0.0;
    int onlyBlock = 0;
    bool unitTable = true;
    bool startupTable = true;
    const char* onlyUnit = nullptr;
    int repeats = 3;
    bool onlyEditor = false, editorTable = true;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--rate" && i + 1 < argc)
            onlyRate = std::atof (argv[++i]);
        else if (arg == "--block" && i + 1 < argc)
            onlyBlock = std::atoi (argv[++i]);
        else if (arg == "--repeat" && i + 1 < argc)
            repeats = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--no-units")
            unitTable = false;
        else if (arg == "--no-startup")
            startupTable = false;
        else if (arg == "--unit" && i + 1 < argc)
            onlyUnit = argv[++i];
        else if (arg == "--editor")
            onlyEditor = true;
        else if (arg == "--no-editor")
            editorTable = false;
        else if (arg.rfind ("--", 0) == 0)
        {
            std::fprintf (stderr, "usage: velmor_bench [scenario] [--rate R] [--block B] [--repeat N] [--no-units] "
                                  "[--no-startup] [--unit U] [--editor | --no-editor]\n");
            return 2;
        }
        else
            onlyScenario = argv[i];
    }

    // Other work on the machine shows up in the maxima: say how busy it was.
    double load[1] = { 0.0 };
    getloadavg (load, 1);

    if (onlyEditor)
    {
        std::printf ("Load average at start: %.1f on %u cores.\n", load[0], std::thread::hardware_concurrency());
        return printEditorTable (repeats) ? 0 : 1;
    }

    std::printf ("%.0f s of generated voice-like stereo audio per row, rendered offline, best of %d runs; time per "
                 "block in %% of the real-time budget (block size / sample rate). Load average at start: %.1f on "
                 "%u cores.\n\n",
                 renderSeconds, repeats, load[0], std::thread::hardware_concurrency());
    const bool scenarioRows = onlyScenario != nullptr || onlyUnit == nullptr;
    if (scenarioRows)
    {
        std::printf ("| Scenario | Shell | Rate (Hz) | Block | Budget (ms) | Latency | Mean %% | p99 %% | Max %% | Peak memory (MB) |\n");
        std::printf ("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    }

    bool allRan = true;
    for (const auto& scenario : scenarios())
    {
        if (! scenarioRows || (onlyScenario != nullptr && std::strstr (scenario.name, onlyScenario) == nullptr))
            continue;

        for (const double rate : sampleRates)
        {
            if (onlyRate > 0.0 && rate != onlyRate)
                continue;

            for (const int blockSize : blockSizes)
            {
                if (onlyBlock > 0 && blockSize != onlyBlock)
                    continue;

                RowResult r;
                const double budgetMs = 1000.0 * blockSize / rate;
                bool ran = true;
                for (int run = 0; run < repeats && ran; ++run)
                {
                    RowResult attempt;
                    ran = runRow (scenario, rate, blockSize, attempt);
                    if (ran && (run == 0 || attempt.meanPercent < r.meanPercent))
                        r = attempt;
                }

                if (! ran)
                {
                    allRan = false;
                    std::printf ("| %s | %s | %.0f | %d | %.2f | failed | | | | |\n", scenario.name,
                                 shellName (scenario.shell), rate, blockSize, budgetMs);
                    continue;
                }

                std::printf ("| %s | %s | %.0f | %d | %.2f | %d | %.2f | %.2f | %.2f | %.1f |\n", scenario.name,
                             shellName (scenario.shell), rate, blockSize, budgetMs, r.latencySamples, r.meanPercent,
                             r.p99Percent, r.maxPercent, static_cast<double> (r.peakMemoryKb) / 1024.0);
                std::fflush (stdout);
            }
        }
    }

    if (startupTable && scenarioRows)
        allRan = printStartupTable (onlyScenario) && allRan;

    if (editorTable && scenarioRows)
        allRan = printEditorTable (repeats) && allRan;

    if (unitTable)
    {
        juce::ScopedJuceInitialiser_GUI framework;
        printUnitTable (onlyUnit, repeats);
    }

    return allRan ? 0 : 1;
}
