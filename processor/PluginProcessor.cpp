#include "PluginProcessor.h"

#include "SettingsFiles.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace
{
using dspmath::dbToGain;

// Choices and whole-number floats: nearest whole number, halves away from zero.
int toIndex (float value) noexcept
{
    return static_cast<int> (std::lround (value));
}

float toPercent (float value) noexcept
{
    return juce::jlimit (0.0f, 100.0f, value);
}

// The text of a state blob as getXmlFromBinary would read it, checked for valid UTF-8: JUCE 7.0.5's
// XML reader decodes a broken sequence past the end of its text, so such a blob is malformed.
bool holdsValidText (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto length = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto textBytes = static_cast<int> (juce::jmin (static_cast<juce::int64> (sizeInBytes - 8), length));
    return textBytes > 0
        && juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, textBytes);
}

// A tree read from XML keeps every attribute, repeated names included: lookups find the first, but
// saving again writes the last. Only the first of each name stays, so what is saved is what was read.
void keepFirstOfEachProperty (juce::ValueTree& tree)
{
    juce::NamedValueSet unique;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! unique.contains (name))
            unique.set (name, tree.getProperty (name));
    }

    if (unique.size() == tree.getNumProperties())
        return;

    tree.removeAllProperties (nullptr);
    for (const auto& property : unique)
        tree.setProperty (property.name, property.value, nullptr);
}

bool isOn (const std::atomic<float>* value) noexcept       { return value->load() > 0.5f; }
// Module switches test the other way round, and some count exactly 0.5 as on.
bool isNotOff (const std::atomic<float>* value) noexcept   { return ! (value->load() < 0.5f); }

// The first n samples of a work buffer over the block's channels (n = the block's length). It refers to the
// buffer's memory and allocates nothing.
juce::AudioBuffer<float> workView (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& block)
{
    jassert (block.getNumSamples() <= buffer.getNumSamples());
    return { buffer.getArrayOfWritePointers(), juce::jmin (block.getNumChannels(), buffer.getNumChannels()),
             block.getNumSamples() };
}

// A send copies the source, or is silent when off or when the source is flagged clear.
void feedOrClear (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& source, bool feed) noexcept
{
    const int numSamples = send.getNumSamples();
    for (int ch = 0; ch < send.getNumChannels(); ++ch)
    {
        if (feed && ! source.hasBeenCleared() && ch < source.getNumChannels())
            send.copyFrom (ch, 0, source, ch, 0, numSamples);
        else
            send.clear (ch, 0, numSamples);
    }
}

void addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& send, float gain) noexcept
{
    const int numSamples = juce::jmin (block.getNumSamples(), send.getNumSamples());
    for (int ch = 0; ch < juce::jmin (block.getNumChannels(), send.getNumChannels()); ++ch)
        block.addFrom (ch, 0, send, ch, 0, numSamples, gain);
}

// A switch's crossfade on channels 0 and 1: out = from + w·(to − from), w the fade's next weight for each
// sample, or 1 − w where the switch leads back to `from`. out may be from or to.
void crossfade (const juce::AudioBuffer<float>& from, const juce::AudioBuffer<float>& to, juce::AudioBuffer<float>& out,
                int numSamples, SwitchFade& fade, bool towardsTo = true) noexcept
{
    const auto* fromLeft = from.getReadPointer (0);
    const auto* fromRight = from.getReadPointer (1);
    const auto* toLeft = to.getReadPointer (0);
    const auto* toRight = to.getReadPointer (1);
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float w = fade.next (true);
        const float weight = towardsTo ? w : 1.0f - w;
        left[i] = fromLeft[i] + weight * (toLeft[i] - fromLeft[i]);
        right[i] = fromRight[i] + weight * (toRight[i] - fromRight[i]);
    }
}

void routeInput (juce::AudioBuffer<float>& buffer, int numSamples, int source) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    switch (source)
    {
        case InputSource::left:  juce::FloatVectorOperations::copy (right, left, numSamples); break;
        case InputSource::right: juce::FloatVectorOperations::copy (left, right, numSamples); break;
        case InputSource::both:
            for (int i = 0; i < numSamples; ++i)
                left[i] = right[i] = 0.5f * (left[i] + right[i]);
            break;
        case InputSource::none:
            juce::FloatVectorOperations::clear (left, numSamples);
            juce::FloatVectorOperations::clear (right, numSamples);
            break;
        default: break;
    }
}
} // namespace

float getPeakLevelDb (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.hasBeenCleared())
        return -100.0f;

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}

//==============================================================================
VelmorAudioProcessor::ChainParameters::ChainParameters (juce::AudioProcessorValueTreeState& tree)
{
    using namespace ParamIDs;
    auto get = [&tree] (const juce::String& id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };

    controlGateAmount = get (ParamIDs::controlGateAmount);
    controlGateMode = get (ParamIDs::controlGateMode);
    controlCompressorMacro = get (ParamIDs::controlCompressorMacro);
    controlColorAmount = get (ParamIDs::controlColorAmount);
    controlCompressorCurve = get (ParamIDs::controlCompressorCurve);
    controlDeesserAmount = get (ParamIDs::controlDeesserAmount);
    controlDeesserFreq = get (ParamIDs::controlDeesserFreq);
    controlDeesserListen = get (ParamIDs::controlDeesserListen);
    controlGainDb = get (ParamIDs::controlGainDb);
    controlActive = get (ParamIDs::controlActive);

    inputGainDb = get (globalInputGainDb);
    outputGainDb = get (globalOutputGainDb);
    voiceMute = get (globalVoiceMute);

    characterLowGain = get (ParamIDs::characterLowGain);
    characterMidGain = get (ParamIDs::characterMidGain);
    characterHighGain = get (ParamIDs::characterHighGain);
    characterLowCut = get (ParamIDs::characterLowCut);
    characterHighCut = get (ParamIDs::characterHighCut);
    characterGainDb = get (ParamIDs::characterGainDb);
    characterActive = get (ParamIDs::characterActive);
    characterEqCurve = get (ParamIDs::characterEqCurve);

    airMid = get (ParamIDs::airMid);
    airHigh = get (ParamIDs::airHigh);
    airActive = get (ParamIDs::airActive);
    airGainDb = get (ParamIDs::airGainDb);

    atmosphereReverbAmount = get (ParamIDs::atmosphereReverbAmount);
    atmosphereReverbDecay = get (ParamIDs::atmosphereReverbDecay);
    atmosphereReverbCurve = get (ParamIDs::atmosphereReverbCurve);
    atmosphereReverbOn = get (ParamIDs::atmosphereReverbOn);
    atmosphereGainDb = get (ParamIDs::atmosphereGainDb);
    atmosphereActive = get (ParamIDs::atmosphereActive);
    atmosphereLowCut = get (ParamIDs::atmosphereLowCut);
    atmosphereHighCut = get (ParamIDs::atmosphereHighCut);
    atmosphereReverbDucking = get (ParamIDs::atmosphereReverbDucking);
    atmosphereBpm = get (ParamIDs::atmosphereBpm);
    atmosphereDelayAmount = get (ParamIDs::atmosphereDelayAmount);
    atmosphereDelayRate = get (ParamIDs::atmosphereDelayRate);
    atmosphereDelayStereo = get (ParamIDs::atmosphereDelayStereo);
    atmosphereDelayOn = get (ParamIDs::atmosphereDelayOn);
    atmosphereDelayDucking = get (ParamIDs::atmosphereDelayDucking);

    powerAmount = get (ParamIDs::powerAmount);
    powerPostAtmosphere = get (ParamIDs::powerPostAtmosphere);
    powerGainDb = get (ParamIDs::powerGainDb);
    powerActive = get (ParamIDs::powerActive);
    powerPresetType = get (ParamIDs::powerPresetType);
    powerIntensity = get (ParamIDs::powerIntensity);

    motionAmount = get (ParamIDs::motionAmount);
    motionIntensity = get (ParamIDs::motionIntensity);
    motionBusMix = get (ParamIDs::motionBusMix);
    motionGainDb = get (ParamIDs::motionGainDb);
    motionActive = get (ParamIDs::motionActive);
    motionPresetType = get (ParamIDs::motionPresetType);

    stageMegaphoneOn = get (ParamIDs::stageMegaphoneOn);
    stageMegaphoneAmount = get (ParamIDs::stageMegaphoneAmount);
    stageTelephoneOn = get (ParamIDs::stageTelephoneOn);
    stageTelephoneAmount = get (ParamIDs::stageTelephoneAmount);
    stageSuperReverbOn = get (ParamIDs::stageSuperReverbOn);
    stageSuperReverbAmount = get (ParamIDs::stageSuperReverbAmount);
    stageSpookyOn = get (ParamIDs::stageSpookyOn);
    stageSpookyAmount = get (ParamIDs::stageSpookyAmount);
    stageMaleToFemaleOn = get (ParamIDs::stageMaleToFemaleOn);
    stageMaleToFemaleAmount = get (ParamIDs::stageMaleToFemaleAmount);
    stageFemaleToMaleOn = get (ParamIDs::stageFemaleToMaleOn);
    stageFemaleToMaleAmount = get (ParamIDs::stageFemaleToMaleAmount);

    instrumentOn = get (ParamIDs::instrumentOn);
    instrumentReverbMix = get (ParamIDs::instrumentReverbMix);
    instrumentVolume = get (ParamIDs::instrumentVolume);
    instrumentPreampGain = get (ParamIDs::instrumentPreampGain);
    instrumentPreampBass = get (ParamIDs::instrumentPreampBass);
    instrumentPreampMid = get (ParamIDs::instrumentPreampMid);
    instrumentPreampTreble = get (ParamIDs::instrumentPreampTreble);
    instrumentPreampLevel = get (ParamIDs::instrumentPreampLevel);
    instrumentEqCategory = get (ParamIDs::instrumentEqCategory);
    instrumentEqActive = get (ParamIDs::instrumentEqActive);
    instrumentPreampActive = get (ParamIDs::instrumentPreampActive);
    for (int band = 0; band < numInstrumentEqBands; ++band)
        instrumentEqBandGain[band] = get (ParamIDs::instrumentEqBandGain (band));
    instrumentReverbAlgorithm = get (ParamIDs::instrumentReverbAlgorithm);
    instrumentReverbDecay = get (ParamIDs::instrumentReverbDecay);
    instrumentReverbParam1 = get (ParamIDs::instrumentReverbParam1);
    instrumentReverbParam2 = get (ParamIDs::instrumentReverbParam2);
    instrumentReverbParam3 = get (ParamIDs::instrumentReverbParam3);

    pitcherKey = get (ParamIDs::pitcherKey);
    pitcherScale = get (ParamIDs::pitcherScale);
    pitcherRetuneSpeed = get (ParamIDs::pitcherRetuneSpeed);
    pitcherActive = get (ParamIDs::pitcherActive);
    pitcherCorrectionAmount = get (ParamIDs::pitcherCorrectionAmount);
}

//==============================================================================
VelmorAudioProcessor::VelmorAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      params (apvts)
{
    // Once, before the equaliser's timer can run: a second preparation must not write what it reads.
    linearPhaseEq.setSource (characterEq);

    midiLearn.setSoundboard (&soundboard);
    hotkeys.setSoundboard (&soundboard);
    hotkeys.setParameterTree (&apvts);
    macroEngine.attachToState (apvts);

    // A bound note or key holds a macro switch in hold mode instead of toggling it.
    midiLearn.setHoldPredicate ([this] (const juce::String& id) { return macroEngine.isHoldMacroParam (id); });
    hotkeys.setHoldPredicate ([this] (const juce::String& id) { return macroEngine.isHoldMacroParam (id); });

    inputSource = readInputSourceSetting();
    instrumentSource = readInstrumentSourceSetting();
    qualityMode = readQualityModeSetting();
    globalHotkeysEnabled = readGlobalHotkeysSetting();
    hotkeys.setGlobalHookEnabled (globalHotkeysEnabled);

    startTimer (latencyPollMs);
}

VelmorAudioProcessor::~VelmorAudioProcessor()
{
    stopTimer();
}

//==============================================================================
void VelmorAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int maxBlockSize = juce::jmax (1, samplesPerBlock);
    const double controlRate = 2.0 * sampleRate; // the Control units run inside the 2x oversampler

    gateExpander.prepare (controlRate);
    compressor.prepare (controlRate);
    outgoingCompressor.prepare (controlRate);
    compressorFade.prepare ((int) std::lround (pathFadeSeconds * controlRate));
    compressorFade.setFull();
    compressorFadeBuffer.setSize (2, 2 * maxBlockSize, false, false, true);
    deEsser.prepare (controlRate);
    characterEq.prepare (sampleRate);
    outputLimiter.prepare (sampleRate);
    denoiser.prepare (sampleRate);
    oversampling.prepare (maxBlockSize);
    linearPhaseEq.prepare (sampleRate, maxBlockSize);

    controlBypassDelay.prepare (maxBlockSize + juce::jmax (static_cast<int> (oversampling.getLatencyInSamples())
                                                               + AiDenoiser::latencySamples,
                                                           denoiserPrimeSamples));
    controlFade.prepare ((int) std::lround (pathFadeSeconds * sampleRate));
    controlFade.setFull();
    controlPath = -1;
    // Long enough for the delayed read of a whole block and for a path switched in to catch up from.
    characterBypassDelay.prepare (maxBlockSize + juce::jmax (linearPhaseEq.getLatencySamples(), characterPrimeSamples));
    primeBuffer.setSize (2, juce::jmax (characterPrimeSamples, denoiserPrimeSamples), false, false, true);
    characterFade.prepare ((int) std::lround (pathFadeSeconds * sampleRate));
    characterFade.setFull();
    characterPath = -1;
    denoiserFade.prepare ((int) std::lround (pathFadeSeconds * sampleRate));
    denoiserRunning = false;
    controlRan = false;

    denoiserInUse = isOn (params.controlGateMode) && denoiser.isReady();
    reportLatency();

    atmosphereReverb.prepare (sampleRate);
    for (auto* cuts : { &reverbSendCuts, &delaySendCuts })
    {
        cuts->setLowCut (params.atmosphereLowCut->load());
        cuts->setHighCut (params.atmosphereHighCut->load());
    }
    reverbSendCuts.prepare (sampleRate);
    delaySendCuts.prepare (sampleRate);
    reverbDucker.setDepth (params.atmosphereReverbDucking->load());
    reverbDucker.prepare (sampleRate);
    echoDelay.prepare (sampleRate);
    {
        // The first block starts where the settings stand, without a fade or a glide.
        const bool atmosphereOn = ! (params.atmosphereActive->load() < 0.5f);
        const std::pair<SwitchFade*, bool> sends[] = {
            { &reverbSendFade, atmosphereOn && isOn (params.atmosphereReverbOn) },
            { &delaySendFade, atmosphereOn && isOn (params.atmosphereDelayOn) },
            { &superReverbSendFade, isOn (params.stageSuperReverbOn) },
        };
        for (const auto& [fade, on] : sends)
        {
            fade->prepare ((int) std::lround (pathFadeSeconds * sampleRate));
            if (on)
                fade->setFull();
        }

        const std::pair<GainRamp*, float> gains[] = {
            { &reverbReturnGain, params.atmosphereReverbAmount->load() },
            { &delayReturnGain, params.atmosphereDelayAmount->load() },
            { &superReverbReturnGain, params.stageSuperReverbAmount->load() },
            { &spookyReverbReturnGain, params.stageSpookyAmount->load() },
        };
        for (const auto& [gain, percent] : gains)
        {
            gain->prepare (sampleRate);
            gain->setTargetAndSnap (toPercent (percent) / 100.0f);
        }

        atmosphereGain.prepare (sampleRate);
        atmosphereGain.setTargetAndSnap (atmosphereOn ? dbToGain (params.atmosphereGainDb->load()) : 1.0f);
    }
    delayDucker.setDepth (params.atmosphereDelayDucking->load());
    delayDucker.prepare (sampleRate);
    {
        struct AirBandSettings
        {
            float frequencyHz, q, thresholdDb, ratio, boostDb, attackMs, releaseMs;
        };

        // Band 0 follows air_mid, band 1 air_high.
        static constexpr AirBandSettings airBands[AirExciter::numBands] = {
            { 2100.0f, 0.32f, -31.4f, 2.7f, 12.65f, 2.5f, 100.0f },
            { 8550.0f, 0.64f, -41.0f, 4.6f, 20.5f, 2.5f, 100.0f },
        };

        air.prepare (sampleRate); // 44100 Hz when the rate is not positive
        for (int band = 0; band < AirExciter::numBands; ++band)
        {
            const auto& b = airBands[band];
            air.configureBand (band, b.frequencyHz, b.q, b.thresholdDb, b.ratio, b.boostDb, b.attackMs, b.releaseMs);
        }
        air.reset();
    }
    powerDrive.prepare (sampleRate);
    powerDrive.setTelephone();
    powerWidener.prepare (sampleRate);
    powerSaturator.prepare (sampleRate);
    postPowerSaturator.prepare (sampleRate);
    postPowerDrive.prepare (sampleRate);
    postPowerDrive.setTelephone();
    postPowerWidener.prepare (sampleRate);
    {
        // The first block starts where the settings are, with no fade; the units at that place are fresh.
        const int fadeSamples = (int) std::lround (pathFadeSeconds * sampleRate);
        const int channels = juce::jmax (2, getTotalNumOutputChannels());
        const bool powerOn = ! (params.powerActive->load() < 0.5f);
        powerFade.prepare (fadeSamples);
        if (powerOn)
            powerFade.setFull();
        powerPostTarget = isOn (params.powerPostAtmosphere);
        powerPlaceFade.prepare (fadeSamples);
        if (powerPostTarget)
            powerPlaceFade.setFull();
        powerPlaceRan[0] = powerOn && ! powerPostTarget;
        powerPlaceRan[1] = powerOn && powerPostTarget;
        powerPlaceReady[0] = powerPlaceReady[1] = false;
        powerGain.prepare (sampleRate);
        powerGain.setTargetAndSnap (dbToGain (params.powerGainDb->load()));
        powerWeightBuffer.setSize (3, maxBlockSize, false, false, true);
        powerDryBuffer.setSize (channels, maxBlockSize, false, false, true);

        motionFade.prepare (fadeSamples);
        if (! (params.motionActive->load() < 0.5f))
            motionFade.setFull();
        motionPresetFade.prepare (fadeSamples);
        motionFromPreset = -1;
        motionPresetBuffer.setSize (channels, maxBlockSize, false, false, true);
        motionBusFade.prepare (fadeSamples);
        if (isOn (params.motionBusMix))
            motionBusFade.setFull();
        motionGain.prepare (sampleRate);
        motionGain.setTargetAndSnap (dbToGain (params.motionGainDb->load()));
        motionBusAmount.prepare (sampleRate);
        motionBusAmount.setTargetAndSnap (juce::jlimit (0.0f, 1.0f, params.motionAmount->load() / 100.0f));
        runningMotionPreset = -1;

        spookySendFade.prepare (fadeSamples);
        if (isOn (params.stageSpookyOn))
            spookySendFade.setFull();
    }
    twinVoice.prepare (sampleRate);
    twinVoice.setTwinVoice();
    wildMotion.prepare (sampleRate);
    wildMotion.setWildMotion();
    shimmerChorus.prepare (sampleRate);
    sweep.prepare (sampleRate);
    megaphone.prepare (sampleRate);
    megaphone.setMegaphone();
    telephone.prepare (sampleRate);
    telephone.setTelephone();
    superReverb.prepare (sampleRate);
    spookyShifter.prepare (sampleRate);
    spookyReverb.prepare (sampleRate);
    spookyReverb.setRoomSize (1.0f);
    spookyReverb.setDamping (0.5f);
    spookyReverb.setWidth (1.0f);
    maleToFemale.prepare (sampleRate);
    femaleToMale.prepare (sampleRate);
    pitchCorrector.setEnabled (isNotOff (params.pitcherActive)); // a corrector that is off starts at rest
    pitchCorrector.prepare (sampleRate);

    // Keep memory that is already large enough: a second preparation must not reallocate.
    const int outputChannels = juce::jmax (2, getTotalNumOutputChannels());
    for (auto* buffer : { &spookySendBuffer, &spookyReverbBuffer, &motionDryBuffer, &pathFadeBuffer, &controlFadeBuffer })
        buffer->setSize (outputChannels, maxBlockSize, false, false, true);

    superReverb.setRoomSize (1.0f);
    superReverb.setDamping (0.5f);
    superReverb.setWidth (1.0f);

    for (auto* buffer : { &superReverbBuffer, &delaySendBuffer, &reverbSendBuffer })
        buffer->setSize (outputChannels, maxBlockSize, false, false, true);
    instrumentInputBuffer.setSize (2, maxBlockSize, false, false, true);

    instrumentChannel.prepare (sampleRate, maxBlockSize);
    instrumentChannel.reset();
    soundboard.prepareToPlay (maxBlockSize, sampleRate);

    rampBuffer.setSize (1, maxBlockSize, false, false, true);
    controlGain.prepare (sampleRate);
    controlGain.setTargetAndSnap (dbToGain (params.controlGainDb->load()));
    airGain.prepare (sampleRate);
    airGain.setTargetAndSnap (isNotOff (params.airActive) ? dbToGain (params.airGainDb->load()) : 1.0f);
    muteFade.prepare ((int) std::lround (pathFadeSeconds * sampleRate));
    if (isNotOff (params.voiceMute))
        muteFade.setFull();
    characterGain.prepare (sampleRate);
    characterGain.setTargetAndSnap (dbToGain (params.characterGainDb->load()));
    inputGain.prepare (sampleRate);
    inputGain.setTargetAndSnap (dbToGain (params.inputGainDb->load()));
    outputGain.prepare (sampleRate);
    outputGain.setTargetAndSnap (dbToGain (params.outputGainDb->load()));

    preparedBlockSize = maxBlockSize;
}

void VelmorAudioProcessor::releaseResources()
{
    soundboard.releaseResources();
    linearPhaseEq.reset();
}

//==============================================================================
int VelmorAudioProcessor::controlLatencySamples() const
{
    return static_cast<int> (oversampling.getLatencyInSamples()) + (denoiserInUse.load() ? AiDenoiser::latencySamples : 0);
}

int VelmorAudioProcessor::computeLatencySamples() const
{
    int latency = controlLatencySamples();

    if (qualityMode.load() == 1)
        latency += linearPhaseEq.getLatencySamples();

    return latency;
}

void VelmorAudioProcessor::reportLatency()
{
    const juce::ScopedLock sl (latencyReportLock);
    setLatencySamples (computeLatencySamples()); // notifies the host only when the value changed
}

void VelmorAudioProcessor::timerCallback()
{
    if (latencyChanged.exchange (false, std::memory_order_acquire))
        reportLatency();
}

bool VelmorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void VelmorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (holdsValidText (data, sizeInBytes))
    {
        if (auto xml = getXmlFromBinary (data, sizeInBytes))
        {
            if (xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
            {
                auto state = juce::ValueTree::fromXml (*xml);

                for (auto child : state)
                {
                    keepFirstOfEachProperty (child);

                    if (! child.hasProperty ("value"))
                        continue;

                    // A value that is not a finite number would reach the audio path as NaN: such a
                    // parameter takes its default instead.
                    const auto value = static_cast<double> (child.getProperty ("value"));
                    if (! std::isfinite (value))
                    {
                        child.removeProperty ("value", nullptr);
                        continue;
                    }

                    // Outside its range or between its steps, the parameter holds the nearest legal
                    // value; the state keeps that one, so that what is saved next is what plays.
                    if (auto* parameter = apvts.getParameter (child.getProperty ("id").toString()))
                    {
                        const auto& range = parameter->getNormalisableRange();
                        const auto held = range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, value));
                        if (static_cast<double> (held) != value)
                            child.setProperty ("value", static_cast<double> (held), nullptr);
                    }
                }

                apvts.replaceState (state);
            }
        }
    }

    stateInitialised = true;
}

//==============================================================================
void VelmorAudioProcessor::setQualityMode (int newMode)
{
    // Memory and file agree: what the reader would make of the value is what is kept.
    newMode = sanitiseIntSetting (newMode, 1);

    if (newMode == qualityMode.load())
        return;

    qualityMode = newMode;
    writeStoreFile (getQualityModeSettingsFile(), juce::String (newMode));
    reportLatency();
    linearPhaseEq.requestRebuild();
}

void VelmorAudioProcessor::setGlobalHotkeysEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == globalHotkeysEnabled)
        return;

    globalHotkeysEnabled = shouldBeEnabled;
    hotkeys.setGlobalHookEnabled (shouldBeEnabled);
    writeStoreFile (getGlobalHotkeysSettingsFile(), shouldBeEnabled ? "1" : "0");
}

void VelmorAudioProcessor::setInputSource (int source)
{
    // Memory and file agree: what the reader would make of the value is what is kept.
    source = sanitiseIntSetting (source, InputSource::maxValue);
    inputSource = source;
    writeStoreFile (getInputSourceSettingsFile(), juce::String (source));
}

void VelmorAudioProcessor::setInstrumentSource (int source)
{
    source = sanitiseIntSetting (source, InputSource::maxValue);
    instrumentSource = source;
    writeStoreFile (getInstrumentSourceSettingsFile(), juce::String (source));
}

//==============================================================================
void VelmorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) VELMOR_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;

    midiLearn.processMidi (midiMessages, apvts);
    midiMessages.clear();

    // The chain is stereo; an unprepared processor passes audio through, and an empty block has nothing to do.
    if (preparedBlockSize <= 0 || buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;

    float inputPeak = -100.0f, outputPeak = -100.0f;
    const int totalSamples = buffer.getNumSamples();

    if (totalSamples <= preparedBlockSize)
    {
        processSlice (buffer, inputPeak, outputPeak);
    }
    else
    {
        // Longer than announced: work in slices of the prepared size, so no work buffer overruns.
        auto* const* channels = buffer.getArrayOfWritePointers();
        for (int start = 0; start < totalSamples; start += preparedBlockSize)
        {
            juce::AudioBuffer<float> slice (channels, buffer.getNumChannels(), start,
                                            juce::jmin (preparedBlockSize, totalSamples - start));
            processSlice (slice, inputPeak, outputPeak);
        }
    }

    inputLevelDb.store (inputPeak);
    outputLevelDb.store (outputPeak);
}

void VelmorAudioProcessor::processSlice (juce::AudioBuffer<float>& block, float& inputPeak, float& outputPeak)
{
    const int numSamples = block.getNumSamples();
    const bool standalone = wrapperType == wrapperType_Standalone;

    if (standalone)
    {
        // The raw inputs feed the instrument channel; the voice is routed in place.
        for (int ch = 0; ch < 2; ++ch)
        {
            if (block.hasBeenCleared())
                instrumentInputBuffer.clear (ch, 0, numSamples);
            else
                instrumentInputBuffer.copyFrom (ch, 0, block, ch, 0, numSamples);
        }

        routeInput (block, numSamples, inputSource.load());
        routeInput (instrumentInputBuffer, numSamples, instrumentSource.load());
    }

    inputGain.setTarget (dbToGain (params.inputGainDb->load()));
    inputGain.apply (block);
    inputPeak = juce::jmax (inputPeak, getPeakLevelDb (block));

    processControlStage (block);
    processZirlaStage (block);
    processCharacterStage (block);

    // Power runs before Air, after Atmosphere, or at both places while it moves; the first call reads its
    // settings for both.
    processPowerStage (block, false);

    processAirStage (block);
    processStageEffects (block);
    processMotionStage (block);
    processAtmosphereStage (block);

    processPowerStage (block, true);

    processStageReverbReturns (block);

    if (standalone)
        processInstrumentChannel (block);

    outputGain.setTarget (dbToGain (params.outputGainDb->load()));
    outputGain.apply (block);

    // The mute silences the voice, its effects and the instrument, but not the pads that follow. It fades
    // in and out; once whole, the block is cleared as before.
    muteFade.setOn (isNotOff (params.voiceMute));
    if (muteFade.isFull())
    {
        if (! block.hasBeenCleared())
            block.clear();
    }
    else if (! muteFade.isAtRest())
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float open = 1.0f - muteFade.next (true);
            left[i] *= open;
            right[i] *= open;
        }
    }

    soundboard.renderNextBlock (block);
    outputLimiter.process (block);
    outputPeak = juce::jmax (outputPeak, getPeakLevelDb (block));
}

//==============================================================================
void VelmorAudioProcessor::updateDenoiserLatency()
{
    const bool inUse = isOn (params.controlGateMode) && denoiser.isReady();

    if (inUse == denoiserInUse.load())
        return;

    denoiserInUse = inUse;
    latencyChanged.store (true, std::memory_order_release);
}

void VelmorAudioProcessor::processControlStage (juce::AudioBuffer<float>& block)
{
    const bool moduleOn = ! (params.controlActive->load() < 0.5f);
    const bool aiMode = isOn (params.controlGateMode);

    updateDenoiserLatency();

    gateExpander.setAmount (params.controlGateAmount->load());
    denoiser.setStrength (params.controlGateAmount->load());
    // A new curve is faded in over the one it replaces, which runs on beside it for the fade; a change
    // that comes during a fade waits for its end. While the module rests nobody hears the change.
    const int curve = juce::jlimit (0, 6, toIndex (params.controlCompressorCurve->load()));
    const bool moduleRuns = moduleOn || ! controlFade.isFull();
    if (curve != compressor.getCurve() && compressorFade.isFull())
    {
        if (moduleRuns)
        {
            outgoingCompressor = compressor;
            compressorFade.reset();
            compressorFade.setOn (true);
        }
        compressor.setCurve (curve);
    }
    for (auto* unit : { &compressor, &outgoingCompressor })
    {
        unit->setCurve (unit->getCurve());
        unit->setMacroAmount (params.controlCompressorMacro->load());
        unit->setColor (params.controlColorAmount->load());
        if (compressorFade.isFull())
            break; // the outgoing curve rests
    }
    deEsser.setAmount (params.controlDeesserAmount->load());
    deEsser.setFrequency (params.controlDeesserFreq->load());
    deEsser.setListen (isOn (params.controlDeesserListen));

    const int numSamples = block.getNumSamples();

    // The line always takes the stage's input: the bypass reads it, and the denoiser catches up from it.
    controlBypassDelay.write (block, numSamples);

    // Switching the module crossfades between it and the bypass, which line up in time.
    if (controlPath != (moduleOn ? 1 : 0))
    {
        if (controlPath >= 0)
        {
            controlFade.reset();
            controlFade.setOn (true);
        }
        controlPath = moduleOn ? 1 : 0;
    }
    const bool fading = ! controlFade.isFull();

    auto bypass = workView (controlFadeBuffer, block);
    if (fading)
        controlBypassDelay.readBehind (bypass, numSamples, controlLatencySamples());

    controlGain.setTarget (dbToGain (params.controlGainDb->load()));
    if (moduleOn || fading)
    {
        processControlModule (block, aiMode, moduleOn);
    }
    else
    {
        // Skipped, but still as late as the reported latency says. The denoiser stops with the module.
        controlBypassDelay.readBehind (block, numSamples, controlLatencySamples());
        denoiserRunning = false;
        controlRan = false;
        controlGain.snap(); // not heard
    }

    if (fading)
    {
        crossfade (bypass, block, block, numSamples, controlFade, moduleOn);

        if (! moduleOn && controlFade.isFull())
        {
            denoiserRunning = false; // faded out: the module rests from the next block on
            controlRan = false;
        }
    }
}

void VelmorAudioProcessor::processControlModule (juce::AudioBuffer<float>& block, bool aiMode, bool moduleOn)
{
    const int numSamples = block.getNumSamples();

    // The denoiser (re)starts from the recent input instead of what its delay held when it stopped. Coming
    // on with the module it lines up with the bypass that played; switched on while the module runs it
    // adds its latency, and it fades in over the plain voice. Switched off, it fades out.
    const bool denoise = aiMode && denoiser.isReady();
    if (denoise && ! denoiserRunning)
    {
        primeDenoiser (numSamples);
        denoiserRunning = true;
        if (controlRan && moduleOn)
        {
            denoiserFade.reset();
            denoiserFade.setOn (true);
        }
        else
        {
            denoiserFade.setFull();
        }
    }
    denoiserFade.setOn (denoise);
    controlRan = true;

    if (denoiserRunning)
    {
        if (denoiserFade.isFull())
        {
            denoiser.process (block);
        }
        else
        {
            auto denoised = workView (pathFadeBuffer, block);
            feedOrClear (denoised, block, true);
            denoiser.process (denoised);

            crossfade (block, denoised, block, numSamples, denoiserFade);

            denoiserRunning = ! denoiserFade.isAtRest();
        }
    }

    const int oversampledLength = oversampling.processUp (block.getReadPointer (0), block.getReadPointer (1), numSamples);
    auto* left = oversampling.getLeft();
    auto* right = oversampling.getRight();

    // Each unit over the whole block in turn: the compressor's sample i still hears the gate's sample i.
    if (! aiMode)
        gateExpander.process (left, right, oversampledLength);
    if (compressorFade.isFull())
    {
        compressor.process (left, right, oversampledLength);
    }
    else
    {
        auto* oldLeft = compressorFadeBuffer.getWritePointer (0);
        auto* oldRight = compressorFadeBuffer.getWritePointer (1);
        std::copy (left, left + oversampledLength, oldLeft);
        std::copy (right, right + oversampledLength, oldRight);
        outgoingCompressor.process (oldLeft, oldRight, oversampledLength);
        compressor.process (left, right, oversampledLength);
        for (int i = 0; i < oversampledLength; ++i)
        {
            const float w = compressorFade.next (true);
            left[i] = oldLeft[i] + w * (left[i] - oldLeft[i]);
            right[i] = oldRight[i] + w * (right[i] - oldRight[i]);
        }
    }

    float* const oversampledChannels[2] = { left, right };
    juce::AudioBuffer<float> oversampledView (oversampledChannels, 2, oversampledLength);
    deEsser.process (oversampledView);

    oversampling.processDown (block.getWritePointer (0), block.getWritePointer (1), numSamples);
    controlGain.apply (block, 2);
}

void VelmorAudioProcessor::primeDenoiser (int blockLength)
{
    // The input up to this block (which the line already holds): the denoiser's delay and the sample in
    // hand, so that its output continues the input just before now.
    auto recent = juce::AudioBuffer<float> (primeBuffer.getArrayOfWritePointers(), 2, denoiserPrimeSamples);
    controlBypassDelay.readBehind (recent, denoiserPrimeSamples, blockLength);
    denoiser.reset();
    denoiser.process (recent);
}

void VelmorAudioProcessor::processZirlaStage (juce::AudioBuffer<float>& block)
{
    const bool enabled = isNotOff (params.pitcherActive);

    pitchCorrector.setEnabled (enabled);
    pitchCorrector.setKey (juce::jlimit (0, 11, toIndex (params.pitcherKey->load())));
    pitchCorrector.setScale (toIndex (params.pitcherScale->load()));
    pitchCorrector.setRetuneSpeed (toPercent (params.pitcherRetuneSpeed->load()));
    pitchCorrector.setCorrectionAmount (toPercent (params.pitcherCorrectionAmount->load()));

    // Off, it fades out and then rests; the corrector knows when.
    if (block.getNumSamples() > 0)
        pitchCorrector.process (block);
}

void VelmorAudioProcessor::processCharacterStage (juce::AudioBuffer<float>& block)
{
    // Every setter runs (no short-circuit): each rebuilds only its own filter, and only on a change.
    bool changed = characterEq.setVoicing (toIndex (params.characterEqCurve->load()));
    changed |= characterEq.setLowGain (params.characterLowGain->load());
    changed |= characterEq.setMidGain (params.characterMidGain->load());
    changed |= characterEq.setHighGain (params.characterHighGain->load());
    changed |= characterEq.setLowCut (params.characterLowCut->load());
    changed |= characterEq.setHighCut (params.characterHighCut->load());

    const bool studioMode = qualityMode.load() == 1;

    if (changed && studioMode)
        linearPhaseEq.requestRebuild();

    const bool on = ! (params.characterActive->load() < 0.5f);
    const int path = on ? (studioMode ? characterStudioFilter : characterFilter)
                        : (studioMode ? characterStudioBypass : characterOff);
    const int numSamples = block.getNumSamples();

    // A path switched in first catches up on the recent input, so that it plays nothing from before the
    // switch; then the stage crossfades from the path it leaves, which runs on for the fade.
    if (path != characterPath)
    {
        primeCharacterPath (path);
        if (characterPath >= 0)
        {
            characterFadeFrom = characterPath;
            characterFade.reset();
            characterFade.setOn (true);
        }
        characterPath = path;
    }

    // The line always takes the stage's input: the bypassed studio path reads it, and a path switched in
    // catches up from it.
    characterBypassDelay.write (block, numSamples);

    const bool fading = ! characterFade.isFull();

    // One gain glide for the block, shared by the paths that apply the gain.
    characterGain.setTarget (dbToGain (params.characterGainDb->load()));
    if (! isFilterPath (characterPath) && ! (fading && isFilterPath (characterFadeFrom)))
        characterGain.snap(); // not heard
    const float* gains = nullptr;
    if (! characterGain.isSettled())
    {
        characterGain.fill (rampBuffer.getWritePointer (0), numSamples);
        gains = rampBuffer.getReadPointer (0);
    }

    auto previous = workView (pathFadeBuffer, block);
    if (fading)
    {
        feedOrClear (previous, block, true);
        runCharacterPath (characterFadeFrom, previous, gains);
    }

    runCharacterPath (characterPath, block, gains);

    if (fading)
        crossfade (previous, block, block, numSamples, characterFade);
}

void VelmorAudioProcessor::runCharacterPath (int path, juce::AudioBuffer<float>& block, const float* gains)
{
    switch (path)
    {
        case characterFilter:
            characterEq.process (block);
            break;

        case characterStudioFilter:
            linearPhaseEq.process (block);
            break;

        case characterStudioBypass:
            // As late as the linear-phase filter, so switching Character never moves the audio in time.
            characterBypassDelay.readBehind (block, block.getNumSamples(), linearPhaseEq.getLatencySamples());
            return;

        default:
            return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        if (gains != nullptr)
            juce::FloatVectorOperations::multiply (block.getWritePointer (ch), gains, block.getNumSamples());
        else
            block.applyGain (ch, 0, block.getNumSamples(), characterGain.getCurrent());
    }
}

void VelmorAudioProcessor::primeCharacterPath (int path)
{
    if (! isFilterPath (path))
        return;

    // The filters' memory is longest for the linear-phase one: its taps, plus one convolution piece.
    auto recent = juce::AudioBuffer<float> (primeBuffer.getArrayOfWritePointers(), 2, characterPrimeSamples);
    characterBypassDelay.copyRecent (recent, characterPrimeSamples);

    if (path == characterFilter)
    {
        characterEq.reset();
        characterEq.process (recent);
    }
    else
    {
        linearPhaseEq.process (recent);
    }
}

void VelmorAudioProcessor::processAirStage (juce::AudioBuffer<float>& block)
{
    const bool on = isNotOff (params.airActive);

    // Targets drop to 0 when off, so the added air fades out with the exciter's smoothing.
    air.setBandTargetAmount (0, on ? toPercent (params.airMid->load()) / 100.0f : 0.0f);
    air.setBandTargetAmount (1, on ? toPercent (params.airHigh->load()) / 100.0f : 0.0f);
    air.process (block);

    // The trim glides, also to unity when Air goes off.
    airGain.setTarget (on ? dbToGain (params.airGainDb->load()) : 1.0f);
    airGain.apply (block, 2);
}

void VelmorAudioProcessor::processPowerStage (juce::AudioBuffer<float>& block, bool afterAtmosphere)
{
    const int numSamples = block.getNumSamples();
    const int place = afterAtmosphere ? 1 : 0;

    // The place before Air runs first in the block: it reads the settings and works out both places' weights.
    if (place == 0)
    {
        powerPostTarget = isOn (params.powerPostAtmosphere);
        powerPreset = toIndex (params.powerPresetType->load());
        powerAmountSetting = params.powerAmount->load();
        powerIntensitySetting = params.powerIntensity->load();
        powerGain.setTarget (dbToGain (params.powerGainDb->load()));
        powerFade.setOn (! (params.powerActive->load() < 0.5f));

        const bool active = ! powerFade.isAtRest();
        if (! active)
        {
            // Off, neither a move nor the gain is heard: both take effect at once.
            powerGain.snap();
            if (powerPostTarget)
                powerPlaceFade.setFull();
            else
                powerPlaceFade.reset();
        }
        else
        {
            // A move waits until the units at the new place are full: after Atmosphere through the fade's
            // filled flag, back before Air by holding the fade on.
            powerPlaceFade.setOn (powerPostTarget || (! powerPlaceFade.isAtRest() && ! powerPlaceReady[0]));
        }

        powerPlaceRuns[0] = active && (! powerPostTarget || ! powerPlaceFade.isFull());
        powerPlaceRuns[1] = active && (powerPostTarget || ! powerPlaceFade.isAtRest());

        const auto settled = [] (const SwitchFade& fade) { return fade.isFull() || fade.isAtRest(); };
        powerMoving = active && ! (settled (powerFade) && settled (powerPlaceFade) && powerGain.isSettled());
        if (powerMoving)
        {
            auto* before = powerWeightBuffer.getWritePointer (0);
            auto* after = powerWeightBuffer.getWritePointer (1);
            auto* gains = powerWeightBuffer.getWritePointer (2);
            for (int i = 0; i < numSamples; ++i)
            {
                const float on = powerFade.next (true);
                const float post = powerPlaceFade.next (powerPlaceReady[1]);
                before[i] = on * (1.0f - post);
                after[i] = on * post;
                gains[i] = powerGain.next();
            }
        }
    }

    // Off means no unit and no gain. A place that stops leaves its units to be started from rest.
    if (! powerPlaceRuns[place])
    {
        powerPlaceRan[place] = false;
        powerPlaceReady[place] = false;
        return;
    }

    auto& saturator = place == 0 ? powerSaturator : postPowerSaturator;
    auto& drive = place == 0 ? powerDrive : postPowerDrive;
    auto& widener = place == 0 ? powerWidener : postPowerWidener;
    if (! powerPlaceRan[place])
    {
        saturator.reset();
        drive.reset();
        widener.reset();
        powerPlaceRan[place] = true;
    }

    // Presets 3, 4 and 5 have their own saturator voicings; every other value drives like preset 0. Each unit
    // fades in and out with its own switch, so a change of preset passes from one to the other in series.
    const float amount = powerAmountSetting, intensity = powerIntensitySetting;
    const bool telephoneKind = powerPreset == 1, widthKind = powerPreset == 2;
    const bool saturatorKind = ! telephoneKind && ! widthKind;
    if (saturatorKind)
        saturator.setVoicing (powerPreset >= 3 && powerPreset <= 5 ? powerPreset - 2 : 0);
    saturator.setMix (saturatorKind ? amount : 0.0f);
    saturator.setDrive (intensity);
    drive.setEnabled (telephoneKind && amount > 0.0f);
    drive.setMix (amount);
    drive.setAmount (intensity);
    widener.setEnabled (widthKind && amount > 0.0f);
    widener.setMix (amount);
    widener.setDepth (intensity);

    float weight = 1.0f;
    if (! powerMoving)
    {
        const float post = powerPlaceFade.isFull() ? 1.0f : 0.0f;
        weight = place == 1 ? post : 1.0f - post;
    }

    auto dry = workView (powerDryBuffer, block);
    if (! powerMoving && weight == 0.0f)
    {
        // Filling before a move: the units run, unheard.
        feedOrClear (dry, block, true);
        saturator.process (dry);
        drive.process (dry);
        widener.process (dry);
    }
    else if (! powerMoving)
    {
        saturator.process (block);
        drive.process (block);
        widener.process (block);
        block.applyGain (powerGain.getCurrent());
    }
    else
    {
        // Each place weighs its units against the voice, and its gain in dB: the two places' gains always
        // multiply to the one gain, wherever the stage stands.
        feedOrClear (dry, block, true);
        saturator.process (block);
        drive.process (block);
        widener.process (block);

        const auto* weights = powerWeightBuffer.getReadPointer (place);
        const auto* gains = powerWeightBuffer.getReadPointer (2);
        const int channels = dry.getNumChannels();
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = weights[i];
            const float gain = v >= 1.0f ? gains[i] : v <= 0.0f ? 1.0f : std::pow (gains[i], v);
            for (int ch = 0; ch < channels; ++ch)
            {
                const float x = dspmath::finiteOrZero (dry.getSample (ch, i));
                auto* out = block.getWritePointer (ch);
                out[i] = gain * (x + v * (out[i] - x));
            }
        }
    }

    powerPlaceReady[place] = amount <= 0.0f || (telephoneKind ? drive.isFull() : widthKind ? widener.isFull()
                                                                                          : saturator.isFull());
}

void VelmorAudioProcessor::processStageEffects (juce::AudioBuffer<float>& block)
{
    // The shifters run every block: while their mix is 0 they return at once and keep their state.
    const bool maleToFemaleOn = isOn (params.stageMaleToFemaleOn);
    maleToFemale.setPitchSemitones (12.0f);
    maleToFemale.setFormantSemitones ((params.stageMaleToFemaleAmount->load() - 50.0f) / 50.0f * 12.0f);
    maleToFemale.setMix (maleToFemaleOn ? 100.0f : 0.0f);
    maleToFemale.process (block);

    const bool femaleToMaleOn = isOn (params.stageFemaleToMaleOn);
    femaleToMale.setPitchSemitones (-12.0f);
    femaleToMale.setFormantSemitones (-(params.stageFemaleToMaleAmount->load() - 50.0f) / 50.0f * 12.0f);
    femaleToMale.setMix (femaleToMaleOn ? 100.0f : 0.0f);
    femaleToMale.process (block);

    const bool spookyOn = isOn (params.stageSpookyOn);
    spookyShifter.setPitchSemitones (0.0f);
    spookyShifter.setFormantSemitones (-5.0f);
    spookyShifter.setMix (spookyOn ? toPercent (params.stageSpookyAmount->load()) : 0.0f);
    spookyShifter.process (block);

    // The spooky reverb hears the voice as it leaves the shifter, before the lo-fi voicings, Motion and
    // Atmosphere; its send fades with the switch.
    auto spookySend = workView (spookySendBuffer, block);
    spookySendFade.setOn (spookyOn);
    if (spookySendFade.isFull() || spookySendFade.isAtRest() || block.hasBeenCleared())
    {
        feedOrClear (spookySend, block, ! spookySendFade.isAtRest());
    }
    else
    {
        const int channels = spookySend.getNumChannels();
        for (int i = 0; i < spookySend.getNumSamples(); ++i)
        {
            const float w = spookySendFade.next (true);
            for (int ch = 0; ch < channels; ++ch)
                spookySend.getWritePointer (ch)[i] = w * block.getReadPointer (ch)[i];
        }
    }

    // Each fades in and out with its switch; the amounts set only the mix.
    megaphone.setEnabled (isOn (params.stageMegaphoneOn));
    megaphone.setMix (params.stageMegaphoneAmount->load());
    megaphone.process (block);

    telephone.setEnabled (isOn (params.stageTelephoneOn));
    telephone.setMix (params.stageTelephoneAmount->load());
    telephone.process (block);
}

void VelmorAudioProcessor::processMotionStage (juce::AudioBuffer<float>& block)
{
    // Off, once faded out, skips the whole stage: the units start from rest when it comes back.
    motionFade.setOn (! (params.motionActive->load() < 0.5f));
    if (motionFade.isAtRest())
    {
        runningMotionPreset = -1;
        return;
    }

    const int preset = toIndex (params.motionPresetType->load());
    const float amount = params.motionAmount->load();
    const float intensity = params.motionIntensity->load();

    // A doubler, chorus or phaser that starts again after a pause must not replay what is left in its memory.
    if (runningMotionPreset < 0)
    {
        twinVoice.reset();
        wildMotion.reset();
        shimmerChorus.reset();
        sweep.reset();
        runningMotionPreset = preset;
        motionFromPreset = -1;
    }
    else if (preset != runningMotionPreset && motionFromPreset < 0)
    {
        // A new preset starts from rest on a copy of the voice; once it is full the stage crossfades to it
        // from the old one, which then rests. A change during the crossfade waits for its end.
        motionFromPreset = runningMotionPreset;
        runningMotionPreset = preset;
        motionPresetFade.reset();
        motionPresetFade.setOn (true);
    }

    // The playing units get the amount as their mix; the others rest.
    const auto mixOf = [&] (int unit) { return unit == runningMotionPreset || unit == motionFromPreset ? amount : 0.0f; };
    twinVoice.setMix (mixOf (0));
    twinVoice.setAmount (intensity);
    wildMotion.setMix (mixOf (1));
    wildMotion.setAmount (intensity);
    shimmerChorus.setMix (mixOf (2));
    shimmerChorus.setDepth (intensity);
    sweep.setMix (mixOf (3));
    sweep.setFeedback (intensity);

    // Runs a unit, and tells whether it plays its whole part: full, or at rest since its settings pass the voice.
    const auto runUnit = [this] (int unit, juce::AudioBuffer<float>& audio)
    {
        switch (unit)
        {
            case 0: twinVoice.process (audio); return twinVoice.isFull() || twinVoice.isAtRest();
            case 1: wildMotion.process (audio); return wildMotion.isFull() || wildMotion.isAtRest();
            case 2: shimmerChorus.process (audio); return shimmerChorus.isFull() || shimmerChorus.isAtRest();
            case 3: sweep.process (audio); return sweep.isFull() || sweep.isAtRest();
            default: return true;
        }
    };

    motionBusFade.setOn (isOn (params.motionBusMix));
    motionBusAmount.setTarget (juce::jlimit (0.0f, 1.0f, amount / 100.0f));
    motionGain.setTarget (dbToGain (params.motionGainDb->load()));

    const int numSamples = block.getNumSamples();
    const bool fading = ! motionFade.isFull();
    const bool bus = ! motionBusFade.isAtRest();
    auto dry = workView (motionDryBuffer, block);
    if (fading || bus)
        feedOrClear (dry, block, true);

    if (motionFromPreset < 0)
    {
        runUnit (runningMotionPreset, block);
    }
    else
    {
        auto incoming = workView (motionPresetBuffer, block);
        feedOrClear (incoming, block, true);
        runUnit (motionFromPreset, block);
        // Until the new unit is full, the old one plays on.
        if (runUnit (runningMotionPreset, incoming))
            crossfade (block, incoming, block, numSamples, motionPresetFade);

        // Faded out, the old unit rests: it starts from rest if it comes back.
        if (motionPresetFade.isFull())
        {
            switch (motionFromPreset)
            {
                case 0: twinVoice.reset(); break;
                case 1: wildMotion.reset(); break;
                case 2: shimmerChorus.reset(); break;
                case 3: sweep.reset(); break;
                default: break;
            }
            motionFromPreset = -1;
        }
    }

    // As a bus send the unit's output is added on top of the unchanged voice: that is its output at
    // mix = amount plus amount × the voice, so the mode switch fades that share in or out.
    if (! bus)
    {
        motionBusAmount.snap();
    }
    else if (motionBusFade.isFull() && motionBusAmount.isSettled())
    {
        addScaled (block, dry, motionBusAmount.getCurrent());
    }
    else
    {
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        const auto* dryLeft = dry.getReadPointer (0);
        const auto* dryRight = dry.getReadPointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float share = motionBusFade.next (true) * motionBusAmount.next();
            left[i] += share * dryLeft[i];
            right[i] += share * dryRight[i];
        }
    }

    motionGain.apply (block);

    if (fading)
        crossfade (dry, block, block, numSamples, motionFade);
}

void VelmorAudioProcessor::processAtmosphereStage (juce::AudioBuffer<float>& block)
{
    const bool moduleOff = params.atmosphereActive->load() < 0.5f;
    const bool reverbOn = isOn (params.atmosphereReverbOn);
    const bool delayOn = isOn (params.atmosphereDelayOn);
    const float lowCut = params.atmosphereLowCut->load();
    const float highCut = params.atmosphereHighCut->load();

    // Pushed every block; the core redesigns only what changed.
    atmosphereReverb.setDecayTime (params.atmosphereReverbDecay->load());
    const auto voicing = getReverbCurveVoicing (toIndex (params.atmosphereReverbCurve->load()));
    atmosphereReverb.setDamping (voicing.damping);
    atmosphereReverb.setWidth (voicing.width);
    atmosphereReverb.setTone (voicing.lowShelfDb, voicing.highShelfDb, voicing.lowPassHz);

    // A switched-off send fades to silence, but the reverb keeps running, so its tail rings out.
    auto reverbSend = workView (reverbSendBuffer, block);
    feedSend (reverbSend, block, reverbSendFade, reverbOn && ! moduleOff);
    reverbSendInputLevelDb.store (getPeakLevelDb (reverbSend));

    atmosphereReverb.process (reverbSend);
    reverbSendCuts.setLowCut (lowCut);
    reverbSendCuts.setHighCut (highCut);
    reverbSendCuts.process (reverbSend);
    reverbDucker.setDepth (params.atmosphereReverbDucking->load());
    reverbDucker.process (block, reverbSend); // keyed by the voice before any return
    reverbSendOutputLevelDb.store (getPeakLevelDb (reverbSend));

    reverbReturnGain.setTarget (toPercent (params.atmosphereReverbAmount->load()) / 100.0f);
    reverbReturnGain.addScaled (block, reverbSend);

    static constexpr float divisionBeats[] = { 2.0f, 1.0f, 0.5f, 0.25f }; // 1/2, 1/4, 1/8, 1/16
    const int division = juce::jlimit (0, 3, toIndex (params.atmosphereDelayRate->load()));
    echoDelay.setDelayMs (60000.0f / params.atmosphereBpm->load() * divisionBeats[division]);
    echoDelay.setPingPong (isOn (params.atmosphereDelayStereo));

    // The delay send carries the reverb return too, so the echo repeats the reverb.
    auto delaySend = workView (delaySendBuffer, block);
    feedSend (delaySend, block, delaySendFade, delayOn && ! moduleOff);
    delaySendInputLevelDb.store (getPeakLevelDb (delaySend));

    echoDelay.process (delaySend);
    delaySendCuts.setLowCut (lowCut);
    delaySendCuts.setHighCut (highCut);
    delaySendCuts.process (delaySend);
    delayDucker.setDepth (params.atmosphereDelayDucking->load());
    delayDucker.process (block, delaySend);
    delaySendOutputLevelDb.store (getPeakLevelDb (delaySend));

    delayReturnGain.setTarget (toPercent (params.atmosphereDelayAmount->load()) / 100.0f);
    delayReturnGain.addScaled (block, delaySend);

    // Tails of a switched-off module reach the output without its gain.
    atmosphereGain.setTarget (moduleOff ? 1.0f : dbToGain (params.atmosphereGainDb->load()));
    atmosphereGain.apply (block);
}

// A send feeds the source while its switch is on and silence at rest; in between, the source under the
// switch's raised-cosine fade.
void VelmorAudioProcessor::feedSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& source,
                                     SwitchFade& fade, bool on) noexcept
{
    fade.setOn (on);
    const bool settled = fade.isFull() || fade.isAtRest();
    feedOrClear (send, source, ! settled || fade.isFull());
    if (settled)
        return;

    constexpr int chunk = 64;
    float weights[chunk];
    for (int start = 0; start < send.getNumSamples(); start += chunk)
    {
        const int n = juce::jmin (chunk, send.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
            weights[i] = fade.next (true);
        for (int ch = 0; ch < send.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (send.getWritePointer (ch, start), weights, n);
    }
}

void VelmorAudioProcessor::processStageReverbReturns (juce::AudioBuffer<float>& block)
{
    // Both reverbs run every block, so switching an effect off lets its tail fade at the current amount.
    auto superSend = workView (superReverbBuffer, block);
    feedSend (superSend, block, superReverbSendFade, isOn (params.stageSuperReverbOn));
    superReverb.process (superSend);
    superReverbReturnGain.setTarget (toPercent (params.stageSuperReverbAmount->load()) / 100.0f);
    superReverbReturnGain.addScaled (block, superSend);

    auto spookyWet = workView (spookyReverbBuffer, block);
    feedOrClear (spookyWet, workView (spookySendBuffer, block), true);
    spookyReverb.process (spookyWet);
    spookyReverbReturnGain.setTarget (toPercent (params.stageSpookyAmount->load()) / 100.0f);
    spookyReverbReturnGain.addScaled (block, spookyWet);
}

void VelmorAudioProcessor::processInstrumentChannel (juce::AudioBuffer<float>& block)
{
    if (instrumentInputBuffer.getNumChannels() < 2)
        return;

    auto& channel = instrumentChannel;
    const bool on = isOn (params.instrumentOn);

    channel.setOn (on);
    channel.setEqActive (isOn (params.instrumentEqActive));
    channel.setPreampActive (isOn (params.instrumentPreampActive));
    channel.setEqCategory (juce::jlimit (0, InstrumentChannel::numEqCategories - 1, toIndex (params.instrumentEqCategory->load())));
    for (int band = 0; band < ParamIDs::numInstrumentEqBands; ++band)
        channel.setEqBandGain (band, params.instrumentEqBandGain[band]->load());
    channel.setReverbMix (params.instrumentReverbMix->load());
    channel.setVolume (params.instrumentVolume->load());
    channel.setPreampDrive (toPercent (params.instrumentPreampGain->load()));
    channel.setPreampBass (params.instrumentPreampBass->load());
    channel.setPreampMid (params.instrumentPreampMid->load());
    channel.setPreampTreble (params.instrumentPreampTreble->load());
    channel.setPreampLevel (params.instrumentPreampLevel->load());
    channel.setReverbAlgorithm (juce::jlimit (0, 8, toIndex (params.instrumentReverbAlgorithm->load())));
    channel.setReverbDecay (toPercent (params.instrumentReverbDecay->load()));
    channel.setReverbParam1 (toPercent (params.instrumentReverbParam1->load()));
    channel.setReverbParam2 (toPercent (params.instrumentReverbParam2->load()));
    channel.setReverbParam3 (toPercent (params.instrumentReverbParam3->load()));

    // Switched off, the channel fades out before it rests; at rest it returns at once.
    channel.process (block, instrumentInputBuffer, block, block.getNumSamples());
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmorAudioProcessor();
}
