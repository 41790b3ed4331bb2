/*
 * Lets macro switches move linked parameters to stored values and put them back afterwards. A
 * timer compares the switches with their last seen state and engages or disengages a macro's links
 * when one changes. Where several macros hold the same parameter, a stack for that parameter
 * decides: the one engaged last sets the value, and the value from before the first returns when
 * the last one leaves. Edits to links and hold flags are saved and announced to change listeners
 * straight away. Link values are normalised, 0 to 1.
 */
#include "MacroEngine.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"
#include "processor/SwitchParameter.h"

#include <cmath>
#include <limits>

namespace
{
// Equal within the float epsilon relative to the larger magnitude, or within the smallest normal.
bool approximatelyEqual (float a, float b) noexcept
{
    // Infinities would break the relative test below. Plain comparison lets equal infinities
    // match, while NaN matches nothing.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    // Around 1.0 the tolerance is about 0.00000012. Near zero the relative limit shrinks to almost
    // nothing, so the smallest normal float serves as a floor.
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// The framework prints a float parameter with seven decimals ("60.0000038"); the link list shows it
// as the knobs do, with at most two. Texts that are not plain numbers (choices) stay as they are.
juce::String compactNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    // A text such as "12.5 dB" fails this test and is returned unchanged, as is a whole number
    // without a point.
    if (! trimmed.containsChar ('.') || ! trimmed.containsOnly ("0123456789.-"))
        return text;

    // "60.0000038" becomes "60.00" and is then stripped to "60"; "0.5000000" ends as "0.5". The
    // loop stops once the point is gone, so the zeros of "100" survive.
    auto rounded = juce::String (trimmed.getDoubleValue(), 2);
    while (rounded.containsChar ('.') && (rounded.endsWithChar ('0') || rounded.endsWithChar ('.')))
        rounded = rounded.dropLastCharacters (1);
    // A small negative such as "-0.001" rounds to "-0.00" and is stripped to "-0", which is shown
    // as plain zero.
    return rounded == "-0" ? juce::String ("0") : rounded;
}
} // namespace

MacroEngine::MacroEngine()
{
    for (int i = 0; i < numMacros; ++i)
    {
        // The IDs are built once here, so the timer and isHoldMacroParam() need not put strings
        // together on each call.
        macroParamIDs[(size_t) i] = getMacroParamID (i);
        holdFlags[(size_t) i] = false;
    }

    loadLinks();
}

MacroEngine::~MacroEngine()
{
    // Stopped while the members still exist, so no callback can run on a partly destroyed engine.
    stopTimer();
}

void MacroEngine::attachToState (juce::AudioProcessorValueTreeState& tree)
{
    // The tree is not owned and must outlive the engine or at least its timer.
    parameterTree = &tree;
    // Looks at the switches every 25 ms, about 40 times a second. A switch that goes on and off
    // again between two looks goes unnoticed.
    startTimer (25);
}

juce::File MacroEngine::getMacroLinksFile()
{
    return getSettingsFile ("macroLinks.json");
}

juce::String MacroEngine::getMacroParamID (int macroIndex)
{
    // Indexes start at 0 and IDs at 1: index 0 gives "macro_1_on".
    return "macro_" + juce::String (macroIndex + 1) + "_on";
}

bool MacroEngine::isMacroParamID (const juce::String& paramID)
{
    for (int i = 0; i < numMacros; ++i)
        if (paramID == getMacroParamID (i))
            return true;
    return false;
}

juce::RangedAudioParameter* MacroEngine::findParameter (const juce::String& paramID) const
{
    return parameterTree != nullptr ? parameterTree->getParameter (paramID) : nullptr;
}

//==============================================================================
void MacroEngine::timerCallback()
{
    if (parameterTree == nullptr)
        return;

    for (int i = 0; i < numMacros; ++i)
    {
        const auto* raw = parameterTree->getRawParameterValue (macroParamIDs[(size_t) i]);
        if (raw == nullptr)
            continue;

        const bool on = raw->load() > 0.5f;
        auto& slot = slots[(size_t) i];

        // A macro already on when first seen applies nothing until its next switch-on.
        if (! initialised || on == slot.isOn)
        {
            slot.isOn = on;
            continue;
        }

        // Stored before the links are worked through, so a listener that adds or removes a link
        // during the loop sees the macro's new state.
        slot.isOn = on;
        // Copies: engaging may not change the links, but a listener reacting to a value might.
        const auto links = slot.links;
        for (const auto& link : links)
        {
            if (on)
                engageLink (i, link, true);
            else
                disengageLink (i, link.paramID);
        }
    }

    // Set after the whole loop, so the first tick with a tree merely records the state of every
    // macro.
    initialised = true;
}

void MacroEngine::engageLink (int macroIndex, const MacroLink& link, bool apply)
{
    auto* parameter = findParameter (link.paramID);
    if (parameter == nullptr)
        return;

    auto& entry = engaged[link.paramID];
    // Only the first macro to take the parameter records its value. A later one would record what
    // another macro had set, and the user's own value would be lost.
    if (entry.stack.empty())
        entry.savedValue = parameter->getValue();

    // Moves the macro to the top of the stack without listing it twice; the back of the stack owns
    // the value.
    entry.stack.erase (std::remove (entry.stack.begin(), entry.stack.end(), macroIndex), entry.stack.end());
    entry.stack.push_back (macroIndex);

    // addLink() passes false because the link has just captured the parameter's current value.
    if (apply)
        setParameterValue (link.paramID, link.value);
}

// Takes the macro out of the parameter's stack and sets what should apply now. Say the parameter
// is at 0.3, macro A sets 0.8 and then B sets 0.5. If A goes off first, B's 0.5 is set again, and
// when B goes off, 0.3 returns. If B goes off first, A's 0.8 comes back.
void MacroEngine::disengageLink (int macroIndex, const juce::String& paramID)
{
    auto found = engaged.find (paramID);
    if (found == engaged.end())
        return;

    auto& stack = found->second.stack;
    const auto position = std::find (stack.begin(), stack.end(), macroIndex);
    // This macro never engaged the parameter, so there is nothing to give back.
    if (position == stack.end())
        return;

    stack.erase (position);

    if (stack.empty())
    {
        // Copied out and the entry erased before the value is set, because a listener reacting to
        // the change might engage the parameter again and needs a fresh entry.
        const float saved = found->second.savedValue;
        engaged.erase (found);
        setParameterValue (paramID, saved);
        return;
    }

    // The owner's value again, also when a macro below it left: a hand-moved value snaps back.
    const auto& ownerLinks = slots[(size_t) stack.back()].links;
    for (const auto& link : ownerLinks)
    {
        if (link.paramID == paramID)
        {
            setParameterValue (paramID, link.value);
            break;
        }
    }
}

void MacroEngine::setParameterValue (const juce::String& paramID, float value)
{
    auto* parameter = findParameter (paramID);
    if (parameter == nullptr)
        return;

    // Clamped because link values read from the file are not range-checked when loaded.
    value = heldNormalisedValue (*parameter, juce::jlimit (0.0f, 1.0f, value));
    // An unchanged value returns here, which spares the host a gesture in which nothing moves.
    if (approximatelyEqual (value, parameter->getValue()))
        return;

    // The begin and end calls mark the change as one complete edit, which hosts rely on when they
    // record automation.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

//==============================================================================
bool MacroEngine::addLink (int macroIndex, const juce::String& paramID)
{
    // Macro switches themselves are refused as targets, so a macro cannot switch itself or another
    // macro.
    if (! isValidIndex (macroIndex) || parameterTree == nullptr || isMacroParamID (paramID))
        return false;

    auto* parameter = findParameter (paramID);
    if (parameter == nullptr)
        return false;

    const float current = parameter->getValue();
    auto& slot = slots[(size_t) macroIndex];

    for (auto link = slot.links.rbegin(); link != slot.links.rend(); ++link)
    {
        if (link->paramID == paramID)
        {
            // Linking a parameter again captures its present value in the existing link. Its place
            // in the stack and the saved value stay as they were.
            link->value = current;
            saveLinks();
            sendChangeMessage();
            return true;
        }
    }

    // The link is stored with the current value, so a macro that is on changes nothing now. That
    // same value is also what returns at switch-off, unless another macro already held the
    // parameter.
    slot.links.push_back ({ paramID, current });
    // Linked while on: the macro owns it from now on without moving it.
    if (slot.isOn)
        engageLink (macroIndex, slot.links.back(), false);

    saveLinks();
    sendChangeMessage();
    return true;
}

void MacroEngine::removeLink (int macroIndex, const juce::String& paramID)
{
    if (! isValidIndex (macroIndex))
        return;

    auto& slot = slots[(size_t) macroIndex];
    // While the macro is on, the parameter must be given back before the link goes, either to the
    // macro still holding it or to its saved value. Otherwise the later switch-off would no longer
    // find the link and the stack entry would remain.
    if (slot.isOn)
        disengageLink (macroIndex, paramID);

    const auto before = slot.links.size();
    slot.links.erase (std::remove_if (slot.links.begin(), slot.links.end(),
                                      [&] (const MacroLink& link) { return link.paramID == paramID; }),
                      slot.links.end());

    // Removing a link that does not exist neither writes the file nor notifies listeners.
    if (slot.links.size() != before)
    {
        saveLinks();
        sendChangeMessage();
    }
}

bool MacroEngine::hasLink (int macroIndex, const juce::String& paramID) const
{
    if (! isValidIndex (macroIndex))
        return false;

    const auto& links = slots[(size_t) macroIndex].links;
    return std::any_of (links.begin(), links.end(), [&] (const MacroLink& link) { return link.paramID == paramID; });
}

int MacroEngine::getNumLinks (int macroIndex) const
{
    return isValidIndex (macroIndex) ? (int) slots[(size_t) macroIndex].links.size() : 0;
}

float MacroEngine::getLinkValue (int macroIndex, const juce::String& paramID) const
{
    if (! isValidIndex (macroIndex))
        return 0.0f;

    for (const auto& link : slots[(size_t) macroIndex].links)
        if (link.paramID == paramID)
            return link.value;
    // A stored value may be 0 as well, so hasLink() is needed to tell the two cases apart.
    return 0.0f;
}

juce::String MacroEngine::getLinkDisplayName (const juce::String& paramID) const
{
    auto* parameter = findParameter (paramID);
    // Links can outlive a parameter or be loaded before a tree is attached; the ID then stands in
    // for the name.
    if (parameter == nullptr)
        return paramID;

    const auto name = parameter->getName (64);
    const int space = name.indexOfChar (' ');
    if (space < 0)
        return name;

    // The first word becomes the group: "Power Gain" is shown as "Texture: Gain". A name of one
    // word stays whole.
    auto first = name.substring (0, space);
    const auto rest = name.substring (space + 1);
    if (rest.isEmpty())
        return name;

    // The Power module is called Texture on screen.
    if (first == "Power")
        first = "Texture";
    return first + ": " + rest;
}

std::vector<MacroLinkInfo> MacroEngine::getLinkInfos (int macroIndex) const
{
    std::vector<MacroLinkInfo> infos;
    if (! isValidIndex (macroIndex))
        return infos;

    for (const auto& link : slots[(size_t) macroIndex].links)
    {
        MacroLinkInfo info { link.paramID, getLinkDisplayName (link.paramID), {} };
        // Formats the value stored in the link, not the parameter's present one. For an unknown
        // parameter the text stays empty.
        if (auto* parameter = findParameter (link.paramID))
            info.valueText = compactNumberText (parameter->getText (link.value, 24));
        infos.push_back (info);
    }
    return infos;
}

//==============================================================================
bool MacroEngine::isHold (int macroIndex) const
{
    return isValidIndex (macroIndex) && holdFlags[(size_t) macroIndex].load();
}

void MacroEngine::setHold (int macroIndex, bool shouldHold)
{
    // The exchange stores the new flag and returns the old one in a single step; if they are
    // equal, nothing is saved or announced.
    if (! isValidIndex (macroIndex) || holdFlags[(size_t) macroIndex].exchange (shouldHold) == shouldHold)
        return;

    saveLinks();
    sendChangeMessage();
}

bool MacroEngine::isHoldMacroParam (const juce::String& paramID) const noexcept
{
    // Reads just the prepared IDs and the atomic flags, without touching the links or the tree.
    // Other parameters answer false.
    for (size_t i = 0; i < (size_t) numMacros; ++i)
        if (paramID == macroParamIDs[i])
            return holdFlags[i].load();
    return false;
}

//==============================================================================
void MacroEngine::saveLinks()
{
    juce::Array<juce::var> macros;
    for (size_t i = 0; i < (size_t) numMacros; ++i)
    {
        juce::Array<juce::var> links;
        for (const auto& link : slots[i].links)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("paramID", link.paramID);
            object->setProperty ("value", (double) link.value);
            links.add (juce::var (object));
        }

        // A macro without links is written too, because its position in the array is its only
        // index.
        auto* macro = new juce::DynamicObject();
        macro->setProperty ("hold", holdFlags[i].load());
        macro->setProperty ("links", links);
        macros.add (juce::var (macro));
    }

    StoreJson::writeFile (getMacroLinksFile(), StoreJson::Shape::array, juce::var (macros));
}

void MacroEngine::loadLinks()
{
    juce::var parsed;
    if (! StoreJson::readFile (getMacroLinksFile(), StoreJson::Shape::array, parsed))
        return;

    const auto* macros = parsed.getArray();

    // Extra entries are ignored, and macros the file does not reach keep hold off and no links.
    for (int i = 0; i < juce::jmin (macros->size(), numMacros); ++i)
    {
        const auto& macro = macros->getReference (i);
        holdFlags[(size_t) i] = StoreJson::boolProperty (macro, "hold", false);

        if (const auto* links = macro.getProperty ("links", {}).getArray())
        {
            for (const auto& element : *links)
            {
                MacroLink link { StoreJson::textProperty (element, "paramID"),
                                 StoreJson::floatProperty (element, "value", 0.0f) };
                // A link without an ID is dropped. Other IDs are taken unchecked, since no tree is
                // attached yet when the constructor loads them; unknown ones are skipped when the
                // macro engages.
                if (link.paramID.isNotEmpty())
                    slots[(size_t) i].links.push_back (link);
            }
        }
    }
}
