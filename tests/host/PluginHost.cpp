/*
 * Loads the built VST3 bundle through JUCE's hosting layer and drives it as a host does. The
 * bundle is scanned once, and every instance made from that scan is prepared before a caller sees
 * it. Parameters are reached from the plug-in's text ID through a hash to the hosted parameter
 * with that number as its ID. Where JUCE's own interface is not enough, the raw VST3 component is
 * queried instead. What the plug-in reports asynchronously reaches the host only while messages
 * are pumped, so preparing, restoring and waiting for a latency all pump, and belong on the
 * message thread.
 */
#include "PluginHost.h"

#include "ExpectedParameters.h"
#include "../common/QueuedWindowEvents.h"

#include <cmath>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wconversion",
                                     "-Wsign-conversion", "-Wzero-as-null-pointer-constant", "-Wextra-semi",
                                     "-Woverloaded-virtual", "-Wdelete-non-virtual-dtor")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace velmor::host
{
namespace
{
juce::VST3PluginFormat& format()
{
    // Built on first use and shared by the scan and every instantiation. The stored description is
    // initialised through it, so this object is also destroyed after that one.
    static juce::VST3PluginFormat vst3;
    return vst3;
}

// JUCE hands out the component only through a visitor. The result stays null for an instance that
// is not VST3. No reference is added here: callers must not release the pointer or keep it longer
// than the instance.
Steinberg::Vst::IComponent* vst3Component (Instance& instance)
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    ComponentFinder finder;
    instance.getExtensions (finder);
    return finder.component;
}
} // namespace

juce::File bundleFile()
{
    return juce::File (VELMOR_VST3_BUNDLE);
}

const juce::PluginDescription& pluginDescription()
{
    // The result of the first scan is kept even when it failed, so every later call gets the same
    // empty description.
    static const auto description = []
    {
        // The array deletes its descriptions when the lambda ends, so the one found is returned as
        // a copy.
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, bundleFile().getFullPathName());
        // Exactly one class is expected; anything else leaves the description empty.
        return found.size() == 1 ? *found[0] : juce::PluginDescription();
    }();
    return description;
}

std::unique_ptr<Instance> createInstance()
{
    const auto& description = pluginDescription();
    if (description.fileOrIdentifier.isEmpty())
    {
        // A fatal assertion needs a void function, so the failure is recorded here and the null
        // result tells the caller to stop.
        ADD_FAILURE() << "not exactly one plug-in class in " << bundleFile().getFullPathName();
        return {};
    }

    juce::String error;
    auto instance = format().createInstanceFromDescription (description, 44100.0, 512, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not instantiate: " << error;
        return {};
    }

    prepare (*instance, 44100.0, 512);
    return instance;
}

// The cast to unsigned comes before the mask, so negative hashes are fine: -1 becomes 0xffffffff,
// then 0x7fffffff. Two texts whose hashes differ only in the top bit would share an ID.
juce::uint32 vst3ParameterId (const juce::String& parameterId)
{
    // The wrapper's rule for managed parameters: the ID text's hash with the top bit clear.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

bool isMidiControllerParameter (const Parameter& parameter)
{
    // 1024 is the longest name wanted, ample for the prefix to survive. The test goes by the
    // displayed name, not the ID.
    return parameter.getName (1024).startsWith ("MIDI CC ");
}

std::vector<Parameter*> visibleParameters (Instance& instance)
{
    std::vector<Parameter*> result;
    for (auto* p : instance.getParameters())
        if (! isMidiControllerParameter (*p))
            result.push_back (p);
    return result;
}

Parameter& parameter (Instance& instance, const juce::String& parameterId)
{
    // Hosted parameters give their ID as text, so the number is compared in decimal: 0x7fffffff is
    // looked up as "2147483647".
    const auto wanted = juce::String (vst3ParameterId (parameterId));

    for (auto* p : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == wanted)
                return *p;

    ADD_FAILURE() << "the host sees no parameter " << parameterId;
    // The function must return a reference, so all failed lookups share this dummy. A value set on
    // it is still there at the next failed lookup.
    static juce::AudioParameterFloat missing ({ "missing", 0 }, "missing", 0.0f, 1.0f, 0.0f);
    return missing;
}

void setNormalised (Instance& instance, const juce::String& parameterId, float normalisedValue)
{
    parameter (instance, parameterId).setValueNotifyingHost (normalisedValue);
}

float getNormalised (Instance& instance, const juce::String& parameterId)
{
    return parameter (instance, parameterId).getValue();
}

void switchEveryModuleOn (Instance& instance)
{
    // The table drives the loop, not the instance, so an entry the plug-in lacks fails the test.
    // Switches with other endings and the remaining kinds keep their values.
    for (const auto& expected : expectedParameters)
    {
        const juce::String id (expected.id);

        if (expected.kind == Kind::Switch && (id.endsWith ("_active") || id.endsWith ("_on")))
            setNormalised (instance, id, 1.0f);
        else if (expected.kind == Kind::Float)
            setNormalised (instance, id, 0.5f);
    }
}

void pumpMessages (int milliseconds)
{
    // The loop body runs at least once, even for 0 ms. Slices of at most 5 ms let queued window
    // events be dispatched between them.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    do
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmin (5, milliseconds));
        velmor::test::dispatchQueuedWindowEvents();
    } while (juce::Time::getMillisecondCounter() < end);
}

void prepare (Instance& instance, double sampleRate, int maximumBlockSize)
{
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, maximumBlockSize);
    pumpMessages();
}

int settledLatency (Instance& instance)
{
    auto* component = vst3Component (instance);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor))
               != Steinberg::kResultOk
        || processor == nullptr)
    {
        ADD_FAILURE() << "the component has no audio processor interface";
        return -1;
    }

    // Read once, before the wait: a change the plug-in makes later is not followed. The query
    // added a reference, which is given back straight away.
    const auto pluginLatency = static_cast<int> (processor->getLatencySamples());
    processor->release();

    // At most 400 pumps of 5 ms. On a timeout the host's old value is returned without a recorded
    // failure, so the caller's comparison must catch it.
    for (int waited = 0; waited < 2000 && instance.getLatencySamples() != pluginLatency; waited += 5)
        pumpMessages (5);

    return instance.getLatencySamples();
}

int waitForLatency (Instance& instance, int expected)
{
    // The host's own copy only: the plug-in's value changes on the plug-in's message thread, and the host
    // reads it from there when told to.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    // Returns at once if the host already holds the value, so it proves a change only when the
    // expected latency differs from the one held before.
    while (instance.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < end)
        pumpMessages (5);
    return instance.getLatencySamples();
}

void process (Instance& instance, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // Longer host blocks overflow the VST3 wrapper's own scratch buffers: never send one.
    if (block.getNumSamples() > instance.getBlockSize())
    {
        ADD_FAILURE() << "a block of " << block.getNumSamples() << " samples, prepared for " << instance.getBlockSize();
        return;
    }

    instance.processBlock (block, midi);
}

void process (Instance& instance, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    process (instance, block, midi);
}

//==============================================================================
NoisySignal::NoisySignal (double sampleRate, juce::int64 seed)
    : rate (sampleRate), random (seed)
{
}

void NoisySignal::fill (juce::AudioBuffer<float>& block)
{
    // At 48 kHz a period is 9600 samples, 7200 loud and 2400 silent. The position runs on between
    // calls, so the signal does not depend on how it is cut into blocks.
    const auto period = static_cast<juce::int64> (rate * 0.2);
    const auto loudPart = period * 3 / 4;

    for (int i = 0; i < block.getNumSamples(); ++i, ++position)
    {
        const bool loud = position % period < loudPart;
        // The tone is the same in every channel while the noise is drawn for each one, so the
        // channel count changes the random sequence. The peak stays within 0.3 + 0.4 = 0.7.
        const auto tone = 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 220.0
                                                               * static_cast<double> (position) / rate));

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, i, loud ? tone + 0.4f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
    }
}

BadSample findBadSample (const juce::AudioBuffer<float>& block)
{
    // Channel 0 is searched to its end before channel 1, so the sample reported need not be the
    // earliest in time.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float v = block.getSample (ch, i);
            // Exact zero has a class of its own and passes; 1e-40f is subnormal and is reported.
            const int kind = std::fpclassify (v);
            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL)
                return { ch, i, v };
        }

    return {};
}

juce::File pluginSettingsFile (const juce::String& name)
{
    // Only the path is built. Whoever writes the file must create its folder first.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velmor Audio").getChildFile ("VELMOR").getChildFile (name);
}

bool writeComponentState (Instance& instance, void* memory, size_t size)
{
    auto* component = vst3Component (instance);
    if (component == nullptr)
        return false;

    // The stream writes straight into the caller's memory, which must hold the whole state; the
    // length written is not passed back.
    Steinberg::MemoryStream stream (memory, static_cast<Steinberg::TSize> (size));
    return component->getState (&stream) == Steinberg::kResultOk;
}

juce::String componentProgramName (Instance& instance, int programIndex)
{
    auto* component = vst3Component (instance);
    Steinberg::Vst::IUnitInfo* units = nullptr;

    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
        || units == nullptr)
        return {};

    juce::String name;
    Steinberg::Vst::UnitInfo root {};
    // Each check below runs only if the one before it succeeded, so the list is compared with the
    // root unit only once both are filled. If a check fails, the name stays empty.
    Steinberg::Vst::ProgramListInfo list {};

    // The root unit names the list, and the list holds the program.
    if (units->getUnitInfo (0, root) == Steinberg::kResultOk && units->getProgramListCount() > 0
        && units->getProgramListInfo (0, list) == Steinberg::kResultOk && list.id == root.programListId
        && programIndex < list.programCount)
    {
        Steinberg::Vst::String128 text {};
        if (units->getProgramName (list.id, programIndex, text) == Steinberg::kResultOk)
            name = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    // Pairs with the reference taken by the successful query, whether or not a name was found.
    units->release();
    return name;
}

juce::MemoryBlock saveState (Instance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void restoreState (Instance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Lets messages posted during the restore reach the host before the caller looks at it.
    pumpMessages();
}

//==============================================================================
void PluginHostTest::SetUp()
{
    plugin = createInstance();
    // A fatal failure here makes GoogleTest skip the test body, so tests may use the instance
    // without a null check.
    ASSERT_NE (plugin, nullptr);
}

void PluginHostTest::TearDown()
{
    // Also runs after a failed set-up, when the pointer is null and resetting it does nothing.
    plugin.reset();
}
} // namespace velmor::host
