/*
 * Switches macros on and off through their own parameters and checks what that does to a linked
 * parameter, to the link store on disk and to the texts shown for a link. A switch takes effect
 * when the engine's timer callback compares it with the state it last saw, so the tests set the
 * switch and then tick by hand. The first tick with a tree attached only takes note of the
 * switches, which is why tests tick once before they switch. Engines share nothing but the
 * settings folder: a second engine built in a test sees what the first one wrote there.
 */
#include "engines/MacroEngine.h"

#include "EngineTestHelpers.h"
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
// The shared link target: macros linked to it compete for one value, which the ownership tests
// need.
const juce::String p = ParamIDs::controlGainDb;

// Counts deliveries, not requests: several change messages sent before a dispatch arrive as one
// call.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

class Macros : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the engine already reads the link store in its
        // constructor.
        SettingsTest::SetUp();
        engine = std::make_unique<MacroEngine>();
        engine->attachToState (host.tree);
        engine->addChangeListener (&changes);
    }

    void TearDown() override
    {
        // The listener is taken off while the engine still exists. Where a test has put in a new
        // engine that never had this listener, the removal does nothing.
        engine->removeChangeListener (&changes);
        engine.reset();
        SettingsTest::TearDown();
    }

    // Links parameter p to the macro with the given ON value, leaving p where it was.
    void link (int macro, float onValue)
    {
        // addLink takes the parameter's current value as the ON value, so p is moved to onValue
        // for the call and put back afterwards. A failed ASSERT leaves only this helper: the test
        // goes on, with p still at onValue.
        const float before = host.value (p);
        host.set (p, onValue);
        ASSERT_TRUE (engine->addLink (macro, p));
        host.set (p, before);
    }

    // Ticks by hand right after writing the switch, so the engine sees exactly one edge per call
    // and no message loop or waiting is needed.
    void setSwitch (int macro, bool on)
    {
        host.set (MacroEngine::getMacroParamID (macro), on ? 1.0f : 0.0f);
        engine->timerCallback();
    }

    int changeMessages()
    {
        // Delivers pending messages at once, then reads and clears the counter in one step, so
        // each call reports only what came since the call before.
        engine->dispatchPendingMessages();
        return std::exchange (changes.count, 0);
    }

    // Host and listener are declared before the engine, so they outlive it: members are destroyed
    // in reverse order.
    ParameterTreeHost host;
    ChangeCounter changes;
    std::unique_ptr<MacroEngine> engine;
};

TEST_F (Macros, TwoMacrosOnOneParameterInBothOrders)
{
    // firstOff is the index of the macro that goes off first. Macro 0 goes on first and macro 1
    // second in both cases. With firstOff 1 the value runs 0.2, 0.8, 0.5, 0.8, 0.2; with firstOff
    // 0 it runs 0.2, 0.8, 0.5, 0.5, 0.2.
    struct Case { const char* name; int firstOff; };
    for (const Case c : { Case { "last on, first off", 1 }, Case { "first on, first off", 0 } })
    {
        SCOPED_TRACE (c.name);
        // The links of the previous case are on disk, so the folder is emptied before the new
        // engine reads it.
        clearSettingsFolder();
        engine = std::make_unique<MacroEngine>();
        engine->attachToState (host.tree);
        host.set (p, 0.2f);
        link (0, 0.8f);
        link (1, 0.5f);
        engine->timerCallback();   // first look

        setSwitch (0, true);
        EXPECT_FLOAT_EQ (host.value (p), 0.8f);
        setSwitch (1, true);
        EXPECT_FLOAT_EQ (host.value (p), 0.5f);

        const int secondOff = 1 - c.firstOff;
        setSwitch (c.firstOff, false);
        // Macro 2 still owns p (0.5); with macro 2 gone, macro 1's value comes back.
        EXPECT_FLOAT_EQ (host.value (p), c.firstOff == 1 ? 0.8f : 0.5f);
        setSwitch (secondOff, false);
        EXPECT_FLOAT_EQ (host.value (p), 0.2f);
    }
}

TEST_F (Macros, HandMovedValueSnapsBackToTheOwner)
{
    host.set (p, 0.2f);
    link (0, 0.8f);
    link (1, 0.5f);
    engine->timerCallback();
    setSwitch (0, true);
    setSwitch (1, true);
    // Both macros are on and p stands at 0.5, held by macro 1 as the last one switched on. The 0.9
    // is written past the engine, without a tick.
    host.set (p, 0.9f);
    setSwitch (0, false);   // not the owner, yet the owner's value returns
    EXPECT_FLOAT_EQ (host.value (p), 0.5f);
}

TEST_F (Macros, AMacroAlreadyOnAtTheFirstTickAppliesNothing)
{
    host.set (p, 0.2f);
    link (0, 0.8f);

    // The switch is already on when the engine ticks for the first time, so there is no off to on
    // edge and 0.8 is not written. Switching off then has nothing to give back. Only the later
    // edge from off to on applies the link.
    host.set (MacroEngine::getMacroParamID (0), 1.0f);
    engine->timerCallback();
    EXPECT_FLOAT_EQ (host.value (p), 0.2f);
    setSwitch (0, false);
    EXPECT_FLOAT_EQ (host.value (p), 0.2f);
    setSwitch (0, true);
    EXPECT_FLOAT_EQ (host.value (p), 0.8f);

    // Without a tree no tick counts as the first.
    MacroEngine detached;
    detached.timerCallback();
    detached.attachToState (host.tree);
    detached.timerCallback();
    EXPECT_FLOAT_EQ (host.value (p), 0.8f);
}

TEST_F (Macros, LinksAddedOrRemovedWhileOn)
{
    host.set (p, 0.2f);
    // The first look is taken while macro 0 is off and has no links, so the switch that follows is
    // a real edge even though it has nothing to apply.
    engine->timerCallback();
    setSwitch (0, true);

    // Added while on: nothing moves, and switching off leaves the value where it was linked.
    host.set (p, 0.6f);
    ASSERT_TRUE (engine->addLink (0, p));
    EXPECT_FLOAT_EQ (host.value (p), 0.6f);
    setSwitch (0, false);
    EXPECT_FLOAT_EQ (host.value (p), 0.6f);

    // Removed while on: back to the next owner, then to the saved value.
    host.set (p, 0.1f);
    // link puts p back to 0.1, so 0.1 is what has to return in the end. Macro 0 still has its link
    // at 0.6, so p runs 0.1, 0.4, 0.6 as the macros go on, then 0.4 and 0.1 as the links go.
    link (1, 0.4f);
    setSwitch (1, true);
    setSwitch (0, true);
    EXPECT_FLOAT_EQ (host.value (p), 0.6f);
    // removeLink moves the value itself; no tick is needed in between.
    engine->removeLink (0, p);
    EXPECT_FLOAT_EQ (host.value (p), 0.4f);
    engine->removeLink (1, p);
    EXPECT_FLOAT_EQ (host.value (p), 0.1f);
    EXPECT_EQ (engine->getNumLinks (0), 0);
}

TEST_F (Macros, AddingRemovingAndHoldWriteAndBroadcast)
{
    const auto file = MacroEngine::getMacroLinksFile();

    // Refused are a macro's own switch, an ID without a parameter, and an index on either side of
    // 0 to 11. A refusal must neither write the store nor send a message, which is checked once
    // after the four calls.
    EXPECT_FALSE (engine->addLink (0, ParamIDs::macroOn (3)));
    EXPECT_FALSE (engine->addLink (0, "no_such_parameter"));
    EXPECT_FALSE (engine->addLink (12, p));
    EXPECT_FALSE (engine->addLink (-1, p));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (changeMessages(), 0);

    host.set (p, 0.25f);
    EXPECT_TRUE (engine->addLink (4, p));
    host.set (p, 0.75f);
    EXPECT_TRUE (engine->addLink (4, p));   // already linked: its ON value follows
    EXPECT_EQ (engine->getNumLinks (4), 1);
    EXPECT_FLOAT_EQ (engine->getLinkValue (4, p), 0.75f);
    EXPECT_EQ (changeMessages(), 1);        // coalesced, but sent
    EXPECT_TRUE (file.existsAsFile());

    // With the file gone, its absence after the next two calls shows that they wrote nothing.
    file.deleteFile();
    engine->removeLink (4, "never_linked");
    engine->setHold (4, false);             // unchanged
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (changeMessages(), 0);

    engine->setHold (4, true);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (changeMessages(), 1);
    // macroOn counts from 1 and the engine's slots from 0, so the hold on slot 4 belongs to
    // macroOn (5).
    EXPECT_TRUE (engine->isHoldMacroParam (ParamIDs::macroOn (5)));
    EXPECT_FALSE (engine->isHoldMacroParam (ParamIDs::macroOn (4)));
    EXPECT_FALSE (engine->isHoldMacroParam (p));

    // Out-of-range indexes answer neutrally instead of reading past the slots.
    EXPECT_EQ (engine->getLinkValue (12, p), 0.0f);
    EXPECT_EQ (engine->getLinkValue (-1, p), 0.0f);
    EXPECT_FALSE (engine->hasLink (12, p));
    EXPECT_FALSE (engine->isHold (-3));
    EXPECT_TRUE (engine->getLinkInfos (99).empty());
}

TEST_F (Macros, StoreRoundTripAndHandEditedFiles)
{
    host.set (p, 0.3f);
    // Slot 11 is the last one, so the round trip also covers the end of the stored array.
    ASSERT_TRUE (engine->addLink (11, p));
    engine->setHold (11, true);

    // No tree is attached: holds and link values come from the store alone, read in the
    // constructor.
    MacroEngine reloaded;
    EXPECT_TRUE (reloaded.isHold (11));
    EXPECT_EQ (reloaded.getLinkValue (11, p), engine->getLinkValue (11, p));   // the float itself, bit for bit

    // Slot 0 holds two usable links and two with an empty or absent ID. Slot 1 has a number where
    // the list belongs. Ten empty objects fill slots 2 to 11, which makes the last element the
    // thirteenth.
    writeSettingsFile ("macroLinks.json",
                       R"([ { "hold": true, "links": [ { "paramID": "control_gain_db", "value": 0.5 }, { "paramID": "" },
                                                      { "value": 0.7 }, { "paramID": "x_unknown" } ] },
                            { "links": 3 }, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                            { "hold": true, "links": [ { "paramID": "control_gain_db", "value": 1 } ] } ])");
    MacroEngine edited;
    edited.attachToState (host.tree);
    EXPECT_TRUE (edited.isHold (0));
    ASSERT_EQ (edited.getNumLinks (0), 2);   // empty and missing IDs dropped
    EXPECT_EQ (edited.getLinkValue (0, "x_unknown"), 0.0f);
    const auto infos = edited.getLinkInfos (0);
    // addLink refuses an unknown ID, but a stored one is kept. Without a parameter to ask, the ID
    // stands in for the name and the value text stays empty.
    EXPECT_EQ (infos[1].displayName, "x_unknown");
    EXPECT_EQ (infos[1].valueText, "");
    EXPECT_EQ (infos[0].displayName, "Control: Gain");
    EXPECT_FALSE (infos[0].valueText.isEmpty());
    EXPECT_EQ (edited.getNumLinks (1), 0);
    for (int i = 1; i < 12; ++i)
        EXPECT_FALSE (edited.isHold (i)) << i;   // the thirteenth element is ignored

    // None of these texts gives an array, so the slots stay at their defaults.
    for (const char* text : { "", "{}", "[1,", "true" })
    {
        writeSettingsFile ("macroLinks.json", text);
        MacroEngine empty;
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (empty.getNumLinks (i) == 0 && ! empty.isHold (i)) << text;
    }
}

TEST_F (Macros, UnreadableStoresStartEmptyAndAreKeptAside)
{
    // Holds both a hold flag and a link, so slot 0 would show it if a damaged variant were read in
    // part.
    const juce::String wellFormed = R"([{"hold": true, "links": [{"paramID": "control_gain_db", "value": -0.5}]}])";

    for (const auto& store : unreadableStores (wellFormed))
    {
        SCOPED_TRACE (store.what);
        clearSettingsFolder();
        writeSettingsFile ("macroLinks.json", store.text);
        MacroEngine loaded;
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (loaded.getNumLinks (i) == 0 && ! loaded.isHold (i)) << i;

        loaded.setHold (4, true); // written at once
        // The temporary engine reads the disk while loaded is still alive, so setHold itself must
        // have written the store, not a destructor.
        EXPECT_TRUE (MacroEngine().isHold (4));
        expectKeptAside (MacroEngine::getMacroLinksFile(), store.text);
    }

    // A folder in the store's place: empty macros, and a change cannot replace it.
    clearSettingsFolder();
    ASSERT_TRUE (MacroEngine::getMacroLinksFile().createDirectory());
    MacroEngine beside;
    EXPECT_FALSE (beside.isHold (0));
    beside.setHold (0, true);
    // The failed write does not undo the change in memory.
    EXPECT_TRUE (beside.isHold (0));
    EXPECT_TRUE (MacroEngine::getMacroLinksFile().isDirectory());
}

// Numbers beyond a float read as 0 instead of overflowing; the links then act as read.
TEST_F (Macros, HugeNumbersAndOddTypesAreReadWithoutOverflow)
{
    // In slot 0, "yes" counts as true, 1e300 and -1e400 lie outside a float and become 0, the
    // number 5 becomes the ID "5" and the text "0.25" a value. An array given as an ID reads as
    // empty. In slot 1 the links are an object instead of a list, so none are read.
    writeSettingsFile ("macroLinks.json",
                       R"([ { "hold": "yes", "links": [ { "paramID": "control_gain_db", "value": 1e300 },
                                                     { "paramID": "power_amount", "value": -1e400 },
                                                     { "paramID": 5, "value": "0.25" },
                                                     { "paramID": ["global_voice_mute"], "value": 1 } ] },
                            { "hold": 1e-300, "links": { "paramID": "control_gain_db" } } ])");
    MacroEngine loaded;
    loaded.attachToState (host.tree);

    EXPECT_TRUE (loaded.isHold (0));
    EXPECT_TRUE (loaded.isHold (1)); // any number other than 0
    ASSERT_EQ (loaded.getNumLinks (0), 3);   // the one whose ID reads as empty is dropped
    EXPECT_EQ (loaded.getLinkValue (0, p), 0.0f);
    EXPECT_EQ (loaded.getLinkValue (0, ParamIDs::powerAmount), 0.0f);
    EXPECT_EQ (loaded.getLinkValue (0, "5"), 0.25f);
    EXPECT_EQ (loaded.getNumLinks (1), 0);

    // Engaging a link to a parameter read from a huge number takes it to 0, in range.
    host.set (p, 0.6f);
    // The first look of this engine, taken while the switch is off. The next tick then sees an
    // edge, and p runs 0.6, 0, 0.6.
    loaded.timerCallback();
    host.set (MacroEngine::getMacroParamID (0), 1.0f);
    loaded.timerCallback();
    EXPECT_EQ (host.value (p), 0.0f);
    host.set (MacroEngine::getMacroParamID (0), 0.0f);
    loaded.timerCallback();
    EXPECT_FLOAT_EQ (host.value (p), 0.6f);
}

TEST_F (Macros, DisplayNames)
{
    // The shown section need not match the ID: powerIntensity appears under Texture. instrumentOn
    // has no second part, and an ID without a parameter comes back unchanged.
    struct Case { juce::String id; const char* name; };
    const Case cases[] = { { ParamIDs::controlGainDb, "Control: Gain" }, { ParamIDs::powerIntensity, "Texture: Intensity" },
                           { ParamIDs::characterHighCut, "Character: High Cut" }, { ParamIDs::instrumentOn, "Instrument" },
                           { "not_a_parameter", "not_a_parameter" } };
    for (const auto& c : cases)
        EXPECT_EQ (engine->getLinkDisplayName (c.id), juce::String (c.name)) << c.id;

    MacroEngine detached;
    // Without a tree there is no parameter to ask, so even a known ID is returned as it is.
    EXPECT_EQ (detached.getLinkDisplayName (ParamIDs::controlGainDb), ParamIDs::controlGainDb);
}

TEST_F (Macros, LinkListShowsNumbersWithAtMostTwoDecimalsAndChoicesAsTheyAre)
{
    // Trailing zeros and a lone decimal point are dropped, so 60.0 shows as "60" and one third as
    // "0.33". -0.001 rounds to zero and must not show as "-0". The delay rate is a choice, so its
    // index 1 shows as the choice's own text.
    const struct
    {
        const juce::String& id;
        float plain;
        const char* shown;
    } cases[] = {
        { ParamIDs::controlCompressorMacro, 60.0f, "60" },
        { ParamIDs::controlGainDb, -3.5f, "-3.5" },
        { ParamIDs::controlGainDb, 1.0f / 3.0f, "0.33" },
        { ParamIDs::controlGainDb, -0.001f, "0" },
        { ParamIDs::controlDeesserFreq, 5200.0f, "5200" },
        { ParamIDs::atmosphereDelayRate, 1.0f, "1/4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        auto* parameter = host.tree.getParameter (c.id);
        // setValueNotifyingHost expects a normalised value, so the plain one is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.plain));
        // The gain parameter comes up three times. Removing its link first makes the new link the
        // latest, so infos.back() is the one from this case.
        engine->removeLink (0, c.id);
        ASSERT_TRUE (engine->addLink (0, c.id));
        const auto infos = engine->getLinkInfos (0);
        ASSERT_FALSE (infos.empty());
        EXPECT_EQ (infos.back().valueText, c.shown);
    }
}
