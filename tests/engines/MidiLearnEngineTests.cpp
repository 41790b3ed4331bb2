/*
 * Feeds raw MIDI bytes to a learn engine and watches a parameter host, a recorder of pad calls and
 * the bindings file. A target is armed, the next suitable message becomes its binding, and later
 * messages act through that binding; learning and acting both happen in processMidi. Saving is
 * left to the timer callback and the destructor, so a test has to tick or destroy the engine
 * before it looks at the file. The last test takes the same path through a whole processor, where
 * the macro engine decides which switches are held.
 */
#include "engines/MidiLearnEngine.h"

#include "EngineTestHelpers.h"
#include "common/TestHelpers.h"
#include "dsp/AllocationCounter.h"

using namespace velmor::test;

namespace
{
// One switch and one continuous parameter, because controllers and notes act differently on the
// two.
const juce::String mute = ParamIDs::globalVoiceMute;
const juce::String gain = ParamIDs::controlGainDb;

// Rising positions keep the messages in the given order. Three bytes are offered for each message,
// and addEvent takes only as many as the status byte calls for, so a one-byte clock message fits
// the same table.
juce::MidiBuffer bufferOf (std::initializer_list<std::array<juce::uint8, 3>> messages)
{
    juce::MidiBuffer buffer;
    int position = 0;
    for (const auto& m : messages)
        buffer.addEvent (m.data(), 3, position++);
    return buffer;
}

juce::String fileText()
{
    juce::String text;
    readStoreFile (MidiLearnEngine::getMidiBindingsFile(), text);
    return text;
}
} // namespace

class MidiLearn : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the engine reads its bindings in the constructor.
        SettingsTest::SetUp();
        engine = std::make_unique<MidiLearnEngine>();
        engine->setPadControl (&pads);
    }

    void TearDown() override
    {
        // The destructor writes a pending change, so the engine goes while the base's settings
        // folder is still set up.
        engine.reset();
        SettingsTest::TearDown();
    }

    // The messages of one call arrive as a single block; tests that need a result after each
    // message call it once per message.
    void send (std::initializer_list<std::array<juce::uint8, 3>> messages)
    {
        const auto buffer = bufferOf (messages);
        engine->processMidi (buffer, host.tree);
    }

    // Declared before the engine, which holds a pointer to pads, so that both outlive it.
    ParameterTreeHost host;
    PadRecorder pads;
    std::unique_ptr<MidiLearnEngine> engine;
};

// Each case arms one target, offers the learn events, then plays the dispatch events one by one:
// after each, the parameter's normalised value (parameter targets) or the pad log (pad targets).
TEST_F (MidiLearn, LearnAndDispatchTable)
{
    struct Step { std::array<juce::uint8, 3> message; float value; const char* padLog; };
    struct Case
    {
        const char* name;
        juce::String paramID;      // empty: pad 2
        bool holdPredicate;
        std::vector<std::array<juce::uint8, 3>> learn;
        juce::String bindingText;
        std::vector<Step> steps;
    };

    // The low half of a status byte is the channel counted from 0, while binding texts count from
    // 1: 0xB0 is a controller on channel 1, 0x92 a note on channel 3 and 0x99 a note on channel
    // 10. A plain switch flips on each note-on and ignores note-offs; a held one is on from
    // note-on to note-off, so a second note-on leaves it at 1.
    const Case cases[] = {
        { "controller on channel 1 to a knob", gain, false, { { 0xB0, 7, 30 } }, "CC 7 (Ch 1)",
          { { { 0xB0, 7, 127 }, 1.0f, "" }, { { 0xB0, 7, 64 }, 64.0f / 127.0f, "" }, { { 0xB0, 7, 0 }, 0.0f, "" },
            { { 0xB1, 7, 127 }, 0.0f, "" },     // other channel
            { { 0xB0, 8, 127 }, 0.0f, "" },     // other controller
            { { 0x90, 7, 100 }, 0.0f, "" } } }, // a note of the same number
        { "note on channel 3 toggles a switch and ignores note-offs", mute, false, { { 0x92, 36, 100 } }, "Note 36 (Ch 3)",
          { { { 0x92, 36, 90 }, 1.0f, "" }, { { 0x82, 36, 0 }, 1.0f, "" }, { { 0x92, 36, 90 }, 0.0f, "" },
            { { 0x93, 36, 90 }, 0.0f, "" }, { { 0xB2, 36, 127 }, 0.0f, "" } } },
        { "a hold switch follows the note", ParamIDs::macroOn (3), true, { { 0x90, 60, 1 } }, "Note 60 (Ch 1)",
          { { { 0x90, 60, 90 }, 1.0f, "" }, { { 0x90, 60, 90 }, 1.0f, "" }, { { 0x80, 60, 64 }, 0.0f, "" },
            { { 0x90, 60, 90 }, 1.0f, "" }, { { 0x90, 60, 0 }, 0.0f, "" } } },
        { "controller ignores the hold predicate", ParamIDs::macroOn (3), true, { { 0xB0, 1, 0 } }, "CC 1 (Ch 1)",
          { { { 0xB0, 1, 127 }, 1.0f, "" }, { { 0xB0, 1, 0 }, 0.0f, "" } } },
        { "velocity 0 is a note-off: not learned, the next note is", mute, false, { { 0x90, 50, 0 }, { 0x90, 51, 80 } },
          "Note 51 (Ch 1)", { { { 0x90, 50, 80 }, 0.0f, "" }, { { 0x90, 51, 80 }, 1.0f, "" } } },
        { "note to a pad: trigger, release, velocity-0 release", {}, false, { { 0x99, 40, 127 } }, "Note 40 (Ch 10)",
          { { { 0x99, 40, 127 }, 0.0f, "t2" }, { { 0x89, 40, 0 }, 0.0f, "t2 r2" }, { { 0x99, 40, 0 }, 0.0f, "t2 r2 r2" },
            { { 0x98, 40, 127 }, 0.0f, "t2 r2 r2" } } },
        { "a pad learns notes only: a controller leaves it armed", {}, false, { { 0xB0, 20, 127 }, { 0x90, 41, 127 } },
          "Note 41 (Ch 1)", { { { 0xB0, 20, 127 }, 0.0f, "" }, { { 0x90, 41, 127 }, 0.0f, "t2" } } },
        { "pitch bend, aftertouch and clock neither learn nor act", mute, false,
          { { 0xE0, 0, 64 }, { 0xD0, 5, 0 }, { 0xF8, 0, 0 }, { 0x90, 5, 1 } }, "Note 5 (Ch 1)",
          { { { 0xE0, 5, 127 }, 0.0f, "" }, { { 0xA0, 5, 127 }, 0.0f, "" }, { { 0x90, 5, 1 }, 1.0f, "" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old engine must go before the folder is cleared: its destructor writes an unsaved
        // binding, and the next engine would load it.
        engine.reset();
        clearSettingsFolder();
        engine = std::make_unique<MidiLearnEngine>();
        engine->setPadControl (&pads);
        pads.log.clear();
        if (c.holdPredicate)
            engine->setHoldPredicate ([] (const juce::String& id) { return id == ParamIDs::macroOn (3); });
        // The host lives on across the cases, so the parameter is put to 0 for the first toggle to
        // give 1.
        if (c.paramID.isNotEmpty())
            host.set (c.paramID, 0.0f);

        if (c.paramID.isNotEmpty())
            engine->startLearningParameter (c.paramID);
        else
            engine->startLearningPad (2);

        // The message that is learned does not act itself: the mute cases are still at 0
        // afterwards, and the first matching note takes them to 1.
        for (const auto& m : c.learn)
            send ({ m });
        // Leaves only what the dispatch steps cause in the log.
        pads.log.clear();

        EXPECT_FALSE (engine->isLearning());
        EXPECT_EQ (c.paramID.isNotEmpty() ? engine->getParameterBindingText (c.paramID) : engine->getPadBindingText (2),
                   c.bindingText);
        ASSERT_EQ (engine->getBindings().size(), 1u);

        for (const auto& step : c.steps)
        {
            send ({ step.message });
            // The log grows over the whole case, so padLog lists all calls so far: after the third
            // step of the pad case it is "t2 r2 r2".
            juce::StringArray log;
            for (const auto& entry : pads.log)
                log.add (entry);
            const auto where = juce::String::toHexString (step.message.data(), 3);
            if (c.paramID.isNotEmpty())
                EXPECT_NEAR (host.value (c.paramID), step.value, 1.0e-6f) << where;
            // Checked for parameter targets too, where the log must stay empty.
            EXPECT_EQ (log.joinIntoString (" "), juce::String (step.padLog)) << where;
        }
    }
}

// A controller bound to a switch switches it off below the middle and on from it; the host hears 0 or 1,
// never the controller's fraction.
TEST_F (MidiLearn, ControllersSetSwitchesOffOrOn)
{
    // Listens where a host would, so it sees each value sent and not just the last one.
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } heard;

    auto* parameter = host.tree.getParameter (mute);
    host.set (mute, 0.0f);
    engine->startLearningParameter (mute);
    // Learned before the listener is added, so only dispatched values are recorded.
    send ({ { 0xB0, 9, 0 } });
    parameter->addListener (&heard);

    // 64 / 127 is about 0.504 and switches on; 63 / 127 is about 0.496 and switches off. Five
    // messages give five notifications, the first of them a 0 although the switch is off already.
    send ({ { 0xB0, 9, 40 }, { 0xB0, 9, 64 }, { 0xB0, 9, 63 }, { 0xB0, 9, 127 }, { 0xB0, 9, 1 } });
    parameter->removeListener (&heard);

    EXPECT_EQ (heard.values, (std::vector<float> { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f }));
    EXPECT_EQ (host.value (mute), 0.0f);
}

TEST_F (MidiLearn, LearningReplacesOnlyTheTargetsBindingAndAllocatesNothing)
{
    // Three bindings in the order gain, pad 4, mute, so that moving the first one to the end can
    // be seen.
    engine->startLearningParameter (gain);
    send ({ { 0xB0, 1, 0 } });
    engine->startLearningPad (4);
    send ({ { 0x90, 60, 100 } });
    engine->startLearningParameter (mute);
    send ({ { 0x90, 61, 100 } });

    // Re-learn the first target: its binding moves to the end, the others stay.
    engine->startLearningParameter (gain);
    int allocations = 0;
    {
        // Building the buffer allocates, so it is finished before the counter starts and only
        // processMidi is measured.
        const auto buffer = bufferOf ({ { 0xB5, 2, 0 } });
        ScopedAllocationCounter counter;
        engine->processMidi (buffer, host.tree);
        allocations = counter.get();
    }
    EXPECT_EQ (allocations, 0);

    // A new target appended from the audio thread still fits in what arming reserved.
    engine->startLearningPad (7);
    {
        // Again built ahead of the counter, which starts anew in this scope.
        const auto buffer = bufferOf ({ { 0x90, 62, 100 } });
        ScopedAllocationCounter counter;
        engine->processMidi (buffer, host.tree);
        allocations = counter.get();
    }
    EXPECT_EQ (allocations, 0);

    // The list went from gain, pad 4, mute to pad 4, mute, gain, and then got pad 7 at its end.
    // The new gain binding came from 0xB5, which is channel 6.
    const auto bindings = engine->getBindings();
    ASSERT_EQ (bindings.size(), 4u);
    EXPECT_EQ (bindings[0].padIndex, 4);
    EXPECT_EQ (bindings[1].paramID, mute);
    EXPECT_EQ (bindings[2].paramID, gain);
    EXPECT_EQ (bindings[2].channel, 6);
    EXPECT_EQ (bindings[2].ccOrNote, 2);
    EXPECT_EQ (bindings[3].padIndex, 7);
    EXPECT_EQ (engine->getParameterBindingText (gain), "CC 2 (Ch 6)");
    EXPECT_EQ (engine->getPadBindingText (5), "");
}

TEST_F (MidiLearn, HandEditedStoreActsAsWritten)
{
    writeSettingsFile ("midiBindings.json",
                       R"([ { "type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 11, "paramID": "control_gain_db" },
                            { "type": "pad", "channel": 0, "isNoteOn": false, "ccOrNote": 12, "padIndex": 1 },
                            { "type": "Pad", "isNoteOn": true, "ccOrNote": 13, "paramID": "global_voice_mute" },
                            { "type": "pad", "isNoteOn": true, "ccOrNote": 13, "padIndex": 3 },
                            { "type": "parameter", "isNoteOn": true, "ccOrNote": 14, "paramID": "no_such_parameter" },
                            { "type": "pad", "isNoteOn": true, "ccOrNote": 15, "padIndex": 40 },
                            7 ])");
    // The store is read in the constructor, so the engine from SetUp does not know this file and a
    // new one is built.
    engine = std::make_unique<MidiLearnEngine>();
    engine->setPadControl (&pads);
    host.set (mute, 0.0f);

    const auto bindings = engine->getBindings();
    // Seven elements give seven bindings: those with unknown targets and even the bare number stay
    // in the list.
    ASSERT_EQ (bindings.size(), 7u);
    EXPECT_EQ (bindings[2].type, BindingType::parameter);   // only exactly "pad" is a pad
    EXPECT_EQ (bindings[6].type, BindingType::parameter);   // not an object: all defaults
    EXPECT_EQ (bindings[6].padIndex, -1);
    // A binding to channel 0 is shown without a channel part.
    EXPECT_EQ (engine->getPadBindingText (1), "CC 12");

    // Channel 0 hears every channel; a controller bound to a pad is shown but never acts;
    // one note drives two bindings in list order; unknown targets do nothing.
    send ({ { 0xBF, 11, 127 }, { 0xB3, 12, 127 }, { 0x95, 13, 100 }, { 0x90, 14, 100 }, { 0x90, 15, 100 } });
    EXPECT_FLOAT_EQ (host.value (gain), 1.0f);
    EXPECT_FLOAT_EQ (host.value (mute), 1.0f);
    // Note 13 also reaches pad 3, after toggling mute. Pad index 40 is handed to the pad control
    // as it stands; the engine does not check it.
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t3", "t40" }));
}

// Numbers beyond a 32-bit integer read as 0 instead of overflowing, and values of the wrong kind take
// the framework's conversions; the bindings then act as read.
TEST_F (MidiLearn, HugeNumbersAndOddTypesAreReadWithoutOverflow)
{
    // 4294967332 would wrap to 36 if cut to 32 bits, but must read as 0. -2147483649 is one below
    // the smallest integer and also gives 0, while 2147483647 just fits. An array holding "pad" is
    // not the text "pad", so that entry is a parameter. A padIndex of null reads as 0, but a
    // missing one as -1.
    writeSettingsFile ("midiBindings.json",
                       R"([ { "type": "pad", "channel": 1e300, "isNoteOn": true, "ccOrNote": 4294967332, "padIndex": -1e20 },
                            { "type": ["pad"], "channel": "3", "isNoteOn": "true", "ccOrNote": 60.9, "paramID": 12, "padIndex": null },
                            { "channel": -2147483649, "ccOrNote": 2147483647, "paramID": ["global_voice_mute"] } ])");
    MidiLearnEngine loaded;
    loaded.setPadControl (&pads);

    struct Expected { BindingType type; int channel; bool isNoteOn; int ccOrNote; const char* paramID; int padIndex; };
    const Expected expected[] = {
        { BindingType::pad, 0, true, 0, "", 0 },
        { BindingType::parameter, 3, true, 60, "12", 0 },
        { BindingType::parameter, 0, false, 2147483647, "", -1 },
    };

    const auto bindings = loaded.getBindings();
    ASSERT_EQ (bindings.size(), std::size (expected));
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (bindings[i].type, expected[i].type);
        EXPECT_EQ (bindings[i].channel, expected[i].channel);
        EXPECT_EQ (bindings[i].isNoteOn, expected[i].isNoteOn);
        EXPECT_EQ (bindings[i].ccOrNote, expected[i].ccOrNote);
        EXPECT_EQ (bindings[i].paramID, expected[i].paramID);
        EXPECT_EQ (bindings[i].padIndex, expected[i].padIndex);
    }

    // The first binding now means note 0 on any channel to pad 0, so this pair gives a trigger and
    // a release.
    const auto notes = bufferOf ({ { 0x90, 0, 100 }, { 0x80, 0, 0 } });
    loaded.processMidi (notes, host.tree);
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t0", "r0" }));
}

TEST_F (MidiLearn, UnreadableStoresLeaveNoBindingsAndAreKeptAside)
{
    // A single pad binding, which would show up in getBindings if a damaged variant were read in
    // part.
    const juce::String wellFormed = R"([{"type": "pad", "channel": 0, "isNoteOn": true, "ccOrNote": 36, "paramID": "", "padIndex": -1}])";

    for (const auto& store : unreadableStores (wellFormed))
    {
        SCOPED_TRACE (store.what);
        clearSettingsFolder();
        writeSettingsFile ("midiBindings.json", store.text);
        {
            MidiLearnEngine loaded;
            EXPECT_TRUE (loaded.getBindings().empty());
            loaded.removePadBindings (0); // a change, written when the engine goes
        }

        // A value that is not an array also has size 0, so the next line checks the type as well.
        EXPECT_EQ (juce::JSON::parse (fileText()).size(), 0);
        EXPECT_TRUE (juce::JSON::parse (fileText()).isArray());
        expectKeptAside (MidiLearnEngine::getMidiBindingsFile(), store.text);
    }
}

TEST_F (MidiLearn, MalformedStoresLeaveNoBindings)
{
    // Valid JSON counts as malformed here too if its root is not an array.
    for (const char* text : { "", "{ \"type\": \"pad\" }", "[ 1, 2", "not json", "42" })
    {
        writeSettingsFile ("midiBindings.json", text);
        MidiLearnEngine loaded;
        EXPECT_TRUE (loaded.getBindings().empty()) << text;
    }

    clearSettingsFolder();
    // A folder under the store's name cannot be read as a file and must give an empty list as
    // well.
    getSettingsFolder().getChildFile ("midiBindings.json").createDirectory();
    MidiLearnEngine fromFolder;
    EXPECT_TRUE (fromFolder.getBindings().empty());
}

TEST_F (MidiLearn, SavesOnTheNextTickAndRetriesAFailedWrite)
{
    const auto file = MidiLearnEngine::getMidiBindingsFile();

    engine->startLearningPad (0);
    send ({ { 0x90, 36, 100 } });
    EXPECT_FALSE (file.exists());   // the audio thread never writes
    engine->timerCallback();
    EXPECT_TRUE (file.existsAsFile());
    // The temporary engine reads the file, which shows that the tick wrote the learned binding in
    // full.
    EXPECT_EQ (MidiLearnEngine().getPadBindingText (0), "Note 36 (Ch 1)");

    // Nothing changed: the next tick writes nothing.
    file.deleteFile();
    engine->timerCallback();
    EXPECT_FALSE (file.exists());

    // Removing a target without bindings still saves once.
    engine->removeParameterBindings (mute);
    engine->timerCallback();
    EXPECT_TRUE (file.existsAsFile());

    // A write that fails (a folder stands in the way) is tried again at the next tick.
    file.deleteFile();
    file.createDirectory();
    engine->removePadBindings (0);
    engine->timerCallback();
    EXPECT_TRUE (file.isDirectory());
    // With the folder gone the path is free, and the change still pending goes out at the next
    // tick. Pad 0 had the only binding, so an empty list is written.
    file.deleteRecursively();
    engine->timerCallback();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::JSON::parse (fileText()).size(), 0);
}

TEST_F (MidiLearn, DestructionWritesAPendingChange)
{
    engine->startLearningParameter (gain);
    send ({ { 0xB2, 74, 10 } });
    // No tick has run, so the destructor is what has to write the file.
    engine.reset();

    const auto parsed = juce::JSON::parse (fileText());
    ASSERT_EQ (parsed.size(), 1);
    // The one-line form makes this a plain text comparison that also fixes the order of the keys.
    // 0xB2 is stored as channel 3, counted from 1, and the padIndex that a parameter binding does
    // not use is written as -1.
    EXPECT_EQ (juce::JSON::toString (parsed[0], true),
               R"({"type": "parameter", "channel": 3, "isNoteOn": false, "ccOrNote": 74, "paramID": "control_gain_db", "padIndex": -1})");
}

TEST_F (MidiLearn, ProcessorDispatchesBeforeTheChainAndHoldsHoldMacros)
{
    auto processor = makeProcessor();
    // A processor has to be prepared before it gets blocks, and 64 is also the length of the
    // buffer used below.
    processor->prepareToPlay (48000.0, 64);
    processor->midiLearn.startLearningParameter (ParamIDs::macroOn (3));

    juce::AudioBuffer<float> audio (2, 64);
    auto play = [&] (std::array<juce::uint8, 3> message)
    {
        // processBlock works in place, so the output of the previous call is cleared first.
        audio.clear();
        auto midi = bufferOf ({ message });
        processor->processBlock (audio, midi);
        // The processor uses up incoming MIDI and passes none on.
        EXPECT_TRUE (midi.isEmpty());
    };

    play ({ 0x90, 48, 100 });   // learned
    // Slot 2 is macroOn (3), since slots count from 0. The processor's engines must agree on this
    // for the note-off to switch the macro off.
    processor->macroEngine.setHold (2, true);
    play ({ 0x90, 48, 100 });
    EXPECT_EQ (getParameter (*processor, ParamIDs::macroOn (3)), 1.0f);
    play ({ 0x80, 48, 0 });
    EXPECT_EQ (getParameter (*processor, ParamIDs::macroOn (3)), 0.0f);

    // Without hold the same note toggles: note-on takes the switch from 0 to 1, and the note-off
    // is ignored, so it stays at 1.
    processor->macroEngine.setHold (2, false);
    play ({ 0x90, 48, 100 });
    play ({ 0x80, 48, 0 });
    EXPECT_EQ (getParameter (*processor, ParamIDs::macroOn (3)), 1.0f);
}
