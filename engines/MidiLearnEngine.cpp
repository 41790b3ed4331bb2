/*
 * Routes MIDI events to parameters and pads through a list of bindings, and builds that list by
 * learning. Arming stores a target and sets a flag; the next suitable event in processMidi becomes
 * the binding for that target and clears the flag, while other events are dispatched against the
 * list. The audio thread and the message thread share the list and the target under one lock.
 * Changes merely mark the list dirty, and the timer or the destructor writes it to disk, which
 * keeps file access off the audio thread.
 */
#include "MidiLearnEngine.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"

namespace
{
bool sameTarget (const MidiBinding& binding, BindingType type, const juce::String& paramID, int padIndex)
{
    if (binding.type != type)
        return false;

    // Just the field that belongs to the type is compared, so a leftover value in the other one
    // cannot prevent a match.
    return type == BindingType::pad ? binding.padIndex == padIndex : binding.paramID == paramID;
}

bool channelAccepts (const MidiBinding& binding, int status) noexcept
{
    // The low four bits of a channel message hold the channel from 0, so status 0x93 matches a
    // binding for channel 4. From 0xF0 up those bits are no channel.
    return binding.channel == 0 || (status < 0xF0 && (status & 0x0F) + 1 == binding.channel);
}

juce::var toVar (const MidiBinding& binding)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", bindingTypeToText (binding.type));
    object->setProperty ("channel", binding.channel);
    object->setProperty ("isNoteOn", binding.isNoteOn);
    object->setProperty ("ccOrNote", binding.ccOrNote);
    object->setProperty ("paramID", binding.paramID);
    object->setProperty ("padIndex", binding.padIndex);
    return juce::var (object);
}

MidiBinding fromVar (const juce::var& element)
{
    MidiBinding binding;
    binding.type = bindingTypeFromText (StoreJson::textProperty (element, "type", "parameter"));
    binding.channel = StoreJson::intProperty (element, "channel", 0);
    binding.isNoteOn = StoreJson::boolProperty (element, "isNoteOn", false);
    binding.ccOrNote = StoreJson::intProperty (element, "ccOrNote", 0);
    binding.paramID = StoreJson::textProperty (element, "paramID");
    binding.padIndex = StoreJson::intProperty (element, "padIndex", -1);
    return binding;
}
} // namespace

MidiLearnEngine::MidiLearnEngine()
{
    pads = &soundboardPads;
    loadBindings();
    startTimer (500);
}

MidiLearnEngine::~MidiLearnEngine()
{
    // Stopped first so no tick can run during teardown; a change still waiting for its tick is
    // then written here.
    stopTimer();
    if (dirty.exchange (false))
        saveBindings();
}

void MidiLearnEngine::setSoundboard (SoundboardEngine* engine) noexcept
{
    // Reaches the built-in adapter alone; a control installed with setPadControl stays in use.
    soundboardPads.setSoundboard (engine);
}

juce::File MidiLearnEngine::getMidiBindingsFile()
{
    return getSettingsFile ("midiBindings.json");
}

//==============================================================================
void MidiLearnEngine::processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& tree)
{
    for (const auto event : midi)
    {
        if (event.numBytes < 1)
            continue;

        const int status = event.data[0];
        const int kind = status & 0xF0;
        const int velocity = event.numBytes > 2 ? event.data[2] : 0;
        // A note-on with velocity 0 is a note-off by MIDI convention, so releasing a key never
        // completes a learning.
        const bool learnable = kind == 0xB0 || (kind == 0x90 && velocity > 0);

        // The flag is tested before locking, so this branch costs no lock while nothing is armed.
        if (learnable && learning.load())
        {
            const juce::ScopedLock sl (lock);
            // A pad is played by notes only: a control change leaves a pad learning armed.
            if (! (learnType == BindingType::pad && kind == 0xB0))
            {
                learn (event.data, event.numBytes);
                // The learned event is used up: it does not also move the parameter or play the
                // pad.
                continue;
            }
        }

        dispatch (event.data, event.numBytes, tree);
    }
}

void MidiLearnEngine::learn (const uint8_t* data, int numBytes)
{
    const int status = data[0];
    const int number = numBytes > 1 ? data[1] : 0;

    // The list never grows here beyond what arming reserved; the target's old binding is moved
    // to the end and rewritten, so no string is copied or freed on the audio thread.
    auto first = std::find_if (bindings.begin(), bindings.end(), [this] (const MidiBinding& b)
                               { return sameTarget (b, learnType, learnParamID, learnPadIndex); });

    if (first != bindings.end())
    {
        // Moves the match to the end and keeps the order of the rest: [A, T, B] becomes [A, B, T].
        // The code below can then always write to back(), and the moved binding already carries
        // the right paramID.
        std::rotate (first, first + 1, bindings.end());
        // Further bindings of the same target (a hand-edited store) go.
        bindings.erase (std::remove_if (bindings.begin(), bindings.end() - 1, [this] (const MidiBinding& b)
                                        { return sameTarget (b, learnType, learnParamID, learnPadIndex); }),
                        bindings.end() - 1);
    }
    else
    {
        jassert (bindings.size() < bindings.capacity());
        if (bindings.size() >= bindings.capacity())
            return;   // arming always reserves; never allocate on the audio thread

        bindings.push_back ({});
        bindings.back().paramID = learnParamID;
    }

    auto& binding = bindings.back();
    binding.type = learnType;
    // Stored from 1, so status 0xB2 gives channel 3. A learned binding is thus tied to its channel
    // and never gets 0, the value for any channel.
    binding.channel = (status & 0x0F) + 1;
    binding.isNoteOn = (status & 0xF0) == 0x90;
    binding.ccOrNote = number;
    binding.padIndex = learnPadIndex;

    // Cleared while processMidi still holds the lock, so one arming yields one binding and later
    // events in the same block are dispatched.
    learning = false;
    dirty = true;
}

void MidiLearnEngine::dispatch (const uint8_t* data, int numBytes, juce::AudioProcessorValueTreeState& tree)
{
    const int status = data[0];
    const int kind = status & 0xF0;
    const int number = numBytes > 1 ? data[1] : 0;
    const int value = numBytes > 2 ? data[2] : 0;

    const bool isControlChange = kind == 0xB0;
    const bool isNoteOn = kind == 0x90 && value > 0;
    const bool isNoteOff = kind == 0x80 || (kind == 0x90 && value == 0);

    if (! (isControlChange || isNoteOn || isNoteOff))
        return;

    const juce::ScopedLock sl (lock);

    // The loop does not stop at a match: one controller or note can drive several targets.
    for (const auto& binding : bindings)
    {
        if (binding.ccOrNote != number || ! channelAccepts (binding, status))
            continue;

        if (isControlChange)
        {
            // Controllers and notes share the numbers 0 to 127, so the kind must match too: CC 60
            // must not act on a binding for note 60. Pad bindings ignore control changes.
            if (binding.type == BindingType::parameter && ! binding.isNoteOn)
                if (auto* parameter = tree.getParameter (binding.paramID))
                    BindingRules::setValue (*parameter, (float) value / 127.0f);

            continue;
        }

        if (! binding.isNoteOn)
            continue;

        if (binding.type == BindingType::pad)
        {
            if (pads != nullptr)
            {
                if (isNoteOn)
                    pads->triggerPad (binding.padIndex);
                else
                    pads->releasePad (binding.padIndex);
            }
        }
        else if (auto* parameter = tree.getParameter (binding.paramID))
        {
            const bool hold = BindingRules::isHeld (holdPredicate, binding.paramID);
            if (isNoteOn)
                BindingRules::press (*parameter, hold);
            else
                BindingRules::release (*parameter, hold);
        }
    }
}

//==============================================================================
void MidiLearnEngine::startLearningParameter (const juce::String& paramID)
{
    // Reserving may move the list to new memory, so the audio thread must not be walking it
    // meanwhile.
    const juce::ScopedLock sl (lock);
    // Room for the binding the audio thread may append.
    bindings.reserve (bindings.size() + 1);
    learnType = BindingType::parameter;
    learnParamID = paramID;
    learnPadIndex = -1;
    // Set last and under the lock: an event that sees the flag then waits for the lock and finds
    // the complete target.
    learning = true;
}

void MidiLearnEngine::startLearningPad (int padIndex)
{
    const juce::ScopedLock sl (lock);
    bindings.reserve (bindings.size() + 1);
    learnType = BindingType::pad;
    // learn() copies this ID into a new binding, so one left from an earlier parameter learning
    // must not remain.
    learnParamID = {};
    learnPadIndex = padIndex;
    learning = true;
}

void MidiLearnEngine::removeParameterBindings (const juce::String& paramID)
{
    {
        const juce::ScopedLock sl (lock);
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [&] (const MidiBinding& b)
                                        { return sameTarget (b, BindingType::parameter, paramID, -1); }),
                        bindings.end());
    }
    // The file is not written here; the next timer tick does it.
    dirty = true;
}

void MidiLearnEngine::removePadBindings (int padIndex)
{
    {
        const juce::ScopedLock sl (lock);
        bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [&] (const MidiBinding& b)
                                        { return sameTarget (b, BindingType::pad, {}, padIndex); }),
                        bindings.end());
    }
    dirty = true;
}

namespace
{
// Controller 7 on channel 3 reads "CC 7 (Ch 3)"; a binding for any channel has no suffix.
juce::String describe (const MidiBinding& binding)
{
    juce::String text = (binding.isNoteOn ? "Note " : "CC ") + juce::String (binding.ccOrNote);
    if (binding.channel > 0)
        text << " (Ch " << binding.channel << ")";
    return text;
}
} // namespace

juce::String MidiLearnEngine::getParameterBindingText (const juce::String& paramID) const
{
    const juce::ScopedLock sl (lock);
    for (const auto& binding : bindings)
        if (sameTarget (binding, BindingType::parameter, paramID, -1))
            return describe (binding);
    return {};
}

juce::String MidiLearnEngine::getPadBindingText (int padIndex) const
{
    const juce::ScopedLock sl (lock);
    for (const auto& binding : bindings)
        if (sameTarget (binding, BindingType::pad, {}, padIndex))
            return describe (binding);
    return {};
}

std::vector<MidiBinding> MidiLearnEngine::getBindings() const
{
    const juce::ScopedLock sl (lock);
    // The copy is made before the lock is released, so the caller can read it freely while
    // learning goes on.
    return bindings;
}

//==============================================================================
void MidiLearnEngine::loadBindings()
{
    juce::var parsed;
    // When the file cannot be read, the current bindings stay as they are.
    if (! StoreJson::readFile (getMidiBindingsFile(), StoreJson::Shape::array, parsed))
        return;

    const auto* array = parsed.getArray();

    std::vector<MidiBinding> loaded;
    loaded.reserve ((size_t) array->size() + 1);
    for (const auto& element : *array)
        loaded.push_back (fromVar (element));

    const juce::ScopedLock sl (lock);
    // Reading and parsing are done before locking, so the audio thread waits for a swap at most.
    // The old list is freed after the lock is released, since loaded was declared before it.
    bindings.swap (loaded);
}

bool MidiLearnEngine::saveBindings()
{
    // The list is turned into JSON under the lock but written after it, so dispatching never waits
    // for the disk.
    juce::Array<juce::var> array;
    {
        const juce::ScopedLock sl (lock);
        for (const auto& binding : bindings)
            array.add (toVar (binding));
    }

    return StoreJson::writeFile (getMidiBindingsFile(), StoreJson::Shape::array, juce::var (array));
}

// The flag is cleared before saving, not after: a binding learned during the write sets it again
// and is stored at the next tick.
void MidiLearnEngine::timerCallback()
{
    // A write that failed is tried again at the next tick instead of being forgotten.
    if (dirty.exchange (false) && ! saveBindings())
        dirty = true;
}
