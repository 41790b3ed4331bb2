/*
 * Feeds SpectralVoiceShifter known signals and measures what comes out: where the harmonics lie,
 * where the formant sits, how loud the result is, and how it behaves when started, paused or
 * adjusted. Most cases take a fresh shifter from makeShifter, push a signal through it with run,
 * and analyse one stretch of the returned samples. Pitch and formant measurements start one second
 * in, past the fill and the fade-in, while the start-up cases look at exactly that stretch. Level
 * and delay cases compare with the input, shifted in time where its level varies. Exact equality
 * is asked for where the output must not depend on processing at all.
 */
#include "AllocationCounter.h"
#include "dsp/BlockRunner.h"
#include "PitchTestSignals.h"
#include "SettingChange.h"
#include "common/SpeechFixture.h"
#include "dsp/DspMath.h"
#include "dsp/SpectralVoiceShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace velmor::test::pitch;

// The shifter, the generated tones and the analysis must share this rate. Cast to int it also
// serves as a sample index, so a measurement starting at (int) rate begins one second in.
constexpr double rate = 48000.0;

using velmor::test::blocks::run;

struct Setting
{
    const char* name;
    float pitchSemitones, formantSemitones;
};

// The three Stage voicings: male to female (amount 50), female to male (amount 50), spooky.
constexpr Setting stageSettings[] = { { "male to female", 12.0f, 0.0f },
                                      { "female to male", -12.0f, 0.0f },
                                      { "spooky", 0.0f, -5.0f },
                                      { "male to female, amount 0", 12.0f, -12.0f },
                                      { "female to male, amount 0", -12.0f, 12.0f } };

// Returned by pointer because stepRatio dereferences what its make function gives it. The default
// mix of 100 leaves only the wet signal to be measured.
std::unique_ptr<SpectralVoiceShifter> makeShifter (const Setting& s, float mix = 100.0f)
{
    auto shifter = std::make_unique<SpectralVoiceShifter>();
    shifter->prepare (rate);
    shifter->setPitchSemitones (s.pitchSemitones);
    shifter->setFormantSemitones (s.formantSemitones);
    shifter->setMix (mix);
    return shifter;
}

// Covers start up to but not including end, which must be greater than start or the division is by
// zero.
double rms (const std::vector<float>& x, size_t start, size_t end)
{
    double sum = 0.0;
    for (size_t i = start; i < end; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (end - start));
}

// Serves both as the recipe for formantTone and as the model fittedFormantRatio fits, so the two
// cannot drift apart. The peak is 0.0505 at the centre and about 0.019 at 350 Hz to either side.
// The added 0.0005 keeps distant harmonics present and their level in dB finite.
double formantAmplitude (double f, double centreHz)
{
    return 0.05 * std::exp (-std::pow ((f - centreHz) / 350.0, 2.0)) + 0.0005;
}

// Harmonics of f0 up to 6 kHz under a Gaussian formant around centreHz.
std::vector<float> formantTone (double f0, double centreHz, int numSamples)
{
    std::vector<float> out ((size_t) numSamples, 0.0f);
    // The bound is strict: at 100 Hz the last harmonic is the 59th, at 5900 Hz.
    for (int k = 1; k * f0 < 6000.0; ++k)
    {
        const double f = k * f0;
        const double amplitude = formantAmplitude (f, centreHz);
        // The phase term grows with the square of k, so the harmonics do not all peak at the same
        // instant and the tone has no tall pulse in each period.
        for (int n = 0; n < numSamples; ++n)
            out[(size_t) n] += (float) (amplitude * std::sin (twoPi * f * n / rate + 0.7 * k * k));
    }
    return out;
}

// The stretch of the input's formant that best explains the output's harmonic levels: levels in dB of the
// harmonics from 200 Hz to 4 kHz against the input envelope at f/r, scanned over r with a free offset.
double fittedFormantRatio (const std::vector<float>& x, int start, int length, double f0, double centreHz)
{
    // For a 100 Hz tone this collects 39 levels, 200 Hz to 4 kHz. The frequencies are those of the
    // output's harmonics, so f0 must be the pitch after shifting.
    std::vector<double> frequencies, levels;
    for (int k = 2; k * f0 <= 4000.0; ++k)
    {
        frequencies.push_back (k * f0);
        // The small addend keeps the logarithm finite if a line is missing altogether.
        levels.push_back (20.0 * std::log10 (lineMagnitude (x.data(), start, length, k * f0, rate) + 1.0e-12));
    }

    double bestRatio = 1.0, bestError = 1.0e300;
    // A step of 0.0025 is fine against the 5 % tolerance of the caller. The range has to contain
    // every ratio tested: 6 semitones up is 1.414, 5 down is 0.749.
    for (double r = 0.6; r <= 1.7; r += 0.0025)
    {
        std::vector<double> diff;
        // A stretch by r moves the content of f/r to f. With a 1000 Hz formant and r = 1.25 the
        // model peaks at 1250 Hz, since 1250 / 1.25 = 1000.
        for (size_t i = 0; i < levels.size(); ++i)
            diff.push_back (levels[i] - 20.0 * std::log10 (formantAmplitude (frequencies[i] / r, centreHz)));
        // Subtracting the mean difference removes any overall gain, so the loudness match cannot
        // influence the fitted ratio; only the shape of the envelope counts.
        double mean = 0.0;
        for (double d : diff)
            mean += d / (double) diff.size();
        double error = 0.0;
        for (double d : diff)
            error += (d - mean) * (d - mean);
        if (error < bestError)
        {
            bestError = error;
            bestRatio = r;
        }
    }
    return bestRatio;
}
} // namespace

// The source is a ramp with value i in bin i, so each output value states directly which source
// position was read.
TEST (SpectralVoiceShifter, RemapBinsStretchesAndClampsAsAsked)
{
    std::vector<float> source ((size_t) SpectralVoiceShifter::binCount), out (source.size());
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (float) i;

    // Output bin i reads source position i / ratio: bin 11 at ratio 2 reads 5.5, halfway between
    // bins 5 and 6, which shows linear interpolation.
    SpectralVoiceShifter::remapBins (source.data(), 2.0f, false, out.data());
    EXPECT_FLOAT_EQ (out[10], 5.0f);
    EXPECT_FLOAT_EQ (out[11], 5.5f);

    // At ratio 0.5 bin 600 asks for position 1200, past the last bin. With the flag false it
    // becomes 0; with true it takes the top bin's value, 1024.
    SpectralVoiceShifter::remapBins (source.data(), 0.5f, false, out.data());
    EXPECT_FLOAT_EQ (out[100], 200.0f);
    EXPECT_FLOAT_EQ (out[600], 0.0f); // from beyond the top
    SpectralVoiceShifter::remapBins (source.data(), 0.5f, true, out.data());
    EXPECT_FLOAT_EQ (out[600], 1024.0f);
}

TEST (SpectralVoiceShifter, MixZeroLeavesTheBufferUntouched)
{
    const auto tone = harmonicTone (200.0, rate, 10000);
    auto shifter = makeShifter (stageSettings[0], 0.0f);
    // Equality is exact, so at mix 0 even the dry path's delay must be absent.
    EXPECT_EQ (run (*shifter, tone), tone);
}

TEST (SpectralVoiceShifter, HarmonicToneLandsOnTheShiftedPitch)
{
    const double f0 = 200.0;
    const auto tone = harmonicTone (f0, rate, (int) rate * 3);

    for (const auto& setting : stageSettings)
    {
        auto shifter = makeShifter (setting);
        const auto out = run (*shifter, tone);
        // Only the pitch setting counts here: 12 semitones up puts 200 Hz at 400 Hz whatever the
        // formant setting. Five cents at 400 Hz is a little over 1 Hz.
        const double expected = f0 * std::pow (2.0, setting.pitchSemitones / 12.0);
        const double measured = peakFrequencyNear (out.data(), (int) rate, 65536, rate, expected, -40.0, 40.0);
        EXPECT_NEAR (cents (measured, expected), 0.0, 5.0) << setting.name;
        // The second harmonic shows that the spacing scales too; a spectrum moved by a fixed
        // number of hertz would pass the first check alone.
        const double second = peakFrequencyNear (out.data(), (int) rate, 65536, rate, 2.0 * expected, -40.0, 40.0);
        EXPECT_NEAR (cents (second, 2.0 * expected), 0.0, 5.0) << setting.name << ", second harmonic";
    }
}

TEST (SpectralVoiceShifter, FormantRatioMovesTheEnvelope)
{
    // A low pitch puts harmonics every 100 Hz, close enough to trace a formant a few hundred hertz
    // wide.
    const double f0 = 100.0, centre = 1000.0;
    const auto tone = formantTone (f0, centre, (int) rate * 2);

    struct Case
    {
        float formantSemitones;
        float shiftPercent; // used when not 0
    };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { -5.0f, 0.0f }, Case { 6.0f, 0.0f }, Case { 0.0f, 25.0f }, Case { 0.0f, -20.0f }, Case { 3.0f, 0.0f } })
    {
        auto shifter = makeShifter ({ "formant", 0.0f, c.formantSemitones });
        if (c.shiftPercent != 0.0f)
            shifter->setFormantShiftPercent (c.shiftPercent);
        // The ratio comes from the shifter itself, so this case checks that the sound agrees with
        // the reported ratio, not how semitones or percent are turned into it.
        const double ratio = shifter->getFormantRatio();
        const auto out = run (*shifter, tone);
        const double fitted = fittedFormantRatio (out, (int) rate, 32768, f0, centre);
        EXPECT_NEAR (fitted / ratio, 1.0, 0.05) << "formant ratio " << ratio << ": fitted " << fitted;
        // The harmonics themselves stay where they were.
        EXPECT_NEAR (cents (peakFrequencyNear (out.data(), (int) rate, 32768, rate, 10.0 * f0, -30.0, 30.0), 10.0 * f0), 0.0, 5.0);
    }
}

// Switched on, the shifter passes the voice unchanged while its rings fill (no gap of silence, nothing from
// before), then its output fades in; the wet path is loudness matched.
TEST (SpectralVoiceShifter, SwitchedOnItPassesTheVoiceUntilFilledAndIsLoudnessMatched)
{
    const auto tone = harmonicTone (200.0, rate, (int) rate * 2);
    const int fade = (int) std::lround (SpectralVoiceShifter::switchFadeSeconds * rate);
    for (const auto& setting : stageSettings)
    {
        auto shifter = makeShifter (setting);
        const auto out = run (*shifter, tone);
        EXPECT_TRUE (std::equal (out.begin(), out.begin() + SpectralVoiceShifter::fillSamples, tone.begin())) << setting.name;
        // Halfway through the fade the wet signal must already be audible, so a shifter that
        // simply kept passing its input would fail.
        EXPECT_NE (out[(size_t) SpectralVoiceShifter::fillSamples + fade / 2], tone[(size_t) SpectralVoiceShifter::fillSamples + fade / 2])
            << setting.name;
        EXPECT_GE (shifter->getLoudnessGain(), 0.5f) << setting.name;
        EXPECT_LE (shifter->getLoudnessGain(), 4.0f) << setting.name;

        // Without a pitch shift no harmonic leaves the envelope, and the match can reach the dry level.
        if (setting.pitchSemitones == 0.0f)
        {
            // The steady tone can be compared without lining up the delay, because one second
            // holds 200 whole periods and its level is the same wherever the window starts.
            const double levelDb = 20.0 * std::log10 (rms (out, 48000, 96000) / rms (tone, 48000, 96000));
            EXPECT_NEAR (levelDb, 0.0, 1.0) << setting.name;
        }
    }
}

// Switched on, the shifter's first frame has no phase history and nothing to overlap: it passes unheard
// with the fill, so the fade-in brings nothing above 4 kHz (where a 200 Hz tone with five harmonics has
// next to nothing) beyond what the voice or the settled shifter makes there. The loudest 4 ms up there.
TEST (SpectralVoiceShifter, SwitchedOnItsFadeInAddsNothingUpHigh)
{
    const auto tone = harmonicTone (200.0, rate, (int) rate);
    // Takes the signal by value because it filters in place. Filtering starts at sample 0, not at
    // from, so that the filters' own start-up is over before the measured span.
    auto loudestAboveFourKilohertz = [] (std::vector<float> x, int from, int to)
    {
        dspmath::IirFilter highPass[4];
        for (auto& filter : highPass)
        {
            filter.coefficients = dspmath::makeBiquadCoefficients();
            *filter.coefficients = dspmath::makeHighPass (rate, 4000.0);
        }
        for (auto& v : x)
            for (auto& filter : highPass)
                v = filter.processSample (v);

        double most = 0.0;
        // Windows of 192 samples are 4 ms, moved on by 1 ms, so a short click falls well inside at
        // least one of them. The result is an energy, not an amplitude.
        for (int start = from; start + 192 <= to; start += 48)
        {
            double e = 0.0;
            for (int i = start; i < start + 192; ++i)
                e += (double) x[(size_t) i] * x[(size_t) i];
            most = std::max (most, e);
        }
        return most;
    };

    const int fade = (int) std::lround (SpectralVoiceShifter::switchFadeSeconds * rate);
    // One frame beyond the fade is included, so frames that overlap its end are heard in full.
    const int from = SpectralVoiceShifter::fillSamples, to = from + fade + SpectralVoiceShifter::frameSize;
    const int end = (int) tone.size();
    for (const auto& setting : stageSettings)
    {
        auto shifter = makeShifter (setting);
        const auto out = run (*shifter, tone);
        const double onset = loudestAboveFourKilohertz (out, from, to);
        // The dry tone over the same span counts as well, since the fade-in still contains some of
        // it.
        const double settled = std::max (loudestAboveFourKilohertz (out, end - 24000, end),
                                         loudestAboveFourKilohertz (tone, from, to));
        // These are energies, so 1.25 corresponds to 10·log10(1.25), about 0.97 dB.
        EXPECT_LT (onset, 1.25 * settled) << setting.name; // 1 dB
    }
}

// A mix moved while it plays glides.
TEST (SpectralVoiceShifter, MovingTheMixNeverStepsTheOutput)
{
    const auto tone = harmonicTone (200.0, rate, velmor::test::change::changeLength, 10);
    for (const auto& setting : { stageSettings[1], stageSettings[2] })
    {
        // The factory is called twice, giving one shifter that gets the new mix and one that keeps
        // 30. The change lands only because changeAt, 24064, is a multiple of the 128-sample
        // block.
        const double ratio = velmor::test::change::stepRatio ([&] { return makeShifter (setting, 30.0f); }, tone,
                                                              [] (SpectralVoiceShifter& u) { u.setMix (90.0f); });
        EXPECT_LT (ratio, 1.2) << setting.name;
    }
}

TEST (SpectralVoiceShifter, StaysCleanOverMinutes)
{
    // Unwrapped synthesis phases lose their fraction in float within a minute or two and smear every line.
    const double f0 = 210.0;
    const int seconds = 150, length = 32768;
    auto shifter = makeShifter (stageSettings[0]);
    const auto second = harmonicTone (f0, rate, (int) rate * 2, 20);

    // Half the squared amplitude is a sine's power, so this is the part of the total power lying
    // on the 20 expected lines, near 1 for a clean tone. The factor 2 in the frequency is the
    // octave shift of the first setting.
    auto harmonicShare = [&] (const std::vector<float>& out) {
        double lines = 0.0;
        for (int k = 1; k <= 20; ++k)
            lines += std::pow (lineMagnitude (out.data(), 0, length, 2.0 * k * f0, rate), 2.0) / 2.0;
        const double total = rms (out, 0, (size_t) length);
        return lines / (total * total);
    };

    std::vector<float> early, late;
    std::vector<float> chunk (second.size());
    for (int s = 0; s < seconds; s += 2)
    {
        // A phase-continuous tone: every two seconds are a whole number of periods of 210 Hz.
        const auto out = run (*shifter, second, 2048);
        // The second run is the reference, since the first contains the fill and the fade-in. The
        // last run, from 148 s on, is what remains in late.
        if (s == 2)
            early.assign (out.begin(), out.begin() + length);
        late.assign (out.begin(), out.begin() + length);
    }
    const double earlyShare = harmonicShare (early), lateShare = harmonicShare (late);
    EXPECT_GT (earlyShare, 0.8) << earlyShare;
    // Compared with the early share, not a fixed figure, so that only a decline over time fails.
    EXPECT_GT (lateShare, earlyShare - 0.05) << "early " << earlyShare << ", late " << lateShare;
    RecordProperty ("early", std::to_string (earlyShare));
    RecordProperty ("late", std::to_string (lateShare));
}

TEST (SpectralVoiceShifter, ResumingAfterAPauseReplaysNothing)
{
    auto shifter = makeShifter (stageSettings[1]);
    run (*shifter, harmonicTone (200.0, rate, 20000));

    // Mix 0 comes while the shifter still holds the 200 Hz tone; audio kept from before the pause
    // would sound when the mix returns.
    shifter->setMix (0.0f);
    run (*shifter, std::vector<float> (4096, 0.0f));

    shifter->setMix (100.0f);
    const auto out = run (*shifter, std::vector<float> (12000, 0.0f));
    // Silence resynthesises to the magnitude floor only (about 1e-9), never to the old tone.
    for (float v : out)
        ASSERT_LT (std::abs (v), 1.0e-6f);
}

TEST (SpectralVoiceShifter, HalfMixIsHalfTheDelayedDrySignalPlusHalfTheWet)
{
    // With silence after a burst, the dry half alone shows the 2048-sample delay of the dry path (once the
    // shifter has faded in after its start).
    auto shifter = makeShifter (stageSettings[2], 50.0f);
    std::vector<float> input (12000, 0.0f);
    input[5000] = 1.0f;
    juce::AudioBuffer<float> block (2, (int) input.size());
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, input.data(), (int) input.size());
    shifter->process (block);
    // The impulse at 5000 appears at 5000 + 2048 = 7048. A value of 0.5 means the mix is linear;
    // an equal-power law would give about 0.71. The tolerance leaves room for the wet half.
    EXPECT_NEAR (block.getSample (0, 7048), 0.5f, 0.05f);
    EXPECT_NEAR (block.getSample (1, 7048), 0.5f, 0.05f);
}

TEST (SpectralVoiceShifter, OneChannelBufferIsShiftedOnChannelZero)
{
    const auto tone = harmonicTone (200.0, rate, (int) rate * 2);
    auto shifter = makeShifter (stageSettings[0]);
    const auto out = run (*shifter, tone, 512, 1);
    EXPECT_NEAR (cents (peakFrequencyNear (out.data(), (int) rate, 32768, rate, 400.0, -30.0, 30.0), 400.0), 0.0, 5.0);
}

TEST (SpectralVoiceShifter, BlockSizeDoesNotChangeTheOutput)
{
    const auto tone = harmonicTone (180.0, rate, 12000);
    auto reference = makeShifter (stageSettings[3], 80.0f);
    const auto expected = run (*reference, tone, 2048);
    // Exact equality requires framing, fades and gains to advance by samples, not by calls. Blocks
    // of 17 do not divide 12000, so the last one is a partial block of 15.
    for (int blockSize : { 1, 17 })
    {
        auto shifter = makeShifter (stageSettings[3], 80.0f);
        EXPECT_EQ (run (*shifter, tone, blockSize), expected) << blockSize;
    }
}

TEST (SpectralVoiceShifter, ProcessAllocatesNothingAndStaysFinite)
{
    auto shifter = makeShifter (stageSettings[4]);
    juce::AudioBuffer<float> block (2, 2048);
    auto noise = whiteNoise (2048, 5, 1.0f);
    noise[300] = std::numeric_limits<float>::quiet_NaN();
    noise[301] = -std::numeric_limits<float>::infinity();

    int allocations = 0;
    for (int b = 0; b < 24; ++b)
    {
        // Every third block is silent, so a NaN or infinity retained from the noise would show
        // there too. The temporary vector lives until the end of the statement, long enough for
        // the copy.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, b % 3 == 2 ? std::vector<float> (2048, 0.0f).data() : noise.data(), 2048);
        {
            // The inner scope keeps the counter around process alone, leaving out the allocation
            // of the silent vector above.
            ScopedAllocationCounter counter;
            shifter->process (block);
            allocations += counter.get();
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
    }
    EXPECT_EQ (allocations, 0);
}

TEST (SpectralVoiceShifter, LoudnessMatchHoldsSpeechAndARichToneAtTheDryLevel)
{
    auto speech = velmor::test::makeSpeechFixture48k ("The quick brown fox jumps over the lazy dog while we listen");
    std::vector<std::vector<float>> signals { harmonicTone (120.0, rate, (int) rate * 2, 40) };
    // Without any speech samples the case still runs, on the tone alone.
    if (speech.getNumSamples() > 0)
        signals.emplace_back (speech.getReadPointer (0), speech.getReadPointer (0) + speech.getNumSamples());

    for (const auto& signal : signals)
        for (const auto& setting : stageSettings)
        {
            auto shifter = makeShifter (setting);
            const auto out = run (*shifter, signal);
            std::vector<float> delayed (signal.size(), 0.0f);
            // Speech varies in level, so the reference needs the same delay as the output or the
            // two windows would cover different syllables. A signal must be at least
            // dryDelaySamples long for this copy.
            std::copy (signal.begin(), signal.end() - SpectralVoiceShifter::dryDelaySamples,
                       delayed.begin() + SpectralVoiceShifter::dryDelaySamples);
            const double levelDb = 20.0 * std::log10 (rms (out, 4096, out.size()) / rms (delayed, 4096, out.size()));
            // The label is chosen by address, which works only while the outer loop takes signal
            // by reference.
            EXPECT_NEAR (levelDb, 0.0, 1.0) << setting.name << (&signal == &signals[0] ? ", tone" : ", speech");
        }
}
