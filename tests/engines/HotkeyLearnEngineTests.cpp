/*
 * Drives the hotkey engine along both ways a key can reach it: the editor's handleKeyDown and
 * handleKeyUp, and the global hook, played here by a fake keyboard. A learned binding is written
 * to the settings file at once and read back by the next engine made, so building another engine
 * stands for a restart. The effects are read from a parameter tree and from a log of pad triggers
 * and releases. Keyboard and hook target are shared by all engines, which is why the fixture
 * installs its factory before the first engine and takes it away after the last. The final test
 * leaves the fake aside and uses the platform's own keyboard.
 */
#include "engines/HotkeyLearnEngine.h"

#include "EngineTestHelpers.h"
#include "FakeGlobalKeyboard.h"
#include "common/TestHelpers.h"

using namespace velmor::test;

namespace
{
// With the fixture's hold predicate, mute acts as an ordinary toggling switch and macro2 as one
// that is on while its key is held.
const juce::String mute = ParamIDs::globalVoiceMute;
const juce::String macro2 = ParamIDs::macroOn (2);
// The same bits as JUCE's modifier flags and the numbers found under "modifiers" in the store;
// ctrl and shift together give 3.
constexpr int shift = 1, ctrl = 2, alt = 4;

// The text character is left at 0, so matching has to rest on key code and modifiers.
juce::KeyPress key (int code, int modifiers = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}
} // namespace

// Gives each test one wired engine on the fake keyboard. The engine gets plain pointers to host
// and pads, so these must outlive it; they are declared before it and TearDown resets it first.
class Hotkeys : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        HotkeyLearnEngine::setGlobalKeyboardFactory ([] { return std::make_unique<FakeGlobalKeyboard>(); });
        engine = makeEngine();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the engine goes while its factory and the settings of the base
        // fixture are still in place.
        engine.reset();
        HotkeyLearnEngine::setGlobalKeyboardFactory (nullptr);
        SettingsTest::TearDown();
    }

    // The new engine loads whatever the store holds at this moment, so a test that wants certain
    // bindings must write the file before calling this.
    std::unique_ptr<HotkeyLearnEngine> makeEngine()
    {
        auto e = std::make_unique<HotkeyLearnEngine>();
        e->setPadControl (&pads);
        e->setParameterTree (&host.tree);
        e->setHoldPredicate ([] (const juce::String& id) { return id == macro2; });
        return e;
    }

    // The shared fake the engines use.
    FakeGlobalKeyboard& keyboard()
    {
        // The getter is static, so a flag set on this fake, such as installable, counts for every
        // engine of the test.
        auto* fake = dynamic_cast<FakeGlobalKeyboard*> (HotkeyLearnEngine::getGlobalKeyboard());
        jassert (fake != nullptr);
        return *fake;
    }

    // Learning takes the next key-down from the editor path and reports it as handled. The binding
    // is in the store afterwards, replacing the file another engine may have written.
    void learnParameter (HotkeyLearnEngine& e, const juce::String& id, const juce::KeyPress& k)
    {
        e.startLearningParameter (id);
        EXPECT_TRUE (e.handleKeyDown (k, host.tree));
    }

    void learnPad (HotkeyLearnEngine& e, int pad, const juce::KeyPress& k)
    {
        e.startLearningPad (pad);
        EXPECT_TRUE (e.handleKeyDown (k, host.tree));
    }

    ParameterTreeHost host;
    PadRecorder pads;
    std::unique_ptr<HotkeyLearnEngine> engine;
};

TEST_F (Hotkeys, ModifiersAreComparedExactly)
{
    // Learned as a small letter but stored as 'A', which is why the cases with 'a' and 'A' both
    // fire.
    learnParameter (*engine, mute, key ('a', ctrl));
    ASSERT_EQ (engine->getBindings().size(), 1u);
    EXPECT_EQ (engine->getBindings()[0].keyCode, 'A');
    EXPECT_EQ (engine->getBindings()[0].modifiers, ctrl);

    struct Case { int code, modifiers; bool fires; };
    const Case cases[] = { { 'A', 0, false }, { 'A', ctrl, true }, { 'a', ctrl, true }, { 'A', ctrl | shift, false },
                           { 'A', ctrl | alt, false }, { 'B', ctrl, false },
                           // mouse buttons held meanwhile are no keyboard modifiers
                           { 'A', ctrl | juce::ModifierKeys::leftButtonModifier, true } };
    for (const auto& c : cases)
    {
        // The switch toggles, so without this reset the second case that fires would turn it off
        // and read 0.
        host.set (mute, 0.0f);
        EXPECT_EQ (engine->handleKeyDown (key (c.code, c.modifiers), host.tree), c.fires) << c.code << "/" << c.modifiers;
        EXPECT_EQ (host.value (mute), c.fires ? 1.0f : 0.0f) << c.code << "/" << c.modifiers;
    }
}

TEST_F (Hotkeys, BindingTextsAndStore)
{
    const auto file = HotkeyLearnEngine::getHotkeyBindingsFile();
    learnParameter (*engine, mute, key ('a', ctrl | shift));
    EXPECT_TRUE (file.existsAsFile());   // written at once
    learnPad (*engine, 3, key (juce::KeyPress::F5Key));

    EXPECT_EQ (engine->getParameterBindingText (mute), "Key: " + key ('A', ctrl | shift).getTextDescription());
    EXPECT_TRUE (engine->getParameterBindingText (mute).startsWith ("Key: ctrl + shift + "));
    EXPECT_EQ (engine->getPadBindingText (3), "Key: F5");
    EXPECT_EQ (engine->getPadBindingText (4), "");

    // A second engine sees the bindings through the file alone, in the order they were learned:
    // mute first, then the pad.
    auto reloaded = makeEngine();
    ASSERT_EQ (reloaded->getBindings().size(), 2u);
    EXPECT_EQ (reloaded->getBindings()[1].type, BindingType::pad);
    EXPECT_EQ (reloaded->getBindings()[1].keyCode, juce::KeyPress::F5Key);

    // Removing nothing still rewrites the file.
    file.deleteFile();
    engine->removePadBindings (9);
    EXPECT_TRUE (file.existsAsFile());
    engine->removeParameterBindings (mute);
    EXPECT_EQ (makeEngine()->getBindings().size(), 1u);

    // The entries are read leniently and none is dropped: a missing padIndex becomes -1, the bare
    // "x" still makes a binding with key code 0, and "PAD" does not match "pad", so it counts as a
    // parameter.
    writeSettingsFile ("hotkeyBindings.json", R"([ { "type": "pad", "keyCode": 66 }, "x", { "type": "PAD", "modifiers": 4 } ])");
    const auto edited = makeEngine();
    ASSERT_EQ (edited->getBindings().size(), 3u);
    EXPECT_EQ (edited->getBindings()[0].padIndex, -1);
    EXPECT_EQ (edited->getBindings()[1].keyCode, 0);
    EXPECT_EQ (edited->getBindings()[2].type, BindingType::parameter);

    // Valid JSON, but the top level must be an array.
    writeSettingsFile ("hotkeyBindings.json", "{ \"type\": \"pad\" }");
    EXPECT_TRUE (makeEngine()->getBindings().empty());
}

TEST_F (Hotkeys, UnreadableStoresLeaveNoBindingsAndAreKeptAside)
{
    const juce::String wellFormed = R"([{"type": "pad", "keyCode": 65, "modifiers": 0, "paramID": "", "padIndex": -1}])";

    for (const auto& store : unreadableStores (wellFormed))
    {
        SCOPED_TRACE (store.what);
        engine.reset();
        clearSettingsFolder();
        writeSettingsFile ("hotkeyBindings.json", store.text);
        engine = makeEngine();
        EXPECT_TRUE (engine->getBindings().empty());

        // No pad is bound, yet the call rewrites the file. That write is what replaces the broken
        // text with an empty array and leaves the old text kept aside.
        engine->removePadBindings (0); // written at once
        EXPECT_TRUE (makeEngine()->getBindings().empty());
        EXPECT_TRUE (juce::JSON::parse (HotkeyLearnEngine::getHotkeyBindingsFile().loadFileAsString()).isArray());
        expectKeptAside (HotkeyLearnEngine::getHotkeyBindingsFile(), store.text);
    }

    // A folder in the store's place: no bindings, and a change cannot replace it.
    engine.reset();
    clearSettingsFolder();
    ASSERT_TRUE (HotkeyLearnEngine::getHotkeyBindingsFile().createDirectory());
    engine = makeEngine();
    EXPECT_TRUE (engine->getBindings().empty());
    // Learning itself still succeeds; just the write has no effect, and the folder stays.
    learnPad (*engine, 1, key ('Q'));
    EXPECT_TRUE (HotkeyLearnEngine::getHotkeyBindingsFile().isDirectory());
}

// Numbers beyond a 32-bit integer read as 0 instead of overflowing; the bindings then act as read.
TEST_F (Hotkeys, HugeNumbersAndOddTypesAreReadWithoutOverflow)
{
    // 4294967297 is 2^32 + 1: cut down to 32 bits it would turn into 1, which is shift, so the
    // expected 0 shows that the range is looked at first. 2147483647 is the largest value that
    // still fits and is kept.
    writeSettingsFile ("hotkeyBindings.json",
                       R"([ { "type": "pad", "keyCode": 1e300, "modifiers": -1e300, "padIndex": 99999999999 },
                            { "type": "pad", "keyCode": 2147483647, "modifiers": "2", "paramID": ["x"], "padIndex": 5.7 },
                            { "keyCode": "66", "modifiers": 4294967297, "paramID": 7 } ])");
    engine = makeEngine();

    const auto& bindings = engine->getBindings();
    ASSERT_EQ (bindings.size(), 3u);
    EXPECT_EQ (bindings[0].keyCode, 0);
    EXPECT_EQ (bindings[0].modifiers, 0);
    EXPECT_EQ (bindings[0].padIndex, 0);
    EXPECT_EQ (bindings[1].keyCode, 2147483647);
    // Numbers in quotes are converted, "2" to ctrl and "66" to 'B', while 5.7 loses its fraction
    // and an array gives an empty paramID.
    EXPECT_EQ (bindings[1].modifiers, ctrl);
    EXPECT_EQ (bindings[1].paramID, "");
    EXPECT_EQ (bindings[1].padIndex, 5);
    EXPECT_EQ (bindings[2].keyCode, 'B');
    EXPECT_EQ (bindings[2].modifiers, 0);
    EXPECT_EQ (bindings[2].paramID, "7");

    EXPECT_EQ (engine->getPadBindingText (5), "Key: " + key (2147483647, ctrl).getTextDescription());
    EXPECT_TRUE (engine->handleKeyDown (key (2147483647, ctrl), host.tree));
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t5" }));
}

TEST_F (Hotkeys, LearningTakesTheNextKeyEvenABoundOne)
{
    learnParameter (*engine, mute, key ('M'));
    // While learning, a key that is already bound is taken for the new target, and both bindings
    // then share it.
    learnPad (*engine, 0, key ('M'));           // now one key, two bindings
    EXPECT_EQ (engine->getParameterBindingText (mute), "Key: M");

    learnParameter (*engine, mute, key ('N'));  // re-learning replaces the target's own binding
    EXPECT_EQ (engine->getParameterBindingText (mute), "Key: N");
    ASSERT_EQ (engine->getBindings().size(), 2u);

    learnParameter (*engine, ParamIDs::stageSpookyOn, key ('M'));
    // One press fires both bindings of M. The single "t0" also shows that the M pressed for
    // learning just before did not trigger the pad.
    EXPECT_TRUE (engine->handleKeyDown (key ('M'), host.tree));
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t0" }));
    EXPECT_EQ (host.value (ParamIDs::stageSpookyOn), 1.0f);
}

TEST_F (Hotkeys, HeldKeysFollowTheRealKeyState)
{
    auto& kb = keyboard();
    learnPad (*engine, 1, key ('P'));
    learnParameter (*engine, macro2, key ('H'));
    learnParameter (*engine, mute, key ('T'));
    learnParameter (*engine, ParamIDs::stageMegaphoneOn, key ('X'));
    learnPad (*engine, 15, key ('Z'));   // no such pad: matches, never released to the soundboard
    host.set (mute, 0.0f);
    host.set (macro2, 0.0f);

    // The fake's key state changes before the engine is told. handleKeyUp carries no key code, so
    // the engine has to ask the keyboard which of its held keys are still down.
    auto down = [&] (int code) { kb.down.insert (code); return engine->handleKeyDown (key (code), host.tree); };
    auto up = [&] (int code) { kb.down.erase (code); engine->handleKeyUp(); };

    // Pad: the auto-repeat does not trigger again; the key-up releases it once.
    EXPECT_TRUE (down ('P'));
    EXPECT_TRUE (down ('P'));
    engine->handleKeyUp();   // some other key changed: P is still down
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t1" }));
    up ('P');
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t1", "r1" }));
    // A new press after the release triggers again. P is not lifted from here on, so the later
    // key-ups must leave pad 1 alone.
    EXPECT_TRUE (down ('P'));
    EXPECT_EQ (pads.log.back(), "t1");

    // Hold switch: 1 once while held, 0 at the release.
    EXPECT_TRUE (down ('H'));
    host.set (macro2, 0.0f);   // the auto-repeat must not set it again
    EXPECT_TRUE (down ('H'));
    EXPECT_EQ (host.value (macro2), 0.0f);
    // Set back to 1 by hand, because otherwise the 0 written at the release could not be told from
    // the 0 already there.
    host.set (macro2, 1.0f);
    up ('H');
    EXPECT_EQ (host.value (macro2), 0.0f);

    // Ordinary switch: toggles with every auto-repeated key-down; the key-up does nothing.
    const float expected[] = { 1.0f, 0.0f, 1.0f };
    for (float e : expected)
    {
        EXPECT_TRUE (down ('T'));
        EXPECT_EQ (host.value (mute), e);
    }
    up ('T');
    EXPECT_EQ (host.value (mute), 1.0f);

    pads.log.clear();
    EXPECT_TRUE (down ('Z'));
    up ('Z');
    // Neither "r15" nor "r1" may appear: pad 15 gets no release, and P is still down.
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t15" }));
}

TEST_F (Hotkeys, AHoldSwitchOnTwoKeysWaitsForBoth)
{
    auto& kb = keyboard();
    learnParameter (*engine, macro2, key ('J'));
    engine->startLearningParameter (ParamIDs::stageTelephoneOn);   // an unrelated learn in between
    EXPECT_TRUE (engine->handleKeyDown (key ('Q'), host.tree));

    // A second key for the same switch from a hand-edited file.
    writeSettingsFile ("hotkeyBindings.json",
                       R"([ { "type": "parameter", "keyCode": 74, "paramID": "macro_2_on" },
                            { "type": "parameter", "keyCode": 75, "paramID": "macro_2_on" } ])");
    // 74 and 75 are 'J' and 'K'. Re-learning would replace the first key, so two keys for one
    // switch can come just from the file, which this engine reads as it is built.
    engine = makeEngine();

    kb.down = { 'J', 'K' };
    EXPECT_TRUE (engine->handleKeyDown (key ('J'), host.tree));
    EXPECT_TRUE (engine->handleKeyDown (key ('K'), host.tree));
    EXPECT_EQ (host.value (macro2), 1.0f);
    // With J up and K still down the switch must stay on; it goes off when the last of its keys is
    // lifted.
    kb.down.erase ('J');
    engine->handleKeyUp();
    EXPECT_EQ (host.value (macro2), 1.0f);
    kb.down.erase ('K');
    engine->handleKeyUp();
    EXPECT_EQ (host.value (macro2), 0.0f);
}

TEST_F (Hotkeys, HookConsumesBoundKeysOnlyWhileAnotherProgramHasTheFocus)
{
    learnParameter (*engine, mute, key ('G', ctrl));
    learnPad (*engine, 2, key ('P'));
    host.set (mute, 0.0f);

    engine->setGlobalHookEnabled (true);
    // Enabling twice must not install twice. The bound keys are handed over in binding order, each
    // with its exact modifiers.
    engine->setGlobalHookEnabled (true);
    auto& kb = keyboard();
    EXPECT_EQ (kb.installs, 1);
    EXPECT_EQ (kb.boundKeys, (std::vector<HotkeyCombo> { { 'G', ctrl }, { 'P', 0 } }));

    kb.otherProcessFocused = true;
    EXPECT_TRUE (kb.press ('G', ctrl));
    EXPECT_EQ (host.value (mute), 1.0f);
    EXPECT_FALSE (kb.release ('G'));     // key-ups always pass
    EXPECT_FALSE (kb.press ('G'));       // without its modifier
    EXPECT_FALSE (kb.press ('Y', ctrl)); // unbound
    EXPECT_EQ (host.value (mute), 1.0f);

    EXPECT_TRUE (kb.press ('P'));
    EXPECT_FALSE (kb.release ('P'));     // the hook's key-up releases the held pad
    EXPECT_EQ (pads.log, (std::vector<std::string> { "t2", "r2" }));

    // Our own window in front: the hook leaves every key to the editor.
    kb.otherProcessFocused = false;
    EXPECT_FALSE (kb.press ('G', ctrl));
    EXPECT_EQ (host.value (mute), 1.0f);

    // A key learned later is handed to the platform at once.
    learnPad (*engine, 5, key (juce::KeyPress::F2Key, alt));
    EXPECT_EQ (kb.boundKeys.size(), 3u);

    engine->setGlobalHookEnabled (false);
    EXPECT_EQ (kb.removals, 1);
    kb.otherProcessFocused = true;
    // The hook is gone, so a bound key passes through even though another program has the focus.
    EXPECT_FALSE (kb.press ('G', ctrl));
}

TEST_F (Hotkeys, KeysTypedIntoOtherProgramsAreNeverLearned)
{
    learnParameter (*engine, mute, key ('G'));
    host.set (mute, 0.0f);
    engine->setGlobalHookEnabled (true);
    auto& kb = keyboard();

    // Learning is open while keys arrive through the hook, which must not use them for it;
    // isLearning stays true until the editor's own key comes.
    engine->startLearningPad (4);
    EXPECT_FALSE (kb.press ('S'));   // typed elsewhere: not learned, not consumed
    EXPECT_TRUE (kb.press ('G'));    // bound keys still fire
    EXPECT_EQ (host.value (mute), 1.0f);
    EXPECT_TRUE (engine->isLearning());
    EXPECT_EQ (engine->getPadBindingText (4), "");

    EXPECT_TRUE (engine->handleKeyDown (key ('S'), host.tree));   // the editor's own key
    EXPECT_EQ (engine->getPadBindingText (4), "Key: S");
}

TEST_F (Hotkeys, OneSharedHookOutlivesAnyOneInstance)
{
    auto second = makeEngine();
    learnParameter (*engine, mute, key ('A'));
    learnParameter (*second, ParamIDs::stageSpookyOn, key ('B'));
    // Both instances read the same store: the second overwrote it, the first keeps its own list.
    host.set (mute, 0.0f);
    host.set (ParamIDs::stageSpookyOn, 0.0f);

    engine->setGlobalHookEnabled (true);
    second->setGlobalHookEnabled (true);
    auto& kb = keyboard();
    EXPECT_EQ (kb.installs, 1);
    // The engine enabled last is the target, and the platform gets its keys alone: 'A' of the
    // first engine is not bound at this point.
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), second.get());
    EXPECT_EQ (kb.boundKeys, (std::vector<HotkeyCombo> { { 'B', 0 } }));

    // Switching off an engine that is not the target leaves the target alone.
    engine->setGlobalHookEnabled (false);
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), second.get());
    EXPECT_TRUE (kb.press ('B'));
    EXPECT_EQ (host.value (ParamIDs::stageSpookyOn), 1.0f);

    // Destroying the target hands the keys back to the other enabled instance.
    engine->setGlobalHookEnabled (true);
    second->setGlobalHookEnabled (false);
    // Switching off and on again makes second the newest enabled engine, so the reset below
    // destroys the target itself. The first engine is still enabled and takes over without the
    // hook being removed.
    second->setGlobalHookEnabled (true);
    second.reset();
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), engine.get());
    EXPECT_EQ (kb.removals, 0);
    EXPECT_TRUE (kb.isInstalled());
    EXPECT_EQ (kb.boundKeys, (std::vector<HotkeyCombo> { { 'A', 0 } }));
    EXPECT_TRUE (kb.press ('A'));
    EXPECT_EQ (host.value (mute), 1.0f);

    // Now the last enabled engine goes, and this is what removes the hook and clears the target.
    engine->setGlobalHookEnabled (false);
    EXPECT_EQ (kb.removals, 1);
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), nullptr);
}

TEST_F (Hotkeys, FailedInstallationLeavesGlobalHotkeysSilentlyOff)
{
    keyboard().installable = false;
    learnParameter (*engine, mute, key ('A'));
    engine->setGlobalHookEnabled (true);
    // The engine goes on reporting the wish to be enabled; whether the hook really runs is known
    // to the keyboard.
    EXPECT_TRUE (engine->isGlobalHookEnabled());
    EXPECT_FALSE (keyboard().isInstalled());
    EXPECT_FALSE (keyboard().press ('A'));
    engine.reset();   // no removal of a hook that never was
}

TEST_F (Hotkeys, ProcessorSwitchesTheHookWithTheSetting)
{
    // Written before the processor is made, because it takes up the setting while being built. The
    // fixture's own engine stays disabled, so the target falls to null once the processor's is
    // switched off.
    writeSettingsFile ("globalHotkeys.settings", "1");
    auto processor = makeProcessor();
    EXPECT_TRUE (processor->globalHotkeysEnabled);
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), &processor->hotkeys);
    EXPECT_TRUE (keyboard().isInstalled());

    processor->setGlobalHotkeysEnabled (false);
    EXPECT_EQ (HotkeyLearnEngine::getHookTarget(), nullptr);
    EXPECT_FALSE (keyboard().isInstalled());
    processor.reset();
}

TEST (X11GlobalKeyboard, WithoutADisplayInstallingFails)
{
    const auto* previous = std::getenv ("DISPLAY");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv ("DISPLAY", ":4711", 1);   // no server there

    auto keyboard = createPlatformGlobalKeyboard();
    EXPECT_FALSE (keyboard->install ([] (int, int, bool) { return true; }));
    EXPECT_FALSE (keyboard->isInstalled());
    EXPECT_FALSE (keyboard->isAnotherProcessFocused());
    EXPECT_FALSE (keyboard->isKeyDown ('A'));
    // These two calls carry no expectation: after a failed installation they simply have to
    // return.
    keyboard->setBoundKeys ({ { 'A', 0 } });
    keyboard->remove();

    // A variable that was absent is removed again rather than left empty. The checks above are
    // EXPECTs, so a failed one still reaches this restore for the tests that follow.
    if (previous != nullptr)
        setenv ("DISPLAY", saved.c_str(), 1);
    else
        unsetenv ("DISPLAY");
}
