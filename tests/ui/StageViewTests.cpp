// The stage view on a real processor: its layouts, the pads' files through the chooser and drops, the
// tiles mirroring the engine, the pad options, and nothing left behind when the editor goes.

#include "StageTestRig.h"

#include "engines/MacroEngine.h"
#include "processor/ParameterIDs.h"
#include "ui/editor/MacroButton.h"
#include "ui/editor/ModulePresets.h"
#include "ui/editor/PadOptionsPanel.h"
#include "ui/editor/StageView.h"
#include "ui/look/PopupTracking.h"
#include "ui/panels/AtmosphereContent.h"
#include "ui/panels/ModuleFrame.h"

#include "../engines/PadLoading.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace stagetest;
using R = juce::Rectangle<int>;

namespace
{
// One timer interval of the view plus 40 ms of margin, so that pumping messages this long lets at
// least one tick run.
constexpr int oneTickMs = StageView::timerIntervalMs + 40;
// What "at the next tick" may take on a loaded machine: far less than any slower mirror would.
constexpr int fewTicksMs = 500;

// A named pipe with a ".wav" name: the engine's loader waits in it until the test writes and closes it.
class SlowFile
{
public:
    // The three steps depend on their order: mkfifo creates no missing folders, and it fails when
    // the name already exists, as it would after an earlier test that used the same one. If it
    // fails, made stays false, the tests stop at their check of it, and finish() gives up at once.
    explicit SlowFile (const juce::String& name) : file (velmor::test::fixtureFolder().getChildFile (name))
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        made = mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    // Whatever happened, a reader still waiting is let go.
    ~SlowFile() { finish ("x", 2000); }

    // Writes once the engine's loader has the pipe open (or waits in its open), then closes it.
    bool finish (const char* text = "not audio at all", int timeoutMs = 10000)
    {
        // Only the first successful open counts. After it the destructor's own call returns here
        // instead of waiting its 2 seconds for a reader that has already gone.
        if (! made || finished)
            return false;

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        int fd = -1;
        // Opening a pipe for writing without blocking fails with ENXIO as long as nobody reads it.
        // So the loop asks again every 2 ms until the loader arrives or the time is up; other
        // errors end it at once. A blocking open would hang the test if the loader never came.
        while ((fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)) < 0
               && errno == ENXIO && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (2);
        // finished stays false here, so the destructor tries once more to release a reader that
        // comes late.
        if (fd < 0)
            return false;

        // Set before the write, because the loader has been met now, whatever the write returns.
        finished = true;
        const auto length = (ssize_t) std::strlen (text);
        // The default text is 16 bytes, far below what an empty pipe takes, so one write is
        // enough. The close that follows gives the loader its end of file; without it the loader
        // would go on waiting for more.
        const bool written = ::write (fd, text, (size_t) length) == length;
        ::close (fd);
        return written;
    }

    const juce::File file;
    bool made = false;
    bool finished = false;
};

// Counts every paint of the area it covers, whoever asked for it.
struct PaintCounter final : juce::Component
{
    // It lies over the whole stage, so without this it would take the mouse from the tiles under
    // it.
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    // It draws nothing and isn't opaque. When something beneath it is repainted, the framework
    // paints the components above that area again too, and so this is called.
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// Each test gets its own processor, view and host. No audio device runs: the engine moves on only
// when a test renders blocks itself, and the view follows on its timer only while messages are
// pumped. A test that changes the engine must therefore wait before it looks at a tile.
class StageViewTest : public velmor::test::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        processor = velmor::test::makeProcessor();
        // The helpers below render blocks of this same size. 256 samples at 48000 Hz are about 5.3
        // ms.
        processor->prepareToPlay (48000.0, 256);
        host = std::make_unique<paneltest::Host> (&processor->macroEngine);
        stage = std::make_unique<StageView> (processor->apvts, hover, processor->soundboard, processor->midiLearn, processor->hotkeys);
        // The size of the desktop page. The positions expected in the layout tests hold for this
        // size only.
        host->place (*stage, { 0, 0, 1176, 564 });
        // A fatal failure in SetUp skips the test's body, so no test clicks without an input
        // connection. TearDown still runs.
        ASSERT_TRUE (input.isOpen());
    }

    void TearDown() override
    {
        // From the outside in: first the window that shows the view, then the view, then the
        // messages both may have posted, and the processor last, since the view was built on its
        // parts.
        host.reset();
        stage.reset();
        uitest::pumpMessages (20);
        processor.reset();
        setCurrentTheme (0);
        SettingsTest::TearDown();
    }

    // Not part of SetUp, because the layout tests read positions without a window, and others add
    // components of their own before the first paint. Clicks and drags need it called first.
    void show() { host->show(); }

    SoundboardEngine& soundboard() { return processor->soundboard; }
    SoundboardPad& tile (int k) { return stage->getPad (k); }

    void click (juce::Component& c, int button = uitest::leftButton)
    {
        input.click (uitest::screenPointIn (c, 0.5f, 0.5f), button);
    }

    // Polls instead of comparing once, since a tile takes over the engine's state at a tick and
    // not at the moment of loading.
    bool tileShows (int k, const juce::String& name)
    {
        return waitFor ([&] { return tile (k).getSampleName() == name; });
    }

    // Loads the pad straight through the engine and lets the view catch up.
    void preload (int k, const juce::File& file)
    {
        // Waits twice: for the engine to have read the file, then for the tile to carry its name
        // without the extension, "kick" for "kick.wav".
        ASSERT_TRUE (velmor::test::loadAndWait (soundboard(), k, file));
        ASSERT_TRUE (tileShows (k, file.getFileNameWithoutExtension()));
    }

    // Renders silent input; the loudest output sample.
    float renderBlocks (int count)
    {
        // Blocks run as fast as the machine allows, so pad time is counted in blocks and not on
        // the clock: 10 blocks are 2560 samples, about 53 ms of sound.
        float peak = 0.0f;
        for (int b = 0; b < count; ++b)
        {
            // A fresh silent buffer per block. Reusing one would feed the last output back in as
            // input.
            juce::AudioBuffer<float> block (2, 256);
            block.clear();
            juce::MidiBuffer midi;
            processor->processBlock (block, midi);
            peak = juce::jmax (peak, block.getMagnitude (0, 256));
        }
        return peak;
    }

    // The note goes in through processBlock, the way a host delivers it, so it reaches a waiting
    // MIDI learn by the processor's own path.
    void feedNoteOn (int channel, int note)
    {
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        // The cast picks the overload that takes a velocity from 0 to 127; there is another one
        // for a float from 0 to 1.
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
        processor->processBlock (block, midi);
    }

    // Opens the tile's options as a user does and gives back the panel in the call-out.
    SoundboardPadOptionsPanel* openOptions (int k)
    {
        // Gives null unless exactly one call-out opens with exactly one panel in it. An earlier
        // call-out must therefore be closed before this is called again, and callers check the
        // result before using it.
        click (tile (k), uitest::rightButton);
        if (! waitFor ([] { return openCallOuts().size() == 1; }))
            return nullptr;
        auto panels = paneltest::findAll<SoundboardPadOptionsPanel> (*openCallOuts().front());
        return panels.size() == 1 ? panels.front() : nullptr;
    }

    // Handed to the view's constructor, so it is declared ahead of the view and destroyed after
    // it.
    paneltest::RecordingHoverTarget hover;
    std::unique_ptr<VelmorAudioProcessor> processor;
    std::unique_ptr<paneltest::Host> host;
    std::unique_ptr<StageView> stage;
    uitest::FakeInput input;
    // File choosers that the view asks for land in its list and wait there for the test to answer
    // them, and notices are collected as well, so a test can also check that there were none.
    uitest::FakeDesktopServices desktop;
};
} // namespace

//==============================================================================
TEST_F (StageViewTest, LaysOutTheDesktopPageWithItsPadGridAndMacroSlots)
{
    EXPECT_EQ (stage->getLayoutMode(), 0);
    // Three columns of 454, 219 and 454 px with 16 px between them and 8 px around the page. The
    // left one splits into 168 px of macros, a gap of 10 and 370 px of pads, which ends at 556, 8
    // px above the page's bottom.
    EXPECT_EQ (stage->getMacroAreaBounds(), R (8, 8, 454, 168));
    EXPECT_EQ (stage->getSoundboardCard().getBounds(), R (8, 186, 454, 370));
    EXPECT_EQ (stage->getAtmosphereCardBounds(), R (478, 8, 219, 548));
    EXPECT_EQ (stage->getVoiceEffectsCard().getBounds(), R (713, 8, 454, 357));
    EXPECT_EQ (stage->getPitchCardBounds(), R (713, 381, 454, 175));
    EXPECT_TRUE (stage->getSoundboardCard().isVisible());
    EXPECT_TRUE (stage->getVoiceEffectsCard().isVisible());
    EXPECT_EQ (stage->getSoundboardCard().getTitleLabel().getText(), "Soundboard");
    EXPECT_EQ (stage->getSoundboardCard().getSubtitleLabel().getText(), "Pads");
    EXPECT_EQ (stage->getVoiceEffectsCard().getTitleLabel().getText(), "Voice Effects");
    EXPECT_EQ (stage->getVoiceEffectsCard().getSubtitleLabel().getText(), "Macros");

    // A 434 x 286 grid: rows of 71 px held at 64.
    ASSERT_EQ (stage->getPadGrid().getBounds().withZeroOrigin(), R (434, 286));
    // Tiles repeat every 144 px across and 64 px down, with 8 px between them. Tile 7 is in column
    // 7 % 3 = 1 and row 7 / 3 = 2, so it starts at 148, 132.
    const int xs[] = { 4, 148, 292 }, ys[] = { 4, 68, 132, 196 };
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (tile (k).getBounds(), R (xs[k % 3], ys[k / 3], 136, 56)) << "tile " << k;
        EXPECT_EQ (tile (k).getParentComponent(), &stage->getPadGrid());
        EXPECT_EQ (tile (k).getPadIndex(), k);
    }

    // Slots are cells of the macro area less 4 px on each side. Four columns share 454 px, 113
    // each, and a row is 56 high. Slot 5 is column 1, row 1: x = 8 + 113 + 4 = 125, y = 8 + 56 + 4
    // = 68, size 105 x 48. An index outside 0 to 11 gives an empty rectangle.
    const struct
    {
        int index;
        R slot;
    } slots[] = { { 0, { 12, 12, 105, 48 } }, { 5, { 125, 68, 105, 48 } }, { 11, { 351, 124, 105, 48 } },
                  { 12, {} }, { -1, {} } };
    for (const auto& s : slots)
        EXPECT_EQ (stage->getMacroSlotBounds (s.index), s.slot) << "slot " << s.index;
}

TEST_F (StageViewTest, TheCompactPagesShowOneCardEach)
{
    // An empty rectangle stands for a card that has no place on that page. On the soundboard page,
    // four rows of 52 px make the 208 px macro area, and after a gap of 10 the pads get the rest:
    // 800 - 218 = 582. Tiles step by 193 px, so the last column starts at 4 + 2 * 193 = 390.
    const struct
    {
        const char* what;
        int mode, width, height;
        bool voiceShown, padsShown;
        R voiceCard, soundboardCard, atmosphere, pitch, macroArea;
        R firstTile, lastTile, slot4;
    } cases[] = {
        { "voice effects page", 1, 600, 800, true, false,
          { 0, 474, 600, 326 }, {}, { 0, 0, 600, 464 }, {}, {},
          {}, {}, { 4, 56, 0, 44 } }, // no macro area: a slot without width
        { "soundboard page, rows held at 96", 2, 600, 800, false, true,
          {}, { 0, 218, 600, 582 }, {}, {}, { 0, 0, 600, 208 },
          { 4, 4, 185, 88 }, { 390, 292, 185, 88 }, { 204, 56, 192, 44 } },
        // A grid 88 px high keeps rows of 32 px; the card cuts off the lower tiles.
        { "soundboard page, short", 2, 600, 400, false, true,
          {}, { 0, 218, 600, 182 }, {}, {}, { 0, 0, 600, 208 },
          { 4, 4, 185, 24 }, { 390, 100, 185, 24 }, { 204, 56, 192, 44 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stage->setSize (c.width, c.height);
        stage->setLayoutMode (c.mode);
        EXPECT_EQ (stage->getMacroColumns(), 3);
        EXPECT_EQ (stage->getMacroRowHeight(), 52);
        EXPECT_EQ (stage->getVoiceEffectsCard().isVisible(), c.voiceShown);
        EXPECT_EQ (stage->getSoundboardCard().isVisible(), c.padsShown);
        EXPECT_EQ (stage->getVoiceEffectsCard().getBounds(), c.voiceCard);
        EXPECT_EQ (stage->getSoundboardCard().getBounds(), c.soundboardCard);
        EXPECT_EQ (stage->getAtmosphereCardBounds(), c.atmosphere);
        EXPECT_EQ (stage->getPitchCardBounds(), c.pitch);
        EXPECT_EQ (stage->getMacroAreaBounds(), c.macroArea);
        EXPECT_EQ (stage->getMacroSlotBounds (4), c.slot4);
        // The voice effects page hides the pads, so its case names no tile positions and none are
        // compared.
        if (c.padsShown)
        {
            EXPECT_EQ (tile (0).getBounds(), c.firstTile);
            EXPECT_EQ (tile (11).getBounds(), c.lastTile);
        }
    }

    // Back to the desktop page: columns, row height, both cards and the tiles must be as they were
    // before the compact pages.
    stage->setSize (1176, 564);
    stage->setLayoutMode (0);
    EXPECT_EQ (stage->getMacroColumns(), 4);
    EXPECT_EQ (stage->getMacroRowHeight(), 56);
    EXPECT_TRUE (stage->getSoundboardCard().isVisible() && stage->getVoiceEffectsCard().isVisible());
    EXPECT_EQ (tile (11).getBounds(), R (292, 196, 136, 56));
}

TEST_F (StageViewTest, TheHighlightGivesTheTwoCardsTheirColoursAndTakesThemAway)
{
    // Switched off, only the alpha is compared: a fully transparent card colour means the card has
    // none, whatever its other channels hold.
    stage->setCardHighlight (true);
    EXPECT_EQ (stage->getSoundboardCard().getCardColour(), juce::Colour (0xffa7e00b));
    EXPECT_EQ (stage->getVoiceEffectsCard().getCardColour(), juce::Colour (0xff25b0e9));
    stage->setCardHighlight (false);
    EXPECT_EQ (stage->getSoundboardCard().getCardColour().getAlpha(), 0);
    EXPECT_EQ (stage->getVoiceEffectsCard().getCardColour().getAlpha(), 0);
}

//==============================================================================
TEST_F (StageViewTest, AChosenFileShowsOnceLoadedAndPlaysWithTheVoiceMuted)
{
    show();
    // 48000 samples at the default rate make one second, which is 187.5 blocks. The progress
    // checks below count on this length.
    const auto kick = writeToneWav ("kick.wav", 48000);
    click (tile (0));

    // Fatal, because the next line takes the last element of this list.
    ASSERT_EQ (desktop.choosers.size(), 1u);
    const auto& request = desktop.choosers.back().request;
    EXPECT_EQ (request.title, "Choose an audio file for Pad 1");
    EXPECT_EQ (request.patterns, "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a");
    EXPECT_EQ (request.initialLocation, juce::File());
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    ASSERT_TRUE (desktop.answerChooser ({ kick }));
    EXPECT_EQ (tile (0).getSampleName(), "") << "named before its file was read";
    ASSERT_TRUE (tileShows (0, "kick"));
    EXPECT_EQ (soundboard().getPadPath (0), kick.getFullPathName());

    // With the voice muted and the input silent, the level measured below can only come from the
    // pad.
    velmor::test::setParameter (*processor, ParamIDs::globalVoiceMute, 1.0f);
    input.moveTo (uitest::screenPointIn (tile (0), 0.5f, 0.5f));
    // Pressed and held, not clicked, so that the release further down can be checked by itself.
    input.press (uitest::leftButton, true);
    EXPECT_TRUE (soundboard().isPadPlaying (0));
    EXPECT_GT (renderBlocks (10), 0.2f) << "not heard";

    ASSERT_TRUE (waitFor ([&] { return tile (0).isPlaying(); }, fewTicksMs));
    ASSERT_TRUE (waitFor ([&] { return tile (0).getProgress() > 0.0f; }, fewTicksMs));
    const float early = tile (0).getProgress();

    // 50 blocks in all are 12800 of 48000 samples, about 0.27 of the file. The first 10 were about
    // 0.05, so the step is well over the 0.1 asked for.
    renderBlocks (40);
    EXPECT_TRUE (waitFor ([&] { return tile (0).getProgress() > early + 0.1f; }, fewTicksMs)) << tile (0).getProgress();
    input.press (uitest::leftButton, false);
    EXPECT_TRUE (soundboard().isPadPlaying (0)) << "a ONE SHOT pad plays on after the release";

    // 200 blocks are 51200 samples, more than the whole file by themselves.
    renderBlocks (200); // past its end
    EXPECT_TRUE (waitFor ([&] { return ! tile (0).isPlaying() && tile (0).getProgress() == 0.0f; }, fewTicksMs));
}

TEST_F (StageViewTest, ChoicesWithoutAReadableFileChangeNothing)
{
    show();
    const auto gone = writeToneWav ("gone.wav");
    ASSERT_TRUE (gone.deleteFile());
    const auto text = writeTextFile ("fake.wav");

    // The cases share one tile. That works because none of them may load anything: the tile stays
    // empty, so the next click opens a chooser again.
    const struct
    {
        const char* what;
        juce::Array<juce::File> answer;
    } cases[] = { { "cancelled", {} }, { "a file that vanished", { gone } }, { "a text file named .wav", { text } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        click (tile (2));
        ASSERT_TRUE (desktop.answerChooser (c.answer));
        // Without this wait an empty tile could just mean that the load hasn't ended yet. The two
        // ticks after it let the view react to the failure.
        ASSERT_TRUE (soundboard().waitForPadLoads (10000));
        uitest::pumpMessages (oneTickMs * 2);

        EXPECT_EQ (tile (2).getSampleName(), "");
        EXPECT_FALSE (soundboard().hasPadSample (2));
        EXPECT_EQ (soundboard().getPadPath (2), "");
        EXPECT_TRUE (desktop.notices.empty());
        EXPECT_TRUE (openCallOuts().empty());
    }
}

TEST_F (StageViewTest, ATileKeepsItsFileWhileTheNextLoadsAndWhenThatFails)
{
    show();
    const auto kick = writeToneWav ("kick.wav");
    preload (5, kick);

    // The pipe holds the loader in the middle of its work, so the loading state lasts until the
    // test ends it. With an ordinary file it could be over before the first check.
    SlowFile slow ("slow.wav");
    ASSERT_TRUE (slow.made);
    ASSERT_TRUE (dragFiles (tile (5), { slow.file.getFullPathName() }));
    ASSERT_EQ (soundboard().getPadLoadStatus (5).state, PadLoadState::loading);
    EXPECT_EQ (soundboard().getPadPath (5), slow.file.getFullPathName()); // the engine names it already

    // Three ticks with the load still open, time enough for a view that simply copied the engine's
    // path to show "slow".
    uitest::pumpMessages (oneTickMs * 3);
    EXPECT_EQ (tile (5).getSampleName(), "kick");

    // The pipe delivers plain text, so the load ends as failed, and the engine goes back to the
    // path of the file it still holds.
    ASSERT_TRUE (slow.finish());
    ASSERT_TRUE (soundboard().waitForPadLoads (10000));
    EXPECT_EQ (soundboard().getPadLoadStatus (5).state, PadLoadState::failed);
    uitest::pumpMessages (oneTickMs * 2);
    EXPECT_EQ (tile (5).getSampleName(), "kick");
    EXPECT_EQ (soundboard().getPadPath (5), kick.getFullPathName());
    EXPECT_TRUE (desktop.notices.empty());

    ASSERT_TRUE (dragFiles (tile (5), { writeToneWav ("snare.wav").getFullPathName() }));
    EXPECT_TRUE (tileShows (5, "snare"));
}

TEST_F (StageViewTest, ADropLoadsTheFirstAudioFileThatCanBeRead)
{
    show();
    const auto kick = writeToneWav ("kick.wav"), snare = writeToneWav ("snare.wav");
    auto folder = velmor::test::fixtureFolder().getChildFile ("samples");
    auto other = velmor::test::fixtureFolder().getChildFile ("more");
    auto folderLikeAWav = velmor::test::fixtureFolder().getChildFile ("folder.wav");
    for (auto* f : { &folder, &other, &folderLikeAWav })
        ASSERT_TRUE (f->createDirectory());
    const auto notes = writeTextFile ("notes.txt");
    const auto noReader = writeTextFile ("voice.m4a"); // no format here reads ".m4a"
    const auto missing = velmor::test::fixtureFolder().getChildFile ("missing.wav");
    // Taken by the engine at once, found to be no audio while it is read in the background.
    const auto fake = writeTextFile ("fake.wav"), otherFake = writeTextFile ("other-fake.wav");

    // taken is whether the tile accepts the drag at all, and name is what it shows in the end,
    // empty when nothing may load.
    const struct
    {
        const char* what;
        juce::StringArray paths;
        bool taken;
        const char* name;
    } cases[] = {
        { "a folder and a WAV", { folder.getFullPathName(), kick.getFullPathName() }, true, "kick" },
        { "folders only", { folder.getFullPathName(), other.getFullPathName() }, false, "" },
        { "a text file and a WAV", { notes.getFullPathName(), snare.getFullPathName() }, true, "snare" },
        { "a file the engine refuses, then a WAV", { noReader.getFullPathName(), kick.getFullPathName() }, true, "kick" },
        { "a missing WAV, then a WAV", { missing.getFullPathName(), snare.getFullPathName() }, true, "snare" },
        { "a folder named like a WAV, then a WAV", { folderLikeAWav.getFullPathName(), kick.getFullPathName() }, true, "kick" },
        { "a text file alone", { notes.getFullPathName() }, false, "" },
        { "a text file named like a WAV, then a WAV", { fake.getFullPathName(), kick.getFullPathName() }, true, "kick" },
        { "two text files named like WAVs, then a WAV",
          { fake.getFullPathName(), otherFake.getFullPathName(), snare.getFullPathName() }, true, "snare" },
    };

    // Each case uses a tile of its own, nine of the twelve, so a sample left by one case can't
    // pass for the result of the next.
    for (int k = 0; k < (int) std::size (cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (c.what);
        EXPECT_EQ (dragFiles (tile (k), c.paths), c.taken);
        // This covers only the loads already asked for. In the cases that expect no name, the wait
        // that follows runs its full 500 ms on purpose, which leaves time for a wrong load to
        // show.
        ASSERT_TRUE (soundboard().waitForPadLoads (10000));
        // A file that fails hands over to the next at a tick, and that one is read in the background too.
        waitFor ([&] { return tile (k).getSampleName().isNotEmpty(); }, juce::String (c.name).isEmpty() ? fewTicksMs : 10000);
        EXPECT_EQ (tile (k).getSampleName(), juce::String (c.name));
        EXPECT_EQ (soundboard().hasPadSample (k), juce::String (c.name).isNotEmpty());
    }
    EXPECT_TRUE (desktop.choosers.empty());
}

TEST_F (StageViewTest, ClearPadEmptiesTheTileWithinATickAndKeepsItsBindings)
{
    show();
    preload (1, writeToneWav ("kick.wav"));
    // Both bindings are made by learning: the pad is armed, and the next note or key becomes its
    // own.
    processor->midiLearn.startLearningPad (1);
    feedNoteOn (1, 50);
    processor->hotkeys.startLearningPad (1);
    ASSERT_TRUE (processor->hotkeys.handleKeyDown (juce::KeyPress ('j'), processor->apvts));

    auto* panel = openOptions (1);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->titleLabel.getText(), "Pad 2: kick");
    EXPECT_EQ (panel->midiBindingLabel.getText(), "Note 50 (Ch 1)");
    EXPECT_EQ (panel->hotkeyBindingLabel.getText(), "Key: J");
    EXPECT_EQ (host->getNumOpen(), 1) << "the call-out is not tracked by its owner";

    click (panel->clearPadButton);
    ASSERT_TRUE (waitFor ([] { return openCallOuts().empty(); }));
    EXPECT_FALSE (soundboard().hasPadSample (1));
    EXPECT_TRUE (waitFor ([&] { return tile (1).getSampleName().isEmpty(); }, fewTicksMs));

    // The first panel went with its call-out, so the pointer is taken anew. Titles count pads from
    // 1, so index 1 reads "Pad 2".
    panel = openOptions (1);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->titleLabel.getText(), "Pad 2 (empty)");
    EXPECT_EQ (panel->midiBindingLabel.getText(), "Note 50 (Ch 1)");
    EXPECT_EQ (panel->hotkeyBindingLabel.getText(), "Key: J");
    EXPECT_TRUE (desktop.choosers.empty()) << "a right press on an empty pad asks for no file";
}

TEST_F (StageViewTest, AnIdleSoundboardPaintsNothing)
{
    preload (0, writeToneWav ("kick.wav"));
    preload (4, writeToneWav ("snare.wav"));
    PaintCounter counter;
    // Added last, so it lies in front of the tiles. As a local it goes before the view does, and a
    // component leaves its parent when it is destroyed.
    stage->addAndMakeVisible (counter);
    counter.setBounds (stage->getLocalBounds());
    show();
    input.moveTo ({ 1900, 1190 }); // nothing hovered
    // Lets the paints caused by opening the window and moving the pointer pass before the count
    // starts at zero.
    uitest::pumpMessages (300);

    counter.paints = 0;
    uitest::pumpMessages (StageView::timerIntervalMs * 8);
    EXPECT_EQ (counter.paints, 0);

    // The counterpart: a playing pad must raise the count. Otherwise the zero above could also
    // come from a counter that sees nothing.
    soundboard().triggerPad (4);
    renderBlocks (4);
    EXPECT_TRUE (waitFor ([&] { return counter.paints > 0; }, fewTicksMs));
}

TEST_F (StageViewTest, AChooserAnsweredAfterTheViewIsGoneLoadsNothing)
{
    show();
    click (tile (3));
    ASSERT_TRUE (desktop.isNewestChooserOpen());
    // A copy of the callback, to be run after the view is gone, like an answer that was already on
    // its way.
    const auto kept = desktop.choosers.back().onChosen;
    // Compared again at the end. An unchanged request number shows that no load was even started,
    // which the missing sample alone would not prove.
    const int request = soundboard().getPadLoadStatus (3).request;

    stage.reset();
    EXPECT_FALSE (desktop.isNewestChooserOpen());
    EXPECT_FALSE (desktop.answerChooser ({ writeToneWav ("kick.wav") }));
    kept ({ writeToneWav ("kick.wav") });
    EXPECT_EQ (soundboard().getPadLoadStatus (3).request, request);
    EXPECT_FALSE (soundboard().hasPadSample (3));
}

//==============================================================================
// The editor with the stage view in it, as the main view will hold it, and the framework's own dialogs.
class StageInEditorTest : public velmor::test::SettingsTest
{
};

TEST_F (StageInEditorTest, ClosingTheEditorClosesTheOptionsAndTheHoldQuestion)
{
    uitest::FakeInput input;
    ASSERT_TRUE (input.isOpen());
    // The baseline for the check at the end of each round: windows left behind by the editor, the
    // call-out or the dialog would raise the number.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (bool withQuestion : { false, true })
    {
        SCOPED_TRACE (withQuestion ? "with the hold question" : "options only");
        auto processor = velmor::test::makeProcessor();
        ASSERT_TRUE (velmor::test::loadAndWait (processor->soundboard, 0, writeToneWav ("kick.wav")));
        // On a hold pad, learning a hotkey first asks a question in a modal window. The second
        // round needs that dialog open while the editor closes.
        processor->soundboard.setPadMode (0, PadMode::hold);

        paneltest::RecordingHoverTarget hover;
        // Owned by the test and only shown by the editor, which is declared later. If a check ends
        // the test early, the editor therefore still goes first.
        auto stage = std::make_unique<StageView> (processor->apvts, hover, processor->soundboard, processor->midiLearn, processor->hotkeys);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->addAndMakeVisible (*stage);
        stage->setBounds (12, 78, 1176, 564);
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        ASSERT_TRUE (waitFor ([&] { return stage->getPad (0).getSampleName() == "kick"; }));

        input.click (uitest::screenPointIn (stage->getPad (0), 0.5f, 0.5f), uitest::rightButton);
        ASSERT_TRUE (waitFor ([] { return openCallOuts().size() == 1; }));
        auto panels = paneltest::findAll<SoundboardPadOptionsPanel> (*openCallOuts().front());
        ASSERT_EQ (panels.size(), 1u);
        // Turns null when the panel is deleted, so the test can ask about it after the editor has
        // gone.
        juce::Component::SafePointer<SoundboardPadOptionsPanel> panel (panels.front());

        if (withQuestion)
        {
            input.click (uitest::screenPointIn (panel->learnHotkeyButton, 0.5f, 0.5f), uitest::leftButton);
            ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
            EXPECT_TRUE (panel->isHoldWarningOpen());
        }

        // Only the editor goes here; the view is still alive. Losing its window must be enough to
        // close the call-out and the question and to leave no hotkey learning running.
        editor.reset();
        EXPECT_EQ (panel, nullptr);
        EXPECT_TRUE (openCallOuts().empty());
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_FALSE (processor->hotkeys.isLearning());

        // Whatever was still posted finds nothing of the processor to touch.
        stage.reset();
        processor.reset();
        uitest::pumpMessages (300);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    }
}

//==============================================================================
// The whole stage page as the main view will show it: the Atmosphere and pitch cards in their places
// and the macro buttons in their slots, in every theme.
TEST_F (StageViewTest, ScreenshotTheStagePageInEveryTheme)
{
    // Fixed readings instead of live ones, so the meters look the same in every picture.
    AtmosphereContent atmosphere (hover, processor->apvts, [] { return -12.0f; }, [] { return -4.0f; }, [] { return -18.0f; },
                                  [] { return -20.0f; }, [] { return 0.0f; }, [] { return -30.0f; });
    ModuleFrame atmosphereCard ("Atmosphere", "Space", getModulePresetNames (getAtmosphereModulePresets()), atmosphere, hover,
                                true, true, true);
    juce::Component pitchContent;
    ModuleFrame pitchCard ("Zirla", "Pitch Correction", {}, pitchContent, hover, true, true, false);
    stage->addAndMakeVisible (atmosphereCard);
    stage->addAndMakeVisible (pitchCard);
    atmosphereCard.setBounds (stage->getAtmosphereCardBounds());
    pitchCard.setBounds (stage->getPitchCardBounds());

    // A local of the test, so the buttons are deleted at its end, while the view and the processor
    // they were built on still exist.
    juce::OwnedArray<MacroButton> macros;
    for (int i = 0; i < 12; ++i)
    {
        auto* button = macros.add (std::make_unique<MacroButton> (i, processor->apvts, processor->midiLearn, processor->hotkeys,
                                                                  processor->macroEngine));
        stage->addAndMakeVisible (button);
        button->setBounds (stage->getMacroSlotBounds (i));
    }

    host->setSize (1176, 564);
    show();
    preload (0, writeToneWav ("Kick.wav"));
    preload (1, writeToneWav ("Snare Tight.wav"));
    preload (3, writeToneWav ("Crowd Applause Long Version Take 2.wav"));
    // Two seconds long. The 120 blocks rendered below are 30720 of 96000 samples, so the pad
    // stands at about a third, and as nothing renders after that, it stays there for all the
    // themes.
    preload (4, writeToneWav ("airhorn.wav", 96000));
    preload (7, writeToneWav ("Laugh Track.wav"));
    soundboard().triggerPad (4);
    renderBlocks (120);
    ASSERT_TRUE (waitFor ([&] { return tile (4).isPlaying(); }, fewTicksMs));
    // The drag is left hanging over the tile, so the pictures show its highlight as well.
    dragFiles (tile (8), { "/tmp/new.wav" }, DragEnd::stay);
    velmor::test::setParameter (*processor, "stage_megaphone_on", 1.0f);
    velmor::test::setParameter (*processor, "atmosphere_reverb_amount", 40.0f);
    input.moveTo ({ 1900, 1190 });

    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE (theme);
        paneltest::switchTheme (theme);
        const bool nubri = theme == ThemeIndex::nubri;
        stage->setCardHighlight (nubri);
        atmosphereCard.setCardColour (nubri ? juce::Colour (0xffee1489) : juce::Colours::transparentBlack);
        // The colours are set in the shared look first and then announced to the components; the
        // other way round they would pick up those of the last theme.
        host->lookAndFeel.applyThemeColours();
        host->sendLookAndFeelChange();
        uitest::pumpMessages (30);

        const auto image = uitest::snapshot (*host);
        uitest::writeScreenshot (image, "stage-page-theme-" + juce::String (theme));

        // Theme 8 shows each card in its colour, just above its bottom edge; the other themes none of them.
        for (auto* card : { &stage->getSoundboardCard(), &stage->getVoiceEffectsCard() })
        {
            // The view sits at the host's origin, so a card's position can be used directly as a
            // position in the picture.
            const auto body = image.getPixelAt (card->getX() + 24, card->getBottom() - 5);
            const auto own = card == &stage->getSoundboardCard() ? juce::Colour (0xffa7e00b) : juce::Colour (0xff25b0e9);
            // Checks both directions: the colour must be there in the one theme and must be absent
            // in the others.
            EXPECT_EQ (paneltest::closeTo (body, own, 24), nubri) << card->getTitleLabel().getText() << " " << paneltest::argb (body);
        }
    }
}

TEST_F (StageViewTest, ALoadAskedForWhileADroppedFileIsReadEndsTheDrop)
{
    show();
    const auto kick = writeToneWav ("kick.wav");
    SlowFile slow ("slow.wav");
    ASSERT_TRUE (slow.made);
    // The pipe comes first and a good file second. If the drop went on after the pipe fails,
    // "kick" would be loaded, which is what the checks at the end look for.
    ASSERT_TRUE (dragFiles (tile (6), { slow.file.getFullPathName(), kick.getFullPathName() }));
    ASSERT_EQ (soundboard().getPadLoadStatus (6).state, PadLoadState::loading);

    // The user picks another file for the pad before the dropped one turns out to be no audio.
    click (tile (6));
    // This file is no audio either, so the pad must end up empty. A readable one would hide
    // whether the drop had gone on.
    ASSERT_TRUE (desktop.answerChooser ({ writeTextFile ("fake.wav") }));
    ASSERT_TRUE (slow.finish());
    ASSERT_TRUE (soundboard().waitForPadLoads (10000));
    uitest::pumpMessages (oneTickMs * 3);
    // The second wait is for a load that one of the ticks might have started; without it such a
    // load could still be running when the pad is checked.
    ASSERT_TRUE (soundboard().waitForPadLoads (10000));

    EXPECT_FALSE (soundboard().hasPadSample (6));
    EXPECT_EQ (tile (6).getSampleName(), "");
    EXPECT_NE (soundboard().getPadPath (6), kick.getFullPathName());
}
