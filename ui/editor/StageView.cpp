#include "StageView.h"

#include "MainViewLayout.h"
#include "PadOptionsPanel.h"
#include "engines/SoundboardEngine.h"
#include "ui/look/PopupTracking.h"

namespace
{
const juce::Colour soundboardHighlight { 0xffa7e00b };
const juce::Colour voiceEffectsHighlight { 0xff25b0e9 };
} // namespace

StageView::StageView (juce::AudioProcessorValueTreeState& state, HoverInfoTarget& hoverTarget, SoundboardEngine& soundboardIn,
                      MidiLearnEngine& midiLearnIn, HotkeyLearnEngine& hotkeysIn)
    : soundboard (soundboardIn),
      midiLearn (midiLearnIn),
      hotkeys (hotkeysIn),
      voiceEffects (hoverTarget, state, &midiLearnIn, &hotkeysIn),
      voiceEffectsCard ("Voice Effects", "Macros", {}, voiceEffects, hoverTarget, false, false, false),
      soundboardCard ("Soundboard", "Pads", {}, padGrid, hoverTarget, false, false, false),
      dropFallbacks ((size_t) SoundboardEngine::numPads)
{
    for (int i = 0; i < SoundboardEngine::numPads; ++i)
    {
        auto* pad = pads.add (std::make_unique<SoundboardPad> (i));
        padGrid.addAndMakeVisible (pad);

        pad->onClickEmpty = [this, i] { importFileForPad (i); };
        pad->onTrigger = [this, i] { soundboard.triggerPad (i); };
        pad->onRelease = [this, i] { soundboard.releasePad (i); };
        pad->onRightClick = [this, i] { openPadOptions (i); };
        pad->onFilesDropped = [this, i] (const juce::StringArray& paths) { loadDroppedFiles (i, paths); };

        mirrorPad (i);
    }

    startTimer (timerIntervalMs);
    addAndMakeVisible (voiceEffectsCard);
    addAndMakeVisible (soundboardCard);
}

StageView::~StageView()
{
    // Polling ends before the tiles that mirrorPad writes to are destroyed.
    stopTimer();
}

//==============================================================================
void StageView::setLayoutMode (int mode)
{
    layoutMode = mode;
    voiceEffectsCard.setVisible (mode != 2);
    soundboardCard.setVisible (mode != 1);
    // Both grids hold twelve slots: 4 columns give 3 rows of 56 px (168 px) on the desktop page, 3
    // columns give 4 rows of 52 px (208 px) on the compact pages.
    macroColumns = mode == 0 ? 4 : 3;
    macroRowHeight = mode == 0 ? 56 : 52;
    // A mode change leaves the component's size alone, so JUCE would not ask for a new layout by
    // itself.
    resized();
}

juce::Rectangle<int> StageView::getMacroSlotBounds (int index) const
{
    if (! juce::isPositiveAndBelow (index, 12))
        return {};

    // With a 400 px wide area at the origin in desktop mode, index 5 is column 1, row 1: cells are
    // 100 px wide and the slot is (104, 60, 92, 48). The 4 px inset on each side leaves 8 px
    // between neighbours. An empty macro area gives slots of zero width.
    const int cellWidth = macroAreaBounds.getWidth() / macroColumns;
    return { macroAreaBounds.getX() + cellWidth * (index % macroColumns) + 4,
             macroAreaBounds.getY() + macroRowHeight * (index / macroColumns) + 4,
             juce::jmax (0, cellWidth - 8),
             juce::jmax (0, macroRowHeight - 8) };
}

void StageView::setCardHighlight (bool on)
{
    // Transparent black is the value for no highlight.
    soundboardCard.setCardColour (on ? soundboardHighlight : juce::Colours::transparentBlack);
    voiceEffectsCard.setCardColour (on ? voiceEffectsHighlight : juce::Colours::transparentBlack);
    repaint();
}

//==============================================================================
void StageView::resized()
{
    const int w = getWidth(), h = getHeight();

    if (layoutMode == 1)
    {
        // Places this page does not use are emptied, so the getters do not return bounds left over
        // from another mode.
        soundboardCard.setBounds ({});
        macroAreaBounds = {};
        pitchCardBounds = {};
        // The Atmosphere place takes 58% of the height. For h = 500 that is 290, then a gap of 10,
        // and the voice effects card gets the last 200. The jmin calls keep the gap and the card
        // from going negative on a very short page.
        const int d = juce::jmin (h, juce::roundToInt (h * 0.58));
        atmosphereCardBounds = { 0, 0, w, d };
        const int gap = juce::jmin (h - d, 10);
        voiceEffectsCard.setBounds (0, d + gap, w, h - d - gap);
        return;
    }

    if (layoutMode == 2)
    {
        voiceEffectsCard.setBounds ({});
        atmosphereCardBounds = {};
        pitchCardBounds = {};
        // Four rows hold the twelve macro slots in three columns. A page too short for them gives
        // the macros what height there is and the card nothing.
        const int d = juce::jmin (h, 4 * macroRowHeight);
        macroAreaBounds = { 0, 0, w, d };
        const int gap = juce::jmin (h - d, 10);
        soundboardCard.setBounds (0, d + gap, w, h - d - gap);
        layoutPadGrid();
        return;
    }

    const auto cards = computeModuleCardBounds (getLocalBounds());
    atmosphereCardBounds = cards[ModuleCard::atmosphere];
    pitchCardBounds = cards[ModuleCard::air];

    const auto& texture = cards[ModuleCard::texture];
    const auto& motion = cards[ModuleCard::motion];
    // One card spans the texture and motion places; when either is empty, the other is used as it
    // stands.
    voiceEffectsCard.setBounds (texture.isEmpty() ? motion : (motion.isEmpty() ? texture : texture.getUnion (motion)));

    auto left = cards[ModuleCard::firstTwoColumns];
    // 168 is three macro rows of 56 px. The soundboard card gets what remains of the first two
    // columns below them and a 10 px gap.
    macroAreaBounds = left.removeFromTop (juce::jmin (left.getHeight(), 168));
    left.removeFromTop (juce::jmin (left.getHeight(), 10));
    soundboardCard.setBounds (left);

    layoutPadGrid();
}

void StageView::layoutPadGrid()
{
    // Tile sizes come from the grid's present size, so resized calls this only after the
    // soundboard card has its bounds.
    const int width = padGrid.getWidth(), height = padGrid.getHeight();

    // Rows keep a usable height in a short grid (the card cuts off what does not fit) and stop
    // growing in a tall one.
    int row = height / 4;
    if (row < 32)
        row = 32;
    else
        row = juce::jmin (row, layoutMode == 0 ? 64 : 96);

    // Tiles fill three columns row by row, so pad 7 sits in column 1, row 2. A grid 400 px high
    // would give rows of 100, cut to 64 on the desktop page and 96 on a compact one; 100 px high
    // would give 25, raised to 32.
    const int column = width / 3;
    for (int k = 0; k < pads.size(); ++k)
        pads[k]->setBounds (column * (k % 3) + 4, row * (k / 3) + 4, column - 8, row - 8);
}

void StageView::visibilityChanged()
{
    // A hidden page polls nothing; shown again, it catches up at once.
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    for (int k = 0; k < pads.size(); ++k)
        mirrorPad (k);
    // Starting a timer that already runs would restart its interval, so it is left alone.
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

//==============================================================================
void StageView::timerCallback()
{
    for (int k = 0; k < pads.size(); ++k)
        mirrorPad (k);
}

void StageView::mirrorPad (int k)
{
    continueDrop (k);

    auto& tile = *pads[k];
    tile.setPlaying (soundboard.isPadPlaying (k));
    tile.setSampleName (getShownName (k));
    tile.setProgress (soundboard.getPadProgress (k));
}

juce::String StageView::getShownName (int k) const
{
    // While a file loads the engine already names it, but the pad still holds (and plays) what it had:
    // the tile changes once the load has finished, and keeps its old name when the load fails.
    if (soundboard.getPadLoadStatus (k).state == PadLoadState::loading)
        return pads[k]->getSampleName();

    return soundboard.hasPadSample (k) ? getPadDisplayName (soundboard.getPadPath (k)) : juce::String();
}

//==============================================================================
void StageView::importFileForPad (int pad)
{
    DesktopServices::FileRequest request;
    request.title = "Choose an audio file for Pad " + juce::String (pad + 1);
    request.patterns = "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The previous chooser closes before the next one opens.
    fileChooser.reset();
    // The answer can arrive after the view is gone, hence the SafePointer. An empty list leaves
    // the pad as it was.
    fileChooser = getDesktopServices().chooseFiles (request,
        [safeThis = juce::Component::SafePointer<StageView> (this), pad] (const juce::Array<juce::File>& files)
        {
            if (safeThis == nullptr || files.isEmpty())
                return;

            const auto& file = files.getReference (0);
            if (file.existsAsFile())
                safeThis->loadFileIntoPad (pad, file);
        });
}

bool StageView::loadFileIntoPad (int pad, const juce::File& file)
{
    // A refusal changes nothing and shows no message; the tile takes the file's name once it is read.
    return soundboard.loadPadFile (pad, file);
}

void StageView::loadDroppedFiles (int pad, const juce::StringArray& paths)
{
    // Folders, missing paths and files of other kinds are passed over, as is a file the engine refuses
    // at once or fails to read later.
    std::vector<juce::File> files;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && isSupportedAudioFile (path) && juce::File (path).existsAsFile())
            files.emplace_back (path);

    loadFirstReadable (pad, std::move (files));
}

void StageView::loadFirstReadable (int pad, std::vector<juce::File> files)
{
    auto& fallback = dropFallbacks[(size_t) pad];
    fallback = {};

    for (size_t i = 0; i < files.size(); ++i)
    {
        if (loadFileIntoPad (pad, files[i]))
        {
            fallback.request = soundboard.getPadLoadStatus (pad).request;
            fallback.files.assign (files.begin() + (std::ptrdiff_t) i + 1, files.end());
            return;
        }
    }
}

void StageView::continueDrop (int pad)
{
    auto& fallback = dropFallbacks[(size_t) pad];
    if (fallback.files.empty())
        return;

    // A later load or a clear of the pad takes the drop's place, as does its file once read.
    const auto status = soundboard.getPadLoadStatus (pad);
    if (status.request != fallback.request || status.state == PadLoadState::loaded)
        fallback = {};
    else if (status.state == PadLoadState::failed)
        loadFirstReadable (pad, std::move (fallback.files));
}

void StageView::openPadOptions (int pad)
{
    auto& tile = *pads[pad];
    // During a load over an existing sample this is still the old name, matching what the tile
    // shows. Pad index 0 without a sample is titled "Pad 1 (empty)".
    const auto name = soundboard.hasPadSample (pad) ? getShownName (pad) : juce::String();
    const auto number = juce::String (pad + 1);
    const auto title = name.isNotEmpty() ? "Pad " + number + ": " + name : "Pad " + number + " (empty)";

    auto panel = std::make_unique<SoundboardPadOptionsPanel>();
    // The panel is filled before it is moved into the call-out content, as the local pointer is
    // null afterwards.
    panel->refreshFromPad (pad, title, &soundboard, &midiLearn, &hotkeys);
    launchCallOut (makePadOptionsCallOutContent (std::move (panel), getCallOutFreeHeight (tile)), tile);
}
