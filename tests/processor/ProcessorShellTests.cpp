/*
 * Checks what a host can observe of the processor: its identity and single program, the bus
 * layouts it accepts, its saved state, its switch values and the latency it reports. The state
 * tests feed blobs from saveState or blobFromXml into setStateInformation, then compare raw values
 * or the bytes of a second save. The latency tests expect a sum: the oversampler's share, the
 * denoiser's share when the gate mode is on at 48 kHz, and 511 samples in quality mode 1. A
 * gate-mode change takes two steps to reach the host, a block that notices it and a report from
 * the message thread, so those tests run blocks and then wait on messages.
 */
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
using Set = juce::AudioChannelSet;

// Counts only the notifications that carry the latency flag, so other processor changes sent
// through the same callback do not disturb the count.
struct LatencyListener : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
    }
};

juce::MemoryBlock saveState (VelmorAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Reads the unnormalised values in the order of getParameters(), so the vectors of two processors
// can be compared element by element.
std::vector<float> allValues (VelmorAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values.push_back (processor.apvts.getRawParameterValue (ranged->getParameterID())->load());
    return values;
}

// The text is parsed first and then written in the framework's binary form, so xml must parse to
// an element: the pointer is used without a check. The blob has four magic bytes, four length
// bytes, the text and a closing zero.
juce::MemoryBlock blobFromXml (const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::XmlDocument doc (xml);
    auto element = doc.getDocumentElement();
    juce::AudioProcessor::copyXmlToBinary (*element, block);
    return block;
}

// Takes the oversampler's share from the framework's own class rather than from a written number.
// Factor 1 means one doubling, so 2x, and the last argument asks for a whole-sample latency, so
// the cast drops no fraction.
int oversamplerLatency()
{
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing (512);
    return static_cast<int> (reference.getLatencyInSamples());
}
} // namespace

TEST (ProcessorShell, Identity)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "VELMOR");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getLatencySamples(), 0); // until the first preparation

    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default"); // validators refuse a program without a name
    const auto before = saveState (*processor);
    processor->setCurrentProgram (5);
    processor->changeProgramName (0, "Renamed");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    // Byte equality shows that neither the program change nor the rename found its way into the
    // saved state.
    EXPECT_EQ (saveState (*processor), before);
}

TEST (ProcessorShell, BusRule)
{
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::create5point1(), Set::stereo(), false },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        // The framework also rejects a layout whose bus counts differ from the processor's, so
        // each case adds exactly one input and one output and only the channel sets decide.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, StateRoundTripRestoresEveryValueAndResavesIdentically)
{
    auto source = makeProcessor();
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random (1234);
    for (auto* p : source->getParameters())
        p->setValueNotifyingHost (random.nextFloat());

    const auto blob = saveState (*source);
    // Nine bytes are the header and the closing zero alone. The assertion stops the test before
    // the reads below could run past a shorter blob.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text only: a blob of 109 bytes has 8 of header and 1 closing
    // zero, so the field must hold 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsChar ('\n'));

    auto restored = makeProcessor();
    EXPECT_FALSE (restored->stateInitialised.load());
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (restored->stateInitialised.load());
    // The comparison is exact, so the text form of each value must carry enough digits to give
    // back the same float.
    EXPECT_EQ (allValues (*restored), allValues (*source));
    EXPECT_EQ (saveState (*restored), blob);
}

TEST (ProcessorShell, MalformedBlobsChangeNothingButStillMarkTheStateRestored)
{
    auto valid = blobFromXml ("<PARAMETERS><PARAM id=\"power_amount\" value=\"40\"/></PARAMETERS>");
    // Replaces only the length field and leaves magic and text as they were, so the stated length
    // is the one thing wrong with the copy.
    auto withLength = [&] (juce::uint32 length)
    {
        auto copy = valid;
        juce::ByteOrder::littleEndianInt (copy.getData()); // keep the magic
        auto* p = static_cast<juce::uint8*> (copy.getData()) + 4;
        // The lowest byte goes first: 0x80000010 is stored as 10 00 00 80.
        p[0] = (juce::uint8) length; p[1] = (juce::uint8) (length >> 8); p[2] = (juce::uint8) (length >> 16); p[3] = (juce::uint8) (length >> 24);
        return copy;
    };
    auto withMagic = [&] (juce::uint8 firstByte)
    {
        auto copy = valid;
        static_cast<juce::uint8*> (copy.getData())[0] = firstByte;
        return copy;
    };

    struct Case { const char* what; juce::MemoryBlock data; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    // The whole header with no text after it, although its length field still promises some.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (valid.getData(), 8) });
    cases.push_back ({ "other magic", withMagic ('X') });
    cases.push_back ({ "length zero", withLength (0) });
    // The top bit is set, so the field is negative when read as a signed 32-bit integer.
    cases.push_back ({ "negative length", withLength (0x80000010u) });
    cases.push_back ({ "not XML", [] { juce::MemoryBlock b; juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("x"), b);
                                       // Writing starts after the eight header bytes, so magic and
                                       // length stay valid and only the text stops being XML.
                                       auto* t = static_cast<char*> (b.getData()) + 8; for (int i = 0; i < 4; ++i) t[i] = '#'; return b; }() });
    // Well-formed XML with a known parameter inside; only the root tag is wrong, so power_amount
    // must not become 40.
    cases.push_back ({ "other root tag", blobFromXml ("<PRESET><PARAM id=\"power_amount\" value=\"40\"/></PRESET>") });
    cases.push_back ({ "random bytes", [] { juce::MemoryBlock b (300); juce::Random r (7); r.fillBitsRandomly (b.getData(), b.getSize()); return b; }() });
    // Broken UTF-8 would make the framework's XML reader run past the end of the text.
    cases.push_back ({ "broken UTF-8", [] { auto b = blobFromXml ("<PARAMETERS><PARAM id=\"power_amount\" value=\"4#####\"/></PARAMETERS>");
                                            auto* t = static_cast<juce::uint8*> (b.getData());
                                            // 0xff never occurs in valid UTF-8. Each '#' is
                                            // swapped for one byte, so the length field still
                                            // fits, and starting at 8 keeps a length byte that
                                            // happens to equal '#' from being changed.
                                            for (size_t i = 8; i < b.getSize(); ++i) if (t[i] == '#') t[i] = 0xff;
                                            return b; }() });

    for (auto& c : cases)
    {
        auto processor = makeProcessor();
        // 12 is neither the 40 held by the blobs nor the default of 0, so both a partial load and
        // a reset to defaults would show up in the comparison.
        setParameter (*processor, "power_amount", 12.0f);
        const auto before = allValues (*processor);
        processor->setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (allValues (*processor), before) << c.what;
        EXPECT_TRUE (processor->stateInitialised.load()) << c.what;
    }

    auto processor = makeProcessor();
    // A null pointer with a non-zero size: the size alone must not lead to a read, and the
    // restored flag is still set.
    processor->setStateInformation (nullptr, 100);
    EXPECT_TRUE (processor->stateInitialised.load());
}

TEST (ProcessorShell, RestoreRules)
{
    auto processor = makeProcessor();
    // Both values differ from what the blob should leave behind: 33 must fall back to the default
    // 0, since the blob has no such child, and 10 must become 64.
    setParameter (*processor, "power_amount", 33.0f);
    setParameter (*processor, "motion_amount", 10.0f);

    // Root tag in lower case is accepted; a parameter without a child takes its default; an unknown child is
    // kept and saved again; a value that is not a finite number gives the default, never NaN.
    const auto blob = blobFromXml ("<parameters><PARAM id=\"motion_amount\" value=\"64\"/>"
                                   "<PARAM id=\"stage_chipmunk_amount\" value=\"12\"/>"
                                   "<PARAM id=\"control_gain_db\" value=\"nan\"/>"
                                   "<PARAM id=\"from_the_future\" value=\"3\"/></parameters>");
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (getParameter (*processor, "motion_amount"), 64.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, "power_amount"), 0.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, "stage_chipmunk_amount"), 12.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, "control_gain_db"), 0.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, "atmosphere_bpm"), 120.0f);

    const auto resaved = saveState (*processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
    ASSERT_NE (xml, nullptr);
    bool foundUnknown = false;
    for (auto* child : xml->getChildIterator())
        foundUnknown |= child->getStringAttribute ("id") == "from_the_future";
    EXPECT_TRUE (foundUnknown);

    // Out-of-range values are clamped into the parameter's range.
    const auto wild = blobFromXml ("<PARAMETERS><PARAM id=\"atmosphere_bpm\" value=\"1e9\"/>"
                                   "<PARAM id=\"instrument_eq_category\" value=\"-4\"/></PARAMETERS>");
    // 1e9 ends at the upper limit of 240 and -4 at the lower limit of 0.
    processor->setStateInformation (wild.getData(), (int) wild.getSize());
    EXPECT_FLOAT_EQ (getParameter (*processor, "atmosphere_bpm"), 240.0f);
    EXPECT_FLOAT_EQ (getParameter (*processor, "instrument_eq_category"), 0.0f);
}

// Whatever loads is what is saved next: a reloaded copy saves the very same bytes and holds the same
// values, for blobs a host could hand back after another program wrote them.
TEST (ProcessorShell, OddBlobsSaveAgainAsTheyLoaded)
{
    // In turn: a switch beyond 1, a fraction for a stepped parameter, a repeated value attribute,
    // and a negative value with a second id in the same child.
    const char* cases[] = {
        "<PARAMETERS><PARAM id=\"motion_active\" value=\"2\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"character_eq_curve\" value=\"2.6\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"macro_3_on\" value=\"x\" value=\"12\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"power_amount\" value=\"-5\" id=\"motion_amount\"/></PARAMETERS>",
    };

    for (const auto* xml : cases)
    {
        auto first = makeProcessor();
        const auto blob = blobFromXml (xml);
        first->setStateInformation (blob.getData(), (int) blob.getSize());
        const auto saved = saveState (*first);

        auto second = makeProcessor();
        // The second processor loads the first one's save, not the odd blob. The first save may
        // therefore differ from the input; what must hold is that loading and saving it again
        // changes nothing more.
        second->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (saveState (*second), saved) << xml;
        EXPECT_EQ (allValues (*second), allValues (*first)) << xml;
    }
}

// A host, a controller or a file may set a switch between off and on. Every switch then reads exactly
// 0 or 1, as the audio path and the saved state hold it, also after a state load that leaves it where
// it was; and what the engines tell the host is that same 0 or 1.
TEST (ProcessorShell, SwitchesHoldExactlyOffOrOn)
{
    auto processor = makeProcessor();
    const auto defaults = saveState (*processor);

    int switches = 0;
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->isBoolean())
            continue;

        ++switches;
        const auto id = ranged->getParameterID();
        // The values are normalised, and the threshold belongs to on: 0.5 reads as 1, 0.49 as 0.
        for (const auto& [written, held] : { std::pair { 0.31f, 0.0f }, { 0.69f, 1.0f }, { 0.5f, 1.0f }, { 0.49f, 0.0f } })
        {
            parameter->setValueNotifyingHost (written);
            EXPECT_EQ (parameter->getValue(), held) << id << " set to " << written;
            EXPECT_EQ (getParameter (*processor, id), held) << id;
        }

        // Left in between, then a state that holds the same value: still exactly that value.
        const float between = parameter->getDefaultValue() > 0.5f ? 0.69f : 0.31f;
        // The in-between value lies on the default's side, 0.69 for a switch that is on by default
        // and 0.31 for one that is off, so the load that follows brings no change of state to the
        // switch.
        parameter->setValueNotifyingHost (between);
        processor->setStateInformation (defaults.getData(), (int) defaults.getSize());
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }
    // Without this the test would pass with nothing checked if no parameter reported itself as
    // boolean.
    EXPECT_GT (switches, 0);
    EXPECT_EQ (saveState (*processor), defaults);
}

class LatencyTest : public SettingsTest {};

TEST_F (LatencyTest, EachModeReportsItsShare)
{
    const int os = oversamplerLatency();
    // With a share of zero, the expected sums below could not tell whether the oversampler is
    // counted at all.
    ASSERT_GT (os, 0);

    struct Case { double rate; bool gateMode; int quality; int expected; };
    // The shares add up independently: at 48 kHz with both modes on all three count, while at 96
    // kHz the gate mode adds nothing and os + 511 remains.
    const Case cases[] = {
        { 44100.0, false, 0, os },
        { 44100.0, true, 0, os },          // the denoiser only works at 48 kHz
        { 48000.0, false, 0, os },
        { 48000.0, true, 0, os + AiDenoiser::latencySamples },
        { 48000.0, true, 1, os + AiDenoiser::latencySamples + 511 },
        { 44100.0, false, 1, os + 511 },
        { 96000.0, true, 1, os + 511 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, with both modes set before prepareToPlay, so the result
        // comes from preparation and not from a later change.
        auto processor = makeProcessor();
        setParameter (*processor, "control_gate_mode", c.gateMode ? 1.0f : 0.0f);
        processor->setQualityMode (c.quality);
        processor->prepareToPlay (c.rate, 256);
        EXPECT_EQ (processor->getLatencySamples(), c.expected) << c.rate << " " << c.gateMode << " " << c.quality;
        EXPECT_EQ (processor->computeLatencySamples(), c.expected);
    }
}

TEST_F (LatencyTest, ChangesReachTheHostOnce)
{
    auto processor = makeProcessor();
    LatencyListener listener;
    processor->addListener (&listener);
    setParameter (*processor, "control_gate_mode", 1.0f);
    processor->prepareToPlay (48000.0, 128);
    const int withDenoiser = processor->getLatencySamples();
    // Preparing may already have notified the listener; counting starts after it.
    listener.latencyChanges = 0;

    processor->setQualityMode (1);
    EXPECT_EQ (processor->getLatencySamples(), withDenoiser + 511);
    // Setting the mode already in force must not notify again, so the count stays at 1.
    processor->setQualityMode (1);
    EXPECT_EQ (listener.latencyChanges, 1);

    // Switching the AI mode off is seen in the very next block, and reported from the message thread.
    setParameter (*processor, "control_gate_mode", 0.0f);
    juce::AudioBuffer<float> block (2, 128);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    EXPECT_EQ (waitForLatency (*processor, withDenoiser + 511 - AiDenoiser::latencySamples),
               withDenoiser + 511 - AiDenoiser::latencySamples);
    // A further block with the gate mode unchanged, and time for messages to arrive: the count
    // must stay at 2, so one change is not reported twice.
    processor->processBlock (block, midi);
    pumpMessages (50);
    EXPECT_EQ (listener.latencyChanges, 2);

    processor->setQualityMode (0);
    // The 511 samples go again and the denoiser is already off, which leaves the prepared latency
    // less the denoiser's share.
    EXPECT_EQ (processor->getLatencySamples(), withDenoiser - AiDenoiser::latencySamples);
    EXPECT_EQ (listener.latencyChanges, 3);
    // The processor keeps a plain pointer to the listener, and the listener, declared later, is
    // destroyed first, so it has to be taken off here.
    processor->removeListener (&listener);
}

// A gate-mode change that a block notices and studio-mode switches on the message thread, in several
// orders, the timer's report coming before or after them: once the messages are through, the host holds
// the latency of the modes in force.
TEST_F (LatencyTest, EndsRightAfterGateAndStudioSwitchesInAnyOrder)
{
    // The steps of a scenario: flipGate only sets the parameter, block lets the audio side notice
    // it, flipStudio acts at once on the calling thread, and reported waits until the host's
    // figure has caught up.
    enum Step { flipGate, block, flipStudio, reported };
    struct Case { const char* name; std::vector<Step> steps; };
    const Case cases[] = {
        { "gate noticed, studio before the report", { flipGate, block, flipStudio } },
        { "studio, then gate noticed", { flipStudio, flipGate, block } },
        { "gate set, studio, then noticed", { flipGate, flipStudio, block } },
        { "gate set and back before a block, studio between", { flipGate, flipStudio, flipGate, block } },
        { "gate reported, studio, gate back", { flipGate, block, reported, flipStudio, flipGate, block } },
        { "gate twice before a report, studio twice", { flipGate, block, flipStudio, flipGate, block, flipStudio } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearSettingsFolder(); // the last case's studio mode stays in the settings
        auto processor = makeProcessor();
        // aiMode and quality mirror the processor's modes and must start as it does: gate mode on,
        // set just below, and quality 0, after the cleared settings.
        bool aiMode = true;
        int quality = 0;
        setParameter (*processor, "control_gate_mode", 1.0f);
        processor->prepareToPlay (48000.0, 128);
        // What is left without the denoiser's share is the part that no step changes.
        const int base = processor->getLatencySamples() - AiDenoiser::latencySamples;

        // Captures by reference, so each call gives the latency of the modes at that moment. After
        // flipGate, block, flipStudio the gate is off and quality is 1, which gives base + 511;
        // where the gate is flipped twice and studio once, it is base + the denoiser's share +
        // 511.
        const auto inForce = [&] { return base + (aiMode ? AiDenoiser::latencySamples : 0) + (quality == 1 ? 511 : 0); };

        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        for (const auto step : c.steps)
        {
            switch (step)
            {
                case flipGate: aiMode = ! aiMode; setParameter (*processor, "control_gate_mode", aiMode ? 1.0f : 0.0f); break;
                case block: buffer.clear(); processor->processBlock (buffer, midi); break;
                case flipStudio: quality = 1 - quality; processor->setQualityMode (quality); break;
                case reported: ASSERT_EQ (waitForLatency (*processor, inForce()), inForce()); break;
            }
        }

        const int expected = inForce();
        EXPECT_EQ (waitForLatency (*processor, expected), expected);
        // The right figure may be reached while an older report is still waiting. Pumping on and
        // reading again catches one that arrives late and overwrites it.
        pumpMessages (50);
        EXPECT_EQ (processor->getLatencySamples(), expected);
    }
}

TEST_F (LatencyTest, PreparingAgainAtAnotherRateDropsTheDenoiserShare)
{
    auto processor = makeProcessor();
    setParameter (*processor, "control_gate_mode", 1.0f);
    processor->prepareToPlay (48000.0, 512);
    const int at48k = processor->getLatencySamples();
    processor->prepareToPlay (44100.0, 512);
    // The gate mode is still on; only the rate has changed. The difference must be exactly the
    // denoiser's share, as the oversampler's share is the same at both rates.
    EXPECT_EQ (processor->getLatencySamples(), at48k - AiDenoiser::latencySamples);
}
