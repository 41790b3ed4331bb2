/*
 * Drives a SoundboardEngine through its calls and checks the JSON store it keeps in the settings
 * folder, the samples its pads hold and the audio they render. A typical test writes a tone or a
 * hand-made store to disk, builds an engine on it, changes or loads pads, then looks at the result
 * through readStore(), a second engine or a rendered block. The store on disk is the state that
 * links one engine to the next, so several tests close a scope to destroy an engine before reading
 * the file. Files are decoded by a loader in the background: a path or mode can be checked at
 * once, but a sample or a failure only after waiting for the loads.
 */
#include "common/TestHelpers.h"

#include "PadLoading.h"

#include "dsp/ToneMeasure.h"
#include "engines/SoundboardEngine.h"

#include <chrono>
#include <future>
#include <thread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmor::test;

namespace
{
// The test tones and the engine both use this rate, so tone lengths and block counts can be
// compared directly in samples.
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

// The default 4800 samples last 0.1 s, or 18.75 blocks of 256; the queue check near the end of the
// file counts on that length.
juce::AudioBuffer<float> makeTone (int channels = 2, int length = 4800)
{
    juce::AudioBuffer<float> audio (channels, length);
    fillSine (audio, 440.0, fs, 0.5f);
    return audio;
}

juce::File writeToneWav (const juce::String& name)
{
    const auto file = fixtureFolder().getChildFile (name);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A failed write is recorded and the caller goes on with the file name.
    EXPECT_TRUE (writeWavFile (file, makeTone(), fs));
    return file;
}

// Parses the file afresh on each call, so it shows what is on disk and not what an engine holds.
// Text that does not parse gives a void value of size 0, which fails the checks for 12 entries.
juce::var readStore()
{
    return juce::JSON::parse (SoundboardEngine::getSoundboardFile().loadFileAsString());
}

// Joins the entries as raw text instead of building JSON values, so a test can store wrong types,
// numbers out of range or an entry that is no object.
juce::String entriesToStore (const juce::StringArray& entries)
{
    return "[" + entries.joinIntoString (",") + "]";
}

// Triggers an idle pad (which starts it in every mode) and tells whether its sound comes out.
bool plays (SoundboardEngine& engine, int pad)
{
    // Triggering a pad that already plays could stop it in some modes, so callers use this on an
    // idle pad, such as one whose file was just replaced.
    engine.prepareToPlay (blockSize, fs);
    engine.triggerPad (pad);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    engine.renderNextBlock (block);
    // One block of 256 samples holds more than two periods of 440 Hz, so the peak is reached: 0.5
    // at 0 dB, about 0.24 at -6.5 dB. Both are far above the 0.01 limit.
    return block.getMagnitude (0, blockSize) > 0.01f;
}

// Opens a named pipe for writing once its reader, the engine's loader, has it open (a reader still
// waiting in open counts); -1 when none comes within the time.
int openPipeOnceRead (const juce::File& pipe, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // With O_NONBLOCK, opening a pipe for writing fails with ENXIO while nobody has it open
        // for reading. Without the flag the call would block, and the timeout below could never
        // take effect.
        const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        // Only ENXIO is worth another try. Any other error ends the wait at once, and both that
        // and the timeout return the -1 that open gave.
        if (fd >= 0 || errno != ENXIO || juce::Time::getMillisecondCounter() > end)
            return fd;
        juce::Thread::sleep (2);
    }
}

bool writeAndClose (int fd, const char* text)
{
    if (fd < 0)
        return false;
    const auto length = (ssize_t) std::strlen (text);
    // A short write counts as a failure, but the pipe is closed in either case: the reader sees
    // the end of the file only when the writing end is closed.
    const bool written = ::write (fd, text, (size_t) length) == length;
    ::close (fd);
    return written;
}

// Writes into a named pipe once the engine's loader reads it, and closes it.
bool feedPipe (const juce::File& pipe, const char* text)
{
    return writeAndClose (openPipeOnceRead (pipe), text);
}

using SoundboardStoreTest = SettingsTest;

//==============================================================================
TEST_F (SoundboardStoreTest, PadsRoundTripThroughTheStoreInItsOwnShape)
{
    const auto wav = writeToneWav ("tone.wav");
    juce::FlacAudioFormat flacFormat;
    const auto flac = fixtureFolder().getChildFile ("tone.flac");
    ASSERT_TRUE (writeAudioFile (flac, makeTone(), fs, flacFormat, 16));

    {
        // The inner scope destroys this engine before the store is read and before the second
        // engine is built from it.
        SoundboardEngine engine;
        ASSERT_TRUE (loadAndWait (engine, 0, wav));
        engine.setPadMode (0, PadMode::toggle);
        engine.setPadRetrigger (0, (int) RetriggerMode::ignoreWhilePlaying);
        // -6.5 has an exact binary form and 0.1 has not, so the two gains cover both a clean
        // number and one that changes when a float is widened.
        engine.setPadGainDb (0, -6.5f);
        ASSERT_TRUE (loadAndWait (engine, 11, flac));
        engine.setPadMode (11, PadMode::loop);
        engine.setPadGainDb (11, 0.1f);
    }

    const auto store = readStore();
    ASSERT_TRUE (store.isArray());
    // Twelve entries are written although only pads 0 and 11 were loaded; an untouched pad such as
    // 5 is stored with an empty path.
    ASSERT_EQ (store.size(), 12);

    auto* first = store[0].getDynamicObject();
    ASSERT_NE (first, nullptr);
    const auto& props = first->getProperties();
    // The names are checked by position as well, so a change in the order of the properties fails
    // here even if the values still load.
    ASSERT_EQ (props.size(), 4);
    EXPECT_EQ (props.getName (0).toString(), "path");
    EXPECT_EQ (props.getName (1).toString(), "mode");
    EXPECT_EQ (props.getName (2).toString(), "retrigger");
    EXPECT_EQ (props.getName (3).toString(), "gain");
    EXPECT_EQ (store[0]["path"].toString(), wav.getFullPathName());
    EXPECT_EQ ((int) store[0]["mode"], 3);
    EXPECT_EQ ((int) store[0]["retrigger"], 2);
    EXPECT_EQ ((double) store[0]["gain"], -6.5);
    EXPECT_TRUE (SoundboardEngine::getSoundboardFile().loadFileAsString().contains ("0.100000001490116"))
        << "the 32-bit gain, widened to a double";
    EXPECT_EQ (store[5]["path"].toString(), "");
    EXPECT_TRUE (SoundboardEngine::getSoundboardFile().loadFileAsString().containsChar ('\n'));

    SoundboardEngine restored;
    // The constructor restores paths and settings but leaves the decoding to the loader. Without
    // this wait, hasPadSample() and plays() would race with it.
    ASSERT_TRUE (restored.waitForPadLoads (20000));
    EXPECT_EQ (restored.getPadPath (0), wav.getFullPathName());
    EXPECT_EQ (restored.getPadMode (0), PadMode::toggle);
    EXPECT_EQ (restored.getPadRetrigger (0), 2);
    EXPECT_EQ (restored.getPadGainDb (0), -6.5f);
    EXPECT_EQ (restored.getPadPath (11), flac.getFullPathName());
    EXPECT_EQ (restored.getPadMode (11), PadMode::loop);
    // Exact equality is intended: the 15 digits in the file are enough to give back the same
    // 32-bit float.
    EXPECT_EQ (restored.getPadGainDb (11), 0.1f);
    EXPECT_FALSE (restored.hasPadSample (5));
    EXPECT_TRUE (plays (restored, 0));
    EXPECT_TRUE (plays (restored, 11));
}

TEST_F (SoundboardStoreTest, EveryPadChangeReachesTheFileAtOnce)
{
    // A process that never destroys its processor must not lose the pads.
    const auto wav = writeToneWav ("tone.wav");
    // This engine lives until the end of the test, so none of the writes seen below can come from
    // its destructor.
    SoundboardEngine engine;

    // Pairs an action on pad 2 with a test of the parsed store, so the loop can check the file
    // straight after each action.
    struct Change
    {
        const char* what;
        std::function<void()> make;
        std::function<bool (const juce::var&)> seen;
    };

    // The order matters, as the changes build on one pad: clear comes last and must undo the path,
    // mode and gain set before it. The load is not waited for, so its path has to reach the store
    // before decoding is known to succeed.
    const Change changes[] = {
        { "load", [&] { engine.loadPadFile (2, wav); }, [&] (const juce::var& s) { return s[2]["path"] == wav.getFullPathName(); } },
        { "mode", [&] { engine.setPadMode (2, PadMode::playPause); }, [] (const juce::var& s) { return (int) s[2]["mode"] == 6; } },
        { "behaviour", [&] { engine.setPadRetrigger (2, 3); }, [] (const juce::var& s) { return (int) s[2]["retrigger"] == 3; } },
        { "gain", [&] { engine.setPadGainDb (2, 4.0f); }, [] (const juce::var& s) { return (double) s[2]["gain"] == 4.0; } },
        { "clear", [&] { engine.clearPad (2); }, [] (const juce::var& s)
          { return s[2]["path"] == "" && (int) s[2]["mode"] == 0 && (double) s[2]["gain"] == 0.0; } },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();
        const auto store = readStore();
        ASSERT_EQ (store.size(), 12);
        EXPECT_TRUE (change.seen (store));
    }

    // A second instance built while the first still lives sees the first one's pads.
    engine.loadPadFile (7, wav);
    engine.setPadGainDb (7, -3.0f);
    SoundboardEngine second;
    // No wait is needed here, since a pad names its file from the moment the load is requested.
    EXPECT_EQ (second.getPadPath (7), wav.getFullPathName());
    EXPECT_EQ (second.getPadGainDb (7), -3.0f);
}

// A slider drag moves the gain at every step and writes the store once, when it ends; other changes
// made meanwhile still write at once.
TEST_F (SoundboardStoreTest, AGainDragWritesTheStoreOnceWhenItEnds)
{
    SoundboardEngine engine;
    const auto store = SoundboardEngine::getSoundboardFile();
    // With the file deleted, its mere existence shows later whether the engine has written.
    ASSERT_TRUE (store.deleteFile());

    engine.beginGainDrag();
    for (float db : { -1.0f, -2.5f, -6.0f })
    {
        engine.setPadGainDb (3, db);
        // The engine's own gain follows each step during the drag; only the writing is put off.
        EXPECT_EQ (engine.getPadGainDb (3), db);
    }
    EXPECT_FALSE (store.exists());

    // Two drags at once (two panels): only the last end writes.
    engine.beginGainDrag();
    // Two drags are now open. The first end leaves one open and must not write; the second writes
    // the gains of both pads, -6 and 2.
    engine.setPadGainDb (4, 2.0f);
    engine.endGainDrag();
    EXPECT_FALSE (store.exists());
    engine.endGainDrag();
    ASSERT_TRUE (store.existsAsFile());
    EXPECT_EQ ((double) readStore()[3]["gain"], -6.0);
    EXPECT_EQ ((double) readStore()[4]["gain"], 2.0);

    // A drag that changed nothing writes nothing; a mode change inside a drag writes at once.
    ASSERT_TRUE (store.deleteFile());
    engine.beginGainDrag();
    // Pad 3 already has -6 dB from the first drag, so this sets the same value and leaves nothing
    // to write.
    engine.setPadGainDb (3, -6.0f);
    engine.endGainDrag();
    EXPECT_FALSE (store.exists());

    engine.beginGainDrag();
    engine.setPadGainDb (3, 1.0f);
    engine.setPadMode (3, PadMode::loop);
    // The mode change writes the whole store, so the gain moved in the still open drag goes out
    // with it.
    EXPECT_EQ ((double) readStore()[3]["gain"], 1.0);
    engine.endGainDrag();

    // An end without a begin does not hold later writes back.
    engine.endGainDrag();
    engine.setPadGainDb (3, 5.0f);
    EXPECT_EQ ((double) readStore()[3]["gain"], 5.0);
}

TEST_F (SoundboardStoreTest, StoredValuesAreClampedAndConvertedOnLoading)
{
    // One stored entry and the settings a pad must have after reading it.
    struct Row
    {
        const char* entry;
        PadMode mode;
        int retrigger;
        float gainDb;
    };

    // Small numbers are clamped: mode 9 becomes 6 (playPause), retrigger 7 becomes 3 and gain 40
    // becomes 12. Numeric text is converted, 2.9 is cut to 2 (loop) and true counts as 1. A
    // retrigger of 2147483648 is one above the largest 32-bit integer and gives 0, not 3, while a
    // gain of 1e30 still fits a float and is clamped to 12.
    const Row rows[] = {
        { R"({"mode": 9})", PadMode::playPause, 0, 0.0f },
        { R"({"mode": -2, "retrigger": 7})", PadMode::oneShot, 3, 0.0f },
        { R"({"gain": 40})", PadMode::oneShot, 0, 12.0f },
        { R"({"gain": -40, "retrigger": -1})", PadMode::oneShot, 0, -12.0f },
        { R"({"mode": "3", "gain": "-4.5"})", PadMode::toggle, 0, -4.5f },
        { R"({"path": 12, "mode": 2.9, "retrigger": true})", PadMode::loop, 1, 0.0f },
        { R"({"gain": "loud", "mode": [1]})", PadMode::oneShot, 0, 0.0f },
        { R"("not an object")", PadMode::oneShot, 0, 0.0f },
        { R"({"path": "relative/tone.wav", "mode": 5, "gain": 2.5})", PadMode::continuePlaying, 0, 2.5f },
        { R"({"path": "/no/such/file.wav", "mode": 4, "retrigger": 2, "gain": -1})", PadMode::retrigger, 2, -1.0f },
        // Beyond a 32-bit integer or a float: read as 0, never as an overflow; within them, clamped.
        { R"({"mode": 1e300, "retrigger": 2147483648, "gain": 1e30})", PadMode::oneShot, 0, 12.0f },
        { R"({"mode": -99999999999999999999, "retrigger": [3], "gain": -1e400, "path": {"a": "/x.wav"}})",
          PadMode::oneShot, 0, 0.0f },
    };

    juce::StringArray entries;
    for (const auto& row : rows)
        entries.add (row.entry);
    writeSettingsFile ("soundboard.json", entriesToStore (entries));

    {
        SoundboardEngine engine;
        // The twelve rows fill the twelve pads, so the row index is also the pad index.
        for (int i = 0; i < (int) std::size (rows); ++i)
        {
            SCOPED_TRACE (rows[i].entry);
            EXPECT_EQ (engine.getPadMode (i), rows[i].mode);
            EXPECT_EQ (engine.getPadRetrigger (i), rows[i].retrigger);
            EXPECT_EQ (engine.getPadGainDb (i), rows[i].gainDb);
            EXPECT_FALSE (engine.hasPadSample (i));
            // Paths that are no text, relative or missing are dropped during construction, which
            // is why this holds without waiting for the loader.
            EXPECT_TRUE (engine.getPadPath (i).isEmpty());
        }
    }

    // A pad whose file is gone keeps its settings and is written back with an empty path.
    const auto store = readStore();
    // Index 9 is the row with the missing absolute path.
    EXPECT_EQ (store[9]["path"].toString(), "");
    EXPECT_EQ ((int) store[9]["mode"], 4);
    EXPECT_EQ ((double) store[9]["gain"], -1.0);
}

TEST_F (SoundboardStoreTest, OnlyTheFirstTwelveEntriesCountAndMissingOnesKeepDefaults)
{
    juce::StringArray entries;
    for (int i = 0; i < 15; ++i)
        entries.add ("{\"mode\": " + juce::String (i % 7) + ", \"gain\": " + juce::String (i - 7) + "}");

    writeSettingsFile ("soundboard.json", entriesToStore (entries));
    {
        SoundboardEngine engine;
        // Entry 11 was written with mode 11 % 7 = 4 (retrigger) and gain 11 - 7 = 4. Entries 12 to
        // 14 have no pad and are gone once the store is rewritten.
        EXPECT_EQ (engine.getPadMode (11), PadMode::retrigger);
        EXPECT_EQ (engine.getPadGainDb (11), 4.0f);
    }
    EXPECT_EQ (readStore().size(), 12);

    // Removes 12 entries from index 3 on, leaving entries 0 to 2; the last of them has mode 2
    // (loop), and the pads from 3 up must show defaults.
    entries.removeRange (3, 12);
    writeSettingsFile ("soundboard.json", entriesToStore (entries));
    SoundboardEngine engine;
    EXPECT_EQ (engine.getPadMode (2), PadMode::loop);
    for (int i = 3; i < SoundboardEngine::numPads; ++i)
    {
        EXPECT_EQ (engine.getPadMode (i), PadMode::oneShot);
        EXPECT_EQ (engine.getPadGainDb (i), 0.0f);
    }
}

TEST_F (SoundboardStoreTest, ABrokenStoreLoadsNothingAndIsRewrittenWhole)
{
    // An object instead of an array, an array cut short, an empty file, control characters, and a
    // null, which is valid JSON but no list.
    const juce::String broken[] = { R"({"path": "", "mode": 3})", "[{\"mode\": 3", "", "\x01\x02garbage", "null" };

    for (const auto& text : broken)
    {
        SCOPED_TRACE (text);
        // Each round starts from an empty folder, so a store rewritten in the round before cannot
        // make this one pass.
        clearSettingsFolder();
        writeSettingsFile ("soundboard.json", text);
        {
            SoundboardEngine engine;
            for (int i = 0; i < SoundboardEngine::numPads; ++i)
                EXPECT_EQ (engine.getPadMode (i), PadMode::oneShot);
        }
        EXPECT_EQ (readStore().size(), 12);
    }

    // A folder where the store should be: defaults, and nothing breaks when writing fails.
    clearSettingsFolder();
    // Creating a child file makes a folder with the store's own name, and one that is not empty.
    SoundboardEngine::getSoundboardFile().getChildFile ("kept.txt").create();
    {
        SoundboardEngine engine;
        EXPECT_FALSE (engine.hasPadSample (0));
        // The load is still accepted although its path cannot be saved.
        EXPECT_TRUE (engine.loadPadFile (0, writeToneWav ("tone.wav")));
    }
    EXPECT_TRUE (SoundboardEngine::getSoundboardFile().isDirectory());
}

TEST_F (SoundboardStoreTest, UnreadableStoresStartEmptyAndAreKeptAside)
{
    // The values differ from the defaults, so an engine that took anything from a damaged copy of
    // this text would fail the checks below.
    const juce::String wellFormed = R"([{"path": "", "mode": 3, "retrigger": 1, "gain": -2.5}, {"mode": 2}])";

    for (const auto& store : unreadableStores (wellFormed))
    {
        SCOPED_TRACE (store.what);
        clearSettingsFolder();
        writeSettingsFile ("soundboard.json", store.text);
        {
            SoundboardEngine engine;
            for (int i = 0; i < SoundboardEngine::numPads; ++i)
            {
                EXPECT_EQ (engine.getPadMode (i), PadMode::oneShot);
                EXPECT_EQ (engine.getPadRetrigger (i), 0);
                EXPECT_EQ (engine.getPadGainDb (i), 0.0f);
            }
            // A real change gives the store something to save. Afterwards the file must hold this
            // mode, while the text it replaced is looked for beside it.
            engine.setPadMode (5, PadMode::toggle);
        }

        const auto written = readStore();
        ASSERT_EQ (written.size(), 12);
        EXPECT_EQ ((int) written[5]["mode"], 3);
        expectKeptAside (SoundboardEngine::getSoundboardFile(), store.text);
    }
}

// Building the engine and asking for a file never wait for a file to be read: here one that delivers nothing
// until the test writes into it. Meanwhile its pad is silent and says it is loading; what it then reads is no
// audio, so the pad stays empty and the store forgets the path.
TEST_F (SoundboardStoreTest, AFileThatIsSlowToReadHoldsUpNothing)
{
    const auto slow = fixtureFolder().getChildFile ("slow.wav"), slower = fixtureFolder().getChildFile ("slower.wav");
    // mkfifo does not create parent folders, and nothing has been written to the fixture folder
    // yet.
    ASSERT_TRUE (fixtureFolder().createDirectory());
    for (const auto& pipe : { slow, slower })
        ASSERT_TRUE (pipe.deleteFile() && mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0);
    const auto good = writeToneWav ("tone.wav");
    // JSON::toString adds the quotes and escapes the path, so unusual characters in it cannot
    // break the hand-made store.
    writeSettingsFile ("soundboard.json", "[{\"path\": " + juce::JSON::toString (slow.getFullPathName())
                                             + ", \"mode\": 3}]");

    std::unique_ptr<SoundboardEngine> engine;
    // Runs on another thread so that a constructor or load that blocks shows up as a timeout
    // instead of hanging the test.
    auto built = std::async (std::launch::async, [&]
    {
        engine = std::make_unique<SoundboardEngine>();
        EXPECT_TRUE (engine->loadPadFile (1, slower));
    });
    // The result is kept and asserted only after both pipes are fed. Returning early here would
    // destroy the future, whose destructor waits for the thread, and that could be stuck on a
    // pipe.
    const bool returned = built.wait_for (std::chrono::seconds (10)) == std::future_status::ready;

    // Lets the loader read on, pad by pad, whatever happened above, so that nothing is left waiting.
    ASSERT_TRUE (feedPipe (slow, "not audio at all"));
    ASSERT_TRUE (feedPipe (slower, "not audio either"));
    ASSERT_TRUE (returned);

    EXPECT_EQ (engine->getPadMode (0), PadMode::toggle);
    ASSERT_TRUE (engine->waitForPadLoads (20000));
    for (int pad : { 0, 1 })
    {
        // Both pads fail in the same way, whether the load came from the store or from
        // loadPadFile().
        EXPECT_EQ (engine->getPadLoadStatus (pad).state, PadLoadState::failed);
        EXPECT_FALSE (engine->hasPadSample (pad));
        EXPECT_TRUE (engine->getPadPath (pad).isEmpty());
    }

    pumpMessages (100); // the failure reaches the store on the message thread
    EXPECT_EQ (readStore()[0]["path"].toString(), "");
    // A pad whose load failed, and the loader itself, must still work for the next file.
    EXPECT_TRUE (loadAndWait (*engine, 0, good));
}

// While a file loads its pad names it and keeps playing what it had; a clear withdraws the load.
TEST_F (SoundboardStoreTest, APadKeepsWhatItHadWhileItsNextFileLoads)
{
    const auto first = writeToneWav ("first.wav");
    const auto slow = fixtureFolder().getChildFile ("slow.wav");
    ASSERT_TRUE (slow.deleteFile() && mkfifo (slow.getFullPathName().toRawUTF8(), 0600) == 0);

    SoundboardEngine engine;
    ASSERT_TRUE (loadAndWait (engine, 4, first));
    ASSERT_TRUE (engine.loadPadFile (4, slow));
    // This cannot race with the loader: the pipe has delivered nothing yet, so the load cannot
    // have finished.
    EXPECT_EQ (engine.getPadLoadStatus (4).state, PadLoadState::loading);
    EXPECT_EQ (engine.getPadPath (4), slow.getFullPathName());
    EXPECT_TRUE (plays (engine, 4));

    // The loader is inside that file when the pad is cleared.
    const int pipe = openPipeOnceRead (slow);
    ASSERT_GE (pipe, 0);
    engine.clearPad (4);
    // Keeps the request number as it is after the clear, to be compared once the loader is done.
    const auto cleared = engine.getPadLoadStatus (4);
    EXPECT_EQ (cleared.state, PadLoadState::none);

    // Lets the loader finish with bytes that are no audio. The late result belongs to a withdrawn
    // load, so the pad must stay at none and not turn to failed.
    ASSERT_TRUE (writeAndClose (pipe, "x"));
    ASSERT_TRUE (engine.waitForPadLoads (20000));
    EXPECT_EQ (engine.getPadLoadStatus (4).request, cleared.request);
    EXPECT_EQ (engine.getPadLoadStatus (4).state, PadLoadState::none);
    EXPECT_FALSE (engine.hasPadSample (4));
    EXPECT_TRUE (engine.getPadPath (4).isEmpty());
}

// Decoded audio up to the size limit stays in memory, a frame more streams; both play.
TEST_F (SoundboardStoreTest, TheLineBetweenMemoryAndStreamingIsTheDecodedSize)
{
    juce::WavAudioFormat wav;
    // The number of float samples that fit the limit. A mono file may have that many frames, a
    // stereo file half as many.
    constexpr auto limitFrames = (int) (SoundboardEngine::inMemoryLimitBytes / sizeof (float));

    struct Row
    {
        int channels, frames;
        bool streamed;
    };

    // The six-channel row would be three times over the limit if all its channels counted; with
    // two kept it lies on the limit and stays in memory.
    const Row rows[] = {
        { 2, limitFrames / 2, false }, { 2, limitFrames / 2 + 1, true },
        { 1, limitFrames, false },     { 1, limitFrames + 1, true },
        { 6, limitFrames / 2, false }, // only the first two channels are kept
    };

    SoundboardEngine engine;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.channels) + " x " + juce::String (row.frames));
        juce::AudioBuffer<float> audio (row.channels, row.frames);
        fillSine (audio, 440.0, fs, 0.5f);
        const auto file = fixtureFolder().getChildFile ("line.wav");
        // A 16-bit sample takes half the room of a decoded float, so the stereo files at the line
        // are only about half the limit on disk. Judging by file size would fail here.
        ASSERT_TRUE (writeAudioFile (file, audio, fs, wav, 16));

        ASSERT_TRUE (loadAndWait (engine, 9, file));
        EXPECT_EQ (engine.isPadStreamed (9), row.streamed);
        EXPECT_TRUE (plays (engine, 9));
    }
}

TEST_F (SoundboardStoreTest, PadFilesOpenInEveryFormatThatHasAReader)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Row
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
        int channels;
    };

    // The names vary along with the formats: upper case, .bwf and .aif must find their readers
    // too. Bit depths of 16, 24 and 32 and files with one, two and six channels are mixed in.
    const Row rows[] = {
        { "a.wav", wav, 32, 2 },  { "b.WAV", wav, 16, 1 },  { "c.bwf", wav, 24, 2 },
        { "d.aiff", aiff, 16, 2 }, { "e.aif", aiff, 24, 1 }, { "f.flac", flac, 16, 2 },
        { "g.ogg", ogg, 16, 2 },   { "h.wav", wav, 16, 6 },
    };

    SoundboardEngine engine;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = fixtureFolder().getChildFile (row.name);
        ASSERT_TRUE (writeAudioFile (file, makeTone (row.channels), fs, row.format, row.bits));
        EXPECT_TRUE (loadAndWait (engine, 3, file));
        EXPECT_EQ (engine.getPadPath (3), file.getFullPathName());
        EXPECT_TRUE (plays (engine, 3));
    }
}

// Encodes our own tone to MP3 with the system's encoder (the encoder adds silence at the start).
juce::File encodeMp3 (const juce::AudioBuffer<float>& tone, const juce::String& name)
{
    juce::WavAudioFormat wavFormat;
    const auto wav = fixtureFolder().getChildFile (name + ".wav");
    EXPECT_TRUE (writeAudioFile (wav, tone, fs, wavFormat, 16));

    const auto mp3 = fixtureFolder().getChildFile (name + ".mp3");
    juce::ChildProcess encoder;
    EXPECT_TRUE (encoder.start (juce::StringArray { "lame", "--quiet", "-b", "192", wav.getFullPathName(),
                                                    mp3.getFullPathName() }))
        << "lame is missing (scripts/install-deps installs it)";
    // The MP3 is complete only when the encoder has exited, and the exit code is read after that.
    EXPECT_TRUE (encoder.waitForProcessToFinish (60000));
    EXPECT_EQ (encoder.getExitCode(), 0u);
    return mp3;
}

// An MP3 loads into a pad and plays that tone at its level (the middle of the file is measured).
TEST_F (SoundboardStoreTest, Mp3PadsLoadAndPlay)
{
    constexpr double toneHz = 440.0;
    constexpr float amplitude = 0.5f;
    juce::AudioBuffer<float> tone (2, (int) fs);
    fillSine (tone, toneHz, fs, amplitude);
    const auto mp3 = encodeMp3 (tone, "tone");

    SoundboardEngine engine;
    ASSERT_TRUE (loadAndWait (engine, 4, mp3));
    EXPECT_EQ (engine.getPadPath (4), mp3.getFullPathName());

    engine.prepareToPlay (blockSize, fs);
    engine.triggerPad (4);
    juce::AudioBuffer<float> played (2, (int) fs);
    played.clear();
    for (int start = 0; start < played.getNumSamples(); start += blockSize)
    {
        // This buffer refers to the memory of played, so the engine renders straight into it.
        // 48000 samples make 187 full blocks and a last one of 128, which jmin cuts to size.
        juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, played.getNumSamples() - start));
        engine.renderNextBlock (block);
    }

    // Measures samples 14400 to 33599, well clear of the encoder's silence at the start and of the
    // end of the tone. The 0.4 s hold exactly 176 periods of 440 Hz.
    const int from = (int) (0.3 * fs), length = (int) (0.4 * fs);
    for (int ch = 0; ch < 2; ++ch)
    {
        const double level = velmor::test::tone::amplitudeAt (played, ch, toneHz, fs, from, length);
        // 0.5 dB allows about 6 % of difference in level. The next check keeps the second harmonic
        // below 1 %, which would reveal distortion.
        EXPECT_NEAR (velmor::test::tone::toDb (level / amplitude), 0.0, 0.5) << "channel " << ch;
        EXPECT_LT (velmor::test::tone::amplitudeAt (played, ch, 2.0 * toneHz, fs, from, length), 0.01 * level);
    }
}

// A long MP3 streams: from its head in memory on into the stream, which seeks in the file, the tone keeps
// its level without a gap. Played in real time, as the stream reads ahead in real time.
TEST_F (SoundboardStoreTest, ALongMp3StreamsOnFromItsHead)
{
    constexpr double toneHz = 440.0;
    constexpr float amplitude = 0.5f;
    juce::AudioBuffer<float> tone (2, (int) (25.0 * fs));
    fillSine (tone, toneHz, fs, amplitude);
    const auto mp3 = encodeMp3 (tone, "long");

    SoundboardEngine engine;
    ASSERT_TRUE (loadAndWait (engine, 2, mp3));
    ASSERT_TRUE (engine.isPadStreamed (2));

    constexpr int block = 2400; // 50 ms
    engine.prepareToPlay (block, fs);
    engine.triggerPad (2);
    // 56 blocks of 2400 samples are 2.8 s. The head's 2.05 s fill the first 41 blocks, so the last
    // 15 have to come from the stream.
    juce::AudioBuffer<float> played (2, 56 * block);
    played.clear();
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < 56; ++b) // 2.8 s: the head ends after 2.05 s
    {
        juce::AudioBuffer<float> view (played.getArrayOfWritePointers(), 2, b * block, block);
        engine.renderNextBlock (view);
        // Waits for a deadline counted from the start, so the time spent on rendering does not add
        // up into a slower pace.
        std::this_thread::sleep_until (start + std::chrono::milliseconds (50 * (b + 1)));
    }

    // The first 0.5 s are skipped because of the encoder's silence. Measuring block by block
    // exposes short gaps: 5 ms of silence in a 50 ms block lowers its level by about 0.9 dB, more
    // than the limit, but would vanish in an average over the whole.
    for (int b = 10; b < 56; ++b)
    {
        const double level = velmor::test::tone::amplitudeAt (played, 0, toneHz, fs, b * block, block);
        ASSERT_NEAR (velmor::test::tone::toDb (level / amplitude), 0.0, 0.5) << "at " << b * block;
    }
}

TEST_F (SoundboardStoreTest, AFailedLoadLeavesThePadAsItWas)
{
    const auto good = writeToneWav ("good.wav");
    const auto folder = fixtureFolder();

    auto textFile = [&] (const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    };

    // The good file cut in the middle of its samples.
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    const auto truncated = folder.getChildFile ("truncated.wav");
    // The header is intact and still announces the full length, so the fault shows only when the
    // samples are read.
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto headerOnly = folder.getChildFile ("header.wav");
    headerOnly.replaceWithData (bytes.getData(), 20);
    const auto renamed = folder.getChildFile ("song.m4a");
    // This copy and the next hold valid WAV data, so a refusal can only come from the file name's
    // extension.
    good.copyFileTo (renamed);
    const auto media = folder.getChildFile ("clip.wma");
    good.copyFileTo (media);

    // Some are refused at once; the others are refused by the loader, which tells it through the status.
    struct Row
    {
        const char* what;
        int pad;
        juce::File file;
        bool refusedAtOnce;
    };

    // A wrong pad index, a missing file, a folder or an extension without a reader is refused by
    // the call itself. A file with a usable name and bad content is accepted first and fails in
    // the loader.
    const Row rows[] = {
        { "index 12", 12, good, true },
        { "index -1", -1, good, true },
        { "text file", 6, textFile ("notes.txt", "hello"), true },
        { "text named .wav", 6, textFile ("notes.wav", "hello, not audio"), false },
        { "empty .wav", 6, textFile ("empty.wav", ""), false },
        { ".m4a has no reader", 6, renamed, true },
        { "no Windows Media decoder", 6, media, true },
        { "truncated WAV", 6, truncated, false },
        { "WAV header cut short", 6, headerOnly, false },
        { "missing file", 6, folder.getChildFile ("missing.wav"), true },
        { "a folder", 6, folder, true },
    };

    SoundboardEngine engine;
    ASSERT_TRUE (loadAndWait (engine, 6, good));
    // Mode and gain are moved off their defaults, so a failed load that reset the pad would be
    // noticed.
    engine.setPadMode (6, PadMode::hold);
    engine.setPadGainDb (6, 3.0f);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int before = engine.getPadLoadStatus (6).request;
        EXPECT_EQ (engine.loadPadFile (row.pad, row.file), ! row.refusedAtOnce);
        ASSERT_TRUE (engine.waitForPadLoads (20000));

        const auto status = engine.getPadLoadStatus (6);
        // A refused call must not use up a request number, while an accepted one takes exactly
        // one, even if it fails later. The rows with a bad index check pad 6 too, which they must
        // leave alone.
        EXPECT_EQ (status.request, row.refusedAtOnce ? before : before + 1);
        if (! row.refusedAtOnce)
            EXPECT_EQ (status.state, PadLoadState::failed);
        // While a load is under way the pad names the new file, so this also shows that a failure
        // puts the old path back.
        EXPECT_EQ (engine.getPadPath (6), good.getFullPathName());
        EXPECT_EQ (engine.getPadMode (6), PadMode::hold);
        EXPECT_EQ (engine.getPadGainDb (6), 3.0f);
        EXPECT_TRUE (engine.hasPadSample (6));
    }
    EXPECT_TRUE (plays (engine, 6));
}

TEST_F (SoundboardStoreTest, ANewFileStopsThePadAndKeepsItsSettings)
{
    const auto first = writeToneWav ("first.wav");
    const auto second = writeToneWav ("second.wav");

    SoundboardEngine engine;
    engine.prepareToPlay (blockSize, fs);
    ASSERT_TRUE (loadAndWait (engine, 1, first));
    engine.setPadMode (1, PadMode::retrigger);
    engine.setPadRetrigger (1, (int) RetriggerMode::overlap);
    engine.setPadGainDb (1, -2.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    // Five blocks are 1280 of the tone's 4800 samples, so the pad is still sounding when its file
    // is replaced.
    for (int k = 0; k < 5; ++k)
    {
        engine.triggerPad (1);
        engine.renderNextBlock (block);
    }
    ASSERT_TRUE (engine.isPadPlaying (1));

    ASSERT_TRUE (loadAndWait (engine, 1, second));
    EXPECT_FALSE (engine.isPadPlaying (1));
    block.clear();
    engine.renderNextBlock (block);
    // Exactly zero: the old sound must not leave even a fading tail in the next block.
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (engine.getPadMode (1), PadMode::retrigger);
    EXPECT_EQ (engine.getPadRetrigger (1), 1);
    EXPECT_EQ (engine.getPadGainDb (1), -2.0f);

    // A Queue pad forgets its waiting plays.
    engine.setPadRetrigger (1, (int) RetriggerMode::queue);
    engine.triggerPad (1);
    // The second trigger leaves a play waiting behind the first; loading the file has to drop
    // both.
    engine.triggerPad (1);
    ASSERT_TRUE (loadAndWait (engine, 1, first));
    engine.triggerPad (1);
    for (int b = 0; b < 19; ++b) // 4800 samples: one play fits in 19 blocks
        engine.renderNextBlock (block);
    // 4800 / 256 = 18.75, so the single new play ends within the 19th block. A play left over from
    // before would start then and keep the pad playing; the extra block below catches one that
    // starts late.
    EXPECT_FALSE (engine.isPadPlaying (1));
    engine.renderNextBlock (block);
    EXPECT_FALSE (engine.isPadPlaying (1));

    // Unlike a new file, which keeps mode, behaviour and gain, a clear resets them along with the
    // sample and the path.
    engine.clearPad (1);
    EXPECT_FALSE (engine.hasPadSample (1));
    EXPECT_TRUE (engine.getPadPath (1).isEmpty());
    EXPECT_EQ (engine.getPadMode (1), PadMode::oneShot);
    EXPECT_EQ (engine.getPadRetrigger (1), 0);
    EXPECT_EQ (engine.getPadGainDb (1), 0.0f);
}
} // namespace
