/*
 * Builds a separate top-level window with a column of tab buttons beside one visible page, and
 * manages its lifetime. A tab click goes through the button's radio group to selectTab, which
 * switches page visibility. The window deletes itself when closed, so openers hold it through a
 * safe pointer that turns null by then; the open and close functions both rely on that. Theme
 * changes reach the window as a listener and are passed down to its controls.
 */
#include "SettingsWindow.h"

#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"

namespace
{
constexpr int tabSlotHeight = 32, tabInset = 4, tabButtonInsetY = 2;
} // namespace

//==============================================================================
SettingsWindow::Content::Content (juce::AudioProcessorValueTreeState& tree, SoundboardEngine& soundboard,
                                  VelmorAudioProcessor& processor)
    : generalPage (tree, soundboard, processor), aboutPage (processor)
{
    addTab ("General", generalPage);
    addTab ("About", aboutPage);

    tabButtons.getFirst()->setToggleState (true, juce::dontSendNotification);

    for (int i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (i == selectedTab);

    setSize (defaultWidth, defaultHeight);
    resized();
}

// A button and its page share one index, so both arrays must grow together. The page is only
// referenced, not owned, and starts hidden.
void SettingsWindow::Content::addTab (const juce::String& name, juce::Component& page)
{
    const int index = pages.size();
    auto* button = tabButtons.add (std::make_unique<juce::TextButton> (name));
    button->setComponentID ("tab" + name);
    button->setClickingTogglesState (true);
    button->setRadioGroupId (1);
    // The framework also "clicks" the button that the radio group switches off: only the one
    // switched on selects.
    button->onClick = [this, index, button]
    {
        if (button->getToggleState())
            selectTab (index);
    };
    addAndMakeVisible (button);

    pages.add (&page);
    addChildComponent (page);
}

// The index must belong to a tab: with any other, no button is switched on and every page is
// hidden.
void SettingsWindow::Content::selectTab (int index)
{
    selectedTab = index;

    // Chosen by a caller rather than a click, the tab button still shows which page is up.
    if (auto* button = tabButtons[index])
        button->setToggleState (true, juce::dontSendNotification);

    for (int i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (i == index);

    resized();
}

void SettingsWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (getThemeBackgroundColour());
}

void SettingsWindow::Content::resized()
{
    // At a width of 480 the column takes 120 and the pages 360; the limit keeps the page width
    // from going negative in a narrower window.
    const int tabColumn = juce::jmin (getWidth(), tabColumnWidth);
    auto slots = juce::Rectangle<int> (0, 0, tabColumn, getHeight()).withTrimmedTop (tabInset);

    // The first slot starts at y 4, giving a button at (4, 6) of 112 x 28; the second button
    // follows at y 38.
    for (auto* button : tabButtons)
        button->setBounds (slots.removeFromTop (tabSlotHeight).reduced (tabInset, tabButtonInsetY));

    // Hidden pages are laid out too, so each already has its bounds when its tab is chosen.
    for (auto* page : pages)
        page->setBounds (tabColumn, 0, getWidth() - tabColumn, getHeight());
}

//==============================================================================
SettingsWindow::SettingsWindow (juce::AudioProcessorValueTreeState& tree, SoundboardEngine& soundboard,
                                VelmorAudioProcessor& processor)
    : juce::DocumentWindow ("VELMOR Settings", getThemeBackgroundColour(), juce::DocumentWindow::closeButton, true)
{
    setLookAndFeel (&lookAndFeel);
    addThemeListener (this);

    setUsingNativeTitleBar (true);
    setResizable (false, false);

    content = new Content (tree, soundboard, processor);
    // The window takes ownership and sizes itself to the content; the member stays a plain pointer
    // for getContent.
    setContentOwned (content, true);
    setVisible (true);
}

SettingsWindow::~SettingsWindow()
{
    removeThemeListener (this);
    // The pages go first (their timer with them), then the look they were drawn with.
    clearContentComponent();
    content = nullptr;
    // The look is a member and dies before the base class does, so the window must let go of it
    // here.
    setLookAndFeel (nullptr);
}

void SettingsWindow::closeButtonPressed()
{
    // Requires a window created with new; nothing may touch its members after this.
    delete this;
}

void SettingsWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Buttons, combo boxes and backgrounds follow the theme; the pages' labels keep their colours.
    lookAndFeel.applyThemeColours();
    setBackgroundColour (getThemeBackgroundColour());
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void openSettingsWindow (juce::AudioProcessorValueTreeState& tree, SoundboardEngine& soundboard,
                         VelmorAudioProcessor& processor, juce::Component::SafePointer<SettingsWindow>& window,
                         PopupOwner* owner)
{
    // Null before the first opening and again after the window has closed itself, so both cases
    // lead to a new one.
    if (window != nullptr)
    {
        window->toFront (true);
        return;
    }

    auto* newWindow = new SettingsWindow (tree, soundboard, processor);
    newWindow->centreWithSize (SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
    window = newWindow;

    if (owner != nullptr)
        owner->trackPopup (*newWindow);
}

void closeSettingsWindow (juce::Component::SafePointer<SettingsWindow>& window)
{
    // Does nothing if the window has already gone, as the safe pointer then yields null.
    delete window.getComponent();
    window = nullptr;
}
