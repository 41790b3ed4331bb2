/*
 * Tests a stereo reverb made of combs and allpasses, from its curve table and the sizes of its
 * network to the sound that comes out. One helper sends an impulse through a core in blocks, and
 * the other reads a decay time out of the response in a narrow band, so a decay that was set can
 * be compared with the decay that is heard. Many checks depend on whether the core is idle: an
 * idle core takes a new setting at once and its combs can be read straight after the setter, while
 * a running one glides there as process is called. Each core is prepared before it is used, since
 * that sizes the network for the sample rate.
 */
#include "dsp/ReverbCore.h"

#include "AllocationCounter.h"
#include "ClickMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// bandDecayTime designs its filters and converts samples to seconds with this rate, so a core
// whose response it measures has to be prepared at the same one.
constexpr double fs = 48000.0;

// Impulse response of a prepared core, both input channels fed.
juce::AudioBuffer<float> impulseResponse (ReverbCore& reverb, int numSamples)
{
    // A long decaying tail can sink into denormal numbers, which are slow to compute with, so they
    // are flushed to zero for the length of this call.
    juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);

    for (int start = 0; start < numSamples; start += 512)
    {
        // Refers to the samples of buffer without copying them, so process writes the response
        // straight into place. jmin shortens the last block when numSamples is not a multiple of
        // 512.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (512, numSamples - start));
        reverb.process (block);
    }
    return buffer;
}

// RT60 in seconds of one channel within the band around a frequency: Schroeder's backward-integrated
// energy, the slope between −5 and −25 dB extrapolated to 60 dB.
double bandDecayTime (const juce::AudioBuffer<float>& response, int channel, double frequency)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // Two band-passes in series hold back more of the neighbouring frequencies than one would.
    // That matters because damping makes the decay differ from one frequency to the next.
    juce::dsp::IIR::Filter<float> first (Coefficients::makeBandPass (fs, (float) frequency, 2.0f));
    juce::dsp::IIR::Filter<float> second (Coefficients::makeBandPass (fs, (float) frequency, 2.0f));

    const int n = response.getNumSamples();
    // One element more than there are samples: the zero at the end is where the backward sum
    // starts.
    std::vector<double> energy ((size_t) n + 1, 0.0);
    std::vector<float> band ((size_t) n);
    for (int i = 0; i < n; ++i)
        band[(size_t) i] = second.processSample (first.processSample (response.getSample (channel, i)));
    // energy[i] is the energy still to come from sample i on. It cannot rise with i, so the curve
    // passes each level once, even though the response itself goes up and down.
    for (int i = n - 1; i >= 0; --i)
        energy[(size_t) i] = energy[(size_t) i + 1] + (double) band[(size_t) i] * band[(size_t) i];

    auto crossing = [&] (double dB)
    {
        // Finds the first sample at or below the level, relative to the total energy. A silent
        // response makes the ratio 0 / 0, for which no comparison holds, so both crossings return
        // n and the decay time comes out as 0.
        for (int i = 0; i < n; ++i)
            if (10.0 * std::log10 (energy[(size_t) i] / energy[0]) <= dB)
                return i;
        return n;
    };

    const int t5 = crossing (-5.0), t25 = crossing (-25.0);
    // The 20 dB between the crossings count three times to make 60 dB. For a decay of 1.5 s they
    // lie 24000 samples apart, and 3 · 24000 / 48000 gives 1.5 again.
    return 3.0 * (t25 - t5) / fs;
}
} // namespace

TEST (ReverbCore, CurveVoicingTableAndFallback)
{
    const auto first = getReverbCurveVoicing (0);
    EXPECT_FLOAT_EQ (first.damping, 0.28f);
    EXPECT_FLOAT_EQ (first.lowShelfDb, 5.0f);
    EXPECT_FLOAT_EQ (first.highShelfDb, 0.0f);
    EXPECT_FLOAT_EQ (first.lowPassHz, 7000.0f);

    // The curves run from 0 to 13, so −1 and 14 are the nearest values outside, and they have to
    // give curve 0 like any other.
    for (int outside : { -1, 14, 99 })
    {
        const auto v = getReverbCurveVoicing (outside);
        EXPECT_FLOAT_EQ (v.damping, first.damping);
        EXPECT_FLOAT_EQ (v.lowPassHz, first.lowPassHz);
    }

    EXPECT_FLOAT_EQ (getReverbCurveVoicing (5).lowPassHz, 0.0f);  // Quick Bloom: no low-pass
    EXPECT_FLOAT_EQ (getReverbCurveVoicing (10).lowPassHz, 0.0f); // Open Space
    EXPECT_FLOAT_EQ (getReverbCurveVoicing (9).damping, 0.57f);
    EXPECT_FLOAT_EQ (getReverbCurveVoicing (12).lowShelfDb, 8.0f);
    EXPECT_FLOAT_EQ (getReverbCurveVoicing (13).highShelfDb, 2.5f);

    for (int curve = 0; curve < 14; ++curve)
        EXPECT_FLOAT_EQ (getReverbCurveVoicing (curve).width, 1.0f);
}

// Rows of the curve table as the module's description gives them (damping, shelves in dB, low-pass in
// Hz with 0 for none).
TEST (ReverbCore, CurveRowsAsDescribed)
{
    struct Row { int curve; float damping, lowShelfDb, highShelfDb, lowPassHz; };
    // Curves 0, 5, 9, 10 and 12 are not in this table; the test above checks values of theirs.
    const Row rows[] = {
        { 1, 0.37f, 0.0f, 1.0f, 4500.0f },  { 2, 0.05f, 1.0f, -6.0f, 10500.0f }, { 3, 0.36f, -0.5f, 0.5f, 6000.0f },
        { 4, 0.36f, 2.0f, 6.0f, 3500.0f },  { 6, 0.07f, 0.5f, 6.0f, 4000.0f },   { 7, 0.0f, 2.0f, -6.0f, 8500.0f },
        { 8, 0.37f, -2.0f, -6.0f, 10000.0f }, { 11, 0.25f, 2.0f, 4.0f, 3000.0f }, { 13, 0.44f, 2.5f, 2.5f, 3000.0f },
    };

    for (const auto& r : rows)
    {
        const auto v = getReverbCurveVoicing (r.curve);
        EXPECT_FLOAT_EQ (v.damping, r.damping) << r.curve;
        EXPECT_FLOAT_EQ (v.lowShelfDb, r.lowShelfDb) << r.curve;
        EXPECT_FLOAT_EQ (v.highShelfDb, r.highShelfDb) << r.curve;
        EXPECT_FLOAT_EQ (v.lowPassHz, r.lowPassHz) << r.curve;
        EXPECT_FLOAT_EQ (v.width, 1.0f) << r.curve;
    }
}

TEST (ReverbCore, NetworkIsSizedForTheRate)
{
    ReverbCore reverb;
    reverb.prepare (48000.0);

    // The tunings are sample counts at 44.1 kHz and are scaled to the rate in use: 1116 · 48000 /
    // 44100 is 1214.7, rounded to 1215.
    const int left48k[] = { 1215, 1293, 1390, 1476, 1548, 1623, 1695, 1760 };
    const int tunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (reverb.getComb (0, k).length, left48k[k]);
        // The buffer is 10 samples longer than the comb's nominal length, so the two must not be
        // taken for one another.
        EXPECT_EQ (reverb.getComb (0, k).buffer.size(), (size_t) left48k[k] + 10);
        // The right channel adds 23 to the tuning before scaling, which keeps the two sides from
        // ringing alike. Comb 0 has 1139 there and comes out at 1240 samples.
        EXPECT_EQ (reverb.getComb (1, k).length, (int) std::round ((tunings[k] + 23) * 48000.0 / 44100.0));
        // The LFOs run from 0.13 Hz for comb 0 to 0.55 Hz for comb 7, stored as radians per
        // sample.
        EXPECT_NEAR (reverb.getComb (1, k).lfoIncrement, (0.13 + 0.06 * k) * 2.0 * juce::MathConstants<double>::pi / 48000.0, 1.0e-9);
    }

    const int allpasses[] = { 556, 441, 341, 225 };
    for (int k = 0; k < 4; ++k)
    {
        // Unlike a comb, an allpass has a buffer of just the scaled length: 556 becomes 605
        // samples on the left.
        EXPECT_EQ (reverb.getAllpass (0, k).buffer.size(), (size_t) std::round (allpasses[k] * 48000.0 / 44100.0));
        EXPECT_EQ (reverb.getAllpass (1, k).buffer.size(), (size_t) std::round ((allpasses[k] + 23) * 48000.0 / 44100.0));
    }

    // A rate so low that tunings round to nothing still gives working lengths.
    reverb.prepare (10.0);
    // 1116 · 10 / 44100 is about 0.25 and rounds to 0. The length must be held at 1 or more, as a
    // delay of no samples has nothing to read.
    EXPECT_EQ (reverb.getComb (0, 0).length, 1);
    EXPECT_EQ (reverb.getAllpass (0, 3).buffer.size(), 1u);
}

TEST (ReverbCore, ModesAndClampedSettings)
{
    ReverbCore reverb;
    reverb.prepare (fs);
    EXPECT_TRUE (reverb.isRoomMode());

    // This test never calls process, so the core stays idle and the combs show each new setting at
    // once.
    reverb.setRoomSize (1.0f);
    reverb.setDamping (0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_FLOAT_EQ (reverb.getComb (ch, k).feedback, 0.98f);
            // damp1 and damp2 add up to 1, so the damping filter leaves the lowest frequencies at
            // their level.
            EXPECT_FLOAT_EQ (reverb.getComb (ch, k).damp1, 0.45f);
            EXPECT_FLOAT_EQ (reverb.getComb (ch, k).damp2, 0.55f);
        }

    // Decay times are held between 0.05 and 20 s, and setting one takes the core out of room mode.
    reverb.setDecayTime (0.01f);
    EXPECT_FLOAT_EQ (reverb.getDecayTime(), 0.05f);
    reverb.setDecayTime (30.0f);
    EXPECT_FLOAT_EQ (reverb.getDecayTime(), 20.0f);
    EXPECT_FALSE (reverb.isRoomMode());

    // Damping 0 in decay-time mode: no damping filter, and each comb's loop gain alone gives the decay.
    reverb.setDamping (0.0f);
    reverb.setDecayTime (2.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 8; ++k)
        {
            const auto& comb = reverb.getComb (ch, k);
            EXPECT_NEAR (comb.damp1, 0.0f, 1.0e-6f);
            // The loss of 60 dB over 2 s is shared out over the passes through the loop. Comb 0 on
            // the left has 1215 samples, so about 79 passes fit into the 96000 samples and each
            // one has a gain of 0.916.
            EXPECT_NEAR (comb.feedback, std::pow (10.0, -3.0 * comb.length / (2.0 * fs)), 1.0e-5);
            // The ceiling on the loop gain: below 1, so that each pass loses a little and the loop
            // dies away.
            EXPECT_LE (comb.feedback, 0.9985f);
        }

    // The unchanged room size still returns the core to room mode.
    reverb.setRoomSize (1.0f);
    // setRoomSize must not return early on an equal value, or the core would stay in decay-time
    // mode with the decay-time gains.
    EXPECT_TRUE (reverb.isRoomMode());
    EXPECT_FLOAT_EQ (reverb.getComb (0, 0).feedback, 0.98f);

    // Values out of range are moved to the nearest end and not refused: −1 gives a width of 0, and
    // 3 gives 1.
    reverb.setWidth (-1.0f);
    EXPECT_EQ (reverb.getWidth(), 0.0f);
    reverb.setWidth (3.0f);
    EXPECT_EQ (reverb.getWidth(), 1.0f);
    reverb.setDamping (7.0f);
    EXPECT_EQ (reverb.getDamping(), 1.0f);
}

TEST (ReverbCore, OutputIsFullyWetAndSilentForSilence)
{
    ReverbCore reverb;
    reverb.prepare (fs);
    reverb.setRoomSize (0.8f);

    // Silence goes through first, so it also leaves the network empty for the impulse that
    // follows.
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    reverb.process (silence);
    EXPECT_EQ (silence.getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (silence.getMagnitude (1, 4096), 0.0f);

    // Nothing arrives before the shortest comb (1215 samples at 48 kHz, minus modulation and interpolation).
    const auto response = impulseResponse (reverb, 8192);
    // The impulse itself sits at sample 0, so exact zeros here also show that no dry signal is
    // mixed in. The limit of 1205 is the 1215 of the shortest comb less 10 samples.
    EXPECT_EQ (response.getMagnitude (0, 0, 1205), 0.0f);
    EXPECT_EQ (response.getMagnitude (1, 0, 1205), 0.0f);
    EXPECT_GT (response.getMagnitude (0, 1205, 4000), 1.0e-4f);
}

TEST (ReverbCore, WidthAndMonoBuffers)
{
    juce::AudioBuffer<float> input (2, 6000);
    juce::Random random (3);
    for (int i = 0; i < 6000; ++i)
    {
        input.setSample (0, i, random.nextFloat() - 0.5f);
        input.setSample (1, i, random.nextFloat() - 0.5f);
    }

    for (float width : { 0.0f, 1.0f })
    {
        ReverbCore reverb;
        reverb.prepare (fs);
        reverb.setWidth (width);
        // process overwrites its buffer, so each width works on its own copy of the same noise.
        auto buffer = input;
        reverb.process (buffer);

        float difference = 0.0f;
        for (int i = 0; i < 6000; ++i)
            difference = juce::jmax (difference, std::abs (buffer.getSample (0, i) - buffer.getSample (1, i)));

        // At width 0 the two outputs have to match to the last bit. At width 1 one sample that
        // differs by more than 0.001 is enough.
        if (width == 0.0f)
            EXPECT_EQ (difference, 0.0f);
        else
            EXPECT_GT (difference, 1.0e-3f);
    }

    // One channel: it is both inputs and ends up holding the right output.
    ReverbCore stereo, mono;
    stereo.prepare (fs);
    mono.prepare (fs);
    juce::AudioBuffer<float> both (2, 6000), single (1, 6000);
    // Both channels get the left noise, because a mono buffer is expected to behave like a stereo
    // one with equal sides.
    both.copyFrom (0, 0, input, 0, 0, 6000);
    both.copyFrom (1, 0, input, 0, 0, 6000);
    single.copyFrom (0, 0, input, 0, 0, 6000);
    stereo.process (both);
    mono.process (single);
    for (int i = 0; i < 6000; ++i)
        ASSERT_EQ (single.getSample (0, i), both.getSample (1, i)) << i;

    // With no channels and no samples, process has to return without asking for channel data.
    juce::AudioBuffer<float> empty (0, 0);
    mono.process (empty);
}

// Every curve, through its voicing, decays at 1 kHz in the time it is set to.
TEST (ReverbCore, DecayTimeAtOneKilohertzForEveryCurve)
{
    for (int curve = 0; curve < 14; ++curve)
    {
        ReverbCore reverb;
        reverb.prepare (fs);
        const float decay = curve % 2 == 0 ? 1.5f : 0.8f;
        // The decay is set before damping and tone, so those later setters have to leave the decay
        // at 1 kHz where it was.
        reverb.setDecayTime (decay);
        const auto v = getReverbCurveVoicing (curve);
        reverb.setDamping (v.damping);
        reverb.setWidth (v.width);
        reverb.setTone (v.lowShelfDb, v.highShelfDb, v.lowPassHz);

        // 1.6 decay times amount to a fall of 96 dB, far beyond the −25 dB that bandDecayTime
        // looks for.
        const auto response = impulseResponse (reverb, (int) (1.6 * decay * fs));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (bandDecayTime (response, ch, 1000.0), decay, 0.12 * decay) << "curve " << curve << " channel " << ch;
    }
}

// Damping shortens the decay at 8 kHz to (1 − 0.85·damping) of it. The modulated, interpolated comb reads lose
// a little more up there (about a tenth of the decay at damping 0), hence the wider tolerance at 8 kHz.
TEST (ReverbCore, DampingShortensTheHighDecay)
{
    struct Case { int curve; float decay; };
    // Curve 7 has a damping of 0, so its decay at 8 kHz is expected to be the full 3 s, while the
    // other rows with damping have to come out shorter there.
    for (const auto& c : { Case { 5, 1.2f }, Case { 9, 1.2f }, Case { 7, 3.0f }, Case { 13, 0.3f }, Case { 4, 0.6f } })
    {
        ReverbCore reverb;
        reverb.prepare (fs);
        reverb.setDecayTime (c.decay);
        const auto v = getReverbCurveVoicing (c.curve);
        reverb.setDamping (v.damping);
        reverb.setTone (v.lowShelfDb, v.highShelfDb, v.lowPassHz);

        const auto response = impulseResponse (reverb, (int) (1.6 * c.decay * fs));
        // For curve 9 with its damping of 0.57 and a decay of 1.2 s, 1 − 0.85 · 0.57 is 0.5155,
        // which makes about 0.62 s at 8 kHz.
        const double expectedHigh = c.decay * juce::jlimit (0.12, 1.0, 1.0 - 0.85 * v.damping);
        EXPECT_NEAR (bandDecayTime (response, 0, 1000.0), c.decay, 0.12 * c.decay) << c.curve;
        EXPECT_NEAR (bandDecayTime (response, 0, 8000.0), expectedHigh, 0.17 * expectedHigh) << c.curve;
    }
}

TEST (ReverbCore, ToneFiltersStayStableAtLowRates)
{
    // 6 kHz shelves and 10 kHz low-passes are above Nyquist at 8 kHz; they run at 0.45·fs instead.
    for (int curve = 0; curve < 14; ++curve)
    {
        ReverbCore reverb;
        // At this rate 0.45·fs is 3600 Hz, so a low-pass set to 3000 or 3500 Hz still runs at its
        // own frequency.
        reverb.prepare (8000.0);
        reverb.setDecayTime (1.0f);
        const auto v = getReverbCurveVoicing (curve);
        reverb.setDamping (v.damping);
        reverb.setTone (v.lowShelfDb, v.highShelfDb, v.lowPassHz);

        juce::AudioBuffer<float> noise (2, 16000);
        // Seeded with the curve number, so a curve that fails gets the same noise on the next run.
        juce::Random random (curve);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 16000; ++i)
                noise.setSample (ch, i, random.nextFloat() - 0.5f);
        reverb.process (noise);

        const float peak = juce::jmax (noise.getMagnitude (0, 0, 16000), noise.getMagnitude (1, 0, 16000));
        EXPECT_TRUE (std::isfinite (peak)) << curve;
        // The upper bound catches a filter that is building up while still finite, and the lower
        // one a filter that has shut the sound off.
        EXPECT_LT (peak, 10.0f) << curve;
        EXPECT_GT (peak, 1.0e-3f) << curve;
    }
}

TEST (ReverbCore, SettersAndProcessDoNotAllocate)
{
    ReverbCore reverb;
    reverb.prepare (fs);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 0, 1.0f);

    // Starts after the core and the block have been set up, so their memory does not count. The
    // impulse wakes the core in the first pass, so from the second pass on the setters are called
    // on a running core and the glides are counted too.
    ScopedAllocationCounter allocations;
    for (int curve = 0; curve < 14; ++curve)
    {
        const auto v = getReverbCurveVoicing (curve);
        reverb.setDecayTime (0.5f + 0.3f * (float) curve);
        reverb.setDamping (v.damping);
        reverb.setWidth (v.width);
        reverb.setTone (v.lowShelfDb, v.highShelfDb, v.lowPassHz);
        // The block is not refilled, so what comes out of one pass is the input of the next.
        reverb.process (block);
    }
    // Also covers the change from decay-time mode to room mode on a running core.
    reverb.setRoomSize (0.3f);
    reverb.process (block);
    reverb.reset();
    EXPECT_EQ (allocations.get(), 0);
}

// Fed silence, a reverb rests once its tail is below −120 dB, and wakes on the next sound.
TEST (ReverbCoreIdle, RestsAfterItsTailAndWakesOnSound)
{
    ReverbCore reverb;
    reverb.prepare (48000.0);
    reverb.setDecayTime (0.5f);
    // A freshly prepared core has an empty network and already counts as idle.
    EXPECT_TRUE (reverb.isIdle());

    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    reverb.process (block);
    EXPECT_FALSE (reverb.isIdle());

    float tailPeak = 0.0f;
    int blocks = 0;
    // The limit of 2000 blocks is 20 s of sound. It makes a core that never rests fail the check
    // below instead of looping for ever.
    for (; blocks < 2000 && ! reverb.isIdle(); ++blocks)
    {
        block.clear();
        reverb.process (block);
        // Overwritten on each pass, so it ends up as the peak of the block in which the core came
        // to rest.
        tailPeak = block.getMagnitude (0, 0, 480);
    }
    EXPECT_TRUE (reverb.isIdle());
    EXPECT_LT (tailPeak, 1.0e-6f);         // it only rested below the floor
    EXPECT_LT (blocks * 480, 48000 * 10);  // a 0.5 s decay rests within seconds

    block.clear();
    // One sample in one channel, and not at the start of the block, so the core has to look at the
    // whole block on both sides before it stays at rest.
    block.setSample (0, 7, 0.5f);
    reverb.process (block);
    EXPECT_FALSE (reverb.isIdle());
    float woken = 0.0f;
    for (int i = 0; i < 10; ++i) // the shortest comb is longer than one block
    {
        // Measured before the block is cleared, as process leaves its output there. With 480
        // samples a block, the shortest comb of 1215 is first heard in the third.
        woken = juce::jmax (woken, block.getMagnitude (0, 0, 480));
        block.clear();
        reverb.process (block);
    }
    EXPECT_GT (woken, 1.0e-3f);
}

// A setting changed while a tone rings through the reverb (its comb loop gains and damping, its tone filters,
// its width) leaves no burst: no 4 ms around the change is brighter than the steady state before and after by
// more than 1 dB. (The tail's own brightness wanders by a few tenths as it builds up or dies down; a setting
// that jumps lifts it by 2 to 14 dB.)
TEST (ReverbCoreGlide, SettingsChangedWhileItRingsLeaveNoBurst)
{
    // Returns the settings as a function, so that the same recipe can serve as the start or the
    // end of a row. At the start it meets an idle core and applies at once; at the end it meets a
    // ringing one and has to glide.
    auto voice = [] (int curve, float decay)
    {
        return [curve, decay] (ReverbCore& reverb)
        {
            const auto v = getReverbCurveVoicing (curve);
            reverb.setDecayTime (decay);
            reverb.setDamping (v.damping);
            reverb.setWidth (v.width);
            reverb.setTone (v.lowShelfDb, v.highShelfDb, v.lowPassHz);
        };
    };
    // Damping and tone are the same for each call, so two rooms differ in just their size and
    // width. Setting the size is what selects room mode.
    auto room = [] (float size, float width)
    {
        return [size, width] (ReverbCore& reverb)
        {
            reverb.setRoomSize (size);
            reverb.setDamping (0.5f);
            reverb.setWidth (width);
            reverb.setTone (2.0f, -3.0f, 0.0f);
        };
    };

    struct Case
    {
        const char* name;
        std::function<void (ReverbCore&)> before, after;
    };
    const Case cases[] = {
        { "curve 0 to 6", voice (0, 1.8f), voice (6, 1.8f) },
        { "curve 5 to 0, the low-pass switched on", voice (5, 1.8f), voice (0, 1.8f) },
        { "curve 0 to 5, the low-pass switched off", voice (0, 1.8f), voice (5, 1.8f) },
        { "curve 12 to 13", voice (12, 1.8f), voice (13, 1.8f) },
        { "decay 0.3 s to 6 s", voice (3, 0.3f), voice (3, 6.0f) },
        { "decay 6 s to 0.3 s", voice (3, 6.0f), voice (3, 0.3f) },
        { "room size 0.2 to 0.95", room (0.2f, 1.0f), room (0.95f, 1.0f) },
        { "width 1 to 0", room (0.6f, 1.0f), room (0.6f, 0.0f) },
    };

    // switchAt has to be a multiple of blockSize, here 375 · 128, or the test for it in the loop
    // would never be true and no setting would change. The run is 122880 samples long, which
    // leaves 1.56 s after the change.
    constexpr int blockSize = 128, switchAt = 48000, length = 960 * blockSize;
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / fs));

    for (const auto& c : cases)
    {
        juce::ScopedNoDenormals noDenormals;
        ReverbCore reverb;
        reverb.prepare (fs);
        c.before (reverb);

        auto out = input;
        for (int start = 0; start < length; start += blockSize)
        {
            // The change falls between two blocks while the tone keeps sounding, so any burst
            // comes from the setting and not from the input.
            if (start == switchAt)
                c.after (reverb);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, blockSize);
            reverb.process (block);
        }

        // The four positions are samples 24000 and 47520 before the change, and 57600 and 98880
        // after it. They leave out the first half second, in which the reverb is still filling.
        EXPECT_LT (velmor::test::clicks::burstDb (out, switchAt - 24000, switchAt - 480, switchAt + 9600, length - 24000), 1.0)
            << c.name;
    }
}

// The glide ends exactly on the setting, as an idle core takes it at once, and takes glideSeconds.
TEST (ReverbCoreGlide, EndsExactlyOnTheSettingAfterItsTime)
{
    ReverbCore direct, gliding;
    for (auto* reverb : { &direct, &gliding })
    {
        reverb->prepare (fs);
        reverb->setDecayTime (0.8f);
    }
    // This core has not processed anything yet, so it takes the settings at once and its combs
    // show the values that the other core has to reach.
    direct.setDecayTime (3.0f);
    direct.setDamping (0.7f);
    EXPECT_FALSE (direct.isGliding());

    // Two blocks of this length make up one whole glide, so the state can be read at its start,
    // middle and end.
    const int half = (int) std::lround (ReverbCore::glideSeconds * fs / 2.0);
    juce::AudioBuffer<float> block (2, half);
    juce::Random random (5);
    auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < half; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);
    };
    fill();
    // Sound has to pass through before the settings change, otherwise this core would be idle as
    // well and there would be no glide.
    gliding.process (block);
    const float before = gliding.getComb (0, 0).feedback;
    gliding.setDecayTime (3.0f);
    gliding.setDamping (0.7f);
    EXPECT_TRUE (gliding.isGliding());
    EXPECT_EQ (gliding.getComb (0, 0).feedback, before); // nothing moves until it runs

    fill();
    gliding.process (block);
    EXPECT_TRUE (gliding.isGliding());
    // The part of the way covered so far, 0 at the old gain and 1 at the new one. Halfway through
    // the time it should be about 0.5.
    const float share = (gliding.getComb (0, 0).feedback - before) / (direct.getComb (0, 0).feedback - before);
    EXPECT_NEAR (share, 0.5f, 0.01f);

    fill();
    gliding.process (block);
    EXPECT_FALSE (gliding.isGliding());
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < ReverbCore::numCombs; ++k)
        {
            // Compared exactly, so the end of a glide has to land on the target itself. A sum of
            // small increments could miss it by a rounding error.
            EXPECT_EQ (gliding.getComb (ch, k).feedback, direct.getComb (ch, k).feedback) << ch << " " << k;
            EXPECT_EQ (gliding.getComb (ch, k).damp1, direct.getComb (ch, k).damp1) << ch << " " << k;
            EXPECT_EQ (gliding.getComb (ch, k).damp2, direct.getComb (ch, k).damp2) << ch << " " << k;
        }
}
