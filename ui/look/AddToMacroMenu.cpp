#include "AddToMacroMenu.h"

#include "Contrast.h"
#include "PopupTracking.h"
#include "Themes.h"
#include "engines/MacroEngine.h"
#include "engines/MacroNamesStore.h"

namespace
{
class AddMenuContent final : public juce::Component
{
public:
    AddMenuContent (juce::Component& controlIn, const juce::StringArray& ids, MacroEngine& engine)
        : control (&controlIn), paramIDs (ids), macroEngine (engine)
    {
        const auto membership = describeMacroMembership (paramIDs, macroEngine);
        showsMembership = membership.isNotEmpty();

        if (showsMembership)
        {
            membershipLabel.setText ("In: " + membership, juce::dontSendNotification);
            membershipLabel.setFont (juce::Font (10.0f, juce::Font::plain));
            membershipLabel.setColour (juce::Label::textColourId, withContrastAgainst (getCurrentTheme()[Palette::mutedText],
                                                                                       getCallOutBodyColour(), smallTextContrast));
            membershipLabel.setJustificationType (juce::Justification::centred);
            addAndMakeVisible (membershipLabel);
        }

        addButton.onClick = [this] { openPicker(); };
        addAndMakeVisible (addButton);

        setSize (175, showsMembership ? 62 : 42);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (8);
        if (showsMembership)
            membershipLabel.setBounds (area.removeFromTop (18));
        addButton.setBounds (area.removeFromTop (26));
    }

private:
    void openPicker()
    {
        // Closing the call-out may delete this component, so everything needed afterwards is first
        // taken into locals. The IDs are copied; the engine reference refers to an object outside
        // this one.
        auto* target = control.getComponent();
        const auto ids = paramIDs;
        auto& engine = macroEngine;

        dismissEnclosingCallOut (*this);

        // The picker is anchored to the control, so it does not open once the control is gone.
        if (target != nullptr && ! ids.isEmpty())
            showMacroPicker (*target, ids, engine);
    }

    juce::Component::SafePointer<juce::Component> control;
    juce::StringArray paramIDs;
    MacroEngine& macroEngine;
    bool showsMembership = false;
    juce::Label membershipLabel;
    juce::TextButton addButton { "Add to Macro..." };
};

class PickerContent final : public juce::Component
{
public:
    PickerContent (juce::Component& controlIn, const juce::StringArray& ids, MacroEngine& engine)
        : control (&controlIn), paramIDs (ids), macroEngine (engine)
    {
        const auto& theme = getCurrentTheme();

        juce::StringArray names;
        for (const auto& id : paramIDs)
            names.add (macroEngine.getLinkDisplayName (id));

        headerLabel.setText ("Add  " + names.joinIntoString (" + ") + "  to which macro?", juce::dontSendNotification);
        headerLabel.setFont (juce::Font (11.0f, juce::Font::bold));
        headerLabel.setColour (juce::Label::textColourId, theme[Palette::text]);
        headerLabel.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (headerLabel);

        const auto macroNames = loadMacroNames();
        for (int i = 0; i < MacroEngine::numMacros; ++i)
        {
            auto* button = macroButtons.add (std::make_unique<juce::TextButton> (macroNames[i]));

            // Macros that already hold every one of the IDs stand out.
            const bool linksAll = std::all_of (paramIDs.begin(), paramIDs.end(),
                                               [&] (const juce::String& id) { return macroEngine.hasLink (i, id); });
            if (linksAll && ! paramIDs.isEmpty())
            {
                const auto fill = theme[Palette::onColour].darker (0.35f);
                button->setColour (juce::TextButton::buttonColourId, fill);
                // White can fall to 3 : 1 on a bright theme's darkened on colour: there it turns dark.
                button->setColour (juce::TextButton::textColourOffId, withContrastAgainst (theme[Palette::textOn], fill, minimumTextContrast));
            }

            button->onClick = [this, i] { addToMacro (i); };
            addAndMakeVisible (button);
        }

        noteLabel.setText ("Saves the control's current value as this macro's ON setting. Turning the macro off puts it back.",
                           juce::dontSendNotification);
        noteLabel.setFont (juce::Font (10.0f, juce::Font::plain));
        noteLabel.setColour (juce::Label::textColourId, withContrastAgainst (theme[Palette::mutedText], getCallOutBodyColour(),
                                                                             smallTextContrast));
        noteLabel.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (noteLabel);

        setSize (302, 198);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);
        headerLabel.setBounds (area.removeFromTop (30));
        area.removeFromTop (6);
        // The button rows start here, at y = 46: a margin of 10, the 30 px header and a gap of 6.
        const int y0 = area.getY();

        // Four columns 72 px apart with 66 px buttons end at 10 + 216 + 66 = 292, which leaves the
        // same 10 px margin in the 302 px width. Button 5 lands at x = 82, y = 84.
        for (int i = 0; i < macroButtons.size(); ++i)
            macroButtons[i]->setBounds (10 + (i % 4) * 72, y0 + (i / 4) * 38, 66, 32);

        // Three rows of 38 px, room for twelve buttons. The note gets the last 28 px, so a fourth
        // row would need a taller size in the constructor.
        area.removeFromTop (114);
        noteLabel.setBounds (area);
    }

private:
    void addToMacro (int macroIndex)
    {
        // With the control gone nothing is linked, but the call-out still closes.
        if (control != nullptr)
            for (const auto& id : paramIDs)
                macroEngine.addLink (macroIndex, id);

        dismissEnclosingCallOut (*this);
    }

    juce::Component::SafePointer<juce::Component> control;
    juce::StringArray paramIDs;
    MacroEngine& macroEngine;
    juce::Label headerLabel;
    juce::Label noteLabel;
    juce::OwnedArray<juce::TextButton> macroButtons;
};
} // namespace

// Lists each macro that holds at least one of the IDs, in macro order, whereas the picker
// highlights a macro only if it holds all of them. If macro 0 holds the first ID and macro 3 the
// second, both are named. No links, or no IDs, give an empty string, which AddMenuContent takes as
// the sign to leave out its line.
juce::String describeMacroMembership (const juce::StringArray& paramIDs, const MacroEngine& macroEngine)
{
    juce::StringArray names;
    for (int macro = 0; macro < MacroEngine::numMacros; ++macro)
    {
        const bool linked = std::any_of (paramIDs.begin(), paramIDs.end(),
                                         [&] (const juce::String& id) { return macroEngine.hasLink (macro, id); });
        if (linked)
            names.add (loadMacroNames()[macro]);
    }
    return names.joinIntoString (", ");
}

// Builds the content without opening a call-out; the caller owns the result.
std::unique_ptr<juce::Component> createAddMenuContent (juce::Component& control, const juce::StringArray& paramIDs,
                                                       MacroEngine& macroEngine)
{
    return std::make_unique<AddMenuContent> (control, paramIDs, macroEngine);
}

// The same for the picker, whose class is likewise private to this source file.
std::unique_ptr<juce::Component> createPickerContent (juce::Component& control, const juce::StringArray& paramIDs,
                                                      MacroEngine& macroEngine)
{
    return std::make_unique<PickerContent> (control, paramIDs, macroEngine);
}

// Entry point for the first step. With no IDs there is nothing to link, so no call-out opens.
void showAddToMacroMenu (juce::Component& control, const juce::StringArray& paramIDs, MacroEngine& macroEngine)
{
    if (! paramIDs.isEmpty())
        launchCallOut (createAddMenuContent (control, paramIDs, macroEngine), control);
}

// Called by the first step's button, and can also be called directly to skip that step.
void showMacroPicker (juce::Component& control, const juce::StringArray& paramIDs, MacroEngine& macroEngine)
{
    if (! paramIDs.isEmpty())
        launchCallOut (createPickerContent (control, paramIDs, macroEngine), control);
}
