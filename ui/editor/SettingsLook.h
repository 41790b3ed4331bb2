/*
 * Copies colours from the current theme's palette onto the framework's colour ids, so that
 * windows, sliders, buttons, combo boxes, labels and popup menus drawn with this look match the
 * theme. The copy is made at construction and again at each call of applyThemeColours; it does not
 * follow a theme change by itself.
 */
#pragma once

#include "ui/look/Themes.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The settings window's own look.
//
// Stand-in until the skinned look-and-feel is in the tree: the framework's look with the theme's
// colours on the framework's colour ids. Switching is the alias below.
class SettingsStandInLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    SettingsStandInLookAndFeel() { applyThemeColours(); }

    // After a theme change, call this before sending the look-and-feel change, so that components
    // reacting to it read the new colours.
    void applyThemeColours()
    {
        const auto& theme = getCurrentTheme();
        setColour (juce::ResizableWindow::backgroundColourId, theme[Palette::background]);
        setColour (juce::Slider::thumbColourId, theme[Palette::accent]);
        setColour (juce::Slider::trackColourId, theme[Palette::accent]);
        setColour (juce::Slider::backgroundColourId, theme[Palette::well]);
        setColour (juce::TextButton::buttonColourId, theme[Palette::surface]);
        setColour (juce::TextButton::buttonOnColourId, theme[Palette::onColour]);
        setColour (juce::TextButton::textColourOffId, theme[Palette::labelText]);
        setColour (juce::TextButton::textColourOnId, theme[Palette::textOn]);
        setColour (juce::ComboBox::backgroundColourId, theme[Palette::surface]);
        setColour (juce::ComboBox::outlineColourId, theme[Palette::outline]);
        setColour (juce::ComboBox::textColourId, juce::Colours::white);
        setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        setColour (juce::Label::textColourId, theme[Palette::labelText]);
        const auto background = theme[Palette::background];
        // Popup menus come out slightly darker than the window: each channel is divided by 1.15
        // and cut to a whole number, so 100 becomes 86; alpha is kept.
        setColour (juce::PopupMenu::backgroundColourId,
                   juce::Colour::fromRGBA ((juce::uint8) (background.getRed() / 1.15f), (juce::uint8) (background.getGreen() / 1.15f),
                                           (juce::uint8) (background.getBlue() / 1.15f), background.getAlpha()));
        setColour (juce::PopupMenu::textColourId, theme[Palette::popupText]);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, theme[Palette::accent].withAlpha (0.25f));
    }
};

using SettingsLookAndFeel = SettingsStandInLookAndFeel;
