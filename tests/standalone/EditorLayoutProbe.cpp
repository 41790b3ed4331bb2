// Prints where the standalone test must click: the centres of the editor's controls, relative to the
// editor's top-left corner, taken from the editor's own layout rather than typed in twice. Also the
// colour the margin shows in a given theme. Runs without a display; HOME must be a scratch folder.
//
// Usage: EditorLayoutProbe <theme index>   (on an X server: the file dialog is a window)
// Output, one per line: "<name> <x> <y>", and "margin <x> <y> <rrggbb>".
#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/SoundboardPad.h"
#include "processor/ParameterIDs.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/Themes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
// The framework's file dialog opens a window; a bare X server answers some of its requests with
// errors that would otherwise end the program.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

juce::Component* findFirst (juce::Component& root, const std::function<bool (juce::Component&)>& matches)
{
    if (root.isVisible() && matches (root))
        return &root;
    for (auto* child : root.getChildren())
        if (child->isVisible())
            if (auto* found = findFirst (*child, matches))
                return found;
    return nullptr;
}

juce::Component* findButton (juce::Component& root, const juce::String& text)
{
    return findFirst (root, [&] (juce::Component& c)
    {
        auto* button = dynamic_cast<juce::Button*> (&c);
        return button != nullptr && button->getButtonText() == text;
    });
}

bool print (const char* name, juce::Component* c, juce::Component& editor)
{
    if (c == nullptr)
    {
        std::fprintf (stderr, "EditorLayoutProbe: no %s\n", name);
        return false;
    }
    const auto centre = editor.getLocalArea (c, c->getLocalBounds()).getCentre();
    std::printf ("%s %d %d\n", name, centre.x, centre.y);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <theme index>\n", argv[0]);
        return 2;
    }
    const int theme = juce::String (argv[1]).getIntValue();
    if (std::getenv ("DISPLAY") != nullptr)
        XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI framework;
    bool ok = true;
    {
        VelmorAudioProcessor processor;
        VelmorAudioProcessorEditor editor (processor);
        editor.setSize (VelmorAudioProcessorEditor::defaultWidth, VelmorAudioProcessorEditor::defaultHeight);

        ok &= print ("settings", findButton (editor, juce::String::fromUTF8 ("\xe2\x9a\x99")), editor);
        ok &= print ("themes", findButton (editor, "THEMES"), editor);
        ok &= print ("save", findButton (editor, "+"), editor);
        ok &= print ("stage", findButton (editor, "Stage"), editor);
        ok &= print ("mute", findButton (editor, "MUTE"), editor);

        // MUTE's menu: its "Hotkey Learn" button from the call-out window's top-left corner, which is
        // the content's plus the box's border.
        if (auto* mute = findButton (editor, "MUTE"))
        {
            auto content = createRightClickPopupContent (*mute, {}, &processor.midiLearn, &processor.hotkeys,
                                                         ParamIDs::globalVoiceMute, {}, {});
            juce::Component parent;
            parent.setBounds (0, 0, 1200, 720);
            juce::CallOutBox box (*content, { 100, 100, 10, 10 }, &parent);
            const int border = box.getLookAndFeel().getCallOutBoxBorderSize (box);
            if (auto* learn = findButton (*content, "Hotkey Learn"))
            {
                const auto centre = content->getLocalArea (learn, learn->getLocalBounds()).getCentre()
                                    + juce::Point<int> (border, border);
                std::printf ("hotkeyLearn %d %d\n", centre.x, centre.y);
            }
            else
            {
                std::fprintf (stderr, "EditorLayoutProbe: no Hotkey Learn in MUTE's menu\n");
                ok = false;
            }
        }

        editor.getMainView().setViewMode (MainView::stage);
        ok &= print ("pad1", findFirst (editor, [] (juce::Component& c) { return dynamic_cast<SoundboardPad*> (&c) != nullptr; }),
                     editor);

        // The framework's own file dialog at the size it opens with: its "file:" box.
        {
            juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                                {}, nullptr, nullptr);
            juce::FileChooserDialogBox box ("Choose", {}, browser, false, juce::Colours::darkgrey);
            box.setSize (600, 500); // the framework's default without a preview
            juce::Component* fileBox = nullptr;
            for (auto* child : browser.getChildren())
                if (dynamic_cast<juce::TextEditor*> (child) != nullptr && child->isVisible())
                    fileBox = child;
            ok &= print ("fileBox", fileBox, box);
        }

        // The margin's colour in the theme the test will choose: the editor's own paint, corner pixel.
        setCurrentTheme (theme);
        editor.getMainView().setViewMode (MainView::strip);
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const juce::Point<int> margin { 4, 4 };
        std::printf ("margin %d %d %s\n", margin.x, margin.y,
                     picture.getPixelAt (margin.x, margin.y).toDisplayString (false).toLowerCase().toRawUTF8());
    }
    return ok ? 0 : 1;
}
