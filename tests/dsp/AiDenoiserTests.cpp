/*
 * Tests noise reduction at two levels: the module that works on single frames of 480 samples, and
 * the denoiser that takes stereo blocks and mixes them to mono. Seeded noise makes the inputs
 * repeatable, while the spoken fixtures depend on external tools and are checked for length before
 * use. The speech test shifts the output back by the latency, so that word positions found in the
 * clean signal also fit the denoised one.
 */
#include "common/SpeechFixture.h"
#include "common/TestHelpers.h"

#include "dsp/AiDenoiser.h"

#include <thread>

using namespace velmor::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int lag = AiDenoiser::latencySamples;

// The seed fixes the sequence, so each run sees the same noise. An rms of 0.05 gives samples
// within about ±0.087.
juce::AudioBuffer<float> whiteNoise (int numSamples, float rms, int seed)
{
    juce::AudioBuffer<float> noise (1, numSamples);
    juce::Random random (seed);
    const float scale = rms * std::sqrt (3.0f); // uniform noise: rms = amplitude / √3
    for (int i = 0; i < numSamples; ++i)
        noise.setSample (0, i, scale * (random.nextFloat() * 2.0f - 1.0f));
    return noise;
}

// Takes a ratio of energies, hence 10 and not 20. The floor turns a ratio of zero into −300 dB
// instead of minus infinity.
double db (double ratio) { return 10.0 * std::log10 (juce::jmax (ratio, 1.0e-30)); }

// Runs a mono signal through a denoiser in blocks of 480 and returns the output, aligned to the input.
juce::AudioBuffer<float> denoise (const juce::AudioBuffer<float>& mono, float strength)
{
    AiDenoiser denoiser;
    denoiser.setStrength (strength);
    denoiser.prepare (rate);
    // EXPECT, because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE (denoiser.isReady());

    // The extra silent samples at the end push the last of the signal out through the latency.
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples() + lag);
    stereo.clear();
    for (int ch = 0; ch < 2; ++ch)
        stereo.copyFrom (ch, 0, mono, 0, 0, mono.getNumSamples());

    for (int start = 0; start < stereo.getNumSamples(); start += 480)
    {
        juce::AudioBuffer<float> block (stereo.getArrayOfWritePointers(), 2, start, juce::jmin (480, stereo.getNumSamples() - start));
        denoiser.process (block);
    }

    juce::AudioBuffer<float> aligned (1, mono.getNumSamples());
    // Skipping the first lag samples lines output sample 0 up with input sample 0. One channel is
    // enough, as the denoiser writes the same signal to both.
    aligned.copyFrom (0, 0, stereo, 0, lag, mono.getNumSamples());
    return aligned;
}

// Words: stretches where the clean speech is loud, after at least 120 ms of quiet.
std::vector<std::pair<int, int>> findWords (const juce::AudioBuffer<float>& speech)
{
    const int window = 480;
    const double total = energy (speech, 0, speech.getNumSamples());
    // A window is loud above 5 % of the average window energy: with a mean square of 0.01 that is
    // 0.05 × 0.01 × 480 = 0.24.
    const double threshold = 0.05 * total / speech.getNumSamples() * window;
    std::vector<std::pair<int, int>> words;
    // Starting at 100 quiet windows lets a word at the very beginning count. The 12 windows asked
    // for below are 12 × 10 ms = 120 ms.
    int quietWindows = 100, start = -1;

    for (int w = 0; w + window <= speech.getNumSamples(); w += window)
    {
        const bool loud = energy (speech, w, window) > threshold;
        if (loud && start < 0 && quietWindows >= 12)
            start = w;
        if (! loud && start >= 0)
        {
            // Stretches under 100 ms are dropped. The first quiet window ends a word, and sound
            // that returns within 120 ms starts no new one, so the onsets measured later follow a
            // real pause. A word still open at the end of the signal is not listed.
            if (w - start >= 4800)
                words.push_back ({ start, w });
            start = -1;
        }
        quietWindows = loud ? 0 : quietWindows + 1;
    }
    return words;
}
} // namespace

TEST (RnnoiseModule, OutputLagsItsInputByTwoFrames)
{
    const auto speech = makeSpeechFixture48k ("The quick brown fox jumps over the lazy dog.");
    ASSERT_GT (speech.getNumSamples(), 48000) << "espeak-ng and sox are needed for the spoken fixture";

    RnnoiseModule module;
    ASSERT_TRUE (module.create());
    const int frames = speech.getNumSamples() / 480;
    std::vector<float> in (480), out (480), output ((size_t) frames * 480);
    for (int f = 0; f < frames; ++f)
    {
        // RNNoise works on floats in the 16-bit range, so samples of ±1 are scaled by 32768.
        for (int i = 0; i < 480; ++i)
            in[(size_t) i] = speech.getSample (0, f * 480 + i) * 32768.0f;
        ASSERT_TRUE (module.processFrame (in.data(), out.data()));
        std::copy (out.begin(), out.end(), output.begin() + f * 480);
    }

    int bestLag = 0;
    double best = -1.0e300;
    // Finds the delay by cross-correlation: the shift at which output and input agree best wins.
    // Two frames would be 960 samples, well inside the range searched.
    for (int l = 0; l <= 2000; ++l)
    {
        double score = 0.0;
        // Every second sample is enough to find the peak. The output's larger scale multiplies
        // each score alike, so it does not move the winner.
        for (int i = 0; i + l < frames * 480; i += 2)
            score += (double) speech.getSample (0, i) * output[(size_t) (i + l)];
        if (score > best) { best = score; bestLag = l; }
    }
    EXPECT_EQ (bestLag, RnnoiseModule::outputLagFrames * RnnoiseModule::frameSize);
}

TEST (RnnoiseModule, InstancesOnTwoThreadsMatchOneInstance)
{
    const auto input = whiteNoise (480 * 200, 0.05f, 3);
    // Returns nothing, so ASSERT can be used inside. Each call builds its own module and only
    // reads the shared input, which lets two calls run at once.
    auto run = [&] (std::vector<float>& result)
    {
        RnnoiseModule module;
        ASSERT_TRUE (module.create());
        std::vector<float> in (480), out (480);
        result.clear();
        for (int f = 0; f < 200; ++f)
        {
            for (int i = 0; i < 480; ++i)
                in[(size_t) i] = input.getSample (0, f * 480 + i) * 32768.0f;
            ASSERT_TRUE (module.processFrame (in.data(), out.data()));
            result.insert (result.end(), out.begin(), out.end());
        }
    };

    std::vector<float> alone, first, second;
    // The reference is made before the threads start, with no other instance alive.
    run (alone);
    std::thread a ([&] { run (first); });
    std::thread b ([&] { run (second); });
    a.join();
    b.join();
    // Exact equality: state shared between instances would show as a difference in some sample.
    EXPECT_EQ (first, alone);
    EXPECT_EQ (second, alone);
}

TEST (AiDenoiser, StrengthZeroIsAPureDelayOfItsLatency)
{
    AiDenoiser denoiser;
    denoiser.setStrength (0.0f);
    denoiser.prepare (rate);
    ASSERT_TRUE (denoiser.isReady());

    // 4000 samples are eight frames of 480 and 160 over, so the delay must also hold across an
    // incomplete frame.
    juce::AudioBuffer<float> block (2, 4000);
    juce::Random random (5);
    juce::AudioBuffer<float> original (2, 4000);
    for (int i = 0; i < 4000; ++i)
    {
        original.setSample (0, i, random.nextFloat() - 0.5f);
        original.setSample (1, i, random.nextFloat() - 0.5f);
    }
    block.makeCopyOf (original);
    denoiser.process (block);

    for (int i = 0; i < 4000; ++i)
    {
        // Both channels carry the mean of the two inputs, lag samples late: 0.4 and −0.2 come out
        // as 0.1. Before that there is silence.
        const float expected = i >= lag ? 0.5f * (original.getSample (0, i - lag) + original.getSample (1, i - lag)) : 0.0f;
        ASSERT_FLOAT_EQ (block.getSample (0, i), expected) << i;
        ASSERT_FLOAT_EQ (block.getSample (1, i), expected) << i; // the result is mono
    }
}

TEST (AiDenoiser, DoesNothingAwayFrom48k)
{
    for (double other : { 44100.0, 96000.0, 0.0 })
    {
        AiDenoiser denoiser;
        // Full strength, so an unchanged signal comes from the sample rate and not from a setting
        // that does nothing.
        denoiser.setStrength (100.0f);
        denoiser.prepare (other);
        EXPECT_FALSE (denoiser.isReady());
        juce::AudioBuffer<float> block (2, 960);
        fillSine (block, 300.0, 44100.0, 0.3f);
        const juce::AudioBuffer<float> before (block);
        denoiser.process (block);
        for (int i = 0; i < 960; ++i)
            ASSERT_EQ (block.getSample (0, i), before.getSample (0, i));
    }
}

TEST (AiDenoiser, SilentFramesKeepUnityGain)
{
    AiDenoiser denoiser;
    denoiser.setStrength (100.0f);
    denoiser.prepare (rate);
    juce::AudioBuffer<float> block (2, 4800);
    // Ten frames of digital silence at full strength: the gain must stay at 1 and not close.
    block.clear();
    denoiser.process (block);
    EXPECT_EQ (denoiser.getTargetGain(), 1.0f);
}

TEST (AiDenoiser, RemovesNoiseAndKeepsSpeechAndItsOnsets)
{
    auto speech = makeSpeechFixture48k ("Hello there. This is a test of the noise reduction. "
                                        "Speak clearly, then pause. Every word should stay.");
    ASSERT_GT (speech.getNumSamples(), 96000) << "espeak-ng and sox are needed for the spoken fixture";

    // Lead with two seconds of noise alone; speech at about 15 dB above the noise.
    const int lead = 96000;
    juce::AudioBuffer<float> clean (1, lead + speech.getNumSamples());
    clean.clear();
    clean.copyFrom (0, lead, speech, 0, 0, speech.getNumSamples());
    const double speechRms = std::sqrt (energy (speech, 0, speech.getNumSamples()) / speech.getNumSamples());
    // 0.18 of the speech level is 20·log10(0.18), about −14.9 dB.
    auto noisy = whiteNoise (clean.getNumSamples(), (float) speechRms * 0.18f, 11);
    noisy.addFrom (0, 0, clean, 0, 0, clean.getNumSamples());

    const auto output = denoise (noisy, 100.0f);

    // Noise only: the second of the lead, once the gain has settled.
    const double noiseDrop = db (energy (output, 48000, 48000) / energy (noisy, 48000, 48000));
    // −15 dB leaves about 3 % of the noise energy.
    EXPECT_LT (noiseDrop, -15.0);

    // Searched in the clean signal, so that noise cannot shift the word borders. Both signals
    // include the lead, and denoise() has removed the latency, so the positions fit the output.
    const auto words = findWords (clean);
    ASSERT_GE (words.size(), 4u);
    double outSpeech = 0.0, cleanSpeech = 0.0;
    for (const auto& [start, end] : words)
    {
        outSpeech += energy (output, start, end - start);
        cleanSpeech += energy (clean, start, end - start);

        // The first 30 ms of every word: the gain measured on those samples is the gain they get.
        const double onset = db (energy (output, start, 1440) / energy (clean, start, 1440));
        // −6 dB keeps about a quarter of the energy; a gain that opened late would cut these first
        // samples. Dividing by 48 turns samples into milliseconds.
        EXPECT_GT (onset, -6.0) << "word at " << start / 48 << " ms";
    }
    // Over the words together, the energy may at most halve or double.
    EXPECT_NEAR (db (outSpeech / cleanSpeech), 0.0, 3.0);
}
