/*
 * Runs the top bar: its layout, the tempo box with tap tempo, the themes menu, the settings
 * window, the hover line and the update dot. Tempo edits, resets and taps go through bpmBox, whose
 * onChange writes the parameter. In the other direction a timer copies the parameter into the box
 * without notifying, so the two do not feed each other. The same timer watches for an available
 * update, and theme changes arrive through the change listener. All of it shares the message
 * thread.
 */
#include "TopBar.h"

#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/PopupTracking.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

namespace
{
// Widths of the left group from the left edge, each followed by its gap.
constexpr int settingsWidth = 38, themesWidth = 90, stepWidth = 28, nameWidth = 188, saveWidth = 42,
              deleteWidth = 90, favouriteWidth = 94;
// The right group from the right edge.
constexpr int viewButtonWidth = 106, tapWidth = 48, bpmWidth = 66;
// wideGap equals the update dot's size, which lets the dot fill the gap between the settings and
// themes buttons exactly.
constexpr int wideGap = 8, narrowGap = 4, hoverInset = 10;

constexpr float hoverFontHeight = 12.0f;
} // namespace

//==============================================================================
SettingsGearButton::SettingsGearButton() : RightPressSafeTextButton (juce::String::fromUTF8 ("\xe2\x9a\x99")) {}

// Draws the usual button background for the toggle state, then a vector gear where the text would
// be.
void SettingsGearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    const bool on = getToggleState();
    lf.drawButtonBackground (g, *this, findColour (on ? buttonOnColourId : buttonColourId), highlighted, down);

    // One theme takes its text colour from the card; the others use the button's own text colours.
    auto colour = currentThemeIndex() == ThemeIndex::nubri ? getCardTextColour (*this)
                                                           : findColour (on ? textColourOnId : textColourOffId);
    if (! isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    // About the size of the other buttons' capitals; a pixel lower while pressed.
    const float r = juce::jmin (8.0f, 0.3f * (float) juce::jmin (getWidth(), getHeight()));
    // Both the teeth and the hole are measured from this centre, so the whole gear moves when the
    // button is pressed.
    const auto centre = getLocalBounds().toFloat().getCentre().translated (0.0f, down ? 1.0f : 0.0f);
    // Eight flat-topped teeth around a ring, a hole in the middle.
    juce::Path gear;
    // Radii scale with r. At 38 by 40 px, r is capped at 8, so the teeth run from 5.76 out to 8.
    // Each tooth is 26 degrees wide at its base and 16 at its tip, within a 45 degree step.
    const float rootRadius = 0.72f * r, baseHalf = juce::degreesToRadians (13.0f), tipHalf = juce::degreesToRadians (8.0f);
    const auto at = [centre] (float angle, float radius)
    {
        return centre.getPointOnCircumference (radius, angle);
    };
    // Each tooth adds four points in clockwise order, starting with the one that points straight
    // up. The line to the next tooth's first point forms the ring between them, and closing the
    // path joins the last tooth to the first.
    for (int tooth = 0; tooth < 8; ++tooth)
    {
        const float angle = (float) tooth * juce::MathConstants<float>::twoPi / 8.0f;
        const auto first = at (angle - baseHalf, rootRadius);
        if (tooth == 0)
            gear.startNewSubPath (first);
        else
            gear.lineTo (first);
        gear.lineTo (at (angle - tipHalf, r));
        gear.lineTo (at (angle + tipHalf, r));
        gear.lineTo (at (angle + baseHalf, rootRadius));
    }
    gear.closeSubPath();
    gear.addEllipse (centre.x - 0.3f * r, centre.y - 0.3f * r, 0.6f * r, 0.6f * r);
    // With the even-odd rule the inner ellipse cuts a hole; non-zero winding could fill it,
    // depending on the direction of the two outlines.
    gear.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (gear);
}

//==============================================================================
const juce::String TopBar::updateAvailableTooltip { "Settings -- an update is available, see About" };

juce::String TopBar::getSettingsText()
{
    return "Settings -- app preferences (General, About)";
}

// Controls get their values and callbacks here; the preset and view buttons get no onClick,
// because their owner sets it.
TopBar::TopBar (juce::AudioProcessorValueTreeState& treeIn, SoundboardEngine& soundboardIn, VelmorAudioProcessor& processorIn)
    : tree (treeIn), soundboard (soundboardIn), processor (processorIn)
{
    presetNameButton.setTooltip ("Browse master presets");
    prevPresetButton.setTooltip ("Previous master preset");
    nextPresetButton.setTooltip ("Next master preset");
    favouriteButton.setTooltip ("Favorite/unfavorite the currently selected preset");
    savePresetButton.setTooltip ("Save current settings as a new master preset");
    deletePresetButton.setTooltip ("Delete this user preset");

    for (auto* button : { &presetNameButton, &prevPresetButton, &nextPresetButton, &favouriteButton, &savePresetButton })
        addAndMakeVisible (button);
    // Added hidden, unlike the other preset buttons. resized reserves its width all the same, so
    // showing it moves nothing.
    addChildComponent (deletePresetButton);

    const auto settingsText = getSettingsText();
    const juce::String themesText { "Choose a visual skin -- cosmetic only, doesn't affect audio or presets" };

    settingsButton.setTooltip (settingsText);
    settingsButton.onClick = [this] { openSettings(); };
    addAndMakeVisible (settingsButton);
    themesButton.setTooltip (themesText);
    themesButton.onClick = [this] { showThemesMenu(); };
    addAndMakeVisible (themesButton);

    bpmBox.setLabel ("BPM");
    bpmBox.setRange (minimumBpm, maximumBpm, 1.0);
    addAndMakeVisible (bpmBox);
    setControlParamIds (bpmBox, ParamIDs::atmosphereBpm);
    bpmParameter = tree.getParameter (ParamIDs::atmosphereBpm);
    jassert (bpmParameter != nullptr);
    // Shows the parameter's present tempo without a notification, so building the bar does not
    // write to the host.
    if (bpmParameter != nullptr)
        bpmBox.setValue (bpmParameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, bpmParameter->getValue())), false);
    bpmBox.onChange = [this] { pushBpmToParameter(); };

    tapButton.setTooltip ("Tap in rhythm to set the BPM");
    tapButton.onClick = [this] { applyTappedBpm(); };
    addAndMakeVisible (tapButton);
    addAndMakeVisible (instrumentButton);
    addAndMakeVisible (stageButton);

    hoverLabel.setFont (getUiFont (hoverFontHeight));
    hoverLabel.setColour (juce::Label::textColourId, getThemeColour (Palette::hintText));
    hoverLabel.setJustificationType (juce::Justification::centred);
    // Stays hidden until showHoverInfo supplies a text.
    addChildComponent (hoverLabel);

    addThemeListener (this);

    // The bar is itself the hover target, so these texts come back through showHoverInfo and
    // clearHoverInfo.
    hoverAttachments.add (new HoverInfoAttachment (bpmBox, *this, "BPM -- tempo used to convert Delay's Rate into real time"));
    hoverAttachments.add (new HoverInfoAttachment (tapButton, *this, "Tap in rhythm (a few times) to set the BPM"));
    hoverAttachments.add (new HoverInfoAttachment (themesButton, *this, themesText));
    hoverAttachments.add (new HoverInfoAttachment (settingsButton, *this, settingsText));

    rightClickResets.add (new RightClickReset (bpmBox, [safeThis = juce::Component::SafePointer<TopBar> (this)]
    {
        if (safeThis != nullptr)
            safeThis->resetBpm();
    }));

    startTimer (timerIntervalMs);
}

TopBar::~TopBar()
{
    // The timer and the theme listener go first, since both callbacks use the controls.
    stopTimer();
    removeThemeListener (this);
    // Both lists refer to the bar's controls, so they are emptied while those still exist.
    rightClickResets.clear();
    hoverAttachments.clear();
    // The window's pages read the processor: it must not stay behind when the bar goes.
    closeSettingsWindow (settingsWindow);
}

//==============================================================================
void TopBar::showHoverInfo (const juce::String& text)
{
    hoverLabel.setText (text, juce::dontSendNotification);
    hoverLabel.setVisible (true);
}

void TopBar::clearHoverInfo()
{
    hoverLabel.setVisible (false);
}

void TopBar::openSettings()
{
    // settingsWindow is a SafePointer, so it reads as null once the window has been deleted.
    openSettingsWindow (tree, soundboard, processor, settingsWindow, findPopupOwner (*this));
}

//==============================================================================
juce::PopupMenu TopBar::buildThemesMenu()
{
    juce::PopupMenu menu;
    const int current = currentThemeIndex();
    // Item ids start at 1 because a popup menu returns 0 when it is dismissed.
    for (int i = 0; i < numThemes; ++i)
        menu.addItem (i + 1, getThemeName (i), true, i == current);
    return menu;
}

void TopBar::showThemesMenu()
{
    // The menu is asynchronous and may be answered after the bar is gone, hence the SafePointer.
    buildThemesMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&themesButton),
                                     [safeThis = juce::Component::SafePointer<TopBar> (this)] (int result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->applyThemeMenuResult (result);
                                     });
}

void TopBar::applyThemeMenuResult (int result)
{
    // The result is index + 1: 3 selects theme index 2. Picking the ticked theme stops here, so no
    // needless theme change is sent.
    if (result < 1 || result > numThemes || result == currentThemeIndex() + 1)
        return;

    setCurrentTheme (result - 1);
}

//==============================================================================
void TopBar::pushBpmToParameter()
{
    // Converts the tempo to the 0..1 value that JUCE parameters exchange with the host.
    if (bpmParameter != nullptr)
        bpmParameter->setValueNotifyingHost (bpmParameter->convertTo0to1 ((float) bpmBox.getValue()));
}

void TopBar::resetBpm()
{
    // Notifying the box runs its onChange, which is what writes the parameter.
    bpmBox.setValue (resetBpmValue, true);
}

double TopBar::registerBpmTap()
{
    const double now = tapClock ? tapClock() : juce::Time::getMillisecondCounterHiRes();

    // Only a pause above 2000 ms starts a new run; exactly 2000 ms still counts and gives 30 BPM,
    // below the box's range.
    if (! tapTimes.empty() && now - tapTimes.back() > tapPauseMs)
        tapTimes.clear();

    tapTimes.push_back (now);
    // Keeps the latest five taps, so the average covers at most four intervals and follows a
    // change of pace.
    if ((int) tapTimes.size() > maxTapsCounted)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() < 2)
        return -1.0;

    // The neighbouring differences add up to the span from the first tap to the last.
    const double meanInterval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
    // Taps at 0, 500 and 1000 ms have a mean interval of 500 ms, which is 120 BPM.
    return 60000.0 / meanInterval;
}

void TopBar::applyTappedBpm()
{
    const double bpm = registerBpmTap();
    // Stops on the -1 of a first tap.
    if (! (bpm > 0.0))
        return;

    // Limited here because taps can be faster or slower than the box allows: 200 ms apart means
    // 300 BPM, entered as 240. The notification then writes the parameter.
    bpmBox.setValue (juce::jlimit (minimumBpm, maximumBpm, bpm), true);
}

//==============================================================================
juce::Rectangle<int> TopBar::getUpdateDotArea() const
{
    const auto button = settingsButton.getBounds();
    // With the settings button at x = 0 to 38, the dot covers 38 to 46, right where the themes
    // button begins. It is centred on the button's height.
    return { button.getRight(), button.getY() + (button.getHeight() - updateDotSize) / 2, updateDotSize, updateDotSize };
}

void TopBar::paint (juce::Graphics& g)
{
    if (! updateBadgeShown)
        return;

    // Child components draw over the bar's own painting, so the dot stays visible only because its
    // area lies between two buttons.
    g.setColour (getThemeAccentColour());
    g.fillEllipse (getUpdateDotArea().toFloat());
}

void TopBar::resized()
{
    auto area = getLocalBounds();
    const int y = (getHeight() - controlHeight) / 2;

    // A group of controls laid from one edge inwards, each after its gap.
    struct Slot
    {
        juce::Component& control;
        int width, gapBefore;
    };
    // Each slot cuts its gap and width from the shared area, so whatever both groups leave over is
    // the hover line's. JUCE limits a cut to the width that remains: in a narrow bar the later
    // slots shrink, down to nothing.
    const auto layGroup = [&area, y] (std::initializer_list<Slot> group, bool fromRight)
    {
        const auto take = [&area, fromRight] (int width)
        {
            return fromRight ? area.removeFromRight (width) : area.removeFromLeft (width);
        };
        for (const auto& slot : group)
        {
            take (slot.gapBefore);
            const auto cell = take (slot.width);
            slot.control.setBounds (cell.getX(), y, cell.getWidth(), controlHeight);
        }
    };

    // Laid before the right group, so it keeps its space longest. The left group needs 646 px and
    // the right one 346 px, hence 992 px for every control at full width.
    layGroup ({ { settingsButton, settingsWidth, 0 },
                { themesButton, themesWidth, wideGap },
                { prevPresetButton, stepWidth, wideGap },
                { presetNameButton, nameWidth, narrowGap },
                { nextPresetButton, stepWidth, narrowGap },
                { savePresetButton, saveWidth, wideGap },
                { deletePresetButton, deleteWidth, wideGap },
                { favouriteButton, favouriteWidth, wideGap } },
              false);
    layGroup ({ { stageButton, viewButtonWidth, 0 },
                { instrumentButton, viewButtonWidth, wideGap },
                { tapButton, tapWidth, wideGap },
                { bpmBox, bpmWidth, narrowGap } },
              true);

    // In a 1200 px bar 208 px remain, and the 10 px inset on both sides leaves the label 188. Its
    // width stops at zero when the groups use everything.
    hoverLabel.setBounds (area.getX() + hoverInset, 0, juce::jmax (0, area.getWidth() - 2 * hoverInset), getHeight());
}

void TopBar::timerCallback()
{
    if (bpmParameter != nullptr)
    {
        const float tempo = bpmParameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, bpmParameter->getValue()));
        // Picks up tempo changes made outside the box, such as host automation. The comparison is
        // in float, the parameter's own precision, so an equal tempo is not set again on each
        // tick. Without the notification, a tempo limited for display is not written back.
        if (! juce::approximatelyEqual ((float) bpmBox.getValue(), tempo))
            bpmBox.setValue (juce::jlimit (minimumBpm, maximumBpm, (double) tempo), false);
    }

    const bool updateAvailable = processor.updateChecker.isUpdateAvailable();
    // Acts only when the answer changes, which spares a tooltip update and a repaint on every
    // tick.
    if (updateAvailable != updateBadgeShown)
    {
        updateBadgeShown = updateAvailable;
        settingsButton.setTooltip (updateAvailable ? updateAvailableTooltip : getSettingsText());
        repaint();
    }
}

void TopBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The label stores its colour, so it must be given the new theme's; the dot reads the accent
    // colour while painting and needs just the repaint.
    hoverLabel.setColour (juce::Label::textColourId, getThemeColour (Palette::hintText));
    repaint();
}
