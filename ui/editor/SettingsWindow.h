#pragma once

#include "AboutSettingsPage.h"
#include "GeneralSettingsPage.h"
#include "ui/look/VelmorLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PopupOwner;

// The settings window: a top-level window of its own with the "General" and "About" tabs. At
// most one is open per opener, which keeps only a safe pointer to it; it deletes itself when
// closed. Its pages refer to the processor, so whoever holds the safe pointer closes it
// (closeSettingsWindow) before the processor can go.
class SettingsWindow : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    static constexpr int defaultWidth = 480;
    static constexpr int defaultHeight = 464;

    class Content : public juce::Component
    {
    public:
        static constexpr int tabColumnWidth = 120;

        Content (juce::AudioProcessorValueTreeState&, SoundboardEngine&, VelmorAudioProcessor&);

        void addTab (const juce::String& name, juce::Component& page);
        void selectTab (int index);
        int getSelectedTab() const noexcept { return selectedTab; }

        void paint (juce::Graphics&) override;
        void resized() override;

        GeneralSettingsPage& getGeneralPage() noexcept { return generalPage; }
        AboutSettingsPage& getAboutPage() noexcept { return aboutPage; }
        juce::TextButton* getTabButton (int index) const noexcept { return tabButtons[index]; }

    private:
        juce::OwnedArray<juce::TextButton> tabButtons;
        juce::Array<juce::Component*> pages;
        GeneralSettingsPage generalPage;
        AboutSettingsPage aboutPage;
        int selectedTab = 0;
        // The window is not part of the editor: it shows its controls' help texts itself.
        juce::TooltipWindow tooltips { this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    SettingsWindow (juce::AudioProcessorValueTreeState&, SoundboardEngine&, VelmorAudioProcessor&);
    ~SettingsWindow() override;

    void closeButtonPressed() override;

    Content& getContent() const noexcept { return *content; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    VelmorLookAndFeel lookAndFeel;
    Content* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

// Brings the open window to the front, or opens a new one (480 × 464, centred on the screen) and
// stores it in the caller's safe pointer. With an owner the window is also tracked there, so that
// it closes with the editor.
void openSettingsWindow (juce::AudioProcessorValueTreeState&, SoundboardEngine&, VelmorAudioProcessor&,
                         juce::Component::SafePointer<SettingsWindow>& window, PopupOwner* owner = nullptr);

// Deletes the window the safe pointer still points at. The holder calls it when it goes: the
// window's pages refer to the processor, and a reopened editor must not find a second one.
void closeSettingsWindow (juce::Component::SafePointer<SettingsWindow>& window);
