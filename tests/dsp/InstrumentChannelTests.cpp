/*
 * Feeds an instrument channel with synthetic tones and checks what it adds to an output buffer,
 * covering levels, ducking by a key signal, EQ categories, switches and memory use. Several tests
 * go through prepareOn, change some settings and let run pass a signal block by block into a
 * silent output, so the returned buffer holds the channel's contribution alone. A channel keeps
 * its state from one run to the next, which some tests use to let a fade finish or to leave energy
 * behind before they measure. runThroughChange is the variant that alters a setting between two
 * blocks.
 */
#include "dsp/InstrumentChannel.h"

#include "AllocationCounter.h"
#include "PitchTestSignals.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmor::test::tone;

namespace
{
// At this rate 1 ms is 48 samples, so a 10 ms fade takes 480 samples and is over within one block
// of 512. The sample counts below, such as 4800 for 100 ms, depend on it.
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// On, with the preamp and EQ at their flat defaults.
void prepareOn (InstrumentChannel& channel, int prepared = blockSize)
{
    // A prepared channel is still off, so it has to be switched on here. Settings made before the
    // first block must hold from its first sample: MixAndVolumeLaw compares from sample 0 and
    // would catch a fade-in.
    channel.prepare (fs, prepared);
    channel.setOn (true);
}

juce::AudioBuffer<float> silent (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // JUCE leaves the samples of a new buffer undefined, so without this the sums in the output
    // would start from garbage.
    buffer.clear();
    return buffer;
}

// Runs the channel over a whole signal in blocks; returns what it added to a silent output.
juce::AudioBuffer<float> run (InstrumentChannel& channel, juce::AudioBuffer<float> instrument,
                              const juce::AudioBuffer<float>& key, int outputChannels = 2, int block = blockSize)
{
    // process scales the instrument buffer in place, as the ducking test shows, so this function
    // works on a copy taken by value. That lets callers reuse one const signal for several runs.
    auto output = silent (outputChannels, instrument.getNumSamples());
    for (int start = 0; start < instrument.getNumSamples(); start += block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
        const int n = juce::jmin (block, instrument.getNumSamples() - start);
        // These three buffers only refer to the memory of the long ones at an offset, so the
        // results land directly in output and nothing is copied.
        juce::AudioBuffer<float> in (instrument.getArrayOfWritePointers(), instrument.getNumChannels(), start, n);
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), outputChannels, start, n);
        // JUCE's referring constructor wants non-const channel pointers, hence the cast. The key
        // is shared between runs, so process must not write to it when it is a separate buffer.
        juce::AudioBuffer<float> k (const_cast<float* const*> (key.getArrayOfReadPointers()), key.getNumChannels(), start, n);
        channel.process (k, in, out, n);
    }
    return output;
}

juce::AudioBuffer<float> sine (double frequency, int length, float amplitude = 0.3f, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);
    fillSine (buffer, frequency, fs, amplitude);
    return buffer;
}
} // namespace

TEST (InstrumentChannel, OffLeavesEverythingUntouched)
{
    InstrumentChannel channel;
    channel.prepare (fs, blockSize);
    EXPECT_FALSE (channel.isOn());
    // Both settings would change the sound clearly if the channel ran, so an off switch that leaks
    // cannot pass unnoticed.
    channel.setReverbMix (50.0f);
    channel.setPreampDrive (100.0f);

    auto instrument = sine (440.0, blockSize);
    auto output = sine (1000.0, blockSize, 0.5f);
    juce::AudioBuffer<float> instrumentBefore, outputBefore;
    instrumentBefore.makeCopyOf (instrument);
    outputBefore.makeCopyOf (output);
    // The output doubles as the key here, and the comparison below is exact: even adding a very
    // quiet signal, or scaling the instrument by a gain near 1, would fail.
    channel.process (output, instrument, output, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (output.getSample (ch, i), outputBefore.getSample (ch, i));
            ASSERT_EQ (instrument.getSample (ch, i), instrumentBefore.getSample (ch, i));
        }
}

// output += ((1 − mix)·dry + mix·wet)·volume: mix 0 gives the dry instrument, mix 100 only the reverb, and
// anything between is the straight blend of the two.
TEST (InstrumentChannel, MixAndVolumeLaw)
{
    const int length = 20 * blockSize;
    const auto instrument = sine (330.0, length);
    const auto key = silent (2, length);

    // Each call builds a new channel, so the runs share no reverb tail or gliding gain and can be
    // compared sample by sample.
    const auto runAt = [&] (float mix, float volumeDb)
    {
        InstrumentChannel channel;
        prepareOn (channel);
        channel.setReverbMix (mix);
        channel.setVolume (volumeDb);
        return run (channel, instrument, key);
    };

    const auto dry = runAt (0.0f, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (dry.getSample (ch, i), instrument.getSample (ch, i), 1.0e-5f); // flat preamp and EQ

    // This run already carries the -6 dB volume, while dry was made at 0 dB. In the blend at mix
    // 30 the dry part therefore needs both factors, 0.7 · 0.501 = 0.351, and the wet part only its
    // 0.3.
    const auto wet = runAt (100.0f, -6.0f);
    const auto blend = runAt (30.0f, -6.0f);
    const float volume = std::pow (10.0f, -6.0f / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (blend.getSample (ch, i), 0.7f * volume * dry.getSample (ch, i) + 0.3f * wet.getSample (ch, i), 1.0e-5f);
    // A silent reverb would satisfy the blend equation as well, so the wet signal has to be shown
    // to exist.
    EXPECT_GT (wet.getRMSLevel (0, length / 2, length / 2), 1.0e-3f);

    // -100 dB counts as silence, not as a very small gain, which is why the magnitude must be
    // exactly 0.
    const auto mutedOut = runAt (30.0f, -100.0f);
    EXPECT_EQ (mutedOut.getMagnitude (0, length), 0.0f);

    InstrumentChannel channel;
    // The setter takes percent and the getter returns a fraction: 250 is limited to 100 and read
    // back as 1. No preparation is needed for this.
    channel.setReverbMix (250.0f);
    EXPECT_EQ (channel.getReverbMix(), 1.0f);
    channel.setReverbMix (-5.0f);
    EXPECT_EQ (channel.getReverbMix(), 0.0f);
}

// The voice lowers the instrument by up to 65 %: full depth once its envelope is above −6 dB, none below −50.
TEST (InstrumentChannel, VoiceDucksTheInstrument)
{
    struct Case { float keyLevel; float expectedGain; };
    // The third key sits halfway between the two thresholds in dB: (-28 + 50) / 44 = 0.5. Half of
    // the 65 % depth is taken off, leaving a gain of 0.675.
    const Case cases[] = { { 1.0f, 0.35f }, { 0.0f, 1.0f }, { std::pow (10.0f, -28.0f / 20.0f), 1.0f - 0.5f * 0.65f } };
    const int length = 40 * blockSize;

    for (const auto& c : cases)
    {
        InstrumentChannel channel;
        prepareOn (channel);
        auto key = silent (2, length);
        // A constant key lets the envelope settle at exactly that level, with no ripple from a
        // waveform to blur the expected gain.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (key.getWritePointer (ch), c.keyLevel, length);

        const auto out = run (channel, sine (330.0, length), key);
        // The last 100 ms hold 33 whole cycles of 330 Hz and begin about 327 ms in, after the
        // ducker has settled. Dividing by the input amplitude 0.3 turns the reading into a gain.
        const double gain = amplitudeAt (out, 1, 330.0, fs, length - 4800, 4800) / 0.3;
        EXPECT_NEAR (gain, c.expectedGain, 0.01) << c.keyLevel;
    }

    // The key may be the output block itself, as in the processor.
    InstrumentChannel channel;
    prepareOn (channel);
    auto block = silent (2, blockSize);
    auto instrument = sine (330.0, blockSize);
    for (int b = 0; b < 40; ++b)
    {
        // process adds the instrument to this block, so it must be refilled each time to keep the
        // key at 1.0. The instrument is made anew for the same reason, since it comes back already
        // ducked.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
        auto in = sine (330.0, blockSize);
        channel.process (block, in, block, blockSize);
        instrument = in;
    }
    // The output must be the old content plus the ducked instrument, which is read back from the
    // buffer process changed. This shows that the key is taken before the sum overwrites it; the
    // level is then 0.3 · 0.35 = 0.105.
    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR (block.getSample (0, i), 1.0f + instrument.getSample (0, i), 1.0e-6f);
    EXPECT_NEAR (instrument.getMagnitude (0, 0, blockSize), 0.3f * 0.35f, 0.005f);
}

TEST (InstrumentChannel, CategoriesClampAndKeepHiddenBands)
{
    // The constant and the table are kept separately, so a category added to one needs the other
    // changed too.
    EXPECT_EQ (InstrumentChannel::numEqCategories, (int) getInstrumentEqCategories().size());

    InstrumentChannel channel;
    for (int b = 0; b < 7; ++b)
        EXPECT_FALSE (channel.getEq().getBand (b).enabled); // nothing runs before the first preparation
    channel.prepare (fs, blockSize);
    EXPECT_EQ (channel.getEqCategory(), 0);
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ (channel.getEq().getBand (b).enabled, b < 6);

    // Indices beyond the ends go to the nearest category: 9 becomes 5, the last of six, and -1
    // becomes 0.
    channel.setEqCategory (9);
    EXPECT_EQ (channel.getEqCategory(), 5);
    channel.setEqCategory (-1);
    EXPECT_EQ (channel.getEqCategory(), 0);

    channel.setEqCategory (4); // "Bass", seven bands
    // A gain belongs to the band number, not to the category. Band 6 disappears under the three
    // bands of the next category, and its 5 dB must still be there when a category with seven
    // bands returns.
    channel.setEqBandGain (6, 5.0f);
    channel.setEqBandGain (7, 5.0f); // ignored
    channel.setEqCategory (3); // "Keyboards", three
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ (channel.getEq().getBand (b).enabled, b < 3) << b;
    EXPECT_FLOAT_EQ (channel.getEq().getBand (0).frequency, 505.0f);

    channel.setEqCategory (4);
    for (int b = 0; b < 7; ++b)
        EXPECT_TRUE (channel.getEq().getBand (b).enabled);
    // The frequency comes from the category just loaded, the gain from the call made before the
    // band was hidden.
    EXPECT_FLOAT_EQ (channel.getEq().getBand (6).frequency, 3839.0f);
    EXPECT_FLOAT_EQ (channel.getEq().getBand (6).gain, 5.0f);
    EXPECT_FLOAT_EQ (channel.getEq().getBand (0).frequency, 60.0f);
    EXPECT_EQ (channel.getEq().getBand (0).type, 1);
}

// The switches bypass their units: drive and EQ gain change nothing while inactive (once their 10 ms fades
// are done).
TEST (InstrumentChannel, ActiveSwitchesBypassPreampAndEq)
{
    const int length = 10 * blockSize;
    const auto instrument = sine (1002.0, length);
    const auto key = silent (2, length);

    InstrumentChannel channel;
    prepareOn (channel);
    // At drive 100 a 0.3 sine would be squashed to about 0.067, and band 2 would raise it by 12 dB
    // at its centre of 1002 Hz. An output still at 0.3 proves that neither unit runs.
    channel.setPreampDrive (100.0f);
    channel.setEqBandGain (2, 12.0f);
    channel.setPreampActive (false);
    channel.setEqActive (false);
    auto out = run (channel, instrument, key);
    EXPECT_NEAR (amplitudeAt (out, 0, 1002.0, fs, length / 2, length / 2), 0.3, 1.0e-3);

    channel.setEqActive (true);
    out = run (channel, instrument, key);
    EXPECT_NEAR (toDb (amplitudeAt (out, 0, 1002.0, fs, length / 2, length / 2) / 0.3), 12.0, 0.1);

    channel.setPreampActive (true);
    channel.setEqActive (false);
    // The result of this run is dropped on purpose: it lets the fades finish, because the check
    // after the next run takes the peak from sample 0 on and would catch the boosted signal still
    // fading out.
    run (channel, instrument, key);
    out = run (channel, instrument, key);
    EXPECT_LT (out.getMagnitude (0, 0, length), 1.0f / 15.0f + 1.0e-4f);
}

// A one-channel instrument reaches output channel 0 only; a block longer than prepared is run in slices.
TEST (InstrumentChannel, OneChannelAndLongBlocks)
{
    InstrumentChannel channel;
    prepareOn (channel);
    // With half the mix from the reverb, the test also covers a stereo tail spilling into output
    // channel 1.
    channel.setReverbMix (50.0f);
    const int length = 8 * blockSize;
    const auto out = run (channel, sine (440.0, length, 0.3f, 1), silent (2, length));
    EXPECT_GT (out.getMagnitude (0, 0, length), 0.1f);
    EXPECT_EQ (out.getMagnitude (1, 0, length), 0.0f);

    InstrumentChannel sliced, reference;
    prepareOn (sliced, 128);
    prepareOn (reference, 128);
    for (auto* c : { &sliced, &reference })
    {
        c->setReverbMix (40.0f);
        c->setReverbAlgorithm (InstrumentReverb::cloud);
    }
    // Each 2048-sample block exceeds the prepared 128 and must be cut into 16 slices. Since the
    // reference gets the same 128-sample steps from outside, the two have to match bit for bit,
    // including the state carried across slices.
    const auto a = run (sliced, sine (440.0, length), silent (2, length), 2, 2048);
    const auto b = run (reference, sine (440.0, length), silent (2, length), 2, 128);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
}

// Every setting changing between blocks, every algorithm, odd block sizes: no allocation, no NaN.
TEST (InstrumentChannel, ProcessAllocatesNothingAndStaysFinite)
{
    InstrumentChannel channel;
    prepareOn (channel);
    auto instrument = sine (196.0, blockSize, 1.0f);
    auto output = silent (2, blockSize);
    // The fixed seed repeats the same settings on every run, so a failure can be reproduced from
    // the block number printed.
    juce::Random random (3);

    // Counting starts only after the channel and the buffers exist. Everything in the loop, the
    // setters included, must then work in the memory already there.
    ScopedAllocationCounter allocations;
    for (int b = 0; b < 400; ++b)
    {
        const int n = b % 3 == 0 ? 1 : (b % 3 == 1 ? 17 : blockSize);
        // The index climbs from 0 to 9 over the 400 blocks; 9 is one past the last algorithm and
        // so exercises the range limit too.
        channel.setReverbAlgorithm (b / 40);
        channel.setEqCategory (b % 6);
        for (int band = 0; band < 7; ++band)
            channel.setEqBandGain (band, b % 5 == 0 ? -100.0f : random.nextFloat() * 24.0f - 12.0f);
        channel.setPreampDrive (random.nextFloat() * 100.0f);
        channel.setPreampBass (random.nextFloat() * 24.0f - 12.0f);
        channel.setPreampMid (b % 7 == 0 ? -100.0f : random.nextFloat() * 24.0f - 12.0f);
        channel.setPreampTreble (random.nextFloat() * 24.0f - 12.0f);
        channel.setPreampLevel (random.nextFloat() * 24.0f - 12.0f);
        channel.setReverbMix (random.nextFloat() * 100.0f);
        channel.setVolume (random.nextFloat() * 24.0f - 12.0f);
        channel.setReverbDecay (random.nextFloat() * 100.0f);
        channel.setReverbParam1 (random.nextFloat() * 100.0f);
        channel.setReverbParam2 (random.nextFloat() * 100.0f);
        channel.setReverbParam3 (random.nextFloat() * 100.0f);

        fillSine (instrument, 196.0 + b, fs, 1.0f);
        output.clear();
        // Only n samples are processed, but the rest of the cleared output stays 0, so checking
        // the whole buffer for finite values is still valid.
        channel.process (output, instrument, output, n);
        ASSERT_TRUE (allFinite (output)) << b;
    }
    EXPECT_EQ (allocations.get(), 0);
}

namespace
{
// The channel on a steady 220 Hz cosine whose peak falls on the block where `change` happens, 1 s in.
juce::AudioBuffer<float> runThroughChange (const std::function<void (InstrumentChannel&)>& before,
                                           const std::function<void (InstrumentChannel&)>& change, int changeAt,
                                           int length, const juce::AudioBuffer<float>& key)
{
    InstrumentChannel channel;
    prepareOn (channel);
    // Some cases have no first setting, and calling an empty std::function would throw. It runs
    // after prepareOn so that the "on" case can switch the channel off again.
    if (before)
        before (channel);

    // The cosine stands at its peak of 0.3 at changeAt, where a hard cut would step by 0.3. The
    // tone itself steps by at most about 0.0086, so the two are easy to tell apart.
    juce::AudioBuffer<float> instrument (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            instrument.setSample (ch, i, 0.3f * (float) std::cos (juce::MathConstants<double>::twoPi * 220.0 * (i - changeAt) / fs));

    auto output = silent (2, length);
    // There is no shortened last block here, so length must be a multiple of blockSize; changeAt
    // must be one too, or the change would never be made.
    for (int start = 0; start < length; start += blockSize)
    {
        if (start == changeAt)
            change (channel);
        juce::AudioBuffer<float> in (instrument.getArrayOfWritePointers(), 2, start, blockSize);
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, blockSize);
        juce::AudioBuffer<float> k (const_cast<float* const*> (key.getArrayOfReadPointers()), 2, start, blockSize);
        channel.process (k, in, out, blockSize);
    }
    return output;
}
} // namespace

// A switch or a knob's step between two blocks reaches the output gradually: in the 100 ms after it no sample
// steps further from the one before than in the steady signal on either side (a cut, a jump or a stale state
// would, by far).
TEST (InstrumentChannel, SwitchesAndStepsReachTheOutputGradually)
{
    using Setting = std::function<void (InstrumentChannel&)>;
    struct Case { const char* name; Setting before, change; };
    const Case cases[] = {
        { "on", [] (auto& c) { c.setOn (false); }, [] (auto& c) { c.setOn (true); } },
        { "off", {}, [] (auto& c) { c.setOn (false); } },
        { "preamp out", [] (auto& c) { c.setPreampDrive (100.0f); }, [] (auto& c) { c.setPreampActive (false); } },
        { "preamp in", [] (auto& c) { c.setPreampDrive (100.0f); c.setPreampActive (false); }, [] (auto& c) { c.setPreampActive (true); } },
        { "EQ out", [] (auto& c) { c.setEqBandGain (1, -12.0f); }, [] (auto& c) { c.setEqActive (false); } },
        { "EQ in", [] (auto& c) { c.setEqBandGain (1, -12.0f); c.setEqActive (false); }, [] (auto& c) { c.setEqActive (true); } },
        { "category", [] (auto& c) { c.setEqBandGain (1, -12.0f); }, [] (auto& c) { c.setEqCategory (2); } },
        { "volume", [] (auto& c) { c.setVolume (-12.0f); }, [] (auto& c) { c.setVolume (12.0f); } },
        { "reverb mix", {}, [] (auto& c) { c.setReverbMix (100.0f); } },
    };

    const int changeAt = 94 * blockSize, length = changeAt + 60 * blockSize, settle = 4800;
    const auto key = silent (2, length);
    for (const auto& c : cases)
    {
        const auto out = runThroughChange (c.before, c.change, changeAt, length, key);
        const auto* x = out.getReadPointer (0);
        // The larger step of the two steady stretches is the yardstick, because one side may be
        // silent or much quieter, as with "on" and "off". The later stretch starts 440 ms after
        // the change, when the glides are over.
        const float steady = std::max (velmor::test::pitch::largestStep (x, changeAt - 4 * settle, changeAt),
                                       velmor::test::pitch::largestStep (x, length - 2 * settle, length));
        EXPECT_LT (velmor::test::pitch::largestStep (x, changeAt, changeAt + settle), 1.25f * steady) << c.name;
    }
}

// A preamp or EQ switched back in after a pause starts from silence: it does not ring out what it held when it
// stopped.
TEST (InstrumentChannel, UnitsSwitchedBackInStartClean)
{
    // Each unit with a low shelf up, which holds a 60 Hz tone's energy.
    struct Case { const char* name; std::function<void (InstrumentChannel&)> boost; std::function<void (InstrumentChannel&, bool)> setActive; };
    const Case cases[] = {
        { "preamp", [] (auto& c) { c.setPreampBass (12.0f); }, [] (auto& c, bool active) { c.setPreampActive (active); } },
        { "EQ", [] (auto& c) { c.setEqBandGain (0, 12.0f); }, [] (auto& c, bool active) { c.setEqActive (active); } },
    };

    const auto key = silent (2, 8 * blockSize);
    for (const auto& c : cases)
    {
        InstrumentChannel channel;
        prepareOn (channel);
        c.boost (channel);
        run (channel, sine (60.0, 8 * blockSize, 0.5f), key);

        c.setActive (channel, false);
        // Four silent blocks, about 43 ms, outlast the 10 ms fade, so the unit has really stopped
        // before it is switched back in.
        run (channel, silent (2, 4 * blockSize), key);
        c.setActive (channel, true);
        // The input is silent, so anything heard in this run can only be energy the unit kept from
        // the 60 Hz tone.
        const auto out = run (channel, silent (2, 8 * blockSize), key);
        EXPECT_LT (out.getMagnitude (0, 8 * blockSize), 1.0e-6f) << c.name;
    }
}

// Switched on while the voice is loud, the instrument comes in already ducked, as if the ducker had listened
// all along: it does not come in at full level and then fall.
TEST (InstrumentChannel, SwitchedOnUnderALoudVoiceComesInDucked)
{
    InstrumentChannel channel;
    prepareOn (channel);
    run (channel, sine (330.0, 8 * blockSize), silent (2, 8 * blockSize)); // the voice silent so far
    channel.setOn (false);
    // The key stays silent up to the switch, so an envelope kept from here would say "no voice"
    // and let the instrument in at full level.
    run (channel, sine (330.0, 4 * blockSize), silent (2, 4 * blockSize));

    const int length = 20 * blockSize;
    auto key = silent (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (key.getWritePointer (ch), 1.0f, length);
    channel.setOn (true);
    const auto out = run (channel, sine (330.0, length), key);
    // Checked from the first sample, with 2 % to spare above the ducked peak of 0.105. The lower
    // limit on the second half makes sure the channel is ducked and not simply silent.
    EXPECT_LT (out.getMagnitude (0, 0, length), 0.3f * 0.35f * 1.02f);
    EXPECT_GT (out.getMagnitude (0, length / 2, length / 2), 0.3f * 0.35f * 0.98f);
}
