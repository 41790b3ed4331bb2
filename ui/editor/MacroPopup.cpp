/*
 * Builds the content of a macro's popup: rename, toggle or hold mode, the MIDI and hotkey bindings
 * of its switch, and the list of linked settings. Mode clicks and deletions go to the macro
 * engine, and the display is then read back from it, so the popup keeps no copy of the mode or the
 * link count. Rename and binding clicks do their work and then close the popup. A deletion is put
 * off until the click is over, after which the list rebuilds its rows and tells the popup to
 * update the header.
 */
#include "MacroPopup.h"

#include "engines/HotkeyLearnEngine.h"
#include "engines/MacroEngine.h"
#include "engines/MidiLearnEngine.h"
#include "ui/look/Contrast.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"

namespace
{
// Guards the engine queries for mode and link count; an index out of range shows as "Toggle" with
// no links.
bool isMacroIndex (int macroIndex)
{
    return macroIndex >= 0 && macroIndex < MacroEngine::numMacros;
}

// Knows nothing of the engine or the macro: a click on "Delete" just calls the function the list
// gave it.
class LinkRow final : public juce::Component
{
public:
    LinkRow (const MacroLinkInfo& info, std::function<void()> onDelete)
    {
        auto text = info.displayName;
        // A name "Gain" with the value "-6 dB" reads "Gain  (-6 dB)"; without a value text the
        // name stands alone.
        if (info.valueText.isNotEmpty())
            text << "  (" << info.valueText << ")";

        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (11.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, getThemeColour (Palette::text));
        label.setJustificationType (juce::Justification::centredLeft);
        // A long text is squeezed to 80% of its width before it is cut short.
        label.setMinimumHorizontalScale (0.8f);
        addAndMakeVisible (label);

        // Delete keeps its red, which the framework's key face leaves at about 3 : 1: the key darkens
        // instead, as RESET's does.
        const juce::Colour red (0xffff0000);
        deleteButton.setColour (juce::TextButton::textColourOffId, red);
        deleteButton.setColour (juce::TextButton::buttonColourId, withFaceDarkenedFor (getCallOutBodyColour(), red, minimumTextContrast));
        deleteButton.onClick = std::move (onDelete);
        addAndMakeVisible (deleteButton);
    }

    // In a row 240 wide and 26 high, the key takes x 188 to 240, the label 0 to 184, and both are
    // 22 high. In a row narrower than 52 the key takes the full width and the label gets none; the
    // clamps keep sizes from going negative.
    void resized() override
    {
        const int width = juce::jmax (getWidth(), 0);
        const int height = juce::jmax (getHeight() - 4, 0);
        const int deleteWidth = juce::jmin (width, 52);
        deleteButton.setBounds (width - deleteWidth, 2, deleteWidth, height);
        label.setBounds (0, 2, juce::jmax (0, width - deleteWidth - 4), height);
    }

private:
    juce::Label label;
    juce::TextButton deleteButton { "Delete" };

    JUCE_DECLARE_NON_COPYABLE (LinkRow)
};

// Rows are rebuilt from the engine on each refresh instead of being edited one by one, so their
// order and values follow what the engine reports. The engine is held by reference and must
// outlive the list.
class LinkList final : public juce::Component
{
public:
    static constexpr int rowHeight = 26;

    LinkList (MacroEngine& engine, int index, std::function<void()> changed)
        : macroEngine (engine), macroIndex (index), onChanged (std::move (changed))
    {
    }

    // Deletes all rows first, so it must not run inside a row's own callback. The height follows
    // the number of links but stays at least one row: five links give 130, which just fills the
    // popup's viewport, and a sixth makes it scroll.
    void refresh (int width)
    {
        rows.clear();

        int y = 0;
        for (const auto& info : macroEngine.getLinkInfos (macroIndex))
        {
            // The id is copied into the callback because info lasts just for this pass of the
            // loop, while the row lives on.
            auto* row = rows.add (std::make_unique<LinkRow> (info, [this, id = info.paramID] { postDelete (id); }));
            addAndMakeVisible (*row);
            row->setBounds (0, y, width, rowHeight);
            y += rowHeight;
        }

        setSize (width, juce::jmax (y, rowHeight));
        repaint();
    }

private:
    // Refreshing deletes the row whose "Delete" is being clicked: the work waits until its click is over.
    void postDelete (const juce::String& paramID)
    {
        // The popup may close before the message arrives, hence the safe pointer. The id is
        // captured as a copy, since the string passed in belongs to the row's callback and goes
        // away with the row.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<LinkList> (this), paramID]
        {
            if (safe == nullptr)
                return;

            // The link goes first, then the rows, then the owner is told: both the rows and the
            // header count are read from the engine and would otherwise still include the removed
            // link.
            safe->macroEngine.removeLink (safe->macroIndex, paramID);
            safe->refresh (safe->getWidth());
            if (safe->onChanged)
                safe->onChanged();
        });
    }

    MacroEngine& macroEngine;
    int macroIndex;
    std::function<void()> onChanged;
    juce::OwnedArray<LinkRow> rows;

    JUCE_DECLARE_NON_COPYABLE (LinkList)
};

class MacroButtonPopupContent final : public juce::Component
{
public:
    // The MIDI and hotkey engines are not stored as members, but the click handlers capture them
    // by reference, so both must outlive the popup, as must the macro engine. The switch's
    // parameter ID is copied into each handler.
    MacroButtonPopupContent (std::function<void()> onRename, MidiLearnEngine& midi, HotkeyLearnEngine& hotkeys,
                             MacroEngine& engine, int index, const juce::String& switchParamID)
        : macroEngine (engine), macroIndex (index)
    {
        const auto onColour = getThemeColour (Palette::onColour);
        const auto textColour = getThemeColour (Palette::text);
        // The mode caption, the binding lines and the empty list's note are small: the theme's muted grey
        // is lifted just enough to read on the call-out's body.
        const auto mutedText = withContrastAgainst (getThemeColour (Palette::mutedText), getCallOutBodyColour(), smallTextContrast);
        // The chosen mode's text on the theme's bright on colour: white there can fall to 2 : 1.
        const auto textOn = withContrastAgainst (getThemeColour (Palette::textOn), onColour, minimumTextContrast);
        outlineColour = getThemeColour (Palette::outline);

        renameButton.onClick = [this, onRename = std::move (onRename)]
        {
            // onRename is outside code that may bring this popup to an end, so the popup is
            // checked for before closePopup uses it.
            juce::Component::SafePointer<MacroButtonPopupContent> safe (this);
            if (onRename)
                onRename();
            if (safe != nullptr)
                closePopup();
        };
        addAndMakeVisible (renameButton);

        modeLabel.setFont (juce::Font (10.0f, juce::Font::plain));
        modeLabel.setColour (juce::Label::textColourId, mutedText);
        modeLabel.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (modeLabel);

        for (auto* button : { &toggleButton, &holdButton })
        {
            // The buttons do not flip themselves on a click. Which one is lit is set by
            // updateModeButtons from the engine, so clicking the mode already chosen leaves it
            // lit.
            button->setClickingTogglesState (false);
            button->setColour (juce::TextButton::buttonOnColourId, onColour);
            button->setColour (juce::TextButton::textColourOnId, textOn);
            addAndMakeVisible (*button);
        }
        toggleButton.onClick = [this] { macroEngine.setHold (macroIndex, false); updateModeButtons(); };
        holdButton.onClick = [this] { macroEngine.setHold (macroIndex, true); updateModeButtons(); };
        updateModeButtons();

        // The binding text is read once, here. It decides both the caption and the action of the
        // button, and is not updated while the popup is open.
        setUpBindingRow (midiLabel, midiButton, midi.getParameterBindingText (switchParamID), "Remove MIDI Learn", "MIDI Learn",
                         mutedText, [&midi, switchParamID] { midi.removeParameterBindings (switchParamID); },
                         [&midi, switchParamID] { midi.startLearningParameter (switchParamID); });
        setUpBindingRow (hotkeyLabel, hotkeyButton, hotkeys.getParameterBindingText (switchParamID), "Remove Hotkey", "Hotkey Learn",
                         mutedText, [&hotkeys, switchParamID] { hotkeys.removeParameterBindings (switchParamID); },
                         [&hotkeys, switchParamID] { hotkeys.startLearningParameter (switchParamID); });

        linkedHeader.setFont (juce::Font (11.0f, juce::Font::bold));
        linkedHeader.setColour (juce::Label::textColourId, textColour);
        linkedHeader.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (linkedHeader);

        emptyNote.setFont (juce::Font (10.0f, juce::Font::plain));
        emptyNote.setColour (juce::Label::textColourId, mutedText);
        emptyNote.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (emptyNote);

        // The callback may capture this directly, because the popup owns the list and the list
        // guards its delayed work itself.
        linkList = std::make_unique<LinkList> (macroEngine, macroIndex, [this] { updateHeader(); });
        // A provisional width: setSize below leads to resized(), which refreshes the list again if
        // the viewport leaves it a different width.
        linkList->refresh (240);

        // False leaves ownership with linkList; if the viewport owned the list too, it would be
        // deleted twice.
        viewport.setViewedComponent (linkList.get(), false);
        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);

        updateHeader();
        // The height is the exact sum of resized()'s rows and gaps, 316, plus the margin of 10 at
        // top and bottom, so a change to a row there needs the same change here. This call comes
        // last because resized() uses linkList, which must exist by then.
        setSize (270, 336);
    }

    // The viewport lets go of the list before the list is deleted, so it is not left showing a
    // component that is being destroyed.
    ~MacroButtonPopupContent() override
    {
        viewport.setViewedComponent (nullptr, false);
        linkList.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (outlineColour);
        // Drawn one pixel outside the viewport, because child components paint over their parent
        // and would cover a frame inside those bounds.
        g.drawRect (viewport.getBounds().expanded (1), 1);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);

        renameButton.setBounds (area.removeFromTop (26));
        area.removeFromTop (8);

        auto modeRow = area.removeFromTop (22);
        modeLabel.setBounds (modeRow.removeFromLeft (36));
        // At the popup's width of 270 the row is 250 wide. The caption takes 36 and each button
        // gets half of the remaining 214, less 2 on either side: 103.
        toggleButton.setBounds (modeRow.removeFromLeft (modeRow.getWidth() / 2).reduced (2, 0));
        holdButton.setBounds (modeRow.reduced (2, 0));
        area.removeFromTop (8);

        midiLabel.setBounds (area.removeFromTop (16));
        midiButton.setBounds (area.removeFromTop (26));
        area.removeFromTop (8);

        hotkeyLabel.setBounds (area.removeFromTop (16));
        hotkeyButton.setBounds (area.removeFromTop (26));
        area.removeFromTop (10);

        linkedHeader.setBounds (area.removeFromTop (20));
        viewport.setBounds (area.removeFromTop (130));
        // The note shares the viewport's area and is shown just when the link count is 0, so there
        // are no rows to overlap it.
        emptyNote.setBounds (viewport.getBounds().reduced (2));

        // Room for the scroll bar is kept free even when it is not showing, so it does not cover
        // the "Delete" keys once it appears. The comparison avoids rebuilding all rows when the
        // width has not changed.
        const int listWidth = viewport.getWidth() - viewport.getScrollBarThickness();
        if (linkList->getWidth() != listWidth)
            linkList->refresh (listWidth);
    }

private:
    // Serves both the MIDI and the hotkey row. An empty binding text means unbound: the label then
    // says "Not bound" and the button offers learning instead of removal.
    void setUpBindingRow (juce::Label& label, juce::TextButton& button, const juce::String& bindingText,
                          const juce::String& removeText, const juce::String& learnText, juce::Colour textColour,
                          std::function<void()> remove, std::function<void()> learn)
    {
        const bool bound = bindingText.isNotEmpty();
        label.setText (bound ? bindingText : "Not bound", juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (10.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (label);

        button.setButtonText (bound ? removeText : learnText);
        // The click does what the button says, whatever binding has come or gone since the popup opened.
        button.onClick = [this, action = bound ? std::move (remove) : std::move (learn)]
        {
            action();
            closePopup();
        };
        addAndMakeVisible (button);
    }

    // Lights exactly one of the two buttons, without notification, so that setting the state does
    // not count as a click.
    void updateModeButtons()
    {
        const bool hold = isMacroIndex (macroIndex) && macroEngine.isHold (macroIndex);
        toggleButton.setToggleState (! hold, juce::dontSendNotification);
        holdButton.setToggleState (hold, juce::dontSendNotification);
    }

    // Runs when the popup opens and after each deletion. Three links give "Linked settings (3)";
    // removing the last one brings the note back.
    void updateHeader()
    {
        const int count = isMacroIndex (macroIndex) ? macroEngine.getNumLinks (macroIndex) : 0;
        linkedHeader.setText ("Linked settings (" + juce::String (count) + ")", juce::dontSendNotification);
        emptyNote.setVisible (count == 0);
    }

    // This is the last call in each handler that uses it, so those handlers touch nothing of the
    // popup after asking for it to close.
    void closePopup() { dismissEnclosingCallOut (*this); }

    MacroEngine& macroEngine;
    int macroIndex;
    juce::TextButton renameButton { "Rename..." };
    juce::Label modeLabel { {}, "Mode" };
    juce::TextButton toggleButton { "Toggle" };
    juce::TextButton holdButton { "Hold" };
    juce::Label midiLabel;
    juce::TextButton midiButton;
    juce::Label hotkeyLabel;
    juce::TextButton hotkeyButton;
    juce::Label linkedHeader;
    juce::Label emptyNote { {}, "Nothing linked yet. Right-click any knob, slider or toggle and choose Add to Macro." };
    juce::Viewport viewport;
    std::unique_ptr<LinkList> linkList;
    juce::Colour outlineColour;

    JUCE_DECLARE_NON_COPYABLE (MacroButtonPopupContent)
};
} // namespace

// The caller owns the returned component and must keep the three engines alive for as long as it
// exists.
std::unique_ptr<juce::Component> createMacroPopupContent (std::function<void()> onRename, MidiLearnEngine& midiLearnEngine,
                                                          HotkeyLearnEngine& hotkeyLearnEngine, MacroEngine& macroEngine,
                                                          int macroIndex, const juce::String& switchParamID)
{
    return std::make_unique<MacroButtonPopupContent> (std::move (onRename), midiLearnEngine, hotkeyLearnEngine, macroEngine,
                                                      macroIndex, switchParamID);
}
