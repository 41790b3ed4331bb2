#pragma once

#include "CompactBars.h"
#include "MacroButton.h"
#include "MasterPresetController.h"
#include "StageView.h"
#include "TopBar.h"
#include "engines/MasterPreset.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/RightClickMenu.h"
#include "ui/panels/AirContent.h"
#include "ui/panels/AtmosphereContent.h"
#include "ui/panels/BottomBar.h"
#include "ui/panels/CharacterContent.h"
#include "ui/panels/ControlContent.h"
#include "ui/panels/InstrumentPage.h"
#include "ui/panels/ModuleFrame.h"
#include "ui/panels/MotionContent.h"
#include "ui/panels/PitcherContent.h"
#include "ui/panels/PowerContent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MacroEngine;
class SoundboardEngine;
class VelmorAudioProcessor;

// The editor's one child, holding the whole interface: the top bar, the seven module cards, the
// bottom bar, the stage and instrument pages with the twelve macro buttons, and below 700 px of
// width a compact layout with its own bars, where the strip becomes six swipeable pages. It binds
// the cards' trims and power keys, fills and applies the module-preset boxes, applies the first-open
// presets and the launch or matching master preset, recolours the cards in the theme that has card
// colours, and gives bound controls without a menu of their own the add-to-macro menu.
// Message thread only.
class MainView : public juce::Component,
                 public MacroEngineHost,
                 public juce::ChangeListener,
                 public juce::Timer
{
public:
    enum ViewMode { strip = 0, stage = 1, instrument = 2, macros = 3 };

    static constexpr int compactWidthLimit = 700;
    static constexpr int numCompactPages = 6;
    static constexpr int timerIntervalMs = 16;
    // Every card of the compact strip has the size of the desktop Control card.
    static constexpr int compactCardWidth = 219, compactCardHeight = 548;
    // The instrument page's desktop size, which the compact layout scales.
    static constexpr int pageWidth = 1176, pageHeight = 564;

    MainView (juce::AudioProcessorValueTreeState& tree, std::function<float()> inputLevel,
              std::function<float()> outputLevel, SoundboardEngine& soundboard, VelmorAudioProcessor& processor);
    ~MainView() override;

    MacroEngine* getMacroEngine() override { return macroEngine; }

    //==========================================================================
    void setViewMode (int mode);
    int getViewMode() const noexcept { return viewMode; }

    // Moves the compact strip to a page (limited to 0 … 5), animated.
    void setCompactPage (int page);
    // Copies the top bar's preset name and favourite state, the page and the view into the compact bars.
    void refreshCompactBars();
    void layoutCompact();

    bool isCompactActive() const noexcept { return compactActive; }
    int getCompactPage() const noexcept { return compactPage; }
    float getPagePosition() const noexcept { return pagePosition; }
    float getTargetPosition() const noexcept { return targetPosition; }
    juce::Rectangle<int> getPageArea() const noexcept { return pageArea; }
    bool isSwipeArmed() const noexcept { return swipeArmed; }
    bool isSwiping() const noexcept { return swiping; }

    // Selects in the card's box the first entry that the parameters match; no item when none does.
    void syncModulePresetBox (ModuleFrame& card, const std::vector<ModulePreset>& list);
    // Shows in the Air box, with no item selected, the name of the first Air preset the two bands match.
    void syncAirPresetBox();

    //==========================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    //==========================================================================
    // The cards in strip order: Control, Character, Atmosphere, Texture, Motion, Zirla, Air.
    std::vector<ModuleFrame*> getCards();
    // The six cards of the compact pages, in page order.
    std::vector<ModuleFrame*> getPageCards();

    const std::vector<ModulePreset>& getAirPresets() const noexcept { return airPresets; }
    MasterPresetController& getMasterPresets() noexcept { return *masterPresets; }

private:
    MacroEngine* macroEngine = nullptr;

    bool compactActive = false;
    int compactPage = 0;
    float pagePosition = 0.0f, targetPosition = 0.0f;
    int tickCount = 0;
    juce::Rectangle<int> pageArea;
    bool swipeArmed = false, swiping = false;
    float swipeStartX = 0.0f, swipeStartY = 0.0f, swipeStartPosition = 0.0f;

public:
    // Every child is reached directly by the tests; the order is the order of destruction, backwards:
    // each listener and attachment goes before the control it watches.
    MobileTopBar mobileTopBar;
    MobileDots mobileDots;
    MobileNavBar mobileNavBar;

private:
    int viewMode = strip;
    juce::AudioProcessorValueTreeState& tree;

public:
    TopBar topBar;
    BottomBar bottomBar;
    ControlContent controlContent;
    ModuleFrame controlCard;
    CharacterContent characterContent;
    ModuleFrame characterCard;
    AtmosphereContent atmosphereContent;
    ModuleFrame atmosphereCard;
    PowerContent powerContent;
    ModuleFrame powerCard;
    MotionContent motionContent;
    ModuleFrame motionCard;
    PitcherContent pitchContent;
    ModuleFrame pitchCard;
    AirContent airContent;
    ModuleFrame airCard;
    StageView stageView;
    InstrumentPage instrumentPage;
    juce::OwnedArray<MacroButton> macroButtons;

private:
    void bindCard (ModuleFrame& card, const juce::String& trimID, const juce::String& powerID, VelmorAudioProcessor& processor);
    void wireViewButtons();
    void wirePresetBoxes();
    void wireCompactBars();
    void layoutDesktop();
    void placeMacroButtons();
    bool isOverControl (const juce::Component* component) const;

    // Six trims and seven power keys.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> trimAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> powerAttachments;
    std::vector<std::unique_ptr<RightClickReset>> powerResetListeners;

    // The visible cards' shadows, and the layout, colour and scale they were drawn for.
    juce::Image shadowLayer;
    std::vector<juce::Rectangle<float>> shadowAreas;
    juce::Colour shadowColour;
    float shadowScale = 0.0f;

    std::vector<ModulePreset> controlPresets, characterPresets, atmospherePresets, powerPresets, airPresets,
                              motionPresets;

    // Watches the top bar's preset buttons and the four preset boxes.
    std::unique_ptr<MasterPresetController> masterPresets;
    // The preset name's menu: its RESET applies the current master preset again.
    std::unique_ptr<RightClickReset> presetNameResetListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
