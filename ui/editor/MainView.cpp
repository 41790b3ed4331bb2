/*
 * Builds the editor's main page and decides which components are visible, where they sit and which
 * parent holds them. The view modes share one set of cards and macro buttons: setViewMode moves
 * them between this component, the stage view and the instrument page, then calls resized, which
 * picks the desktop or compact layout from the width and places everything. In the compact layout
 * pagePosition drives the strip: a timer eases it towards targetPosition, a swipe writes it
 * directly, and layoutCompact turns it into card transforms. The desktop top bar, though hidden
 * there, remains the source of state: the compact bars run its buttons' click handlers and copy
 * its texts.
 */
#include "MainView.h"

#include "MainViewLayout.h"
#include "ModulePresets.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"
#include "ui/look/AddToMacroMenu.h"
#include "ui/look/Themes.h"
#include "ui/look/Vodovev3E.h"

#include <cmath>

namespace
{
constexpr int margin = 12, barHeight = 56, barGap = 10;
// In the compact layout the bars take 56 + 64 + 56 = 176 pixels of the height (barHeight is used
// there too), and the page dots another 26 in strip mode.
constexpr int mobileTopHeight = 56, mobileNavHeight = 64, mobileDotsHeight = 26;
constexpr int pageInset = 10;
constexpr float stagePageScale = 0.85f;
// A page too small to show anything still gets a transform the framework can invert.
constexpr float smallestPageScale = 0.01f;

// A drag becomes a swipe once it is more than 14 pixels across and more than 1.5 times as far
// across as down: 20 across with 12 down counts (limit 18), with 15 down it does not (limit 22.5).
constexpr float swipeStartDistance = 14.0f, swipeSlope = 1.5f, pageChangeThreshold = 0.18f;
// Each timer tick covers 30% of the remaining way. From one page away, the distance drops to 0.7,
// 0.49 and so on, and falls below snapDistance at the 18th tick, where the page lands exactly.
constexpr float easing = 0.3f, snapDistance = 0.002f, restDistance = 0.0005f;
constexpr int ticksPerBarRefresh = 8;

// The theme with card colours gives each module its own.
constexpr juce::uint32 controlColour = 0xffa7e00b, characterColour = 0xff25b0e9, atmosphereColour = 0xffee1489,
                       textureColour = 0xffcc823d, motionColour = 0xff9b5de5, airColour = 0xff2ed3b7;

// The compact navigation bar lists "Strip", "Stage", "Macros", "Instrument".
int tabForViewMode (int mode)
{
    // Indexed by the view mode's value, so a change to the order of the modes needs this table
    // changed too. It must stay the inverse of the table in viewModeForTab.
    static constexpr int tabs[] = { 0, 1, 3, 2 };
    return tabs[juce::jlimit (0, 3, mode)];
}

int viewModeForTab (int tab)
{
    static constexpr int modes[] = { MainView::strip, MainView::stage, MainView::macros, MainView::instrument };
    return modes[juce::jlimit (0, 3, tab)];
}

// The parameter's value in its own units rather than the normalised 0 to 1, so that it can be
// compared with the values stored in presets.
float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue()));
}

void setTextIfDifferent (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

// Calls the handler directly instead of simulating a click: the button's toggle state stays as it
// is, its listeners hear nothing, and it works while the button is hidden.
void runClickAction (juce::Button& button)
{
    if (button.onClick)
        button.onClick();
}

// Every visible card below the component, not searching inside a card.
void collectVisibleCards (juce::Component& parent, std::vector<ModuleFrame*>& cards)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden host is skipped with all it contains, so a card left inside a hidden stage view
        // is not collected and gets no shadow.
        if (! child->isVisible())
            continue;

        if (auto* card = dynamic_cast<ModuleFrame*> (child))
            cards.push_back (card);
        else
            collectVisibleCards (*child, cards);
    }
}
} // namespace

//==============================================================================
MainView::MainView (juce::AudioProcessorValueTreeState& treeIn, std::function<float()> inputLevel,
                    std::function<float()> outputLevel, SoundboardEngine& soundboard, VelmorAudioProcessor& processor)
    : tree (treeIn),
      topBar (treeIn, soundboard, processor),
      bottomBar (topBar, treeIn, std::move (inputLevel), std::move (outputLevel), processor.midiLearn, processor.hotkeys),
      controlContent (topBar, treeIn),
      controlCard ("Control", "Compressor", getModulePresetNames (getControlModulePresets()), controlContent, topBar,
                   true, true, true),
      characterContent (topBar, treeIn),
      characterCard ("Character", "EQ", getModulePresetNames (getCharacterModulePresets()), characterContent, topBar,
                     true, true, true),
      atmosphereContent (topBar, treeIn, [&processor] { return processor.reverbSendInputLevelDb.load(); },
                         [&processor] { return processor.reverbDucker.duckGainDb.load(); },
                         [&processor] { return processor.reverbSendOutputLevelDb.load(); },
                         [&processor] { return processor.delaySendInputLevelDb.load(); },
                         [&processor] { return processor.delayDucker.duckGainDb.load(); },
                         [&processor] { return processor.delaySendOutputLevelDb.load(); }),
      atmosphereCard ("Atmosphere", "Space", getModulePresetNames (getAtmosphereModulePresets()), atmosphereContent,
                      topBar, true, true, true),
      powerContent (topBar, treeIn),
      powerCard ("Texture", "FX", getModulePresetNames (getPowerModulePresets()), powerContent, topBar, true, true, true),
      motionContent (topBar, treeIn),
      motionCard ("Motion", "FX", getModulePresetNames (getMotionModulePresets()), motionContent, topBar, true, true, true),
      pitchContent (topBar, treeIn, processor.midiLearn),
      pitchCard ("Zirla", "Pitch Correction", {}, pitchContent, topBar, true, false, false),
      airContent (topBar, treeIn),
      airCard ("Air", "Clarity", {}, airContent, topBar, true, true, false),
      stageView (treeIn, topBar, soundboard, processor.midiLearn, processor.hotkeys),
      instrumentPage (treeIn, topBar, processor.midiLearn, processor.hotkeys)
{
    addAndMakeVisible (topBar);
    addAndMakeVisible (bottomBar);
    for (auto* card : { &controlCard, &characterCard, &atmosphereCard, &powerCard, &motionCard })
        addAndMakeVisible (card);
    // Added without being shown: this card has no place on the strip and appears once setViewMode
    // hands it to the desktop stage view.
    addChildComponent (pitchCard);
    addAndMakeVisible (airCard);
    powerContent.setKnobsSideBySide (true);
    motionContent.setKnobsSideBySide (true);
    addChildComponent (stageView);
    addChildComponent (instrumentPage);

    // The stage view or the instrument page takes them in once either is shown.
    macroEngine = &processor.macroEngine;
    for (int i = 0; i < 12; ++i)
        macroButtons.add (new MacroButton (i, tree, processor.midiLearn, processor.hotkeys, processor.macroEngine));

    // Every press inside, for the right-click route and the compact strip's swipe.
    addMouseListener (this, true);

    bindCard (controlCard, ParamIDs::controlGainDb, ParamIDs::controlActive, processor);
    bindCard (characterCard, ParamIDs::characterGainDb, ParamIDs::characterActive, processor);
    bindCard (atmosphereCard, ParamIDs::atmosphereGainDb, ParamIDs::atmosphereActive, processor);
    bindCard (powerCard, ParamIDs::powerGainDb, ParamIDs::powerActive, processor);
    bindCard (motionCard, ParamIDs::motionGainDb, ParamIDs::motionActive, processor);
    bindCard (pitchCard, {}, ParamIDs::pitcherActive, processor);
    bindCard (airCard, ParamIDs::airGainDb, ParamIDs::airActive, processor);

    wireViewButtons();

    controlPresets = getControlModulePresets();
    characterPresets = getCharacterModulePresets();
    atmospherePresets = getAtmosphereModulePresets();
    powerPresets = getPowerModulePresets();

    auto& airBox = airContent.presetBox;
    const struct { const char* name; float mid, high; } airEntries[] {
        { "Spotlight", 70.0f, 20.0f }, { "Prism", 67.0f, 75.0f }, { "Halo", 55.0f, 35.0f }, { "Daybreak", 40.0f, 30.0f },
    };
    // The box item and the list entry are added together, so the box's selected index also indexes
    // airPresets. Item IDs start at 1, as the combo box reserves 0 for "nothing selected".
    for (const auto& entry : airEntries)
    {
        airBox.addItem (entry.name, airBox.getNumItems() + 1);
        airPresets.push_back ({ entry.name, { { ParamIDs::airMid, entry.mid }, { ParamIDs::airHigh, entry.high } } });
    }
    airBox.setTextWhenNothingSelected ("Presets");

    motionPresets = getMotionModulePresets();

    wirePresetBoxes();

    // A new instance starts from the first preset of each module; a restored state or a second
    // editor on the same processor keeps what it has.
    if (! processor.stateInitialised.load())
    {
        // front() requires every one of these lists to hold at least one preset.
        for (const auto* list : { &controlPresets, &characterPresets, &atmospherePresets, &powerPresets, &motionPresets })
            applyModulePresetValues (tree, list->front());
        processor.stateInitialised = true;
    }

    // The boxes are set from the parameters, not from what was applied above, so they also come
    // out right for a restored state or a second editor.
    syncModulePresetBox (controlCard, controlPresets);
    syncModulePresetBox (characterCard, characterPresets);
    syncModulePresetBox (atmosphereCard, atmospherePresets);
    syncModulePresetBox (powerCard, powerPresets);
    syncModulePresetBox (motionCard, motionPresets);
    syncAirPresetBox();

    masterPresets = std::make_unique<MasterPresetController> (
        tree,
        MasterPresetController::Controls { topBar.presetNameButton, topBar.prevPresetButton, topBar.nextPresetButton,
                                           topBar.favouriteButton, topBar.savePresetButton, topBar.deletePresetButton },
        MasterPresetController::ModulePresetBoxes { controlCard.presetBox, characterCard.presetBox,
                                                    atmosphereCard.presetBox, powerCard.presetBox });
    masterPresets->startUp (processor.wrapperType);

    // A right-click on the preset name applies the current preset again, which puts back the
    // values it sets. The name is read at the time of the click, so it follows later preset
    // changes.
    presetNameResetListener = std::make_unique<RightClickReset> (topBar.presetNameButton, [this]
    {
        const auto current = masterPresets->getCurrentPresetName();
        masterPresets->applyMasterPreset (current);
    });

    addChildComponent (mobileTopBar);
    addChildComponent (mobileDots);
    addChildComponent (mobileNavBar);
    wireCompactBars();

    // The listener only hears of later theme changes, so the callback is run once by hand to
    // colour the cards for the current theme.
    addThemeListener (this);
    changeListenerCallback (nullptr);
}

MainView::~MainView()
{
    // A menu of the top bar would stay up, pointing at a deleted button, until the pointer next moves.
    juce::PopupMenu::dismissAllActiveMenus();
    // The timer and theme callbacks use the child components, so both are cut off here, before any
    // member is destroyed.
    stopTimer();
    removeThemeListener (this);
    removeMouseListener (this);
}

//==============================================================================
void MainView::bindCard (ModuleFrame& card, const juce::String& trimID, const juce::String& powerID,
                         VelmorAudioProcessor& processor)
{
    // A card without a trim parameter passes an empty ID; its trim knob is then neither attached
    // nor tagged.
    if (trimID.isNotEmpty())
    {
        auto& slider = card.trimKnob.slider;
        slider.setRange (-24.0, 24.0, 0.0);
        trimAttachments.push_back (attachSlider (tree, trimID, slider));
        // The ID stored on the control is what mouseDown later reads to offer the add-to-macro
        // menu, and what makes isOverControl recognise it.
        setControlParamIds (slider, trimID);
    }

    // Kept in a member because the link between button and parameter lasts only as long as the
    // attachment object.
    powerAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, powerID,
                                                                                                       card.powerButton));
    setControlParamIds (card.powerButton, powerID);

    // RESET switches the module on; the attachment writes the switch.
    auto& key = card.powerButton;
    // key is a local reference, but capturing it refers to the card's button itself, so the
    // handler stays valid after this method returns.
    powerResetListeners.push_back (std::make_unique<RightClickReset> (
        key, [&key] { key.setToggleState (true, juce::sendNotificationAsync); }, &processor.midiLearn,
        &processor.hotkeys, powerID));
}

void MainView::wireViewButtons()
{
    auto& stageButton = topBar.stageButton;
    auto& instrumentButton = topBar.instrumentButton;
    stageButton.setClickingTogglesState (true);
    instrumentButton.setClickingTogglesState (true);

    // The button flips its toggle state before onClick runs, so the handler reads the new state
    // and only has to follow it.
    stageButton.onClick = [this, &stageButton]
    {
        const bool on = stageButton.getToggleState();
        setTextIfDifferent (stageButton, on ? "Exit stage" : "Stage");
        // Switching off goes back to the strip only if this mode is still the one shown. Going
        // from stage to instrument runs just the Instrument handler, because setViewMode clears
        // the other button without a notification.
        if (on)
            setViewMode (stage);
        else if (viewMode == stage)
            setViewMode (strip);
    };

    instrumentButton.onClick = [this, &instrumentButton]
    {
        const bool on = instrumentButton.getToggleState();
        setTextIfDifferent (instrumentButton, on ? "Exit Instrument" : "Instrument");
        if (on)
            setViewMode (instrument);
        else if (viewMode == instrument)
            setViewMode (strip);
    };
}

void MainView::wirePresetBoxes()
{
    // The handlers capture the box and the list by reference. Both are members of this view, so
    // they outlive the call, but a local list passed here would dangle.
    const auto wire = [this] (juce::ComboBox& box, const std::vector<ModulePreset>& list)
    {
        box.onChange = [this, &box, &list] { applyModulePresetAt (tree, list, box.getSelectedItemIndex()); };
    };
    wire (controlCard.presetBox, controlPresets);
    wire (characterCard.presetBox, characterPresets);
    wire (atmosphereCard.presetBox, atmospherePresets);
    wire (powerCard.presetBox, powerPresets);

    // The Air box keeps no item selected and shows the last preset's name, so that choosing the same
    // preset again applies it again.
    auto& airBox = airContent.presetBox;
    airBox.onChange = [this, &airBox]
    {
        const int index = airBox.getSelectedItemIndex();
        // The index is -1 when no item is selected, and that must not reach the list.
        if (index < 0 || index >= (int) airPresets.size())
            return;

        const auto preset = airPresets[(size_t) index];
        applyModulePresetValues (tree, preset);
        // Cleared without a notification, as the change would otherwise run this handler a second
        // time, with index -1.
        airBox.setSelectedId (0, juce::dontSendNotification);
        airBox.setTextWhenNothingSelected (preset.name);
    };

    wire (motionCard.presetBox, motionPresets);
}

void MainView::wireCompactBars()
{
    mobileTopBar.onSettings = [this] { runClickAction (topBar.settingsButton); };
    mobileTopBar.onPrevious = [this] { runClickAction (topBar.prevPresetButton); };
    mobileTopBar.onNext = [this] { runClickAction (topBar.nextPresetButton); };
    mobileTopBar.onPresetMenu = [this] { runClickAction (topBar.presetNameButton); };
    mobileTopBar.onFavourite = [this] { runClickAction (topBar.favouriteButton); };
    // The dots and the navigation tabs go through the same two methods as swipes and the desktop
    // buttons, so each path updates the shared state in one place.
    mobileDots.onPageSelected = [this] (int page) { setCompactPage (page); };
    mobileNavBar.onTabSelected = [this] (int tab) { setViewMode (viewModeForTab (tab)); };
}

// All cards, including the pitch card. resized uses this list to clear the transforms of the
// compact layout, so a card missing here would stay scaled on the desktop.
std::vector<ModuleFrame*> MainView::getCards()
{
    return { &controlCard, &characterCard, &atmosphereCard, &powerCard, &motionCard, &pitchCard, &airCard };
}

// The position in this list is the card's page number in the compact strip, so its length must
// agree with numCompactPages. The pitch card has no page.
std::vector<ModuleFrame*> MainView::getPageCards()
{
    return { &controlCard, &characterCard, &atmosphereCard, &powerCard, &motionCard, &airCard };
}

//==============================================================================
void MainView::syncModulePresetBox (ModuleFrame& card, const std::vector<ModulePreset>& list)
{
    // Compares in the parameter's own units with an absolute tolerance: for a preset value of -6,
    // a current -6.0005 matches and -6.002 does not. A preset naming an unknown parameter never
    // matches, and one with no values matches at once.
    const auto matches = [this] (const ModulePreset& preset)
    {
        for (const auto& value : preset.values)
        {
            auto* parameter = tree.getParameter (value.id);
            if (parameter == nullptr || std::abs (plainValue (*parameter) - value.v) > 0.001f)
                return false;
        }
        return true;
    };

    // The first match wins, so of two presets with equal values the earlier one is shown.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (matches (list[i]))
        {
            // No notification: the values are already in place, and onChange would write the
            // preset to the parameters again.
            card.presetBox.setSelectedItemIndex ((int) i, juce::dontSendNotification);
            return;
        }
    }

    // No entry is in use: showing an old one would claim it is, and a master preset that selects
    // that entry would then not apply it.
    card.presetBox.setSelectedId (0, juce::dontSendNotification);
}

// Finds the preset that fits the two Air parameters and shows its name as the box's placeholder
// text, since this box holds no selection. Mid 55 with high 35 shows "Halo"; mid 55 with high 36
// fits no entry and shows "Presets".
void MainView::syncAirPresetBox()
{
    const auto current = [this] (const juce::String& id)
    {
        auto* parameter = tree.getParameter (id);
        return parameter != nullptr ? plainValue (*parameter) : 0.0f;
    };
    const auto presetValue = [] (const ModulePreset& preset, const juce::String& id)
    {
        for (const auto& value : preset.values)
            if (value.id == id)
                return value.v;
        // Stands for a value the preset does not hold. A parameter at 0 or above cannot come
        // within the tolerance of -1, so such a preset is passed over.
        return -1.0f;
    };

    const float mid = current (ParamIDs::airMid), high = current (ParamIDs::airHigh);
    auto& box = airContent.presetBox;
    juce::String shown ("Presets");

    for (const auto& preset : airPresets)
    {
        if (std::abs (mid - presetValue (preset, ParamIDs::airMid)) < 0.001f
            && std::abs (high - presetValue (preset, ParamIDs::airHigh)) < 0.001f)
        {
            box.setSelectedId (0, juce::dontSendNotification);
            shown = preset.name;
            break;
        }
    }

    if (box.getTextWhenNothingSelected() != shown)
    {
        box.setTextWhenNothingSelected (shown);
        box.repaint();
    }
}

//==============================================================================
void MainView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The theme is looked up here and the sender is ignored, which is why the constructor can pass
    // null.
    const bool theme8 = currentThemeIndex() == ThemeIndex::nubri;
    // Fully transparent: no colour of the card's own, and the look-and-feel's knob fill.
    const auto colour = [theme8] (juce::uint32 argb) { return theme8 ? juce::Colour (argb) : juce::Colour (0x00000000); };

    controlCard.trimKnob.setFillColour (colour (controlColour));
    characterCard.trimKnob.setFillColour (colour (characterColour));
    atmosphereCard.trimKnob.setFillColour (colour (atmosphereColour));
    powerCard.trimKnob.setFillColour (colour (textureColour));

    controlCard.setCardColour (colour (controlColour));
    characterCard.setCardColour (colour (characterColour));
    atmosphereCard.setCardColour (colour (atmosphereColour));
    powerCard.setCardColour (colour (textureColour));
    motionCard.setCardColour (colour (motionColour));
    airCard.setCardColour (colour (airColour));

    airCard.trimKnob.setFillColour (colour (airColour));

    stageView.setCardHighlight (theme8);
    instrumentPage.setCardHighlight (theme8);
    // The repaint also lets paint compare the theme's shadow colour and redraw the cached shadows
    // if it differs.
    repaint();
}

//==============================================================================
void MainView::mouseDown (const juce::MouseEvent& e)
{
    if (compactActive)
    {
        swiping = false;
        // Presses arrive from nested children with coordinates relative to the child, so they are
        // converted before being compared with pageArea.
        const auto position = e.getEventRelativeTo (this).position;
        // A press only arms a swipe; mouseDrag decides whether it becomes one. Presses on knobs,
        // buttons and boxes are left out so that turning a knob does not drag the page.
        swipeArmed = viewMode == strip && e.mods.isLeftButtonDown() && pageArea.contains (position.toInt())
                     && ! isOverControl (e.originalComponent);
        if (swipeArmed)
        {
            swipeStartX = position.x;
            swipeStartY = position.y;
            swipeStartPosition = pagePosition;
        }
    }

    if (! e.mods.isRightButtonDown() || macroEngine == nullptr)
        return;

    // Bound controls without a menu of their own get the add-to-macro menu; those with one open it.
    for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
    {
        // The press often lands on a part of a control, such as a slider's text box, so the walk
        // goes up to the nearest ancestor that carries parameter IDs.
        const auto ids = getControlParamIds (*c);
        if (ids.isEmpty())
            continue;

        // The walk ends at the first bound control in either case, so a bound parent further up
        // cannot open a second menu.
        if (! hasRightClickPopup (*c))
            showAddToMacroMenu (*c, ids, *macroEngine);
        return;
    }
}

// Looks at the pressed component and its parents up to this view. Besides the standard controls,
// any component tagged with parameter IDs counts, which covers custom controls that take drags.
bool MainView::isOverControl (const juce::Component* component) const
{
    for (auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const juce::Button*> (c) != nullptr
            || dynamic_cast<const juce::ComboBox*> (c) != nullptr || ! getControlParamIds (*c).isEmpty())
            return true;
    return false;
}

void MainView::mouseDrag (const juce::MouseEvent& e)
{
    if (! compactActive || ! swipeArmed)
        return;

    const auto p = e.getEventRelativeTo (this).position;
    if (! swiping)
    {
        // Measured from the press, so a slow drag adds up over several events. A mostly vertical
        // one does not start a swipe until its sideways share is large enough.
        const float dx = std::abs (p.x - swipeStartX), dy = std::abs (p.y - swipeStartY);
        if (! (dx > swipeStartDistance && dx > swipeSlope * dy))
            return;

        // The distance it took to tell a swipe from a tap does not count.
        swipeStartPosition = pagePosition;
        // The timer may have moved the page between the press and this point, so the page position
        // and the pointer's start are taken anew together; otherwise the page would jump.
        swipeStartX = p.x;
        swiping = true;
    }

    // Dividing by the page width makes the card follow the pointer one to one: on a page 360
    // pixels wide, 90 pixels to the left add 0.25. The limits allow a quarter page of overshoot
    // before the first page and after the last.
    pagePosition = juce::jlimit (-0.25f, (float) numCompactPages - 0.75f,
                                 swipeStartPosition - (p.x - swipeStartX) / (float) juce::jmax (pageArea.getWidth(), 1));
    layoutCompact();
}

void MainView::mouseUp (const juce::MouseEvent&)
{
    if (compactActive && swiping)
    {
        // One page per release at most, and only past a fifth of the way or so.
        int page = compactPage;
        // Measured from the page the swipe began on, not the nearest one: from page 2, a release
        // at 2.5 goes to 3, at 2.1 back to 2 and at 1.7 to 1.
        if (std::abs (pagePosition - (float) page) > pageChangeThreshold)
            page += pagePosition > (float) page ? 1 : -1;
        // Called even when the page stays the same, to set the target the timer eases back to. It
        // also clamps, so an overshoot past the last page returns to it.
        setCompactPage (page);
    }

    // Cleared outside the condition, so a press that ends without a swipe, or after a change to
    // the desktop layout, leaves nothing armed.
    swipeArmed = false;
    swiping = false;
}

//==============================================================================
void MainView::paint (juce::Graphics& g)
{
    // The cards paint themselves; their shadows lie on the main view, under every host.
    std::vector<ModuleFrame*> cards;
    collectVisibleCards (*this, cards);
    std::vector<juce::Rectangle<float>> areas;
    areas.reserve (cards.size());
    // getLocalArea goes through every parent and transform in between, so scaled cards and those
    // inside the stage view get their shadow where they are seen.
    for (auto* card : cards)
        areas.push_back (getLocalArea (card, card->getLocalBounds().toFloat()));

    // Children repaint often (meters, knobs, pads), and the soft shadows are large paths: they are drawn
    // once per layout and theme into a layer that every paint copies its area from.
    const float scale = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.01f);
    const auto colour = getBevelPalette().shadow;
    // The layer is sized in physical pixels so that shadows stay sharp: a view 1000 wide at a
    // scale of 1.5 gets 1500 pixels. At least 1, because an image cannot have a side of 0.
    const int layerWidth = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const int layerHeight = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    // Card areas are compared exactly, so each step of a swipe redraws the layer, while a repaint
    // caused by a meter or knob finds everything equal and only copies.
    if (shadowLayer.isNull() || shadowLayer.getWidth() != layerWidth || shadowLayer.getHeight() != layerHeight
        || areas != shadowAreas || colour != shadowColour || scale != shadowScale)
    {
        // An image of the right size is reused. It has to be cleared first, as the shadows are
        // translucent and would darken with each redraw.
        if (shadowLayer.isNull() || shadowLayer.getWidth() != layerWidth || shadowLayer.getHeight() != layerHeight)
            shadowLayer = juce::Image (juce::Image::ARGB, layerWidth, layerHeight, true, juce::SoftwareImageType());
        else
            shadowLayer.clear (shadowLayer.getBounds());

        juce::Graphics layer (shadowLayer);
        // With this scale set, the shadows are drawn in the view's own units although the layer
        // holds physical pixels.
        layer.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& area : areas)
            Vodovev3E::drawCardShadow (layer, area, 16.0f);

        shadowAreas = std::move (areas);
        shadowColour = colour;
        shadowScale = scale;
    }

    // Tests the stored list because areas may have been moved from just above; when the layer was
    // not redrawn the two are equal.
    if (shadowAreas.empty())
        return;

    // At a scale of 1 the layer is copied as it is; otherwise it is shrunk back by the factor it
    // was enlarged with.
    if (scale == 1.0f)
        g.drawImageAt (shadowLayer, 0, 0);
    else
        g.drawImageTransformed (shadowLayer, juce::AffineTransform::scale (1.0f / scale));
}

void MainView::resized()
{
    // Compared unsigned, so that a width of 0 counts as the desktop.
    const bool compact = (unsigned int) (getWidth() - 1) < (unsigned int) (compactWidthLimit - 1);

    // Runs only when the width crosses the limit. compactActive is set first because setViewMode
    // below calls resized again: that inner call finds the two equal, skips this block and just
    // lays out.
    if (compact != compactActive)
    {
        compactActive = compact;
        if (bottomBar.isCompact() != compact)
            bottomBar.setCompact (compact);

        topBar.setVisible (! compact);
        mobileTopBar.setVisible (compact);
        mobileNavBar.setVisible (compact);
        mobileDots.setVisible (compact && viewMode == strip);

        powerContent.setKnobsSideBySide (! compact);
        motionContent.setKnobsSideBySide (! compact);
        pitchContent.setCompact (compact);
        // The compact stage page hides the send meters, and a page without the Atmosphere card
        // would keep them hidden into the other layout: the view mode below decides afresh.
        atmosphereContent.setSendMetersHidden (false);

        if (! compact)
        {
            stopTimer();
            // Desktop positions are plain bounds, and a scale or shift left over from the compact
            // pages would still act on top of them.
            for (auto* card : getCards())
                card->setTransform ({});
            stageView.setTransform ({});
            instrumentPage.setTransform ({});
            // The macros page exists only in the compact layout.
            if (viewMode == macros)
                viewMode = stage;
            // The same mode is set again because parents, visibility and the stage view's layout
            // also depend on compactActive.
            setViewMode (viewMode);
        }
        else
        {
            // Position and target are set together, so the strip opens on its page without gliding
            // there.
            pagePosition = targetPosition = (float) compactPage;
            setViewMode (viewMode);
            refreshCompactBars();
            // Keeps running for as long as the layout is compact, since it refreshes the bars as
            // well as moving the pages.
            startTimer (timerIntervalMs);
        }
    }

    if (compactActive)
        layoutCompact();
    else
        layoutDesktop();
}

void MainView::layoutDesktop()
{
    repaint();

    // A window of 1000 by 800 leaves 976 by 776 inside the margin; each bar with its gap takes 66,
    // so the cards get 976 by 644.
    auto area = getLocalBounds().reduced (margin);
    topBar.setBounds (area.removeFromTop (barHeight));
    area.removeFromTop (barGap);
    bottomBar.setBounds (area.removeFromBottom (barHeight));
    area.removeFromBottom (barGap);

    // The hosts get their bounds before they are asked for macro slots and card bounds below.
    stageView.setBounds (area);
    instrumentPage.setBounds (area);
    placeMacroButtons();

    const auto cards = computeModuleCardBounds (area);
    controlCard.setBounds (cards[ModuleCard::control]);
    characterCard.setBounds (cards[ModuleCard::character]);
    powerCard.setBounds (cards[ModuleCard::texture]);
    airCard.setBounds (cards[ModuleCard::air]);
    motionCard.setBounds (cards[ModuleCard::motion]);

    // Bounds are relative to the parent, so the card's place must come from whichever component
    // holds it now.
    if (atmosphereCard.getParentComponent() == &stageView)
        atmosphereCard.setBounds (stageView.getAtmosphereCardBounds());
    else
        atmosphereCard.setBounds (cards[ModuleCard::atmosphere]);

    if (pitchCard.getParentComponent() == &stageView)
        pitchCard.setBounds (stageView.getPitchCardBounds());
}

// Each button is placed by the host that holds it at the moment. One that has not been given to a
// host yet is left alone.
void MainView::placeMacroButtons()
{
    for (int i = 0; i < macroButtons.size(); ++i)
    {
        auto* button = macroButtons[i];
        if (button->getParentComponent() == &stageView)
            button->setBounds (stageView.getMacroSlotBounds (i));
        else if (button->getParentComponent() == &instrumentPage)
            button->setBounds (instrumentPage.getMacroSlotBounds (i));
    }
}

void MainView::layoutCompact()
{
    auto usable = getLocalBounds();
    // The insets keep the bars clear of notches and rounded corners. If no display is found, the
    // whole view is used.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        const auto insets = display->safeAreaInsets;
        usable = { insets.getLeft(), insets.getTop(), juce::jmax (0, getWidth() - insets.getLeftAndRight()),
                   juce::jmax (0, getHeight() - insets.getTopAndBottom()) };
    }

    auto area = usable;
    mobileTopBar.setBounds (area.removeFromTop (mobileTopHeight));
    // The hidden top bar follows the visible one, so its buttons lie within the area of the
    // compact bar when their click handlers run.
    topBar.setBounds (mobileTopBar.getBounds());
    mobileNavBar.setBounds (area.removeFromBottom (mobileNavHeight));
    bottomBar.setBounds (area.removeFromBottom (barHeight));
    // Only the strip has pages, so in the other modes the dots' 26 pixels go to the page. A view
    // 844 high without insets leaves 668, or 642 in strip mode.
    if (viewMode == strip)
        mobileDots.setBounds (area.removeFromBottom (mobileDotsHeight));
    // Stored because the mouse handlers use it to tell where a swipe may begin and how wide a page
    // is.
    pageArea = area;
    mobileDots.setVisible (viewMode == strip);

    const int pageX = pageArea.getX(), pageY = pageArea.getY();
    const int pageW = pageArea.getWidth(), pageH = pageArea.getHeight();
    const int centreX = pageW / 2 + pageX, centreY = pageH / 2 + pageY;

    // One card per page, centred at its own page and a page width further per page of position.
    const float cardScale = juce::jmax (smallestPageScale, juce::jmin ((float) (pageH - 20) / (float) compactCardHeight,
                                                                       (float) (pageW - 20) / (float) compactCardWidth));
    const auto pages = getPageCards();
    for (size_t i = 0; i < pages.size(); ++i)
    {
        auto* card = pages[i];
        // A card held by the stage view is placed there further down; page coordinates would be
        // wrong inside another parent.
        if (card->getParentComponent() != this)
            continue;

        // With pagePosition at 1.25, page 2 has offset 0.75 and sits three quarters of a page
        // width right of the centre, while page 0 has -1.25 and is hidden.
        const float offset = (float) i - pagePosition;
        const float x = (float) centreX + offset * (float) pageW - (float) compactCardWidth * cardScale / 2.0f;
        const float y = (float) centreY - (float) compactCardHeight * cardScale / 2.0f;
        // The card keeps a fixed size and only its transform changes, so a swipe does not make it
        // lay out its contents again.
        card->setBounds (0, 0, compactCardWidth, compactCardHeight);
        card->setTransform (juce::AffineTransform::scale (cardScale).translated (x, y));
        // At most two cards lie within one page of the position, so the rest are neither painted
        // nor open to clicks.
        card->setVisible (viewMode == strip && std::abs (offset) < 1.0f);
    }

    const float pageScale = juce::jmax (smallestPageScale, juce::jmin ((float) (pageH - 20) / (float) pageHeight,
                                                                       (float) (pageW - 20) / (float) pageWidth));
    // Scaled about the origin first and moved second, so the shift is in this view's pixels: half
    // the scaled size is taken off the centre.
    const auto fittedPage = juce::AffineTransform::scale (pageScale)
                                .translated ((float) centreX - (float) pageWidth * pageScale / 2.0f,
                                             (float) centreY - (float) pageHeight * pageScale / 2.0f);
    instrumentPage.setBounds (0, 0, pageWidth, pageHeight);
    instrumentPage.setTransform (fittedPage);

    const juce::Rectangle<int> reduced (pageX + pageInset, pageY + pageInset, juce::jmax (0, pageW - 2 * pageInset),
                                        juce::jmax (0, pageH - 2 * pageInset));
    if (viewMode == macros)
    {
        // The macros page is shown at its natural size, so a transform left from another mode has
        // to go.
        stageView.setTransform ({});
        stageView.setBounds (reduced);
    }
    else if (viewMode == stage)
    {
        // Laid out larger than the space and then drawn at 0.85: a width of 340 gives the page 400
        // units, which again cover 340 pixels.
        stageView.setBounds (0, 0, juce::roundToInt ((float) reduced.getWidth() / stagePageScale),
                             juce::roundToInt ((float) reduced.getHeight() / stagePageScale));
        stageView.setTransform (juce::AffineTransform::scale (stagePageScale)
                                    .translated ((float) reduced.getX(), (float) reduced.getY()));
    }
    else
    {
        stageView.setBounds (0, 0, pageWidth, pageHeight);
        stageView.setTransform (fittedPage);
    }

    // Has to follow the stage view's and instrument page's new bounds, from which the slots are
    // asked.
    placeMacroButtons();

    if (atmosphereCard.getParentComponent() == &stageView)
    {
        // The card may come from a strip page with that page's scale and shift, which would add to
        // the stage view's own transform.
        atmosphereCard.setTransform ({});
        atmosphereCard.setBounds (stageView.getAtmosphereCardBounds());
    }
    if (pitchCard.getParentComponent() == &stageView)
    {
        pitchCard.setTransform ({});
        pitchCard.setBounds (stageView.getPitchCardBounds());
    }

    repaint();
}

//==============================================================================
void MainView::setViewMode (int mode)
{
    // Every mode change ends up here, whether from a button, a tab or the change of layout. The
    // clamp relies on strip being the lowest mode value and macros the highest.
    mode = juce::jlimit ((int) strip, (int) macros, mode);
    viewMode = mode;
    repaint();

    auto& stageButton = topBar.stageButton;
    auto& instrumentButton = topBar.instrumentButton;
    // The buttons follow the mode without a notification; their handlers call this method and
    // would otherwise run again from inside it.
    stageButton.setToggleState (mode == stage, juce::dontSendNotification);
    setTextIfDifferent (stageButton, mode == stage ? "Exit stage" : "Stage");
    instrumentButton.setToggleState (mode == instrument, juce::dontSendNotification);
    setTextIfDifferent (instrumentButton, mode == instrument ? "Exit Instrument" : "Instrument");

    stageView.setVisible (mode == stage || mode == macros);
    // 0 is the desktop layout, 1 the compact stage page and 2 the compact macros page. It is set
    // before the macro slots are asked for below.
    stageView.setLayoutMode (compactActive ? (mode == macros ? 2 : 1) : 0);
    instrumentPage.setVisible (mode == instrument);

    // These four stay children of this view in every mode, so showing or hiding them is enough.
    // The Atmosphere, Motion and pitch cards depend on the mode and are handled below.
    for (auto* card : { &controlCard, &characterCard, &powerCard, &airCard })
        card->setVisible (mode == strip);

    if (mode == stage)
    {
        // Adding a component to a new parent takes it out of the old one, so no separate removal
        // is needed.
        stageView.addAndMakeVisible (atmosphereCard);
        motionCard.setVisible (false);
        if (compactActive)
        {
            // The compact stage page has no pitch card: it is taken back from the stage view, so
            // that layoutCompact does not place it there, and stays hidden.
            addChildComponent (pitchCard);
            pitchCard.setVisible (false);
            atmosphereContent.setSendMetersHidden (true);
        }
        else
        {
            stageView.addAndMakeVisible (pitchCard);
            atmosphereContent.setSendMetersHidden (false);
        }
        atmosphereContent.showAllControls();
    }
    else if (mode == strip)
    {
        addAndMakeVisible (atmosphereCard);
        addAndMakeVisible (motionCard);
        addChildComponent (pitchCard);
        pitchCard.setVisible (false);

        // The stage page's voice effects set the Motion type too.
        if (auto* motionType = tree.getParameter (ParamIDs::motionPresetType))
            motionCard.presetBox.setSelectedItemIndex (juce::roundToInt (plainValue (*motionType)), juce::dontSendNotification);

        atmosphereContent.setSendMetersHidden (false);
        atmosphereContent.showAllControls();
    }
    else
    {
        // The cards are only hidden and keep their present parent; the strip or stage branch moves
        // them when it is next entered.
        atmosphereCard.setVisible (false);
        motionCard.setVisible (false);
        pitchCard.setVisible (false);
    }

    const int tab = tabForViewMode (mode);
    if (mobileNavBar.selectedTab != tab)
    {
        mobileNavBar.selectedTab = tab;
        mobileNavBar.repaint();
    }

    for (int i = 0; i < macroButtons.size(); ++i)
    {
        auto* button = macroButtons[i];
        if (stageView.isVisible())
        {
            stageView.addAndMakeVisible (button);
            button->setBounds (stageView.getMacroSlotBounds (i));
            // addAndMakeVisible has just shown the button, so the compact stage page, layout mode
            // 1, has to hide it again.
            button->setVisible (stageView.getLayoutMode() != 1);
        }
        else if (instrumentPage.isVisible())
        {
            instrumentPage.addAndMakeVisible (button);
            button->setBounds (instrumentPage.getMacroSlotBounds (i));
        }
        else
        {
            // The button keeps its last host, and placeMacroButtons goes on placing it there while
            // it is hidden.
            button->setVisible (false);
        }
    }

    // Comes last because the layout depends on the mode, the parents and the visibility set above.
    resized();
}

//==============================================================================
void MainView::setCompactPage (int page)
{
    // Only sets the target; timerCallback does the gliding. The bars are refreshed at once, so the
    // dots show the new page before the card arrives.
    compactPage = juce::jlimit (0, numCompactPages - 1, page);
    targetPosition = (float) compactPage;
    refreshCompactBars();
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void MainView::timerCallback()
{
    // setCompactPage can start the timer in any layout, so on the desktop it ends itself here.
    if (! compactActive)
    {
        stopTimer();
        return;
    }

    // Easing pauses during a swipe, since the pointer then sets the position. Once the page has
    // landed on its target this is skipped and no layout work is done.
    if (! swiping && std::abs (pagePosition - targetPosition) > restDistance)
    {
        pagePosition += (targetPosition - pagePosition) * easing;
        if (std::abs (pagePosition - targetPosition) < snapDistance)
            pagePosition = targetPosition;
        layoutCompact();
    }

    // The preset name and favourite state belong to the top bar and are polled here, so a change
    // made elsewhere shows up within eight ticks.
    if (++tickCount >= ticksPerBarRefresh)
    {
        tickCount = 0;
        refreshCompactBars();
    }
}

void MainView::refreshCompactBars()
{
    auto& presetButton = mobileTopBar.presetButton;
    setTextIfDifferent (presetButton, topBar.presetNameButton.getButtonText());

    auto& star = mobileTopBar.favouriteIcon;
    // The favourite state is read from the button's text, so this word must match the one the
    // button is given exactly.
    const bool favourite = topBar.favouriteButton.getButtonText() == "Unfavorite";
    if (star.iconOn != favourite)
    {
        star.iconOn = favourite;
        star.repaint();
    }
    const bool enabled = topBar.favouriteButton.isEnabled();
    star.setEnabled (enabled);
    star.setAlpha (enabled ? 1.0f : 0.35f);

    // Repaints only on a change, because this runs again and again for as long as the compact
    // layout is shown.
    if (mobileDots.numPages != numCompactPages || mobileDots.currentPage != compactPage)
    {
        mobileDots.numPages = numCompactPages;
        mobileDots.currentPage = compactPage;
        mobileDots.repaint();
    }

    const int tab = tabForViewMode (viewMode);
    if (mobileNavBar.selectedTab != tab)
    {
        mobileNavBar.selectedTab = tab;
        mobileNavBar.repaint();
    }
}
