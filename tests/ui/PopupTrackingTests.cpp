/*
 * Exercises call-outs tied to a tracking owner, and the dialogs, notices and choosers reached
 * through getDesktopServices(). The popup tests put a component on the desktop, launch a call-out
 * from it or from a child, and compare the owner's count with the call-out windows that exist. The
 * dialog tests keep the handle returned by showDialog and show what resetting or answering it
 * does. Windows come and go through the message loop, so messages are pumped between most actions
 * and their checks.
 */
#include "ui/look/DesktopServices.h"
#include "ui/look/PopupTracking.h"

#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct OwnerComponent final : juce::Component, PopupTracker
{
};

int countCallOuts()
{
    return uitest::countDesktopWindows<juce::CallOutBox>();
}

int countAlertWindows()
{
    return uitest::countDesktopWindows<juce::AlertWindow>();
}
} // namespace

TEST (PopupTracking, CallOutsCloseWithTheirOwner)
{
    // Declared outside the inner scope because the content's destructor writes to it through a
    // reference.
    bool contentDeleted = false;
    struct Content final : juce::Component
    {
        explicit Content (bool& deletedIn) : deleted (deletedIn) { setSize (100, 40); }
        ~Content() override { deleted = true; }
        bool& deleted;
    };

    {
        auto owner = std::make_unique<OwnerComponent>();
        owner->setBounds (100, 100, 300, 200);
        // Declared after the owner, so at the closing brace the control goes first and leaves its
        // parent. The owner is then destroyed with the call-out still open.
        juce::Component control;
        control.setBounds (10, 10, 40, 20);
        owner->addAndMakeVisible (control);
        owner->addToDesktop (0);
        owner->setVisible (true);

        launchCallOut (std::make_unique<Content> (contentDeleted), control);
        uitest::pumpMessages (50);
        EXPECT_EQ (countCallOuts(), 1);
        EXPECT_EQ (owner->getNumOpen(), 1);
        EXPECT_EQ (findPopupOwner (control), owner.get());
    }

    // Checked before any pumping: the content and its window must already be gone when the owner's
    // destructor returns. The pump afterwards runs whatever messages are still queued.
    EXPECT_TRUE (contentDeleted);
    EXPECT_EQ (countCallOuts(), 0);
    uitest::pumpMessages (50);
}

TEST (PopupTracking, ADismissedCallOutIsNoLongerCounted)
{
    OwnerComponent owner;
    owner.setBounds (0, 0, 200, 200);
    owner.addToDesktop (0);
    owner.setVisible (true);

    auto content = std::make_unique<juce::Component>();
    content->setSize (50, 50);
    // Ownership moves into the call-out on the next line, so this pointer is good only until the
    // dismissal.
    auto* raw = content.get();
    launchCallOut (std::move (content), owner);
    uitest::pumpMessages (30);
    ASSERT_EQ (owner.getNumOpen(), 1);

    dismissEnclosingCallOut (*raw);
    uitest::pumpMessages (300);
    EXPECT_EQ (owner.getNumOpen(), 0);
    EXPECT_EQ (countCallOuts(), 0);
}

TEST (DesktopServices, AFrameworkDialogDeletedByItsOwnerNeverCallsBack)
{
    DesktopServices::Dialog dialog;
    dialog.title = "Name";
    dialog.fields.add ({ "name", "My Preset" });
    dialog.buttons.add (makeConfirmButton ("Save"));
    dialog.buttons.add (makeCancelButton());

    int calls = 0;
    auto pending = getDesktopServices().showDialog (dialog, [&] (int, const juce::StringArray&) { ++calls; });
    uitest::pumpMessages (50);
    EXPECT_EQ (countAlertWindows(), 1);

    // The handle is dropped while the dialog is still showing, which must close the window and
    // leave the callback unrun.
    pending.reset();
    uitest::pumpMessages (100);
    EXPECT_EQ (countAlertWindows(), 0);
    EXPECT_EQ (calls, 0);
}

TEST (DesktopServices, AFrameworkDialogAnswersWithItsButtonAndFields)
{
    DesktopServices::Dialog dialog;
    dialog.title = "Name";
    dialog.fields.add ({ "name", "My Preset" });
    dialog.buttons.add (makeConfirmButton ("Save"));
    dialog.buttons.add (makeCancelButton());

    int result = -1;
    juce::StringArray texts;
    auto pending = getDesktopServices().showDialog (dialog, [&] (int r, const juce::StringArray& t) { result = r; texts = t; });
    uitest::pumpMessages (50);

    const auto windows = uitest::desktopWindows<juce::AlertWindow>();
    ASSERT_FALSE (windows.empty());
    auto* window = windows.back();

    window->getTextEditor ("name")->setText ("Warm Room");
    // Ends the dialog with a number instead of a mouse click. The callback must get that same 1,
    // together with the edited text and not the initial "My Preset".
    window->exitModalState (1);
    uitest::pumpMessages (50);

    EXPECT_EQ (result, 1);
    EXPECT_EQ (texts, juce::StringArray ("Warm Room"));
    pending.reset();
}

TEST (DesktopServices, ATestReplacementTakesEveryCall)
{
    // Has to exist before the calls below, since getDesktopServices() leads to it from here on.
    uitest::FakeDesktopServices fake;
    getDesktopServices().openUrl (juce::URL ("https://example.org/download"));
    getDesktopServices().showNotice ("Import Failed", "nope");
    ASSERT_EQ (fake.openedUrls.size(), 1u);
    EXPECT_EQ (fake.openedUrls[0], "https://example.org/download");
    ASSERT_EQ (fake.notices.size(), 1u);
    EXPECT_EQ (fake.notices[0].title, "Import Failed");

    juce::Array<juce::File> chosen;
    auto pending = getDesktopServices().chooseFiles ({ "Pick", {}, "*.wav" }, [&] (const juce::Array<juce::File>& f) { chosen = f; });
    // The answer runs the callback at once, so the chosen file is checked without pumping.
    EXPECT_TRUE (fake.answerChooser ({ juce::File ("/tmp/kick.wav") }));
    EXPECT_EQ (chosen.size(), 1);

    // A closed chooser is not answered.
    auto second = getDesktopServices().chooseFiles ({ "Pick", {}, "*.wav" }, [&] (const juce::Array<juce::File>&) { FAIL(); });
    second.reset();
    EXPECT_FALSE (fake.answerChooser ({ juce::File ("/tmp/kick.wav") }));
}
