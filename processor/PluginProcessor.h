#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "engines/HotkeyLearnEngine.h"
#include "engines/MacroEngine.h"
#include "engines/MidiLearnEngine.h"
#include "engines/SoundboardEngine.h"
#include "engines/UpdateChecker.h"

#include "dsp/AiDenoiser.h"
#include "dsp/AirExciter.h"
#include "dsp/CharacterEq.h"
#include "dsp/CurveCompressor.h"
#include "dsp/CutFilterPair.h"
#include "dsp/DeEsser.h"
#include "dsp/EchoDelay.h"
#include "dsp/ExpanderGate.h"
#include "dsp/GainRamp.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/InstrumentChannel.h"
#include "dsp/IntegerDelay.h"
#include "dsp/LinearPhaseEqualizer.h"
#include "dsp/LoFiVoiceFilter.h"
#include "dsp/OutputLimiter.h"
#include "dsp/Phaser.h"
#include "dsp/PitchCorrector.h"
#include "dsp/ReverbCore.h"
#include "dsp/Saturator.h"
#include "dsp/SidechainDucker.h"
#include "dsp/SpectralVoiceShifter.h"
#include "dsp/StereoChorus.h"
#include "dsp/StereoWidener.h"
#include "dsp/SwitchFade.h"
#include "dsp/VoiceDoubler.h"

#include "ParameterIDs.h"
#include "Realtime.h"

#include <atomic>

// The peak of a buffer over all channels and samples in dB; −100 for no channels, a buffer
// flagged clear or a zero peak.
float getPeakLevelDb (const juce::AudioBuffer<float>& buffer);

class VelmorAudioProcessor : public juce::AudioProcessor,
                             private juce::Timer
{
public:
    VelmorAudioProcessor();
    ~VelmorAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "VELMOR"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) VELMOR_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Validators and hosts list the one program by name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    int computeLatencySamples() const;

    // Settings window operations (message thread).
    void setQualityMode (int newMode);
    void setGlobalHotkeysEnabled (bool shouldBeEnabled);
    void setInputSource (int source);
    void setInstrumentSource (int source);

    //==========================================================================
    // Declaration order is construction order; destruction runs the other way.
    juce::AudioProcessorValueTreeState apvts;
    SoundboardEngine soundboard;
    MidiLearnEngine midiLearn;
    HotkeyLearnEngine hotkeys;
    MacroEngine macroEngine;
    UpdateChecker updateChecker;

    std::atomic<int> qualityMode { 0 };
    bool globalHotkeysEnabled = false;
    // Written by setStateInformation on a host thread, read by the editor on the message thread.
    std::atomic<bool> stateInitialised { false };

private:
    HalfBandOversampler oversampling;
    // Whether the audio path holds the denoiser's delay: set by the audio thread (and prepareToPlay), read
    // for the reported latency, which must follow what the audio does rather than the parameter.
    std::atomic<bool> denoiserInUse { false };

    ExpanderGate gateExpander;
    AiDenoiser denoiser;
    CurveCompressor compressor;
    CurveCompressor outgoingCompressor; // the curve being replaced, while it fades out
    SwitchFade compressorFade;
    juce::AudioBuffer<float> compressorFadeBuffer;
    DeEsser deEsser;
    CharacterEq characterEq;
    LinearPhaseEqualizer linearPhaseEq;
    ReverbCore atmosphereReverb;
    CutFilterPair reverbSendCuts;
    CutFilterPair delaySendCuts;
    // The sends' switches fade what they feed (the tails ring on); the returns' amounts and the Atmosphere
    // gain glide, the gain to 1 when the module goes off.
    SwitchFade reverbSendFade, delaySendFade, superReverbSendFade;
    GainRamp reverbReturnGain, delayReturnGain, atmosphereGain, superReverbReturnGain, spookyReverbReturnGain;

public:
    SidechainDucker reverbDucker;

private:
    EchoDelay echoDelay;

public:
    SidechainDucker delayDucker;

private:
    Saturator powerSaturator;
    AirExciter air;
    LoFiVoiceFilter powerDrive;
    StereoWidener powerWidener;
    VoiceDoubler twinVoice;
    VoiceDoubler wildMotion;
    StereoChorus shimmerChorus;
    Phaser sweep;
    // The Power units of the place after Atmosphere (the members above serve the place before Air): while the
    // stage moves, it runs at both places, each set on its own state.
    Saturator postPowerSaturator;
    LoFiVoiceFilter postPowerDrive;
    StereoWidener postPowerWidener;
    // Power on/off crossfades, and so does its move (the place weight is 1 after Atmosphere); the weights and
    // the gain are worked out once per block, at the place before Air, for both places. A place whose units
    // stopped starts them from rest.
    SwitchFade powerFade, powerPlaceFade;
    GainRamp powerGain;
    bool powerPostTarget = false, powerPlaceRuns[2] {}, powerPlaceRan[2] {}, powerPlaceReady[2] {}, powerMoving = false;
    int powerPreset = 0;
    float powerAmountSetting = 0.0f, powerIntensitySetting = 0.0f;
    juce::AudioBuffer<float> powerWeightBuffer, powerDryBuffer;
    // Motion on/off, a change of preset and bus mode crossfade; its gain and the bus's share of the dry voice
    // glide. motionFromPreset is the preset a crossfade leaves, −1 for none.
    SwitchFade motionFade, motionPresetFade, motionBusFade;
    GainRamp motionGain, motionBusAmount;
    int motionFromPreset = -1;
    juce::AudioBuffer<float> motionPresetBuffer;
    // The spooky reverb's send fades with the effect's switch.
    SwitchFade spookySendFade;
    LoFiVoiceFilter megaphone;
    LoFiVoiceFilter telephone;
    ReverbCore superReverb;
    SpectralVoiceShifter spookyShifter;
    ReverbCore spookyReverb;
    SpectralVoiceShifter maleToFemale;
    SpectralVoiceShifter femaleToMale;
    InstrumentChannel instrumentChannel;
    PitchCorrector pitchCorrector;

    juce::AudioBuffer<float> spookySendBuffer, spookyReverbBuffer, superReverbBuffer,
                             delaySendBuffer, reverbSendBuffer, instrumentInputBuffer, motionDryBuffer;

    // Bypassed paths still have to lag by the latency the processor reports for them. Both lines always hold
    // their stage's recent input, from which a path that is switched in catches up.
    IntegerDelay controlBypassDelay;
    IntegerDelay characterBypassDelay;

    // Switching paths (the Control and Character modules, studio mode, the denoiser) crossfades over this
    // time, with the path left running on a copy of the block; a path switched in first catches up on the
    // recent input.
    static constexpr double pathFadeSeconds = 0.01;
    static constexpr int characterPrimeSamples = LinearPhaseEqualizer::numTaps + 33;
    static constexpr int denoiserPrimeSamples = AiDenoiser::latencySamples + 1;
    enum CharacterPath { characterOff, characterFilter, characterStudioFilter, characterStudioBypass };
    static bool isFilterPath (int path) noexcept { return path == characterFilter || path == characterStudioFilter; }
    int characterPath = -1, characterFadeFrom = characterOff; // −1 before the first block
    SwitchFade characterFade, denoiserFade, controlFade;
    int controlPath = -1; // 1 for the module, 0 for its bypass, −1 before the first block
    bool denoiserRunning = false, controlRan = false;
    juce::AudioBuffer<float> pathFadeBuffer, controlFadeBuffer, primeBuffer;
    GainRamp characterGain;
    juce::AudioBuffer<float> rampBuffer; // one block of a gain glide that two paths share

    // The plain values the audio thread reads: one atomic load per use, no look-up by ID.
    struct ChainParameters
    {
        explicit ChainParameters (juce::AudioProcessorValueTreeState&);

        std::atomic<float>* controlGateAmount, * controlGateMode, * controlCompressorMacro, * controlColorAmount,
            * controlCompressorCurve, * controlDeesserAmount, * controlDeesserFreq, * controlDeesserListen,
            * controlGainDb, * controlActive;
        std::atomic<float>* inputGainDb, * outputGainDb, * voiceMute;
        std::atomic<float>* characterLowGain, * characterMidGain, * characterHighGain, * characterLowCut,
            * characterHighCut, * characterGainDb, * characterActive, * characterEqCurve;
        std::atomic<float>* airMid, * airHigh, * airActive, * airGainDb;
        std::atomic<float>* atmosphereReverbAmount, * atmosphereReverbDecay, * atmosphereReverbCurve,
            * atmosphereReverbOn, * atmosphereGainDb, * atmosphereActive, * atmosphereLowCut, * atmosphereHighCut,
            * atmosphereReverbDucking, * atmosphereBpm, * atmosphereDelayAmount, * atmosphereDelayRate,
            * atmosphereDelayStereo, * atmosphereDelayOn, * atmosphereDelayDucking;
        std::atomic<float>* powerAmount, * powerPostAtmosphere, * powerGainDb, * powerActive, * powerPresetType,
            * powerIntensity;
        std::atomic<float>* motionAmount, * motionIntensity, * motionBusMix, * motionGainDb, * motionActive,
            * motionPresetType;
        std::atomic<float>* stageMegaphoneOn, * stageMegaphoneAmount, * stageTelephoneOn, * stageTelephoneAmount,
            * stageSuperReverbOn, * stageSuperReverbAmount, * stageSpookyOn, * stageSpookyAmount,
            * stageMaleToFemaleOn, * stageMaleToFemaleAmount, * stageFemaleToMaleOn, * stageFemaleToMaleAmount;
        std::atomic<float>* instrumentOn, * instrumentReverbMix, * instrumentVolume, * instrumentPreampGain,
            * instrumentPreampBass, * instrumentPreampMid, * instrumentPreampTreble, * instrumentPreampLevel,
            * instrumentEqCategory, * instrumentEqActive, * instrumentPreampActive;
        std::atomic<float>* instrumentEqBandGain[ParamIDs::numInstrumentEqBands];
        std::atomic<float>* instrumentReverbAlgorithm, * instrumentReverbDecay, * instrumentReverbParam1,
            * instrumentReverbParam2, * instrumentReverbParam3;
        std::atomic<float>* pitcherKey, * pitcherScale, * pitcherRetuneSpeed, * pitcherActive,
            * pitcherCorrectionAmount;

        static constexpr int count = 92;
    };

    ChainParameters params;

public:
    OutputLimiter outputLimiter;

    // Level meters in dB (floor −100), written once per block, polled by the editor.
    std::atomic<float> inputLevelDb { -100.0f }, outputLevelDb { -100.0f },
                       reverbSendInputLevelDb { -100.0f }, reverbSendOutputLevelDb { -100.0f },
                       delaySendInputLevelDb { -100.0f }, delaySendOutputLevelDb { -100.0f };

    std::atomic<int> inputSource { 0 };
    std::atomic<int> instrumentSource { 0 };

    // The largest block the chain processes in one go; longer host blocks are cut into slices.
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    int preparedBlockSize = 0;
    // Every gain glides to a new setting, so that a knob moved in steps never steps the voice.
    GainRamp inputGain, outputGain, controlGain, airGain;
    SwitchFade muteFade;
    int runningMotionPreset = -1; // the Motion preset that ran in the last block, −1 for none

    void processSlice (juce::AudioBuffer<float>& block, float& inputPeak, float& outputPeak);
    void updateDenoiserLatency();
    void processControlStage (juce::AudioBuffer<float>& block);
    void processZirlaStage (juce::AudioBuffer<float>& block);
    void processCharacterStage (juce::AudioBuffer<float>& block);
    void runCharacterPath (int path, juce::AudioBuffer<float>& block, const float* gains);
    void primeCharacterPath (int path);
    void processControlModule (juce::AudioBuffer<float>& block, bool aiMode, bool moduleOn);
    void primeDenoiser (int blockLength);
    void processPowerStage (juce::AudioBuffer<float>& block, bool afterAtmosphere);
    void processAirStage (juce::AudioBuffer<float>& block);
    void processStageEffects (juce::AudioBuffer<float>& block);
    void processMotionStage (juce::AudioBuffer<float>& block);
    void processAtmosphereStage (juce::AudioBuffer<float>& block);
    void processStageReverbReturns (juce::AudioBuffer<float>& block);
    static void feedSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& source, SwitchFade& fade,
                          bool on) noexcept;
    void processInstrumentChannel (juce::AudioBuffer<float>& block);

    int controlLatencySamples() const;

    // The framework's latency notification locks and posts a message, so the audio thread only flags a
    // change of the denoiser's share and the timer reports it. The lock orders the reports of the
    // message thread and of prepareToPlay, so the last one always holds the current latency.
    void reportLatency();
    void timerCallback() override;
    std::atomic<bool> latencyChanged { false };
    juce::CriticalSection latencyReportLock;
    static constexpr int latencyPollMs = 15;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorAudioProcessor)
};
