#include "common/TestHelpers.h"

#include "PadLoading.h"

#include "engines/SoundboardEngine.h"

#include <cstdlib>
#include <functional>
#include <future>
#include <new>
#include <sstream>
#include <thread>

using namespace velmor::test;

#ifndef VELMOR_SANITIZED
 #define VELMOR_SANITIZED 0
#endif

//==============================================================================
// Counts heap allocations made by the thread that asks for it (the test's "audio thread"). Sanitizer
// builds keep their runtime's own operator new: nothing is replaced, and the count stays zero.
namespace
{
thread_local bool countAllocations = false;
thread_local int allocationCount = 0;
} // namespace

#if ! VELMOR_SANITIZED
namespace
{
void* allocate (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 100;
constexpr int fileLength = 1000; // ten blocks

// The fixture's left channel is a ramp that names its own sample index; the right one is its negative.
float rampValue (int index) { return (float) (index + 1) / 4096.0f; }

juce::File writeRamp (const juce::String& name, int length = fileLength, double rate = fs)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        audio.setSample (0, i, rampValue (i));
        audio.setSample (1, i, -rampValue (i));
    }

    const auto file = fixtureFolder().getChildFile (name);
    EXPECT_TRUE (writeWavFile (file, audio, rate));
    return file;
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples()) == 0.0f;
}

class SoundboardEngineTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        engine = std::make_unique<SoundboardEngine>();
        engine->prepareToPlay (blockSize, fs);
        ASSERT_TRUE (loadAndWait (*engine, pad, writeRamp ("ramp.wav")));
    }

    void TearDown() override
    {
        engine.reset();
        SettingsTest::TearDown();
    }

    const juce::AudioBuffer<float>& renderBlock()
    {
        output.clear();
        engine->renderNextBlock (output);
        return output;
    }

    // Sample index the first sample of a block came from (−1 for silence).
    int renderedIndex()
    {
        renderBlock();
        const float first = output.getSample (0, 0);
        EXPECT_FLOAT_EQ (output.getSample (1, 0), -first);
        return first == 0.0f ? -1 : juce::roundToInt (first * 4096.0f) - 1;
    }

    std::unique_ptr<SoundboardEngine> engine;
    juce::AudioBuffer<float> output { 2, blockSize };
    const int pad = 4;
};

//==============================================================================
// Scripts: T trigger, R release, bN a block that starts at file sample N, b- a silent block,
// E blocks until the pad stops by itself, p / s the pad is playing / stopped.
struct ModeCase
{
    PadMode mode;
    RetriggerMode retrigger;
    const char* script;
};

const ModeCase modeCases[] = {
    { PadMode::oneShot, RetriggerMode::restart, "T p b0 b100 T b0 R p b100 E s b- T b0" },
    { PadMode::hold, RetriggerMode::restart, "T b0 b100 T b0 b100 R s b- T b0 E s" },
    { PadMode::loop, RetriggerMode::restart, "T b0 b100 b200 b300 b400 b500 b600 b700 b800 b900 b0 b100 R p T s b- T b0" },
    { PadMode::toggle, RetriggerMode::restart, "T b0 b100 R b200 T s b- T b0 E s b-" },
    { PadMode::retrigger, RetriggerMode::restart, "T b0 b100 T b0 R b100 E s" },
    { PadMode::continuePlaying, RetriggerMode::restart, "T b0 b100 T b200 R b300 E s T b0" },
    { PadMode::retrigger, RetriggerMode::ignoreWhilePlaying, "T b0 b100 T b200 E s T b0" },
    // Pause, resume where it stopped; after the end it starts from the top.
    { PadMode::playPause, RetriggerMode::restart, "T b0 b100 T s b- b- T p b200 b300 E s T b0" },
    // Paused within the last 10 ms (480 samples): starts from the top.
    { PadMode::playPause, RetriggerMode::restart, "T b0 b100 b200 b300 b400 b500 b600 T s T b0" },
    // Queue while idle starts at once, like Restart.
    { PadMode::retrigger, RetriggerMode::queue, "T b0 b100 E s b- T b0" },
};

TEST_F (SoundboardEngineTest, ModesAndRetriggerBehavioursFollowTheirTables)
{
    for (const auto& c : modeCases)
    {
        SCOPED_TRACE (juce::String (padModeNames[(int) c.mode]) + " / " + retriggerModeNames[(int) c.retrigger] + ": "
                      + c.script);
        engine->clearPad (pad);
        ASSERT_TRUE (loadAndWait (*engine, pad, fixtureFolder().getChildFile ("ramp.wav")));
        engine->setPadMode (pad, c.mode);
        engine->setPadRetrigger (pad, (int) c.retrigger);

        std::istringstream tokens (c.script);
        for (std::string token; tokens >> token;)
        {
            SCOPED_TRACE (token);
            switch (token[0])
            {
                case 'T': engine->triggerPad (pad); break;
                case 'R': engine->releasePad (pad); break;
                case 'p': EXPECT_TRUE (engine->isPadPlaying (pad)); break;
                case 's': EXPECT_FALSE (engine->isPadPlaying (pad)); break;
                case 'E':
                    for (int i = 0; i < 50 && engine->isPadPlaying (pad); ++i)
                        renderBlock();
                    break;
                case 'b':
                    EXPECT_EQ (renderedIndex(), token == "b-" ? -1 : std::stoi (token.substr (1)));
                    break;
                default: FAIL() << "bad script token";
            }
        }
    }
}

TEST_F (SoundboardEngineTest, EmptyPadsAndBadIndexesDoNothing)
{
    engine->triggerPad (0);
    engine->triggerPad (12);
    engine->triggerPad (-1);
    engine->releasePad (12);
    EXPECT_TRUE (isSilent (renderBlock()));

    for (int index : { 0, 12, -1 })
    {
        EXPECT_FALSE (engine->hasPadSample (index));
        EXPECT_FALSE (engine->isPadPlaying (index));
        EXPECT_EQ (engine->getPadProgress (index), 0.0f);
        EXPECT_TRUE (engine->getPadPath (index).isEmpty());
    }

    // A mode or behaviour outside the tables makes a trigger do nothing.
    engine->setPadMode (pad, static_cast<PadMode> (7));
    engine->triggerPad (pad);
    engine->setPadMode (pad, PadMode::retrigger);
    engine->setPadRetrigger (pad, 4);
    engine->triggerPad (pad);
    EXPECT_FALSE (engine->isPadPlaying (pad));
}

TEST_F (SoundboardEngineTest, OverlapStampsUpToEightVoicesAndRestartsTheOldest)
{
    engine->setPadMode (pad, PadMode::retrigger);
    engine->setPadRetrigger (pad, (int) RetriggerMode::overlap);

    auto sumOf = [] (std::initializer_list<int> positions)
    {
        float sum = 0.0f;
        for (int p : positions)
            sum += rampValue (p);
        return sum;
    };

    // Voice k starts before block k, so after eight blocks voice k stands at (8 - k) * 100.
    for (int k = 0; k < 8; ++k)
    {
        engine->triggerPad (pad);
        renderBlock();
    }

    engine->triggerPad (pad); // all eight sound: voice 0, started first, goes back to the top
    renderBlock();
    EXPECT_NEAR (output.getSample (0, 0), sumOf ({ 0, 700, 600, 500, 400, 300, 200, 100 }), 1.0e-6f);
    EXPECT_NEAR (engine->getPadProgress (pad), 0.1f, 1.0e-6f); // the newest voice, voice 0, at 100

    engine->triggerPad (pad); // then voice 1
    renderBlock();
    EXPECT_NEAR (output.getSample (0, 0), sumOf ({ 100, 0, 700, 600, 500, 400, 300, 200 }), 1.0e-6f);
    EXPECT_NEAR (engine->getPadProgress (pad), 0.1f, 1.0e-6f);

    // Loading a file stops every voice and forgets the stamps.
    ASSERT_TRUE (loadAndWait (*engine, pad, fixtureFolder().getChildFile ("ramp.wav")));
    EXPECT_FALSE (engine->isPadPlaying (pad));
    EXPECT_TRUE (isSilent (renderBlock()));

    // Nine quick triggers: never more than eight voices.
    for (int k = 0; k < 9; ++k)
        engine->triggerPad (pad);
    renderBlock();
    EXPECT_NEAR (output.getSample (0, 0), 8.0f * rampValue (0), 1.0e-6f);
}

TEST_F (SoundboardEngineTest, QueueHoldsEightPlaysThatFollowEachOtherBlockByBlock)
{
    engine->setPadMode (pad, PadMode::retrigger);
    engine->setPadRetrigger (pad, (int) RetriggerMode::queue);

    engine->triggerPad (pad);
    for (int k = 0; k < 10; ++k)
        engine->triggerPad (pad); // only eight are kept

    // Nine plays of ten blocks each, each starting in the block after the previous one ended.
    for (int b = 0; b < 90; ++b)
        ASSERT_EQ (renderedIndex(), (b % 10) * 100) << "block " << b;
    EXPECT_EQ (renderedIndex(), -1);
    EXPECT_FALSE (engine->isPadPlaying (pad));

    // Changing the behaviour empties the queue; changing the mode does not.
    engine->triggerPad (pad);
    engine->triggerPad (pad);
    engine->setPadMode (pad, PadMode::retrigger);
    int plays = 0;
    for (int b = 0; b < 40; ++b)
        plays += renderedIndex() == 0 ? 1 : 0;
    EXPECT_EQ (plays, 2);

    engine->triggerPad (pad);
    engine->triggerPad (pad);
    engine->setPadRetrigger (pad, (int) RetriggerMode::queue);
    plays = 0;
    for (int b = 0; b < 40; ++b)
        plays += renderedIndex() == 0 ? 1 : 0;
    EXPECT_EQ (plays, 1);
}

TEST_F (SoundboardEngineTest, GainIsClampedAndAppliedInsideTheVoices)
{
    struct Row { float asked, stored; };
    for (const auto row : { Row { 20.0f, 12.0f }, Row { -30.0f, -12.0f }, Row { -6.0f, -6.0f },
                            Row { std::numeric_limits<float>::quiet_NaN(), 0.0f } })
    {
        SCOPED_TRACE (row.asked);
        engine->setPadGainDb (pad, row.asked);
        EXPECT_EQ (engine->getPadGainDb (pad), row.stored);

        engine->triggerPad (pad);
        renderBlock(); // the gain ramps in over the first block
        renderBlock();
        const float expected = rampValue (100) * std::pow (10.0f, row.stored / 20.0f);
        EXPECT_NEAR (output.getSample (0, 0), expected, 1.0e-6f);
        EXPECT_NEAR (output.getSample (1, 0), -expected, 1.0e-6f);
    }

    EXPECT_NEAR (std::pow (10.0f, 12.0f / 20.0f), 3.98f, 0.01f);
}

TEST_F (SoundboardEngineTest, PadsAddOnlyIntoThePreparedLengthAndTheChannelsThereAre)
{
    engine->prepareToPlay (64, fs);
    engine->setPadMode (pad, PadMode::loop);
    engine->triggerPad (pad);

    juce::AudioBuffer<float> longBlock (2, 200);
    longBlock.clear();
    engine->renderNextBlock (longBlock);
    EXPECT_FLOAT_EQ (longBlock.getSample (0, 63), rampValue (63));
    EXPECT_EQ (longBlock.getMagnitude (64, 200 - 64), 0.0f);

    // Added to what is there, never replacing it; a mono output gets the left channel.
    juce::AudioBuffer<float> mono (1, 17);
    mono.clear();
    mono.setSample (0, 0, 0.5f);
    engine->renderNextBlock (mono);
    EXPECT_FLOAT_EQ (mono.getSample (0, 0), 0.5f + rampValue (64));
    EXPECT_FLOAT_EQ (mono.getSample (0, 16), rampValue (80));

    // One-sample blocks carry on where the last block ended.
    juce::AudioBuffer<float> single (2, 1);
    single.clear();
    engine->renderNextBlock (single);
    EXPECT_FLOAT_EQ (single.getSample (0, 0), rampValue (81));
}

TEST_F (SoundboardEngineTest, AFileAtAnotherRatePlaysAtItsOwnSpeed)
{
    // 24 kHz at 48 kHz: every file sample lasts two output samples, and the ramp stays a ramp.
    ASSERT_TRUE (loadAndWait (*engine, pad, writeRamp ("ramp24k.wav", 500, 24000.0)));
    engine->triggerPad (pad);

    int blocks = 0;
    for (; blocks < 50 && engine->isPadPlaying (pad); ++blocks)
    {
        renderBlock();
        if (blocks == 1)
        {
            EXPECT_NEAR (output.getSample (0, 0), rampValue (50), 1.0e-6f);
            EXPECT_NEAR (output.getSample (0, 1), 0.5f * (rampValue (50) + rampValue (51)), 1.0e-6f);
        }
    }
    EXPECT_EQ (blocks, 10);
}

TEST_F (SoundboardEngineTest, AVoiceStartedBeforePreparationSoundsOncePrepared)
{
    SoundboardEngine unprepared;
    ASSERT_TRUE (loadAndWait (unprepared, 0, fixtureFolder().getChildFile ("ramp.wav")));
    unprepared.triggerPad (0);
    EXPECT_EQ (unprepared.getPadProgress (0), 0.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    unprepared.renderNextBlock (block);
    EXPECT_TRUE (isSilent (block));

    unprepared.prepareToPlay (blockSize, fs);
    unprepared.renderNextBlock (block);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), rampValue (0));
    EXPECT_NEAR (unprepared.getPadProgress (0), 0.1f, 1.0e-6f);
}

TEST_F (SoundboardEngineTest, StopsNeverWaitForTheAudioCallback)
{
    // No block is rendered here at all: a stop that waited for the callback would hang each time.
    engine->setPadMode (pad, PadMode::toggle);
    auto toggles = std::async (std::launch::async, [this]
    {
        for (int i = 0; i < 200; ++i)
        {
            engine->triggerPad (pad);
            engine->triggerPad (pad);
        }
        engine->triggerPad (pad);
        engine->setPadMode (pad, PadMode::hold);
        engine->releasePad (pad);
    });
    ASSERT_EQ (toggles.wait_for (std::chrono::seconds (20)), std::future_status::ready);

    EXPECT_FALSE (engine->isPadPlaying (pad));
    EXPECT_TRUE (isSilent (renderBlock()));
}

TEST_F (SoundboardEngineTest, TwelvePlayingPadsRenderWithoutAllocating)
{
    // Overlap, Queue and LOOP pads, four of each.
    for (int p = 0; p < SoundboardEngine::numPads; ++p)
    {
        ASSERT_TRUE (loadAndWait (*engine, p, fixtureFolder().getChildFile ("ramp.wav")));
        engine->setPadMode (p, p % 3 == 2 ? PadMode::loop : PadMode::retrigger);
        engine->setPadRetrigger (p, p % 3 == 0 ? (int) RetriggerMode::overlap : (int) RetriggerMode::queue);
    }
    engine->prepareToPlay (2048, fs);
    juce::AudioBuffer<float> block (2, 2048);
    int silentBlocks = 0;

    countAllocations = true;
    allocationCount = 0;

    // Triggers as MIDI would send them on the audio thread, with odd block sizes in between.
    for (int b = 0; b < 200; ++b)
    {
        for (int p = 0; p < SoundboardEngine::numPads; ++p)
            if (p % 3 == 2 ? b == 0 : b % 3 == 0)
                engine->triggerPad (p);

        const int n = b % 4 == 0 ? 1 : (b % 4 == 1 ? 17 : (b % 4 == 2 ? 2048 : 100));
        juce::AudioBuffer<float> slice (block.getArrayOfWritePointers(), 2, 0, n);
        slice.clear();
        engine->renderNextBlock (slice);
        silentBlocks += slice.getMagnitude (0, n) == 0.0f ? 1 : 0;
    }

    countAllocations = false;
    EXPECT_EQ (allocationCount, 0);
    EXPECT_EQ (silentBlocks, 0);

    for (int p = 2; p < SoundboardEngine::numPads; p += 3)
        EXPECT_TRUE (engine->isPadPlaying (p));
}

TEST_F (SoundboardEngineTest, PadsChangeSafelyWhileTheAudioThreadPlaysThem)
{
    const auto other = writeRamp ("other.wav", 300);
    const PadMode modes[] = { PadMode::retrigger, PadMode::loop, PadMode::playPause, PadMode::hold };

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int k = 0; running.load(); ++k)
        {
            engine->triggerPad (k % 4);
            if (k % 3 == 0)
                engine->releasePad (k % 4);
            block.clear();
            engine->renderNextBlock (block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        allFinite = false;
        }
    });

    for (int i = 0; i < 160; ++i)
    {
        const int p = i % 4;
        if (i % 7 == 0)
            engine->clearPad (p);
        else
            engine->loadPadFile (p, i % 2 == 0 ? other : fixtureFolder().getChildFile ("ramp.wav"));

        engine->setPadMode (p, modes[(i / 4) % 4]);
        engine->setPadRetrigger (p, (i / 16) % 4);
        engine->setPadGainDb (p, (float) (i % 25) - 12.0f);
        engine->triggerPad (p);
        engine->getPadProgress (p);
        engine->releasePad (p);
    }

    running = false;
    audioThread.join();
    EXPECT_TRUE (allFinite.load());
}

//==============================================================================
// A long fixture whose left channel names each frame (modulo a prime) and whose right one is its negative.
float longValue (juce::int64 index) { return (float) (index % 65521 + 1) / 65536.0f; }

juce::File writeLongFile (const juce::String& name, int length, double rate = fs)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
    {
        audio.setSample (0, i, longValue (i));
        audio.setSample (1, i, -longValue (i));
    }

    const auto file = fixtureFolder().getChildFile (name);
    EXPECT_TRUE (writeWavFile (file, audio, rate));
    return file;
}

// Frames past the size a pad keeps in memory.
constexpr int streamedLength = (int) (SoundboardEngine::inMemoryLimitBytes / (2 * sizeof (float))) + 24000;

// The voice reads a streamed file's head from memory and the rest through its stream; whatever it reads from,
// it must play what the whole file in memory plays, to the bit: across the head's end, around a loop's wrap,
// at the file's end, after a restart from deep inside and after a pause. The stream here waits for its
// reads, so that the test sees the voice's own arithmetic and not the read-ahead's timing.
TEST (PadVoice, AStreamedVoicePlaysExactlyWhatTheFileInMemoryPlays)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread streamThread ("test streams");
    streamThread.startThread();

    for (const double fileRate : { fs, 44100.0 })
    {
        SCOPED_TRACE (fileRate);
        constexpr int length = 5000, headLength = 1000;
        const auto file = writeRamp ("voice" + juce::String ((int) fileRate) + ".wav", length, fileRate);

        PadAudio whole, streamed;
        for (auto* audio : { &whole, &streamed })
        {
            audio->length = length;
            audio->fileSampleRate = fileRate;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        whole.head.setSize (2, length);
        reader->read (&whole.head, 0, length, 0, true, true);
        streamed.head.setSize (2, headLength);
        streamed.head.copyFrom (0, 0, whole.head, 0, 0, headLength);
        streamed.head.copyFrom (1, 0, whole.head, 1, 0, headLength);
        streamed.tail.setSize (2, PadAudio::tailLength);
        for (int ch = 0; ch < 2; ++ch)
            streamed.tail.copyFrom (ch, 0, whole.head, ch, length - PadAudio::tailLength, PadAudio::tailLength);
        streamed.streams[0] = std::make_unique<juce::BufferingAudioReader> (reader.release(), streamThread, 4096);
        streamed.streams[0]->setReadTimeout (20000);

        PadVoice fromMemory, fromStream;
        fromMemory.setAudio (&whole, nullptr);
        fromStream.setAudio (&streamed, streamed.streams[0].get());

        juce::AudioBuffer<float> scratchA (2, 512), scratchB (2, 512), windowA (2, 4096), windowB (2, 64);
        for (auto* voice : { &fromMemory, &fromStream })
        {
            voice->setOutputSampleRate (fs);
            voice->restart();
        }

        // Odd block sizes; a small window for the streamed voice, so that its reads come in many pieces.
        const int sizes[] = { 1, 17, 100, 333, 512 };
        auto both = [&] (int step, bool loop, const char* what)
        {
            const int n = sizes[step % 5];
            scratchA.clear();
            scratchB.clear();
            const bool a = fromMemory.render (scratchA, windowA, n, 1.0f, loop);
            const bool b = fromStream.render (scratchB, windowB, n, 1.0f, loop);
            ASSERT_EQ (a, b) << what << " step " << step;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (scratchA.getSample (ch, i), scratchB.getSample (ch, i)) << what << " step " << step << " @" << i;
            ASSERT_EQ (fromMemory.getPositionSeconds(), fromStream.getPositionSeconds()) << what;
            ASSERT_EQ (fromMemory.isPlaying(), fromStream.isPlaying()) << what;
        };

        for (int step = 0; step < 120; ++step) // through several wraps of the loop
            both (step, true, "loop");

        for (auto* voice : { &fromMemory, &fromStream })
            voice->stop(); // pause inside the streamed part, then resume
        for (auto* voice : { &fromMemory, &fromStream })
            voice->start();
        for (int step = 0; step < 40 && fromMemory.isPlaying(); ++step)
            both (step, false, "to the end");
        EXPECT_FALSE (fromStream.isPlaying());
        EXPECT_TRUE (fromStream.isAtEnd());

        for (auto* voice : { &fromMemory, &fromStream })
            voice->restart(); // from the end back into the head
        for (int step = 0; step < 30; ++step)
            both (step, false, "restarted");

        fromStream.setAudio (nullptr, nullptr);
    }
}

// A pad past the line streams: it plays its file exactly from the head on into the stream, pauses and resumes
// there, and rendering it allocates nothing. Rendered a little faster than real time, as the stream is filled
// in real time.
TEST_F (SoundboardEngineTest, AStreamedPadPlaysOnFromItsHeadWithoutAllocating)
{
    constexpr int block = 4800; // 100 ms
    const auto file = writeLongFile ("long.wav", streamedLength);
    ASSERT_TRUE (loadAndWait (*engine, 1, file));
    ASSERT_TRUE (engine->isPadStreamed (1));
    EXPECT_FALSE (engine->isPadStreamed (pad)); // the short ramp stays in memory
    EXPECT_NEAR (engine->getPadProgress (1), 0.0f, 0.0f);

    engine->prepareToPlay (block, fs);
    engine->setPadMode (1, PadMode::playPause);
    juce::AudioBuffer<float> out (2, block);
    juce::int64 next = 0; // the file frame the next sample should carry
    int wrong = 0;

    countAllocations = true;
    allocationCount = 0;
    engine->triggerPad (1);

    for (int b = 0; b < 30; ++b) // 3 s: the head ends after 2.05 s
    {
        if (b == 24)
        {
            engine->triggerPad (1); // pause inside the streamed part
            out.clear();
            engine->renderNextBlock (out);
            EXPECT_EQ (out.getMagnitude (0, block), 0.0f);
            engine->triggerPad (1); // and resume there
        }

        out.clear();
        engine->renderNextBlock (out);
        for (int i = 0; i < block; ++i, ++next)
            if (out.getSample (0, i) != longValue (next) || out.getSample (1, i) != -longValue (next))
                ++wrong;

        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    countAllocations = false;
    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (allocationCount, 0);
    EXPECT_NEAR (engine->getPadProgress (1), 3.0 * fs / streamedLength, 1.0e-6);
}

// Overlap on a streamed pad: the second voice starts in the head while the first reads on through its own
// stream, and the two add up exactly.
TEST_F (SoundboardEngineTest, StreamedOverlapVoicesReadTheirOwnWay)
{
    constexpr int block = 4800;
    const auto file = writeLongFile ("overlap.wav", streamedLength);
    ASSERT_TRUE (loadAndWait (*engine, 3, file));
    engine->prepareToPlay (block, fs);
    engine->setPadMode (3, PadMode::retrigger);
    engine->setPadRetrigger (3, (int) RetriggerMode::overlap);

    juce::AudioBuffer<float> out (2, block);
    juce::int64 first = 0, second = -1;
    int wrong = 0;
    engine->triggerPad (3);

    for (int b = 0; b < 36; ++b)
    {
        if (b == 24)
        {
            engine->triggerPad (3); // the first voice is 2.4 s in, past the head
            second = 0;
        }

        out.clear();
        engine->renderNextBlock (out);
        for (int i = 0; i < block; ++i, ++first)
        {
            const float expected = second < 0 ? longValue (first) : longValue (first) + longValue (second + i);
            if (out.getSample (0, i) != expected)
                ++wrong;
        }
        if (second >= 0)
            second += block;

        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    EXPECT_EQ (wrong, 0);
    EXPECT_NEAR (engine->getPadProgress (3), 12.0 * block / streamedLength, 1.0e-6); // the newest voice
}

// A streamed file that is replaced or deleted stops its pad, which reads the file again: the new content
// when there is one, an empty pad when it is gone. Nothing of the old file plays meanwhile.
TEST_F (SoundboardEngineTest, AStreamedFileThatChangesOrVanishesStopsThePad)
{
    const auto file = writeLongFile ("changing.wav", streamedLength);
    ASSERT_TRUE (loadAndWait (*engine, 2, file));
    engine->setPadMode (2, PadMode::loop);
    engine->triggerPad (2);
    EXPECT_GT (renderBlock().getMagnitude (0, blockSize), 0.0f);
    const int request = engine->getPadLoadStatus (2).request;

    auto waitFor = [this] (std::function<bool()> condition)
    {
        for (int i = 0; i < 500 && ! condition(); ++i)
        {
            renderBlock();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return condition();
    };

    // A new version of the file: the pad stops, reads it again and waits, idle, for its next trigger.
    writeLongFile ("changing.wav", streamedLength + 48000);
    ASSERT_TRUE (waitFor ([&] { return engine->getPadLoadStatus (2).request > request
                                       && engine->getPadLoadStatus (2).state == PadLoadState::loaded; }));
    EXPECT_FALSE (engine->isPadPlaying (2));
    EXPECT_TRUE (engine->isPadStreamed (2));
    EXPECT_EQ (engine->getPadPath (2), file.getFullPathName());
    EXPECT_TRUE (isSilent (renderBlock()));

    engine->triggerPad (2);
    EXPECT_GT (renderBlock().getMagnitude (0, blockSize), 0.0f);

    // Gone: the pad empties.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (waitFor ([&] { return engine->getPadLoadStatus (2).state == PadLoadState::failed; }));
    EXPECT_FALSE (engine->hasPadSample (2));
    EXPECT_FALSE (engine->isPadPlaying (2));
    EXPECT_TRUE (engine->getPadPath (2).isEmpty());
    EXPECT_TRUE (isSilent (renderBlock()));
    EXPECT_EQ (engine->getPadMode (2), PadMode::loop); // its settings stay
}

//==============================================================================
TEST_F (SoundboardEngineTest, TheProcessorMixesPadsInAfterTheVoiceMute)
{
    engine.reset(); // the processor owns its own soundboard

    auto processor = makeProcessor();
    processor->prepareToPlay (fs, 512);
    ASSERT_TRUE (loadAndWait (processor->soundboard, 0, fixtureFolder().getChildFile ("ramp.wav")));
    setParameter (*processor, "global_voice_mute", 1.0f);
    setParameter (*processor, "global_output_gain_db", -12.0f);

    juce::AudioBuffer<float> voice (2, 2048);
    fillSine (voice, 440.0, fs, 0.5f);

    // Muted voice alone: silence, once the mute has faded the voice out.
    render (*processor, voice, 512);
    auto silent = render (*processor, voice, 512);
    EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);

    // The pad comes through the mute, untouched by the output gain.
    processor->soundboard.triggerPad (0);
    auto withPad = render (*processor, voice, 256);
    for (int i : { 0, 1, 500, 999 })
    {
        EXPECT_NEAR (withPad.getSample (0, i), rampValue (i), 1.0e-6f) << i;
        EXPECT_NEAR (withPad.getSample (1, i), -rampValue (i), 1.0e-6f) << i;
    }
    EXPECT_EQ (withPad.getMagnitude (fileLength, withPad.getNumSamples() - fileLength), 0.0f);

    processor->releaseResources();
}
} // namespace
