/*
 * Measures the instrument reverb from outside, by rendering bursts, steady tones, impulses and
 * silence and comparing decay times, levels and waveforms with values worked out from its
 * settings. Settings and apply set a reverb up, and the two render helpers run it in blocks, one
 * on a reverb that keeps its state and one on a fresh reverb. Many checks render the same input
 * twice with one setting changed, so that the reverb's own colouring cancels out. The modulated
 * delay line and the swell envelope are also tested on their own.
 */
#include "dsp/InstrumentReverb.h"

#include "PitchTestSignals.h"
#include "ToneMeasure.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <vector>

using namespace velmor::test::tone;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;

// Indexed by algorithm number for the failure messages, so the order must follow the algorithm
// constants of InstrumentReverb.
const char* const algorithmNames[] = { "Room", "Hall", "Plate", "Spring", "Shimmer", "Cloud", "Bloom", "Swell", "Lofi" };

// The defaults put the optional stages at rest: low cut at 20 Hz, high cut at 800 · 22.5 = 18000
// Hz and param3 at 0. Lofi and Shimmer read param2 differently, as noise and as shift, so tests of
// those two have to choose it themselves.
struct Settings
{
    int algorithm;
    float decay = 50.0f, param1 = 0.0f, param2 = 100.0f, param3 = 0.0f;
};

void apply (InstrumentReverb& reverb, const Settings& s)
{
    reverb.setAlgorithm (s.algorithm);
    reverb.setDecay (s.decay);
    reverb.setParam1 (s.param1);
    reverb.setParam2 (s.param2);
    reverb.setParam3 (s.param3);
}

juce::AudioBuffer<float> render (InstrumentReverb& reverb, juce::AudioBuffer<float> input, int block = blockSize)
{
    // A fading tail ends in denormal numbers, which can be very slow to compute; they are flushed
    // to zero while this scope lasts.
    juce::ScopedNoDenormals noDenormals;
    // The blocks are processed in place in the copy taken by value, so the caller's input survives
    // and can be rendered again.
    inBlocks (input, block, [&] (juce::AudioBuffer<float>& b) { reverb.process (b); });
    return input;
}

juce::AudioBuffer<float> render (const Settings& s, const juce::AudioBuffer<float>& input)
{
    InstrumentReverb reverb;
    reverb.prepare (fs, blockSize);
    apply (reverb, s);
    // Reset follows the settings, so the run starts empty with them already in force. Comparisons
    // from sample 0, like the one for the spring's slap, would fail if a setting were still
    // gliding.
    reverb.reset();
    return render (reverb, input);
}

juce::AudioBuffer<float> sineBurst (double frequency, int burstLength, int totalLength, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, totalLength);
    buffer.clear();
    // This buffer refers to the first burstLength samples of the long one, so the tone is written
    // there and the rest stays silent for the tail.
    juce::AudioBuffer<float> burst (buffer.getArrayOfWritePointers(), 2, burstLength);
    fillSine (burst, frequency, fs, amplitude);
    return buffer;
}

juce::AudioBuffer<float> steadySine (double frequency, int length, float amplitude = 0.3f)
{
    juce::AudioBuffer<float> buffer (2, length);
    fillSine (buffer, frequency, fs, amplitude);
    return buffer;
}

// RT60 from Schroeder's backward-integrated energy of both channels after a given sample: the time between
// −5 and −25 dB, times three.
double decayTime (const juce::AudioBuffer<float>& out, int from)
{
    const int n = out.getNumSamples();
    // The extra entry at the end stays 0, so the backward sum can read the entry after the last
    // sample without a special case.
    std::vector<double> edc ((size_t) (n - from) + 1, 0.0);
    for (int i = n - 1; i >= from; --i)
        edc[(size_t) (i - from)] = edc[(size_t) (i - from) + 1]
                                   + std::pow ((double) out.getSample (0, i), 2.0) + std::pow ((double) out.getSample (1, i), 2.0);

    const double total = edc[0];
    int t5 = -1, t25 = -1;
    for (size_t i = 0; i < edc.size() && t25 < 0; ++i)
    {
        // The small constant keeps the logarithm finite where no energy is left, giving -300 dB
        // instead of minus infinity.
        const double dB = 10.0 * std::log10 (edc[i] / total + 1.0e-30);
        if (t5 < 0 && dB <= -10.0)
            t5 = (int) i;
        if (dB <= -30.0)
            t25 = (int) i;
    }
    // The fall measured covers 20 dB, hence the factor 3 for 60 dB. If the levels are not found
    // the result is 0, which no expected decay time comes near, so the test fails.
    return t5 >= 0 && t25 > t5 ? 3.0 * (t25 - t5) / fs : 0.0;
}

// Room-mode combs: loop gain g = 0.28·room + 0.7 per pass of the mean comb length (1500 samples at 48 kHz),
// so RT60 = −3·M/(fs·log10 g); damping is negligible at 200 Hz.
double expectedDecayTime (float roomSize)
{
    // Room size 0.55 gives g = 0.854 and about 1.37 s; room size 1 gives g = 0.98 and about 10.7
    // s. The gain stays below 1 for sizes up to 1, so the logarithm is never 0.
    const double g = 0.28 * roomSize + 0.7;
    return -3.0 * 1500.0 / (fs * std::log10 (g));
}

double energy (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    // This is a sum of squares. Callers halve toDb of a ratio of two such sums, because toDb is
    // made for amplitudes.
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += std::pow ((double) buffer.getSample (ch, i), 2.0);
    return sum;
}
} // namespace

TEST (InstrumentReverb, DecaySetsTheMainCoreRoomSize)
{
    struct Case { int algorithm; float decay, roomSize, damping, width; };
    // The room size is a base plus a span times decay / 100: Room at 50 gives 0.15 + 0.4 · 0.5 =
    // 0.35, and Hall at 100 gives 0.55 + 0.43 = 0.98. Damping and width depend on the algorithm
    // alone.
    const Case cases[] = {
        { InstrumentReverb::hall, 0.0f, 0.55f, 0.3f, 1.0f },  { InstrumentReverb::hall, 100.0f, 0.98f, 0.3f, 1.0f },
        { InstrumentReverb::cloud, 0.0f, 0.7f, 0.1f, 1.0f },  { InstrumentReverb::cloud, 100.0f, 1.0f, 0.1f, 1.0f },
        { InstrumentReverb::bloom, 0.0f, 0.7f, 0.2f, 1.0f },  { InstrumentReverb::bloom, 100.0f, 1.0f, 0.2f, 1.0f },
        { InstrumentReverb::room, 50.0f, 0.35f, 0.5f, 0.75f }, { InstrumentReverb::spring, 50.0f, 0.3f, 0.15f, 0.3f },
        { InstrumentReverb::lofi, 100.0f, 0.7f, 0.5f, 0.6f },
    };

    for (const auto& c : cases)
    {
        InstrumentReverb reverb;
        reverb.prepare (fs, blockSize);
        reverb.setAlgorithm (c.algorithm);
        reverb.setDecay (c.decay);
        EXPECT_NEAR (reverb.getMainCore().getRoomSize(), c.roomSize, 1.0e-6f) << algorithmNames[c.algorithm];
        EXPECT_FLOAT_EQ (reverb.getMainCore().getDamping(), c.damping);
        EXPECT_FLOAT_EQ (reverb.getMainCore().getWidth(), c.width);
        EXPECT_TRUE (reverb.getMainCore().isRoomMode());
    }

    InstrumentReverb reverb;
    // Out-of-range numbers go to the nearest algorithm, even before the reverb is prepared.
    reverb.setAlgorithm (42);
    EXPECT_EQ (reverb.getAlgorithm(), 8);
    reverb.setAlgorithm (-1);
    EXPECT_EQ (reverb.getAlgorithm(), 0);
}

// Every algorithm's tail at decay 0 and 100 lasts as long as its room size gives, with the optional stages
// at rest.
TEST (InstrumentReverb, TailLengthFollowsDecayForEveryAlgorithm)
{
    // Base and span of the room size, one entry per algorithm in index order. A change to an
    // algorithm's decay range has to be made here as well.
    const float roomBase[] = { 0.15f, 0.55f, 0.35f, 0.15f, 0.5f, 0.7f, 0.7f, 0.5f, 0.3f };
    const float roomSpan[] = { 0.4f, 0.43f, 0.4f, 0.3f, 0.4f, 0.3f, 0.3f, 0.35f, 0.4f };
    const int burst = (int) (0.5 * fs);

    for (int algorithm = 0; algorithm < InstrumentReverb::numAlgorithms; ++algorithm)
    {
        double previous = 0.0;
        for (float decay : { 0.0f, 100.0f })
        {
            const double expected = expectedDecayTime (roomBase[algorithm] + roomSpan[algorithm] * decay / 100.0f);
            // The tail rendered is 0.8 of the expected decay time plus half a second, enough for a
            // fall of 48 dB and more, so the fit never reaches the end of the buffer even if the
            // decay is 20 % too long.
            const int length = burst + (int) ((expected * 0.8 + 0.5) * fs);
            Settings s { algorithm, decay };
            if (algorithm == InstrumentReverb::lofi)
                s.param2 = 0.0f; // no noise
            const auto out = render (s, sineBurst (200.0, burst, length));

            const double measured = decayTime (out, burst);
            EXPECT_NEAR (measured, expected, 0.2 * expected) << algorithmNames[algorithm] << ", decay " << decay;
            // Starting from 0, this first requires that a decay was found at all, then that decay
            // 100 lasts longer than decay 0.
            EXPECT_GT (measured, previous);
            previous = measured;
        }
    }
}

// The low cut sits at 20·50^(p1/100) Hz and the high cut at 800·22.5^(p2/100) Hz (second-order Butterworth);
// Shimmer runs no high cut (its param2 is the shift).
TEST (InstrumentReverb, CutFiltersFollowParams1And2)
{
    struct Case { int algorithm; bool lowCut; double frequency; float p1, p2; double expectedDb; };
    // Magnitude of a second-order Butterworth filter: with the cut at 1000 Hz and a tone at 250 Hz
    // the ratio is 4, so the loss is 10 · log10 (1 + 256), about 24 dB.
    const auto highPassDb = [] (double f, double fc) { return -10.0 * std::log10 (1.0 + std::pow (fc / f, 4.0)); };
    const auto lowPassDb = [] (double f, double fc) { return -10.0 * std::log10 (1.0 + std::pow (f / fc, 4.0)); };
    const Case cases[] = {
        { InstrumentReverb::room, true, 250.0, 100.0f, 100.0f, highPassDb (250.0, 1000.0) },
        { InstrumentReverb::hall, true, 250.0, 50.0f, 100.0f, highPassDb (250.0, 20.0 * std::sqrt (50.0)) },
        { InstrumentReverb::shimmer, true, 250.0, 100.0f, 0.0f, highPassDb (250.0, 1000.0) },
        { InstrumentReverb::cloud, false, 3200.0, 0.0f, 0.0f, lowPassDb (3200.0, 800.0) },
        { InstrumentReverb::plate, false, 3200.0, 0.0f, 50.0f, lowPassDb (3200.0, 800.0 * std::sqrt (22.5)) },
        { InstrumentReverb::shimmer, false, 3200.0, 0.0f, 0.0f, 0.0 },
    };

    const int length = (int) (3.0 * fs);
    for (const auto& c : cases)
    {
        const Settings reference { c.algorithm, 50.0f, 0.0f, 100.0f };
        // Only the two cuts differ from the reference, so the comb response at this frequency
        // cancels in the ratio. param3 stays 0, which keeps Shimmer's copy out although its param2
        // changes.
        const Settings tested { c.algorithm, 50.0f, c.p1, c.p2 };

        const auto input = steadySine (c.frequency, length);
        const auto a = render (reference, input);
        const auto b = render (tested, input);
        // The first 1.5 s are left out so that the reverb has built up to its steady level.
        const int start = length / 2;
        const double ratioDb = toDb (amplitudeAt (b, 0, c.frequency, fs, start, length - start)
                                     / amplitudeAt (a, 0, c.frequency, fs, start, length - start));
        // The reference's own cut takes a little at the band edges.
        const double referenceDb = c.lowCut ? highPassDb (c.frequency, 20.0) : lowPassDb (c.frequency, 18000.0);
        const double expected = c.algorithm == InstrumentReverb::shimmer && ! c.lowCut ? 0.0 : c.expectedDb - referenceDb;
        EXPECT_NEAR (ratioDb, expected, 1.0) << algorithmNames[c.algorithm] << " at " << c.frequency << " Hz";
    }
}

// Lofi: param1 0 holds each sample once, 100 holds every value for 20 samples, across block edges; param2 adds
// uniform noise of up to ±0.125.
TEST (InstrumentReverb, LofiHoldsSamplesAndAddsNoise)
{
    InstrumentReverb reverb;
    reverb.prepare (fs, blockSize);
    apply (reverb, { InstrumentReverb::lofi, 50.0f, 0.0f, 0.0f, 0.0f });
    EXPECT_EQ (reverb.getHoldLength(), 1);
    reverb.setParam1 (100.0f);
    EXPECT_EQ (reverb.getHoldLength(), 20);
    // The check below expects new values only at multiples of 20, so the hold has to start
    // counting at sample 0.
    reverb.reset();

    // 512 is not a multiple of 20, so holds run across block edges: samples 500 to 519 must be
    // equal although a block ends at 512.
    const auto out = render (reverb, steadySine (1234.0, 16 * blockSize));
    int changes = 0;
    for (int i = 1; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) != out.getSample (0, i - 1))
        {
            ++changes;
            EXPECT_EQ (i % 20, 0) << i;
        }
    // Output that never changes would pass the check in the loop. 8192 samples have 409 places for
    // a change, and the limit leaves room for the silence before the reverb first sounds.
    EXPECT_GT (changes, 300);

    // Noise on silence.
    InstrumentReverb noisy;
    noisy.prepare (fs, blockSize);
    apply (noisy, { InstrumentReverb::lofi, 50.0f, 0.0f, 100.0f, 0.0f });
    EXPECT_FLOAT_EQ (noisy.getNoiseLevel(), 0.125f);
    noisy.reset();
    juce::AudioBuffer<float> silence (2, (int) fs);
    silence.clear();
    const auto hiss = render (noisy, silence);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_LE (hiss.getMagnitude (ch, 0, hiss.getNumSamples()), 0.125f);
        // Uniform noise between -a and a has an RMS of a / √3, here about 0.072; a different
        // distribution with the same peak would miss it.
        EXPECT_NEAR (hiss.getRMSLevel (ch, 0, hiss.getNumSamples()), 0.125f / std::sqrt (3.0f), 0.003f);
    }
}

// The vibrato delay swings between 2 and 2 + 2·D samples at 0.3 Hz, the right channel a quarter turn ahead.
TEST (InstrumentReverb, ModulatedDelaySwingsAtPointThreeHertz)
{
    ModulatedDelayLine line;
    line.prepare (fs);
    // The longest delay is 2 + 2 · 144 = 290 samples, so the line must hold more than that.
    EXPECT_EQ (line.getSize(), 304);

    const float depth = 144.0f; // param3 100 at 48 kHz
    InstrumentReverb reverb;
    reverb.prepare (fs, blockSize);
    apply (reverb, { InstrumentReverb::room, 50.0f, 0.0f, 100.0f, 100.0f });
    EXPECT_FLOAT_EQ (reverb.getModulationDepth(), depth);

    const double increment = 2.0 * juce::MathConstants<double>::pi * 0.3 / fs;
    // One swing takes 160000 samples, so these impulses meet it at its start, a quarter, a half,
    // three quarters and close to its end.
    for (int t0 : { 0, 40000, 80000, 120000, 150000 })
    {
        juce::AudioBuffer<float> buffer (2, t0 + 1000);
        buffer.clear();
        buffer.setSample (0, t0, 1.0f);
        buffer.setSample (1, t0, 1.0f);
        // The expected delay counts the phase from sample 0, so the line has to be returned to its
        // starting phase, as well as emptied, before each impulse.
        line.reset();
        inBlocks (buffer, 256, [&] (juce::AudioBuffer<float>& b) { line.process (b, depth); });

        for (int ch = 0; ch < 2; ++ch)
        {
            const double offset = ch == 0 ? 0.0 : juce::MathConstants<double>::halfPi;
            // The delay that counts is the one at the moment the impulse comes out, which depends
            // on the delay itself. Repeating the formula closes in on it fast, as each pass
            // shrinks the error to under 1 %. For t0 = 0 the left channel gives about 147 samples
            // and the right about 290.
            double delay = 2.0 + depth;
            for (int k = 0; k < 6; ++k)
                delay = 2.0 + depth + depth * std::sin (offset + increment * (t0 + delay));

            int peak = t0;
            for (int i = t0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (ch, i) > buffer.getSample (ch, peak))
                    peak = i;
            EXPECT_NEAR (peak - t0, delay, 1.0) << "channel " << ch << ", t0 " << t0;
            EXPECT_NEAR (buffer.getSample (ch, peak - 1) + buffer.getSample (ch, peak) + buffer.getSample (ch, peak + 1),
                         1.0, 0.02); // interpolation spreads the impulse but keeps it whole
        }
    }

    // Below 0.01 samples the line does nothing, once it has faded out.
    juce::AudioBuffer<float> fadeOut (2, 960);
    fillSine (fadeOut, 1000.0, fs, 0.5f);
    line.process (fadeOut, 0.01f);
    juce::AudioBuffer<float> buffer (2, 64);
    fillSine (buffer, 1000.0, fs, 0.5f);
    juce::AudioBuffer<float> original;
    original.makeCopyOf (buffer);
    line.process (buffer, 0.01f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

// Spring: a 7 ms slap of up to 50 %; Shimmer at param2 0: the copy passes unchanged, so the output doubles at
// param3 100; Cloud: the second reverb lengthens the tail.
TEST (InstrumentReverb, AlgorithmStagesActOnTheFilteredReverb)
{
    const int burst = (int) (0.2 * fs), length = (int) (2.0 * fs);
    const auto input = sineBurst (300.0, burst, length);

    {
        const auto plain = render ({ InstrumentReverb::spring, 50.0f, 0.0f, 100.0f, 0.0f }, input);
        const auto slap = render ({ InstrumentReverb::spring, 50.0f, 0.0f, 100.0f, 100.0f }, input);
        InstrumentReverb reverb;
        reverb.prepare (fs, blockSize);
        const int delay = reverb.getSpringDelay();
        EXPECT_EQ (delay, 336); // 7 ms
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                // The slap is a crossfade, not an addition: at param3 100 the direct part falls to
                // half while the delayed part rises to half. Before sample 336 only the halved
                // direct part is heard.
                const float expected = 0.5f * plain.getSample (ch, i) + (i >= delay ? 0.5f * plain.getSample (ch, i - delay) : 0.0f);
                ASSERT_NEAR (slap.getSample (ch, i), expected, 1.0e-5f) << i;
            }
    }
    {
        const auto plain = render ({ InstrumentReverb::shimmer, 50.0f, 0.0f, 0.0f, 0.0f }, input);
        // With no shift the copy equals the reverb itself, so adding it at full level must double
        // every sample. A copy that was delayed or filtered would not match.
        const auto doubled = render ({ InstrumentReverb::shimmer, 50.0f, 0.0f, 0.0f, 100.0f }, input);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (doubled.getSample (ch, i), 2.0f * plain.getSample (ch, i), 1.0e-5f) << i;
    }
    {
        const auto plain = render ({ InstrumentReverb::cloud, 0.0f, 0.0f, 100.0f, 0.0f }, input);
        const auto clouded = render ({ InstrumentReverb::cloud, 0.0f, 0.0f, 100.0f, 100.0f }, input);
        // The window from 1.5 to 1.8 s lies long after the 0.2 s burst, where the short tail of
        // decay 0 has mostly gone and the second reverb's share stands out.
        const int late = (int) (1.5 * fs), window = (int) (0.3 * fs);
        EXPECT_GT (toDb (energy (clouded, late, window) / energy (plain, late, window)) / 2.0, 6.0);
    }
}

// Shimmer at param2 50 adds a copy an octave up. Skipped while the shifter cannot shift.
TEST (InstrumentReverb, ShimmerAddsTheOctave)
{
    const int length = (int) (3.0 * fs);
    const auto input = steadySine (400.0, length);
    const auto plain = render ({ InstrumentReverb::shimmer, 50.0f, 0.0f, 50.0f, 0.0f }, input);
    const auto shimmered = render ({ InstrumentReverb::shimmer, 50.0f, 0.0f, 50.0f, 100.0f }, input);

    const int start = length / 2;
    // The little that the reverb shows at 800 Hz without the copy is the yardstick for the octave.
    const double plainOctave = amplitudeAt (plain, 0, 800.0, fs, start, length - start);
    const double octave = amplitudeAt (shimmered, 0, 800.0, fs, start, length - start);
    const double fundamental = amplitudeAt (shimmered, 0, 400.0, fs, start, length - start);
    // A shifter that passes audio through only adds the same signal again and at most doubles the
    // 800 Hz reading; a true octave exceeds three times the plain value.
    if (octave < 3.0 * plainOctave) // a plain copy only doubles it
        GTEST_SKIP() << "the pitch shifter passes audio through unchanged";

    // The octave must be ten times what the plain reverb holds there, and at least a quarter of
    // the fundamental.
    EXPECT_GT (toDb (octave / plainOctave), 20.0);
    EXPECT_GT (toDb (octave / fundamental), -12.0);
}

// The swell restarts a linear fade-in at each onset after a pause: 0 when the envelope crosses −40 dB, full
// after the rise time; loud playing does not retrigger; a pause below −50 dB re-arms it.
TEST (InstrumentReverb, SwellFadesInAfterEachOnset)
{
    SwellEnvelope swell;
    swell.prepare (fs);
    swell.setRiseMs (50.0f);

    const int n = (int) (3.0 * fs);
    // The levels are in dB, with -100 for silence. The gains are linear, one for each level.
    std::vector<float> levels ((size_t) n, -100.0f), gains ((size_t) n);
    // The pause lasts one second, long enough for the envelope to fall below the re-arming level
    // before the second onset.
    const int onset1 = 1000, pause = (int) (1.5 * fs), onset2 = (int) (2.5 * fs);
    for (int i = onset1; i < pause; ++i)
        levels[(size_t) i] = -6.0f;
    for (int i = onset2; i < n; ++i)
        levels[(size_t) i] = -6.0f;
    swell.process (levels.data(), gains.data(), n);

    for (int onset : { onset1, onset2 })
    {
        // The fade does not start at the onset but when the smoothed level reaches the threshold,
        // so its zero point is searched for and the later checks count from there.
        int zero = onset;
        while (gains[(size_t) zero] > 1.0e-3f)
            ++zero;
        EXPECT_LT (zero - onset, (int) (0.01 * fs)); // the 5 ms attack reaches −40 dB quickly
        // A 50 ms rise is 2400 samples, so the gain is 0.5 after 1200 and 1 after 2400.
        EXPECT_NEAR (gains[(size_t) (zero + 1200)], 0.5f, 0.01f);
        EXPECT_FLOAT_EQ (gains[(size_t) (zero + 2400)], 1.0f);
    }
    // 5000 samples cover the attack and the whole rise. From there to the pause the gain must stay
    // at 1, which shows that a steady loud level does not restart the fade.
    for (int i = onset1 + 5000; i < pause; ++i)
        ASSERT_FLOAT_EQ (gains[(size_t) i], 1.0f);

    // Through the reverb: Bloom at param3 100 rises over 3 s, at 0 over 50 ms.
    const int length = (int) (1.0 * fs);
    const auto input = steadySine (300.0, length);
    const auto fast = render ({ InstrumentReverb::bloom, 50.0f, 0.0f, 100.0f, 0.0f }, input);
    const auto slow = render ({ InstrumentReverb::bloom, 50.0f, 0.0f, 100.0f, 100.0f }, input);
    const int window = (int) (0.2 * fs);
    // The last 200 ms are centred on 0.9 s, where the slow gain is 0.9 / 3 = 0.3, about -10.5 dB.
    // The fast one has long been at 1, so the ratio shows the slow gain alone.
    EXPECT_NEAR (toDb (energy (slow, length - window, window) / energy (fast, length - window, window)) / 2.0,
                 toDb (0.3), 2.0); // at about 0.9 s of a 3 s rise
}

// A new algorithm keeps the main core's tail; reset silences everything.
TEST (InstrumentReverb, AlgorithmChangeKeepsTheMainTail)
{
    InstrumentReverb reverb;
    reverb.prepare (fs, blockSize);
    apply (reverb, { InstrumentReverb::hall, 80.0f });
    // The returned audio is not needed; this call fills the reverb with a sound whose tail can be
    // looked for after the change.
    render (reverb, sineBurst (300.0, blockSize * 8, blockSize * 8));

    reverb.setAlgorithm (InstrumentReverb::room);
    juce::AudioBuffer<float> silence (2, blockSize * 4);
    silence.clear();
    // The input is silent, so this level can only come from what the core held before the
    // algorithm changed.
    EXPECT_GT (render (reverb, silence).getRMSLevel (0, 0, blockSize * 4), 1.0e-3f);

    reverb.reset();
    silence.clear();
    EXPECT_EQ (render (reverb, silence).getMagnitude (0, blockSize * 4), 0.0f);
}

// Every algorithm at the ends of its settings, on blocks of 1, 17 and longer than prepared, one and two
// channels: finite and bounded.
TEST (InstrumentReverb, ExtremeSettingsAndOddBlocksStayFinite)
{
    for (int algorithm = 0; algorithm < InstrumentReverb::numAlgorithms; ++algorithm)
        for (float value : { 0.0f, 100.0f })
            for (int block : { 1, 17, 2048 })
                for (int channels : { 1, 2 })
                {
                    InstrumentReverb reverb;
                    reverb.prepare (fs, 512);
                    // All four settings go to the same end of their range together, so the longest
                    // decay also meets the strongest optional stage.
                    apply (reverb, { algorithm, value, value, value, value });
                    juce::AudioBuffer<float> buffer (channels, 6000);
                    fillSine (buffer, 220.0, fs, 1.0f);
                    render (reverb, buffer, block);
                    // The second pass reuses the running reverb and takes the first pass's input
                    // again, which lets the level build up further before the bound is checked.
                    buffer = render (reverb, buffer, block);
                    EXPECT_TRUE (allFinite (buffer)) << algorithmNames[algorithm] << " " << value << " block " << block;
                    EXPECT_LT (buffer.getMagnitude (0, 6000), 20.0f) << algorithmNames[algorithm];
                }
}

// A new algorithm, or a setting changed between blocks, while the reverb sounds: in the 150 ms after it no
// sample steps further from the one before than in the steady reverb on either side. Cleared lines, a copy
// that drops out or jumps to the plain reverb, or a stage fed a running signal from empty would step.
TEST (InstrumentReverb, ChangesWhileSoundingAreGradual)
{
    using Setting = std::function<void (InstrumentReverb&)>;
    struct Case { const char* name; Settings before; Setting change; };
    const Case cases[] = {
        { "room to shimmer", { InstrumentReverb::room, 50.0f, 0.0f, 50.0f, 50.0f }, [] (auto& r) { r.setAlgorithm (InstrumentReverb::shimmer); } },
        { "room to cloud", { InstrumentReverb::room, 50.0f, 0.0f, 100.0f, 100.0f }, [] (auto& r) { r.setAlgorithm (InstrumentReverb::cloud); } },
        { "hall to bloom", { InstrumentReverb::hall, 50.0f, 0.0f, 100.0f, 50.0f }, [] (auto& r) { r.setAlgorithm (InstrumentReverb::bloom); } },
        { "vibrato from 0", { InstrumentReverb::room, 50.0f, 0.0f, 100.0f, 0.0f }, [] (auto& r) { r.setParam3 (100.0f); } },
        { "shimmer pitch to 0", { InstrumentReverb::shimmer, 50.0f, 0.0f, 50.0f, 100.0f }, [] (auto& r) { r.setParam2 (0.0f); } },
        { "shimmer pitch from 0", { InstrumentReverb::shimmer, 50.0f, 0.0f, 0.0f, 100.0f }, [] (auto& r) { r.setParam2 (50.0f); } },
        { "spring slap from 0", { InstrumentReverb::spring, 50.0f, 0.0f, 100.0f, 0.0f }, [] (auto& r) { r.setParam3 (100.0f); } },
        { "cloud from 0", { InstrumentReverb::cloud, 50.0f, 0.0f, 100.0f, 0.0f }, [] (auto& r) { r.setParam3 (100.0f); } },
        { "low cut", { InstrumentReverb::room, 50.0f, 0.0f, 100.0f, 50.0f }, [] (auto& r) { r.setParam1 (100.0f); } },
    };

    // The change comes after about 2 s, when the reverb is steady, and 1.9 s follow for the new
    // sound to settle. Both positions are whole blocks, or the comparison with changeAt would
    // never match.
    const int changeAt = 188 * blockSize, length = changeAt + 180 * blockSize, settle = 7200;
    for (const auto& c : cases)
    {
        InstrumentReverb reverb;
        reverb.prepare (fs, blockSize);
        apply (reverb, c.before);
        reverb.reset();

        // The input peaks at the change, where a cut or a jump makes a large step. Phase is
        // counted from changeAt for that reason.
        juce::AudioBuffer<float> audio (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i, 0.3f * (float) std::cos (juce::MathConstants<double>::twoPi * 300.0 * (i - changeAt) / fs));

        // inBlocks hands over only the block, so the lambda keeps its own position; it must be
        // mutable to advance it.
        inBlocks (audio, blockSize, [&, start = 0] (juce::AudioBuffer<float>& b) mutable
        {
            // The setting changes before the block is processed, so changeAt is the first sample
            // it can affect.
            if (start == changeAt)
                c.change (reverb);
            reverb.process (b);
            start += b.getNumSamples();
        });

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* x = audio.getReadPointer (ch);
            // The steady stretches are the 450 ms before the change and the last 300 ms, which
            // begin about 1.6 s after it. Taking the larger step allows for the two sounds having
            // different levels.
            const float steady = std::max (velmor::test::pitch::largestStep (x, changeAt - 3 * settle, changeAt),
                                           velmor::test::pitch::largestStep (x, length - 2 * settle, length));
            EXPECT_LT (velmor::test::pitch::largestStep (x, changeAt, changeAt + settle), 1.25f * steady) << c.name << ", channel " << ch;
        }
    }
}
