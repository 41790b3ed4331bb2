#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Everything that leaves the editor's own window: the web browser, file choosers, message boxes
// and dialogs. The program uses the framework's own; tests put a replacement in place and answer it.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // An open chooser or dialog. Whoever opened it owns it; deleting it closes the window and its
    // callback never runs.
    class Pending
    {
    public:
        virtual ~Pending() = default;
    };

    struct FileRequest
    {
        juce::String title;
        juce::File initialLocation;
        juce::String patterns;
        int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    };

    struct Dialog
    {
        struct Field
        {
            juce::String name, initialText;
            int maxLength = 0; // characters the field accepts; 0 for no limit
        };

        struct Button
        {
            juce::String text;
            int result = 0;
            juce::KeyPress key;
        };

        juce::String title, message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::Array<Field> fields;
        juce::Array<Button> buttons;
    };

    // The chosen files; empty when the user cancelled.
    using FilesChosen = std::function<void (const juce::Array<juce::File>&)>;
    // The pressed button's result and the fields' texts in their order.
    using DialogDone = std::function<void (int result, const juce::StringArray& fieldTexts)>;

    virtual void openUrl (const juce::URL& url);
    virtual std::unique_ptr<Pending> chooseFiles (const FileRequest& request, FilesChosen onChosen);
    // A message box with the warning icon and one "OK" button; nothing waits for it.
    virtual void showNotice (const juce::String& title, const juce::String& message);
    // Shown modally with the keyboard focus.
    virtual std::unique_ptr<Pending> showDialog (const Dialog& dialog, DialogDone onDone);
};

// The services in use: the framework's, unless a test has put others in place.
DesktopServices& getDesktopServices();
// nullptr gives the framework's back. The caller keeps ownership.
void setDesktopServices (DesktopServices* replacement);

// The confirm and cancel buttons every dialog of the editor has.
DesktopServices::Dialog::Button makeConfirmButton (const juce::String& text);
DesktopServices::Dialog::Button makeCancelButton (const juce::String& text = "Cancel");
