// The framework's own name dialog as a user meets it on a real X server: it opens with the keyboard on
// its first field, so a name typed at once lands there and Return saves it.
#include "ui/look/DesktopServices.h"

#include "ui/FakeInput.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
juce::AlertWindow* findAlertWindow()
{
    const auto windows = uitest::desktopWindows<juce::AlertWindow>();
    return windows.empty() ? nullptr : windows.front();
}
} // namespace

TEST (FrameworkDialogKeys, ANameTypedAtOnceLandsInTheFieldAndReturnConfirms)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());

    DesktopServices::Dialog dialog;
    dialog.title = "Save Master Preset";
    dialog.message = "Name this preset:";
    dialog.fields.add ({ "name", "My Preset" });
    dialog.buttons.add (makeConfirmButton ("Save"));
    dialog.buttons.add (makeCancelButton());

    int result = -1;
    juce::StringArray texts;
    auto pending = getDesktopServices().showDialog (dialog, [&] (int r, const juce::StringArray& t) { result = r; texts = t; });

    uitest::waitFor ([]
                     {
                         auto* shown = findAlertWindow();
                         return shown != nullptr && shown->getTextEditor ("name")->hasKeyboardFocus (false);
                     }, 2000);
    auto* window = findAlertWindow();
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("name");
    ASSERT_TRUE (field->hasKeyboardFocus (false)) << "the dialog is up without the keyboard on its field";

    // The suggested name is selected: typing replaces it.
    input.type ("warm");
    input.key (XK_Return);
    uitest::waitFor ([&] { return result != -1; });

    EXPECT_EQ (result, 1);
    EXPECT_EQ (texts, juce::StringArray ("warm"));
    pending.reset();
}
