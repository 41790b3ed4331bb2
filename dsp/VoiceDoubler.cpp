#include "VoiceDoubler.h"

#include "DspMath.h"

#include <cmath>

namespace
{
constexpr float lfoDepthPerDepth = 8.0f; // cents
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void VoiceDoubler::prepare (double rate)
{
    sampleRate = rate;
    for (auto& voice : voices)
        voice.prepare (rate);
    lfoIncrement = rate > 0.0 ? (float) (juce::MathConstants<double>::halfPi / rate) : 0.0f;
    voiceBuffer.setSize (2, scratchSize, false, true, true);
    sumBuffer.setSize (2, scratchSize, false, true, true);
    fade.prepare ((int) std::lround (switchFadeSeconds * rate));
    runningMix.prepare (rate);
    reset();
}

void VoiceDoubler::reset() noexcept
{
    clearVoices();
    fade.reset();
}

void VoiceDoubler::clearVoices() noexcept
{
    // Each copy starts at its own detune rather than gliding there from where it stopped.
    lfoPhase = 0.0f;
    for (int i = 0; i < (int) voices.size(); ++i)
    {
        voices[(size_t) i].setTargetRatio (voiceRatio (i, 0.0f));
        voices[(size_t) i].reset();
    }
    filled = 0;
    // The copies stay within about 50 cents of the voice. They start in step, and until their detunes have
    // drifted them apart their first grains add up as one, louder than they will sound: that passes unheard.
    fillSamples = voices[0].getFillSamples (1.03f) + (int) std::lround (settleSeconds * sampleRate);
}

void VoiceDoubler::setAmount (float amount) noexcept
{
    depth = juce::jlimit (0.0f, 100.0f, amount) / 50.0f;
    updateDetune();
}

void VoiceDoubler::setMix (float amount) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, amount) / 100.0f;
}

void VoiceDoubler::setTwinVoice() noexcept
{
    voiceCount = 2;
    // The third entry is not used while voiceCount is 2.
    baseCents = { 7.0f, -7.0f, 0.0f };
    lfoOn = false;
    updateDetune();
}

void VoiceDoubler::setWildMotion() noexcept
{
    voiceCount = 3;
    baseCents = { 15.0f, -15.0f, 0.0f };
    lfoOn = true;
    updateDetune();
}

void VoiceDoubler::updateDetune() noexcept
{
    // These values serve the getters; the audio path works from runningDepth and baseCents, so
    // depth 0 does not pull the copies into tune during a fade-out.
    for (size_t i = 0; i < detuneCents.size(); ++i)
        detuneCents[i] = depth * baseCents[i];
    lfoDepth = depth * lfoDepthPerDepth;
}

float VoiceDoubler::voiceRatio (int voice, float lfoCents) const noexcept
{
    const float ratio = std::pow (2.0f, (lfoCents + runningDepth * baseCents[(size_t) voice]) / 1200.0f);
    // At exactly 1 the shifter would step aside and pass its input undelayed; a hair off, it stays in line.
    return ratio == 1.0f ? std::nextafter (1.0f, 2.0f) : ratio;
}

void VoiceDoubler::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0 || voiceBuffer.getNumSamples() == 0)
        return;

    // With depth 0 every copy is the voice itself, so that counts as off too.
    const bool wanted = mix > 0.0f && depth > 0.0f;
    if (wanted)
    {
        runningDepth = depth;
        if (fade.isAtRest())
        {
            clearVoices();
            runningMix.setTargetAndSnap (mix);
        }
        runningMix.setTarget (mix);
    }
    fade.setOn (wanted);

    if (fade.isAtRest())
    {
        // Depth 0 with a mix: the copies would be the voice itself, which passes, finite.
        if (mix > 0.0f)
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            {
                auto* data = buffer.getWritePointer (c);
                for (int n = 0; n < buffer.getNumSamples(); ++n)
                    data[n] = dspmath::finiteOrZero (data[n]);
            }
        return;
    }

    for (int start = 0; start < buffer.getNumSamples(); start += scratchSize)
        processSlice (buffer, start, juce::jmin (scratchSize, buffer.getNumSamples() - start));
}

void VoiceDoubler::processSlice (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const int ch = juce::jmin (buffer.getNumChannels(), 2);

    for (int c = 0; c < ch; ++c)
    {
        sumBuffer.clear (c, 0, numSamples);
        // The dry share and a bypassed voice would carry a non-finite sample straight through.
        auto* data = buffer.getWritePointer (c, start);
        for (int n = 0; n < numSamples; ++n)
            data[n] = dspmath::finiteOrZero (data[n]);
    }

    float lfo = 0.0f;
    if (lfoOn)
    {
        lfoPhase += (float) numSamples * lfoIncrement; // the LFO moves once per block
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;
        lfo = std::sin (lfoPhase) * runningDepth * lfoDepthPerDepth;
    }


    float* channels[2] = { voiceBuffer.getWritePointer (0), voiceBuffer.getWritePointer (1) };
    juce::AudioBuffer<float> view (channels, ch, numSamples);

    for (int i = 0; i < voiceCount; ++i)
    {
        auto& voice = voices[(size_t) i];
        for (int c = 0; c < ch; ++c)
            view.copyFrom (c, 0, buffer, c, start, numSamples);

        voice.setTargetRatio (voiceRatio (i, lfo));
        voice.setWetMix (1.0f);
        voice.process (view);

        for (int c = 0; c < ch; ++c)
            sumBuffer.addFrom (c, 0, view, c, 0, numSamples);
    }

    const float voiceScale = 1.0f / (float) voiceCount;
    auto* left = buffer.getWritePointer (0, start);
    auto* right = ch > 1 ? buffer.getWritePointer (1, start) : nullptr;
    const auto* sumLeft = sumBuffer.getReadPointer (0);
    const auto* sumRight = sumBuffer.getReadPointer (1);

    for (int n = 0; n < numSamples; ++n)
    {
        const float w = fade.next (filled >= fillSamples);
        filled = juce::jmin (filled + 1, fillSamples);
        const float m = runningMix.next();
        const float outL = (1.0f - m) * left[n] + m * (sumLeft[n] * voiceScale);
        left[n] = w >= 1.0f ? outL : left[n] + w * (outL - left[n]);
        if (right != nullptr)
        {
            const float outR = (1.0f - m) * right[n] + m * (sumRight[n] * voiceScale);
            right[n] = w >= 1.0f ? outR : right[n] + w * (outR - right[n]);
        }
    }
}
