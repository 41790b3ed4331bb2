/*
 * Turns key presses into parameter changes and pad triggers, whether the editor passes them in or
 * the process-wide keyboard hook reports them while another program has the focus. Both routes
 * meet in fire(), which walks the binding list and notes the pads and hold parameters it switched
 * on; handleKeyUp() later polls the keyboard to find which of them to release. Edits to the
 * bindings are written to disk at once and then passed to the hook if this engine is its current
 * target, because a platform may claim just the keys it was told about. There is no locking, so
 * calls must stay on the message thread.
 */
#include "HotkeyLearnEngine.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"

namespace
{
// Raw modifier flags also carry mouse buttons. Without this mask a key pressed during a drag would
// not equal the same key stored in a binding.
constexpr int keyboardModifierMask = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                   | juce::ModifierKeys::altModifier;

// Compares what a binding acts on, not its key. The field that does not belong to the type is
// ignored, which is why callers pass -1 or an empty ID for it.
bool sameTarget (const HotkeyBinding& binding, BindingType type, const juce::String& paramID, int padIndex)
{
    if (binding.type != type)
        return false;

    return type == BindingType::pad ? binding.padIndex == padIndex : binding.paramID == paramID;
}

juce::var toVar (const HotkeyBinding& binding)
{
    // The object is reference-counted, and the var returned at the end takes ownership of it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", bindingTypeToText (binding.type));
    object->setProperty ("keyCode", binding.keyCode);
    object->setProperty ("modifiers", binding.modifiers);
    object->setProperty ("paramID", binding.paramID);
    object->setProperty ("padIndex", binding.padIndex);
    return juce::var (object);
}

HotkeyBinding fromVar (const juce::var& element)
{
    HotkeyBinding binding;
    binding.type = bindingTypeFromText (StoreJson::textProperty (element, "type", "parameter"));
    binding.keyCode = StoreJson::intProperty (element, "keyCode", 0);
    binding.modifiers = StoreJson::intProperty (element, "modifiers", 0);
    binding.paramID = StoreJson::textProperty (element, "paramID");
    binding.padIndex = StoreJson::intProperty (element, "padIndex", -1);
    return binding;
}

juce::String describe (const HotkeyBinding& binding)
{
    // A binding stores no text character, so 0 is passed and the text comes from key code and
    // flags alone: code 75 with modifiers 2 reads "Key: ctrl + K".
    return "Key: " + juce::KeyPress (binding.keyCode, juce::ModifierKeys (binding.modifiers), 0).getTextDescription();
}
} // namespace

//==============================================================================
// One keyboard hook per process, shared by every engine: the last engine that switched global
// hotkeys on receives the keys, and switching off or destroying one engine hands them back to
// the one before instead of silencing the others.
struct SharedKeyboardHook
{
    static SharedKeyboardHook& get()
    {
        static SharedKeyboardHook instance;
        return instance;
    }

    GlobalKeyboard& keyboard()
    {
        // Created on first need, so a process that never asks for global keys or key states makes
        // no platform object. The factory must return an object, because the reference is taken
        // straight from its result.
        if (platform == nullptr)
            platform = factory ? factory() : createPlatformGlobalKeyboard();
        return *platform;
    }

    // The list runs from the earliest switched on to the latest, so its back is the receiver.
    HotkeyLearnEngine* target() const { return enabled.empty() ? nullptr : enabled.back(); }

    // Counts engines whether or not they use global hotkeys, since the keyboard also answers
    // isKeyDown() for those that don't.
    void engineCreated() { ++liveEngines; }

    void engineDestroyed (HotkeyLearnEngine& engine)
    {
        // Must come before the platform is dropped: this may uninstall the hook or hand the keys
        // to another engine, and both need the platform alive.
        disable (engine);
        if (--liveEngines == 0)
            platform.reset();
    }

    void enable (HotkeyLearnEngine& engine)
    {
        // Erasing before appending keeps an engine in the list at most once, so a single disable()
        // takes it out completely.
        enabled.erase (std::remove (enabled.begin(), enabled.end(), &engine), enabled.end());
        enabled.push_back (&engine);

        auto& kb = keyboard();
        // No global keyboard on this desktop: global hotkeys stay silently inactive.
        if (! kb.isInstalled())
            kb.install ([this] (int keyCode, int modifiers, bool isDown) { return handleKey (keyCode, modifiers, isDown); });

        // Needed even when another engine installed the hook earlier: the target has just changed,
        // and the claimed keys must be those of the new one.
        updateBoundKeys();
    }

    void disable (HotkeyLearnEngine& engine)
    {
        // The size shows whether the engine was listed at all. Engines that never switched global
        // hotkeys on also pass here when destroyed, and they must not disturb the hook.
        const auto before = enabled.size();
        enabled.erase (std::remove (enabled.begin(), enabled.end(), &engine), enabled.end());
        if (enabled.size() == before || platform == nullptr)
            return;

        // With engine A enabled before B, disabling B claims A's keys again; disabling A as well
        // removes the hook.
        if (enabled.empty())
            platform->remove();
        else
            updateBoundKeys();
    }

    void updateBoundKeys()
    {
        if (platform != nullptr && platform->isInstalled())
            platform->setBoundKeys (target() != nullptr ? target()->getBoundKeys() : std::vector<HotkeyCombo>());
    }

    bool handleKey (int keyCode, int modifiers, bool isDown)
    {
        auto* engine = target();
        // Keys typed into this program's own windows are the editor's.
        if (engine == nullptr || platform == nullptr || ! platform->isAnotherProcessFocused())
            return false;

        if (! isDown)
        {
            // A release is passed on without its key code, because handleKeyUp() asks the keyboard
            // itself what is still down. It is not consumed, so the focused program sees it.
            engine->handleKeyUp();
            return false;
        }

        // Without a tree nothing fires, pad bindings included, and the key goes on to the focused
        // program.
        if (engine->parameterTree == nullptr)
            return false;

        // Never learns: keys typed into other programs may be passwords.
        return engine->fire ({ keyCode, modifiers & keyboardModifierMask }, *engine->parameterTree);
    }

    std::function<std::unique_ptr<GlobalKeyboard>()> factory;
    // Null until keyboard() is first called, and again once the last engine has gone.
    std::unique_ptr<GlobalKeyboard> platform;
    // Not owned. The pointers stay valid because an engine takes itself out in its destructor.
    std::vector<HotkeyLearnEngine*> enabled;
    int liveEngines = 0;
};

void HotkeyLearnEngine::setGlobalKeyboardFactory (std::function<std::unique_ptr<GlobalKeyboard>()> factory)
{
    auto& shared = SharedKeyboardHook::get();
    shared.factory = std::move (factory);
    // While engines exist, a keyboard already made stays in place, since the hook may be installed
    // on it.
    if (shared.liveEngines == 0)
        shared.platform.reset();
}

GlobalKeyboard* HotkeyLearnEngine::getGlobalKeyboard()
{
    auto& shared = SharedKeyboardHook::get();
    // The check stops a call made without engines from creating a keyboard that no engine's
    // destruction would drop.
    return shared.liveEngines > 0 ? &shared.keyboard() : nullptr;
}

HotkeyLearnEngine* HotkeyLearnEngine::getHookTarget()
{
    return SharedKeyboardHook::get().target();
}

//==============================================================================
HotkeyLearnEngine::HotkeyLearnEngine()
{
    // Pads go to the engine's own soundboard adapter until setPadControl() puts another control,
    // or null, in its place.
    pads = &soundboardPads;
    SharedKeyboardHook::get().engineCreated();
    loadBindings();
}

HotkeyLearnEngine::~HotkeyLearnEngine()
{
    hookEnabled = false;
    // Takes this engine off the hook while its members still exist, so a later key cannot reach a
    // destroyed engine.
    SharedKeyboardHook::get().engineDestroyed (*this);
}

void HotkeyLearnEngine::setSoundboard (SoundboardEngine* engine) noexcept
{
    soundboardPads.setSoundboard (engine);
}

juce::File HotkeyLearnEngine::getHotkeyBindingsFile()
{
    return getSettingsFile ("hotkeyBindings.json");
}

HotkeyCombo HotkeyLearnEngine::comboOf (const juce::KeyPress& key)
{
    // Shift+K reported as 107 with flags 1 becomes 107 - 97 + 65 = 75, giving the combination 75
    // and 1, the same as when the platform reports the capital.
    auto code = key.getKeyCode();
    // Letters count as capitals whatever the platform reports, so shift and caps lock don't split them.
    if (code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';
    return { code, key.getModifiers().getRawFlags() & keyboardModifierMask };
}

//==============================================================================
bool HotkeyLearnEngine::handleKeyDown (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& tree)
{
    const auto combo = comboOf (key);

    if (learning)
    {
        // The new key replaces the target's earlier bindings. Other targets already on that key
        // keep theirs, so one key can drive several things.
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [this] (const HotkeyBinding& b)
                                        { return sameTarget (b, learnType, learnParamID, learnPadIndex); }),
                        bindings.end());
        bindings.push_back ({ learnType, combo.keyCode, combo.modifiers, learnParamID, learnPadIndex });
        learning = false;
        saveBindings();
        bindingsChanged();
        // Reported as used without calling fire(), so the press that teaches a key does not also
        // trigger its target.
        return true;
    }

    return fire (combo, tree);
}

bool HotkeyLearnEngine::fire (HotkeyCombo combo, juce::AudioProcessorValueTreeState& tree)
{
    bool matched = false;

    for (const auto& binding : bindings)
    {
        if (binding.keyCode != combo.keyCode || binding.modifiers != combo.modifiers)
            continue;

        // Set before the target is examined, so an auto-repeat or a binding to an unknown
        // parameter still counts as used. For hook keys this keeps repeats of a bound key from
        // reaching the focused program.
        matched = true;

        if (binding.type == BindingType::pad)
        {
            // A held key's auto-repeat does not trigger again.
            if (std::find (heldPadIndexes.begin(), heldPadIndexes.end(), binding.padIndex) != heldPadIndexes.end())
                continue;

            heldPadIndexes.push_back (binding.padIndex);
            if (pads != nullptr)
                pads->triggerPad (binding.padIndex);
            continue;
        }

        // A binding may name a parameter this tree does not have; it is skipped but stays in the
        // list and the file.
        auto* parameter = tree.getParameter (binding.paramID);
        if (parameter == nullptr)
            continue;

        // A hold parameter goes to 1 on the first press and stays in heldParamIDs until
        // handleKeyUp() sets it to 0. Auto-repeat finds it there and changes nothing.
        if (BindingRules::isHeld (holdPredicate, binding.paramID))
        {
            if (std::find (heldParamIDs.begin(), heldParamIDs.end(), binding.paramID) == heldParamIDs.end())
            {
                heldParamIDs.push_back (binding.paramID);
                BindingRules::setValue (*parameter, 1.0f);
            }
        }
        else
        {
            // No held entry is made here, so letting go of the key leaves this parameter as the
            // press set it.
            BindingRules::press (*parameter, false);
        }
    }

    return matched;
}

void HotkeyLearnEngine::handleKeyUp()
{
    // Polls the state of the bound keys instead of being told which key rose, and ignores
    // modifiers: after shift+K, releasing shift alone keeps the pad held. The loop runs backwards
    // because entries are erased by index.
    for (int i = (int) heldPadIndexes.size(); --i >= 0;)
    {
        const int padIndex = heldPadIndexes[(size_t) i];
        // A pad is released by the key of its first binding only.
        auto first = std::find_if (bindings.begin(), bindings.end(), [padIndex] (const HotkeyBinding& b)
                                   { return b.type == BindingType::pad && b.padIndex == padIndex; });
        // If the pad's bindings were removed while it was held, no first binding is found and the
        // pad is released now rather than staying on.
        if (first != bindings.end() && isKeyDown (first->keyCode))
            continue;

        heldPadIndexes.erase (heldPadIndexes.begin() + i);
        // Only a HOLD pad stops on release; the soundboard checks the mode.
        if (pads != nullptr && padIndex >= 0 && padIndex < 12)
            pads->releasePad (padIndex);
    }

    // Pads are handled above because they need no tree. Held parameters stay listed until a tree
    // is there to reset them.
    if (heldParamIDs.empty() || parameterTree == nullptr)
        return;

    for (int i = (int) heldParamIDs.size(); --i >= 0;)
    {
        const auto id = heldParamIDs[(size_t) i];
        // Unlike a pad, a parameter stays on while the key of any of its bindings is down: bound
        // to K and L, it goes to 0 once both are up.
        const bool anyKeyDown = std::any_of (bindings.begin(), bindings.end(), [&] (const HotkeyBinding& b)
                                             { return sameTarget (b, BindingType::parameter, id, -1) && isKeyDown (b.keyCode); });
        if (anyKeyDown)
            continue;

        if (auto* parameter = parameterTree->getParameter (id))
            BindingRules::setValue (*parameter, 0.0f);
        heldParamIDs.erase (heldParamIDs.begin() + i);
    }
}

bool HotkeyLearnEngine::isKeyDown (int keyCode) const
{
    // Asks the shared keyboard because the focus may be in another program. This can create the
    // keyboard even when no engine has global hotkeys on, but it does not install the hook.
    return SharedKeyboardHook::get().keyboard().isKeyDown (keyCode);
}

//==============================================================================
void HotkeyLearnEngine::startLearningParameter (const juce::String& paramID)
{
    // Arming again just replaces the target. The bindings stay untouched until handleKeyDown()
    // receives a key.
    learning = true;
    learnType = BindingType::parameter;
    learnParamID = paramID;
    learnPadIndex = -1;
}

void HotkeyLearnEngine::startLearningPad (int padIndex)
{
    learning = true;
    learnType = BindingType::pad;
    learnParamID = {};
    learnPadIndex = padIndex;
}

void HotkeyLearnEngine::removeParameterBindings (const juce::String& paramID)
{
    // Takes out every binding of the parameter. If it is held at that moment, the next
    // handleKeyUp() finds no key for it and sets it to 0.
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [&] (const HotkeyBinding& b)
                                    { return sameTarget (b, BindingType::parameter, paramID, -1); }),
                    bindings.end());
    saveBindings();
    bindingsChanged();
}

void HotkeyLearnEngine::removePadBindings (int padIndex)
{
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [&] (const HotkeyBinding& b)
                                    { return sameTarget (b, BindingType::pad, {}, padIndex); }),
                    bindings.end());
    saveBindings();
    bindingsChanged();
}

juce::String HotkeyLearnEngine::getParameterBindingText (const juce::String& paramID) const
{
    for (const auto& binding : bindings)
        if (sameTarget (binding, BindingType::parameter, paramID, -1))
            return describe (binding);
    return {};
}

juce::String HotkeyLearnEngine::getPadBindingText (int padIndex) const
{
    for (const auto& binding : bindings)
        if (sameTarget (binding, BindingType::pad, {}, padIndex))
            return describe (binding);
    return {};
}

std::vector<HotkeyCombo> HotkeyLearnEngine::getBoundKeys() const
{
    std::vector<HotkeyCombo> keys;
    for (const auto& binding : bindings)
    {
        // Several bindings may share one combination, and the platform gets it once, in order of
        // first appearance.
        const HotkeyCombo combo { binding.keyCode, binding.modifiers };
        if (std::find (keys.begin(), keys.end(), combo) == keys.end())
            keys.push_back (combo);
    }
    return keys;
}

void HotkeyLearnEngine::bindingsChanged()
{
    auto& shared = SharedKeyboardHook::get();
    // An engine that is not the target needs no update now: its bindings are read afresh when it
    // becomes the target.
    if (shared.target() == this)
        shared.updateBoundKeys();
}

//==============================================================================
void HotkeyLearnEngine::setGlobalHookEnabled (bool shouldBeEnabled)
{
    // Besides saving work, this keeps a repeated switch-on from moving the engine ahead of one
    // that was enabled after it.
    if (shouldBeEnabled == hookEnabled)
        return;

    hookEnabled = shouldBeEnabled;
    if (shouldBeEnabled)
        SharedKeyboardHook::get().enable (*this);
    else
        SharedKeyboardHook::get().disable (*this);
}

void HotkeyLearnEngine::loadBindings()
{
    juce::var parsed;
    if (! StoreJson::readFile (getHotkeyBindingsFile(), StoreJson::Shape::array, parsed))
        return;

    const auto* array = parsed.getArray();

    // Cleared only after a successful read, so a missing or unusable file leaves the current
    // bindings in place.
    bindings.clear();
    for (const auto& element : *array)
        bindings.push_back (fromVar (element));
    bindingsChanged();
}

void HotkeyLearnEngine::saveBindings()
{
    juce::Array<juce::var> array;
    for (const auto& binding : bindings)
        array.add (toVar (binding));

    StoreJson::writeFile (getHotkeyBindingsFile(), StoreJson::Shape::array, juce::var (array));
}
