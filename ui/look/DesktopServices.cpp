/*
 * Opens the browser, file choosers, message boxes and dialogs through the framework, behind one
 * service object that can be replaced. chooseFiles and showDialog return at once with a Pending
 * that owns the window; the answer comes later from the message loop, through a callback that runs
 * at most once. The caller must keep the Pending until then, since deleting it cancels the
 * request.
 */
#include "DesktopServices.h"

namespace
{
class PendingChooser final : public DesktopServices::Pending
{
public:
    PendingChooser (const DesktopServices::FileRequest& request, DesktopServices::FilesChosen onChosenIn)
        : chooser (request.title, request.initialLocation, request.patterns), onChosen (std::move (onChosenIn))
    {
        // Destroying the chooser abandons an open dialog without calling back.
        chooser.launchAsync (request.flags, [this] (const juce::FileChooser& fc)
        {
            // The callback is moved to a local first: it cannot run twice, and it stays alive if
            // it deletes this object.
            if (auto callback = std::exchange (onChosen, nullptr))
                callback (fc.getResults());
        });
    }

private:
    // A member, because the chooser must outlive the asynchronous dialog it launched.
    juce::FileChooser chooser;
    DesktopServices::FilesChosen onChosen;
};

class PendingDialog final : public DesktopServices::Pending,
                            private juce::Timer
{
public:
    PendingDialog (const DesktopServices::Dialog& dialog, DesktopServices::DialogDone onDoneIn)
        : window (std::make_unique<juce::AlertWindow> (dialog.title, dialog.message, dialog.icon)),
          onDone (std::move (onDoneIn))
    {
        for (const auto& field : dialog.fields)
        {
            // The name is also the key by which the text is read back, so names must differ within
            // a dialog.
            window->addTextEditor (field.name, field.initialText);
            if (auto* editor = window->getTextEditor (field.name); editor != nullptr && field.maxLength > 0)
                editor->setInputRestrictions (field.maxLength);
            fieldNames.add (field.name);
        }

        for (const auto& button : dialog.buttons)
            window->addButton (button.text, button.result, button.key);

        // The modal callback owns the flag and this object only watches it, so the callback can
        // still read it after the dialog is deleted.
        auto alive = std::make_shared<bool> (true);
        aliveFlag = alive;
        // The last argument, false, keeps the modal manager from deleting the window, which the
        // unique_ptr owns.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([this, alive] (int result)
        {
            // The modal manager calls back for a window deleted meanwhile too: only a live one answers.
            if (! *alive)
                return;

            // The texts are collected before the callback runs, because it may delete this dialog
            // and its window; no member is touched afterwards.
            juce::StringArray texts;
            for (const auto& name : fieldNames)
                texts.add (window->getTextEditorContents (name));

            if (auto callback = std::exchange (onDone, nullptr))
                callback (result, texts);
        }), false);

        // The focus taken above does not hold while the window is not on the screen yet (the window
        // system answers later): the first field gets it once the window is up, so typing goes there.
        startTimer (focusPollMs);
    }

    ~PendingDialog() override
    {
        // This runs before the members are destroyed, so the flag is already false when deleting
        // the window ends its modal state.
        if (auto alive = aliveFlag.lock())
            *alive = false;
    }

private:
    // 40 polls of 50 ms: the attempt to place the focus is given up after about two seconds.
    static constexpr int focusPollMs = 50, focusPollLimit = 40;

    void timerCallback() override
    {
        if (++focusPolls >= focusPollLimit)
        {
            stopTimer();
            return;
        }
        if (! window->isShowing())
            return;

        // Once the window holds the keyboard the framework has handed it to its first button: the
        // field takes it over, once.
        const bool windowFocused = window->hasKeyboardFocus (true);
        juce::Component* target = fieldNames.isEmpty() ? nullptr : window->getTextEditor (fieldNames[0]);
        if (target != nullptr && ! target->hasKeyboardFocus (false))
            target->grabKeyboardFocus();
        else if (target == nullptr && ! windowFocused)
            window->grabKeyboardFocus();

        // windowFocused was read before the grab. If the window had no focus then, the next poll
        // checks whether the grab took hold; if it had, the field has just taken over and polling
        // ends.
        if (windowFocused)
            stopTimer();
    }

    std::unique_ptr<juce::AlertWindow> window;
    int focusPolls = 0;
    DesktopServices::DialogDone onDone;
    juce::StringArray fieldNames;
    std::weak_ptr<bool> aliveFlag;
};

DesktopServices& frameworkServices()
{
    static DesktopServices services;
    return services;
}

// Not owned: whoever sets it must reset it to nullptr before deleting the replacement.
DesktopServices* replacementServices = nullptr;
} // namespace

void DesktopServices::openUrl (const juce::URL& url)
{
    url.launchInDefaultBrowser();
}

std::unique_ptr<DesktopServices::Pending> DesktopServices::chooseFiles (const FileRequest& request, FilesChosen onChosen)
{
    return std::make_unique<PendingChooser> (request, std::move (onChosen));
}

void DesktopServices::showNotice (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", nullptr, nullptr);
}

std::unique_ptr<DesktopServices::Pending> DesktopServices::showDialog (const Dialog& dialog, DialogDone onDone)
{
    return std::make_unique<PendingDialog> (dialog, std::move (onDone));
}

DesktopServices& getDesktopServices()
{
    // Looked up at each call, so a reference kept from earlier does not follow a later
    // replacement.
    return replacementServices != nullptr ? *replacementServices : frameworkServices();
}

void setDesktopServices (DesktopServices* replacement)
{
    replacementServices = replacement;
}

DesktopServices::Dialog::Button makeConfirmButton (const juce::String& text)
{
    // Return presses it and the callback gets 1; the cancel button below answers Escape with 0.
    return { text, 1, juce::KeyPress (juce::KeyPress::returnKey) };
}

DesktopServices::Dialog::Button makeCancelButton (const juce::String& text)
{
    return { text, 0, juce::KeyPress (juce::KeyPress::escapeKey) };
}
