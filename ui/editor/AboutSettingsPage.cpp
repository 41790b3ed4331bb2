/*
 * Fills a settings page with fixed version facts and keeps the line about the update check
 * current. The constructor sets up the labels and runs timerCallback() once before the timer
 * starts; after that each tick reads the processor's checker and rewrites the status, the notes
 * and the download button. updateShown carries the answer from a tick to resized(), which gives
 * the button and the notes space only while it is true. A click on the button asks the checker for
 * the address afresh, as the page keeps none.
 */
#include "AboutSettingsPage.h"

#include "ui/look/DesktopServices.h"
#include "ui/look/UiFont.h"

namespace
{
constexpr int inset = 16, rowHeight = 24, gap = 8, nameWidth = 140, notesHeight = 48, buttonRowHeight = 28,
              buttonWidth = 140;
} // namespace

// The processor is kept by reference and read on each tick and download click, so it must outlive
// the page.
AboutSettingsPage::AboutSettingsPage (VelmorAudioProcessor& p)
    : processor (p), theme (getCurrentTheme())
{
    const auto setUpLabel = [this] (juce::Label& label, const juce::String& id, const juce::String& text,
                                    float fontHeight, int paletteEntry)
    {
        label.setComponentID (id);
        label.setText (text, juce::dontSendNotification);
        label.setFont (getUiFont (fontHeight));
        label.setColour (juce::Label::textColourId, theme[paletteEntry]);
        label.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    };

    setUpLabel (versionName, "versionName", "VELMOR Version", 11.0f, Palette::labelText);
    setUpLabel (versionValue, "versionValue", UpdateChecker::getCurrentVersion(), 12.0f, Palette::text);
    setUpLabel (buildName, "buildName", "Build Number", 11.0f, Palette::labelText);
    setUpLabel (buildValue, "buildValue", "dev-build", 12.0f, Palette::text);
    setUpLabel (frameworkName, "frameworkName", "JUCE Version", 11.0f, Palette::labelText);
    // The framework this build was made with, not a fixed text.
    setUpLabel (frameworkValue, "frameworkValue", juce::SystemStats::getJUCEVersion(), 12.0f, Palette::text);
    setUpLabel (updateName, "updateName", "Update Status", 11.0f, Palette::labelText);
    setUpLabel (updateStatus, "updateStatus", "Checking...", 12.0f, Palette::text);

    downloadButton.setComponentID ("downloadButton");
    downloadButton.onClick = [this] { openDownloadPage(); };
    addChildComponent (downloadButton);

    // setUpLabel() shows its label and centres the text vertically. Notes can run over several
    // lines and may be absent, so both settings are overridden here.
    setUpLabel (releaseNotes, "releaseNotes", {}, 10.5f, Palette::labelText);
    releaseNotes.setJustificationType (juce::Justification::topLeft);
    releaseNotes.setVisible (false);

    for (auto* button : { &diagnosticsButton, &creditsButton })
    {
        button->setEnabled (false);
        addAndMakeVisible (*button);
    }
    diagnosticsButton.setComponentID ("diagnosticsButton");
    creditsButton.setComponentID ("creditsButton");

    // The first tick shows the checker's current result at once.
    timerCallback();
    // The call above may already have set updateShown and laid out a page that has no size yet.
    // The next change of size runs resized() again with the right flag.
    startTimer (pollIntervalMs);
}

AboutSettingsPage::~AboutSettingsPage()
{
    // The labels are destroyed before the Timer base class, and timerCallback() writes to them, so
    // the ticks end first.
    stopTimer();
}

void AboutSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (getThemeSurfaceColour());
}

void AboutSettingsPage::setStatus (const juce::String& text, int paletteEntry)
{
    updateStatus.setText (text, juce::dontSendNotification);
    updateStatus.setColour (juce::Label::textColourId, theme[paletteEntry]);
}

void AboutSettingsPage::timerCallback()
{
    const auto& checker = processor.updateChecker;

    // The flags are published after the texts and completion last: read completion first.
    if (! checker.isCheckComplete())
    {
        setStatus ("Checking...", Palette::text);
        downloadButton.setVisible (false);
        releaseNotes.setVisible (false);
        return;
    }

    // Read once, so that the status, the button, the notes and updateShown agree within one tick.
    const bool available = checker.isUpdateAvailable();

    if (available)
    {
        setStatus ("Update available: v" + checker.getLatestVersion(), Palette::accent);
        releaseNotes.setText (checker.getReleaseNotes(), juce::dontSendNotification);
    }
    else
    {
        // Only a check that answered may say "up to date".
        if (! checker.isServiceConfigured())
            setStatus ("Update checks are off", Palette::text);
        else if (checker.isCheckFailed())
            setStatus ("Couldn't check for updates", Palette::text);
        else
            setStatus ("You're up to date", Palette::text);

        releaseNotes.setText ({}, juce::dontSendNotification);
    }

    downloadButton.setVisible (available);
    releaseNotes.setVisible (available && releaseNotes.getText().isNotEmpty());

    // Showing or hiding a child does not lay the page out again, so a flip of the answer does it
    // here. The notes' text and updateShown must be set before, because resized() reads both.
    if (available != updateShown)
    {
        updateShown = available;
        resized();
    }
}

void AboutSettingsPage::openDownloadPage()
{
    // The address goes to the web browser: it is judged again at the click.
    const auto address = processor.updateChecker.getDownloadUrl();

    if (UpdateChecker::isAcceptableDownloadUrl (address))
        getDesktopServices().openUrl (juce::URL (address));
}

// Stacks the rows from the top by cutting strips off one rectangle, so the order of the cuts is
// the order on screen. Without an update the page needs 204 units of height, insets included; the
// button row adds 32 and the notes 56, which makes 292.
void AboutSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (inset);
    const int columnWidth = area.getWidth();

    const std::pair<juce::Label*, juce::Label*> rows[] = { { &versionName, &versionValue },
                                                            { &buildName, &buildValue },
                                                            { &frameworkName, &frameworkValue } };
    for (auto [name, value] : rows)
    {
        auto line = area.removeFromTop (rowHeight);
        // A page 400 wide has a column of 368: 140 for the name and 228 for the value. In a column
        // under 140 the name takes it all and the value gets no width.
        name->setBounds (line.removeFromLeft (juce::jmin (columnWidth, nameWidth)));
        value->setBounds (line);
        area.removeFromTop (gap);
    }

    area.removeFromTop (gap);

    auto updateRow = area.removeFromTop (rowHeight);
    updateName.setBounds (updateRow.removeFromLeft (juce::jmin (columnWidth, nameWidth)));
    updateStatus.setBounds (updateRow);
    area.removeFromTop (gap);

    // Beside the status the button would leave it too little room to name the new version: it
    // takes a row of its own under it.
    if (updateShown)
    {
        auto buttonLine = area.removeFromTop (rowHeight);
        downloadButton.setBounds (buttonLine.removeFromRight (juce::jmin (buttonLine.getWidth(), buttonWidth)));
        area.removeFromTop (gap);
    }

    // The same condition as the notes' visibility in timerCallback(), so empty notes leave no
    // blank strip.
    if (updateShown && releaseNotes.getText().isNotEmpty())
    {
        releaseNotes.setBounds (area.removeFromTop (notesHeight));
        area.removeFromTop (gap);
    }

    area.removeFromTop (gap);
    auto buttonRow = area.removeFromTop (buttonRowHeight);
    diagnosticsButton.setBounds (buttonRow.removeFromLeft (juce::jmin (columnWidth, buttonWidth)));
    buttonRow.removeFromLeft (gap);
    // The second button takes what the first leaves: a column of 200 gives 140, the gap of 8, then
    // 52.
    creditsButton.setBounds (buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), buttonWidth)));
}
