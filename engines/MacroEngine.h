#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <vector>

struct MacroLink
{
    juce::String paramID;
    float value = 0.0f;     // normalised value the parameter takes while the macro is on
};

struct MacroSlot
{
    std::vector<MacroLink> links;
    bool isOn = false;      // the switch as the timer last saw it
};

struct MacroLinkInfo
{
    juce::String paramID, displayName, valueText;
};

// The twelve macros: each switch applies its links while on; switched off, a parameter returns
// to the macro that took it over before, or to its value before any macro did. Message thread
// only, except isHoldMacroParam.
class MacroEngine : public juce::ChangeBroadcaster,
                    private juce::Timer
{
public:
    static constexpr int numMacros = 12;

    MacroEngine();
    ~MacroEngine() override;

    // Keeps the tree and starts the 25 ms watch of the switches.
    void attachToState (juce::AudioProcessorValueTreeState& tree);

    void timerCallback() override;

    bool addLink (int macroIndex, const juce::String& paramID);
    void removeLink (int macroIndex, const juce::String& paramID);
    bool hasLink (int macroIndex, const juce::String& paramID) const;
    int getNumLinks (int macroIndex) const;
    float getLinkValue (int macroIndex, const juce::String& paramID) const;
    std::vector<MacroLinkInfo> getLinkInfos (int macroIndex) const;
    juce::String getLinkDisplayName (const juce::String& paramID) const;

    bool isHold (int macroIndex) const;
    void setHold (int macroIndex, bool shouldHold);
    // Any thread: reads only the fixed switch IDs and the atomic hold flags.
    bool isHoldMacroParam (const juce::String& paramID) const noexcept;

    static bool isMacroParamID (const juce::String& paramID);
    static juce::String getMacroParamID (int macroIndex);

    void setParameterValue (const juce::String& paramID, float value);
    void engageLink (int macroIndex, const MacroLink& link, bool apply);
    void disengageLink (int macroIndex, const juce::String& paramID);

    void saveLinks();
    void loadLinks();
    static juce::File getMacroLinksFile();

private:
    struct EngagedParameter
    {
        float savedValue = 0.0f;
        std::vector<int> stack;   // the last macro owns the parameter
    };

    static bool isValidIndex (int macroIndex) noexcept { return macroIndex >= 0 && macroIndex < numMacros; }
    juce::RangedAudioParameter* findParameter (const juce::String& paramID) const;

    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    std::array<MacroSlot, numMacros> slots;
    std::map<juce::String, EngagedParameter> engaged;
    bool initialised = false;
    std::array<std::atomic<bool>, numMacros> holdFlags;
    std::array<juce::String, numMacros> macroParamIDs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroEngine)
};
