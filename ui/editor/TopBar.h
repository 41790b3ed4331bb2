#pragma once

#include "SettingsWindow.h"
#include "ui/look/DragValueBox.h"
#include "ui/look/HoverInfo.h"
#include "ui/look/RightClickMenu.h"
#include "ui/look/RightPressSafe.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SoundboardEngine;
class VelmorAudioProcessor;

// The settings button. Its text is the gear sign; the interface font has no such glyph, so the
// button draws a gear in its place, in the colour its text would have.
class SettingsGearButton final : public RightPressSafeTextButton
{
public:
    SettingsGearButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// The strip across the top of the desktop layout: settings and themes, the master-preset browser,
// the hover-help line, the tempo box with tap tempo and the two view buttons. The bar itself runs
// settings, themes, tempo, the help line and the update dot; the main view wires the preset and
// view buttons. Every button leaves the right mouse button to the button's right-click menu, if any.
// Message thread only.
class TopBar : public juce::Component,
               public HoverInfoTarget,
               public juce::Timer,
               public juce::ChangeListener
{
public:
    static constexpr int timerIntervalMs = 66;
    static constexpr int controlHeight = 40;
    static constexpr int updateDotSize = 8;

    static constexpr double minimumBpm = 40.0, maximumBpm = 240.0, resetBpmValue = 120.0;
    // A pause longer than this starts a new run of taps; at most this many taps count.
    static constexpr double tapPauseMs = 2000.0;
    static constexpr int maxTapsCounted = 5;

    // The bar needs the tree's atmosphere_bpm parameter.
    TopBar (juce::AudioProcessorValueTreeState& tree, SoundboardEngine& soundboard, VelmorAudioProcessor& processor);
    ~TopBar() override;

    //==========================================================================
    // The controls, reached directly by the main view.
    SettingsGearButton settingsButton;
    RightPressSafeTextButton themesButton { "THEMES" };
    RightPressSafeTextButton presetNameButton { "Default" };
    RightPressSafeTextButton prevPresetButton { "<" };
    RightPressSafeTextButton nextPresetButton { ">" };
    RightPressSafeTextButton favouriteButton { "Favorite" };
    RightPressSafeTextButton savePresetButton { "+" };
    RightPressSafeTextButton deletePresetButton { "DELETE" };
    DragValueBox bpmBox { DragValueBox::numberMode };
    RightPressSafeTextButton tapButton { "Tap" };
    RightPressSafeTextButton stageButton { "Stage" };
    RightPressSafeTextButton instrumentButton { "Instrument" };
    juce::Label hoverLabel;

    // "Settings -- app preferences" and the settings window's tabs; the settings button's tooltip
    // while no update is known, and its hover help.
    static juce::String getSettingsText();
    static const juce::String updateAvailableTooltip;

    //==========================================================================
    void showHoverInfo (const juce::String& text) override;
    void clearHoverInfo() override;

    // Brings the open settings window to the front, or opens one (closed with the editor too).
    void openSettings();
    SettingsWindow* getSettingsWindow() const noexcept { return settingsWindow.getComponent(); }

    // The ten themes, item id = index + 1, the current one ticked.
    static juce::PopupMenu buildThemesMenu();
    void showThemesMenu();
    // Dismissed (below 1) or the current theme: nothing; else makes that theme current.
    void applyThemeMenuResult (int result);

    // Writes the box's value into atmosphere_bpm (no change gesture).
    void pushBpmToParameter();
    // 120 BPM, written.
    void resetBpm();

    // Records a tap and returns the tempo of the taps counted so far, or -1 before there are two.
    double registerBpmTap();
    // A tap of the tap button: once there is a tempo, the box takes it and writes it.
    void applyTappedBpm();
    // Milliseconds of the tap clock; the framework's high-resolution counter unless a test sets one.
    std::function<double()> tapClock;

    bool isUpdateBadgeShown() const noexcept { return updateBadgeShown; }
    // Where the update dot is drawn.
    juce::Rectangle<int> getUpdateDotArea() const;

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::AudioProcessorValueTreeState& tree;
    SoundboardEngine& soundboard;
    VelmorAudioProcessor& processor;
    juce::RangedAudioParameter* bpmParameter = nullptr;

    std::vector<double> tapTimes;
    juce::Component::SafePointer<SettingsWindow> settingsWindow;
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickResets;
    bool updateBadgeShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
