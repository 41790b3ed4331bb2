#include "PluginEditor.h"

#include "ui/look/Themes.h"

namespace
{
std::function<float()> levelOf (const std::atomic<float>& meter)
{
    return [&meter] { return meter.load (std::memory_order_relaxed); };
}
} // namespace

VelmorAudioProcessorEditor::VelmorAudioProcessorEditor (VelmorAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      velmorProcessor (p),
      mainView (p.apvts, levelOf (p.inputLevelDb), levelOf (p.outputLevelDb), p.soundboard, p)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (mainView);
    addThemeListener (this);

    // Grabbing here would do nothing: the editor is not on screen yet (see FocusOnShow).
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    setResizable (false, false);
    setSize (defaultWidth, defaultHeight);
    repaint();

    startTimer (updatePollMs);
}

VelmorAudioProcessorEditor::~VelmorAudioProcessorEditor()
{
    // Open menus go before the controls their actions point at.
    closeAll();

    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    removeThemeListener (this);
    setLookAndFeel (nullptr);
    updateNotice.reset();
}

void VelmorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getThemeBackgroundColour());
}

void VelmorAudioProcessorEditor::resized()
{
    mainView.setBounds (getLocalBounds());
}

bool VelmorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return velmorProcessor.hotkeys.handleKeyDown (key, velmorProcessor.apvts);
}

bool VelmorAudioProcessorEditor::keyStateChanged (bool)
{
    velmorProcessor.hotkeys.handleKeyUp();
    return false;
}

void VelmorAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    lookAndFeel.applyThemeColours();
    sendLookAndFeelChange();
    repaint();
}

void VelmorAudioProcessorEditor::timerCallback()
{
    const auto& checker = velmorProcessor.updateChecker;
    if (! checker.isCheckComplete())
        return;

    // Whatever the outcome, there is nothing more to wait for; a failed check shows nothing.
    stopTimer();
    if (checker.isUpdateAvailable())
        showUpdateNotice();
}

void VelmorAudioProcessorEditor::showUpdateNotice()
{
    const auto& checker = velmorProcessor.updateChecker;
    auto message = "VELMOR v" + checker.getLatestVersion() + " is available. You're currently on v"
                 + UpdateChecker::getCurrentVersion() + ".";
    const auto notes = checker.getReleaseNotes();
    if (notes.isNotEmpty())
        message << "\r\n\r\n" << notes;

    DesktopServices::Dialog notice;
    notice.title = "Update Available";
    notice.message = message;
    notice.icon = juce::MessageBoxIconType::InfoIcon;
    notice.buttons.add (makeConfirmButton ("Download Update"));
    notice.buttons.add (makeCancelButton ("Not Now"));

    updateNotice.reset();
    const juce::Component::SafePointer<VelmorAudioProcessorEditor> editor (this);
    updateNotice = getDesktopServices().showDialog (notice, [editor] (int result, const juce::StringArray&)
    {
        if (editor == nullptr)
            return;

        if (result == 1)
            editor->openDownloadPage();

        editor->updateNotice.reset();
    });
}

void VelmorAudioProcessorEditor::openDownloadPage()
{
    // The address came over the network: only an absolute https page goes to the browser.
    const auto address = velmorProcessor.updateChecker.getDownloadUrl();
    if (UpdateChecker::isAcceptableDownloadUrl (address))
        getDesktopServices().openUrl (juce::URL (address));
}

void VelmorAudioProcessorEditor::takeFocusSoon()
{
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VelmorAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            editor->takeFocusIfShowing();
    });
}

void VelmorAudioProcessorEditor::takeFocusIfShowing()
{
    listenToWindowKeys();
    // Never pull the focus away from a dialog that is up.
    if (isShowing() && ! hasKeyboardFocus (true) && ! isCurrentlyBlockedByAnotherModalComponent())
        grabKeyboardFocus();
}

void VelmorAudioProcessorEditor::parentHierarchyChanged()
{
    listenToWindowKeys();
}

void VelmorAudioProcessorEditor::listenToWindowKeys()
{
    auto* window = getTopLevelComponent();
    if (window == this)
        window = nullptr;
    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

// Keys pressed while the editor or one of its controls has the focus arrive at the editor itself.
bool VelmorAudioProcessorEditor::WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return ! editor.hasKeyboardFocus (true) && editor.keyPressed (key);
}

bool VelmorAudioProcessorEditor::WindowKeys::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return ! editor.hasKeyboardFocus (true) && editor.keyStateChanged (isKeyDown);
}

void VelmorAudioProcessorEditor::globalFocusChanged (juce::Component* focused)
{
    // The window itself took the focus (it does when it is activated): hand it on to the editor.
    if (focused != nullptr && focused != this && focused->isParentOf (this))
        takeFocusIfShowing();
}

// Kept beside the editor so that the processor's own sources include nothing of the interface.
juce::AudioProcessorEditor* VelmorAudioProcessor::createEditor()
{
    return new VelmorAudioProcessorEditor (*this);
}
