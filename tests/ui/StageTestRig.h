#pragma once

#include "FakeInput.h"
#include "PanelTestRig.h"
// Xlib's event names would hide the framework's classes of the same names in the tests.
#undef KeyPress
#undef KeyRelease

#include "common/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// What the stage view's and the pad tiles' tests share: fixtures written at test time, files dragged
// over a shown component through its window, and the call-outs on the desktop.
namespace stagetest
{
// A short tone as a WAV file in the fixture folder.
inline juce::File writeToneWav (const juce::String& name, int length = 24000, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio (2, length);
    velmor::test::fillSine (audio, 330.0, rate, 0.5f);
    const auto file = velmor::test::fixtureFolder().getChildFile (name);
    EXPECT_TRUE (velmor::test::writeWavFile (file, audio, rate)) << name;
    return file;
}

inline juce::File writeTextFile (const juce::String& name, const juce::String& text = "not audio at all")
{
    const auto file = velmor::test::fixtureFolder().getChildFile (name);
    EXPECT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (text)) << name;
    return file;
}

// drop: a new drag dropped on the target; stay: a new drag held over it; leave: the drag held over it
// moves on and leaves.
enum class DragEnd { drop, leave, stay };

// Drags the paths over the middle of the shown target as the window system reports it to the
// framework, and drops them there, leaves again or stays. True when the framework took the drag.
inline bool dragFiles (juce::Component& target, const juce::StringArray& paths, DragEnd end = DragEnd::drop)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return false;

    juce::ComponentPeer::DragInfo info;
    info.files = paths;
    info.position = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre());

    // Whatever an earlier drag left behind is over: this one enters afresh.
    if (end != DragEnd::leave)
        peer->handleDragExit (info);
    const bool taken = peer->handleDragMove (info);

    if (end == DragEnd::drop)
    {
        peer->handleDragDrop (info);
        peer->handleDragExit (info);
    }
    else if (end == DragEnd::leave)
    {
        peer->handleDragExit (info);
    }

    uitest::pumpMessages (30); // the drop arrives as a message
    return taken;
}

using uitest::openCallOuts;
using uitest::waitFor;

inline juce::TextButton* findTextButton (juce::Component& root, const juce::String& text)
{
    for (auto* button : paneltest::findAll<juce::TextButton> (root))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace stagetest
