#include "common/TestHelpers.h"

#include <cmath>
#include <complex>
#include <functional>

using namespace velmor::test;

// Switching an effect or a path, on a steady tone: no gap (no 5 ms window more than 12 dB below the level
// before the switch), no click, and no replay (nothing of a tone the effect last heard, long before the
// switch, comes back when it is switched in again).
//
// Each case runs three phases through the processor: the effect in use on an old tone (1700 Hz), then the
// effect switched away while a new, steady harmonic tone plays (200 Hz and nine overtones: rich enough that
// a doubler's beating or a shifter's envelope leaves its level steady), then the switch under test on the
// new tone. A reference run plays the new tone throughout, so what the effects make of it anyway is told
// apart from what comes back of the old one.
namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;
constexpr double oldTone = 1700.0, newTone = 200.0;
constexpr int oldLength = 24064, quietLength = 72192, afterLength = 19200; // whole blocks: 0.5 s, 1.5 s, 0.4 s

using Setter = std::function<void (VelmorAudioProcessor&)>;

Setter set (const char* id, float value)
{
    return [id, value] (VelmorAudioProcessor& p) { setParameter (p, id, value); };
}

Setter studio (int mode)
{
    return [mode] (VelmorAudioProcessor& p) { p.setQualityMode (mode); };
}

Setter both (Setter a, Setter b)
{
    return [a, b] (VelmorAudioProcessor& p) { a (p); b (p); };
}

struct SwitchCase
{
    const char* name;
    juce::AudioProcessor::WrapperType shell;
    Setter base;     // the settings of the whole run
    Setter effectOn; // the state under test
    Setter effectOff;
    double shift;    // where the effect moves a tone's pitch (the old tone is looked for there)
};

// Hann-windowed amplitude of one frequency on the left channel.
double amplitudeDb (const juce::AudioBuffer<float>& buffer, double frequency, int start, int length)
{
    std::complex<double> sum;
    double windowSum = 0.0;
    const auto* x = buffer.getReadPointer (0);
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        sum += w * x[start + i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * (start + i) / fs);
        windowSum += w;
    }
    return 20.0 * std::log10 (2.0 * std::abs (sum) / windowSum + 1.0e-12);
}

// The largest step from one sample to the next on either channel: a click stands out above the tone's own.
float largestStep (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start + 1; i < start + length; ++i)
            largest = juce::jmax (largest, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));
    return largest;
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return 10.0 * std::log10 (energy (buffer, start, length) / (2.0 * length) + 1.0e-24);
}

juce::AudioBuffer<float> tone (double frequency, int start, int length)
{
    juce::AudioBuffer<float> audio (2, length);
    if (frequency != newTone)
    {
        fillSine (audio, frequency, fs, 0.25f, start);
        return audio;
    }

    for (int i = 0; i < length; ++i)
    {
        double sum = 0.0;
        for (int k = 1; k <= 10; ++k)
            sum += std::sin (juce::MathConstants<double>::twoPi * k * newTone * (start + i) / fs + 1.7 * k * k) / 10.0;
        audio.setSample (0, i, (float) (0.6 * sum));
        audio.setSample (1, i, (float) (0.6 * sum));
    }
    return audio;
}

void append (juce::AudioBuffer<float>& all, const juce::AudioBuffer<float>& part, int at)
{
    for (int ch = 0; ch < 2; ++ch)
        all.copyFrom (ch, at, part, ch, 0, part.getNumSamples());
}

// The whole run; withOldTone false plays the new tone in the first phase too.
juce::AudioBuffer<float> runSwitch (const SwitchCase& c, bool withOldTone)
{
    auto processor = makeProcessor (c.shell);
    // Only the stages under test shape the voice; the Atmosphere sends stay out.
    setParameter (*processor, "atmosphere_reverb_on", 0.0f);
    setParameter (*processor, "atmosphere_delay_on", 0.0f);
    setParameter (*processor, "pitcher_active", 0.0f);
    c.base (*processor);
    c.effectOn (*processor);
    processor->prepareToPlay (fs, blockSize);

    juce::AudioBuffer<float> out (2, oldLength + quietLength + afterLength);
    append (out, render (*processor, tone (withOldTone ? oldTone : newTone, 0, oldLength), blockSize), 0);
    c.effectOff (*processor);
    append (out, render (*processor, tone (newTone, oldLength, quietLength), blockSize), oldLength);
    c.effectOn (*processor);
    append (out, render (*processor, tone (newTone, oldLength + quietLength, afterLength), blockSize), oldLength + quietLength);
    processor->releaseResources();
    return out;
}

void checkSwitch (const SwitchCase& c)
{
    SCOPED_TRACE (c.name);
    const auto out = runSwitch (c, true);
    const auto reference = runSwitch (c, false);
    const int at = oldLength + quietLength;

    // No gap: 5 ms windows, 1 ms apart, over the 300 ms after the switch, against the level before it or,
    // where the effect itself is quieter, the level it settles at.
    const double before = rmsDb (out, at - 2400, 2400);
    const double settled = rmsDb (out, at + 14400, afterLength - 14400);
    ASSERT_GT (before, -30.0);
    double lowest = 0.0;
    int lowestAt = 0;
    for (int start = at; start < at + 14400; start += 48)
    {
        const double level = rmsDb (out, start, 240);
        if (start == at || level < lowest)
        {
            lowest = level;
            lowestAt = start - at;
        }
    }
    EXPECT_GT (lowest, juce::jmin (before, settled) - 12.0)
        << "before " << before << " dB, settled " << settled << " dB, lowest 5 ms window " << lowest << " dB, "
        << lowestAt << " samples after the switch";

    // No click: no step across the switch and the fade after it steeper than the tone's own, before the
    // switch or once the effect has settled.
    const float ownStep = juce::jmax (largestStep (out, at - 9600, 9600), largestStep (out, at + 14400, afterLength - 14400));
    EXPECT_LT (largestStep (out, at - 1, 14401), 2.5f * ownStep) << "the tone's own steps reach " << ownStep;

    // No replay: in 40 ms windows after the switch, the old tone (where the effect puts it) stays within what
    // was left of it in the 200 ms before the switch (a reverb's tail, which wavers) plus what the effects make
    // there of the new tone alone, or far below the voice.
    const double oldFrequency = oldTone * c.shift;
    double leftBefore = -240.0;
    for (int start = at - 9600; start < at; start += 480)
        leftBefore = juce::jmax (leftBefore, amplitudeDb (out, oldFrequency, start, 1920));
    for (int start = at; start < at + 14400; start += 480)
    {
        const double stale = amplitudeDb (out, oldFrequency, start, 1920);
        const double floor = amplitudeDb (reference, oldFrequency, start, 1920);
        const double allowed = 20.0 * std::log10 (std::pow (10.0, leftBefore / 20.0) + std::pow (10.0, floor / 20.0)) + 1.0;
        ASSERT_LT (stale, juce::jmax (allowed, before - 60.0))
            << "old tone at " << oldFrequency << " Hz, " << (start - at) << " samples after the switch; before the switch "
            << leftBefore << " dB, without it " << floor << " dB";
    }
}

const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
const auto standalone = juce::AudioProcessor::wrapperType_Standalone;
const Setter nothing = [] (VelmorAudioProcessor&) {};
const Setter quiet = both (set ("control_active", 0.0f), set ("character_active", 0.0f));

class Switching : public SettingsTest {};
} // namespace

// Studio mode in both directions, and the Character module in studio mode: the linear-phase filter, the
// delayed bypass and the ordinary filter each start from the recent input.
TEST_F (Switching, StudioModeAndCharacterNeitherGapNorReplay)
{
    const Setter characterOn = both (set ("control_active", 0.0f), set ("character_active", 1.0f));
    const Setter characterOff = quiet;

    const SwitchCase cases[] = {
        { "studio mode on, Character on", vst3, characterOn, studio (1), studio (0), 1.0 },
        { "studio mode on, Character off", vst3, characterOff, studio (1), studio (0), 1.0 },
        { "studio mode off, Character on", vst3, characterOn, studio (0), studio (1), 1.0 },
        { "studio mode off, Character off", vst3, characterOff, studio (0), studio (1), 1.0 },
        { "Character on in studio mode", vst3, both (set ("control_active", 0.0f), studio (1)),
          set ("character_active", 1.0f), set ("character_active", 0.0f), 1.0 },
        { "Character off in studio mode", vst3, both (set ("control_active", 0.0f), studio (1)),
          set ("character_active", 0.0f), set ("character_active", 1.0f), 1.0 },
        { "Character on", vst3, set ("control_active", 0.0f), set ("character_active", 1.0f),
          set ("character_active", 0.0f), 1.0 },
    };

    for (const auto& c : cases)
        checkSwitch (c);
}

// The Control module crossfades with its bypass; the denoiser's delay starts from the recent input, switched
// on in AI mode with the module or as AI mode while the module runs. Its strength is 0 here, so that it only
// delays.
TEST_F (Switching, ControlAndTheDenoiserNeitherGapNorReplay)
{
    const Setter plainControl = both (set ("character_active", 0.0f), set ("control_gate_amount", 0.0f));

    const SwitchCase cases[] = {
        { "AI mode on", vst3, both (plainControl, set ("control_active", 1.0f)), set ("control_gate_mode", 1.0f),
          set ("control_gate_mode", 0.0f), 1.0 },
        { "AI mode off", vst3, both (plainControl, set ("control_active", 1.0f)), set ("control_gate_mode", 0.0f),
          set ("control_gate_mode", 1.0f), 1.0 },
        { "Control on in AI mode", vst3, both (plainControl, set ("control_gate_mode", 1.0f)),
          set ("control_active", 1.0f), set ("control_active", 0.0f), 1.0 },
        { "Control off in AI mode", vst3, both (plainControl, set ("control_gate_mode", 1.0f)),
          set ("control_active", 0.0f), set ("control_active", 1.0f), 1.0 },
        { "Control on", vst3, plainControl, set ("control_active", 1.0f), set ("control_active", 0.0f), 1.0 },
    };

    for (const auto& c : cases)
        checkSwitch (c);
}

// The Stage shifters keep the voice going while they fill, then fade in; the Motion doubler and chorus the
// same when their amount or intensity leaves 0, and the instrument reverb's Shimmer when its amount does.
TEST_F (Switching, VoiceEffectsFadeInWithoutGapOrReplay)
{
    const Setter motion = both (quiet, set ("motion_active", 1.0f));
    const Setter instrument = both (quiet, both (set ("instrument_on", 1.0f),
                                                 both (set ("instrument_reverb_algorithm", 4.0f),
                                                       both (set ("instrument_reverb_param2", 50.0f),
                                                             set ("instrument_reverb_mix", 60.0f)))));

    const SwitchCase cases[] = {
        { "male to female on", vst3, quiet, set ("stage_male_to_female_on", 1.0f), set ("stage_male_to_female_on", 0.0f), 2.0 },
        { "female to male on", vst3, quiet, set ("stage_female_to_male_on", 1.0f), set ("stage_female_to_male_on", 0.0f), 0.5 },
        { "spooky on", vst3, both (quiet, set ("stage_spooky_amount", 60.0f)), set ("stage_spooky_on", 1.0f),
          set ("stage_spooky_on", 0.0f), 1.0 },
        { "male to female off", vst3, quiet, set ("stage_male_to_female_on", 0.0f), set ("stage_male_to_female_on", 1.0f), 1.0 },
        { "Twin Voice amount from 0", vst3, both (motion, both (set ("motion_preset_type", 0.0f), set ("motion_intensity", 50.0f))),
          set ("motion_amount", 100.0f), set ("motion_amount", 0.0f), 1.0 },
        { "Twin Voice intensity from 0", vst3, both (motion, both (set ("motion_preset_type", 0.0f), set ("motion_amount", 100.0f))),
          set ("motion_intensity", 50.0f), set ("motion_intensity", 0.0f), 1.0 },
        { "Wild Motion amount from 0", vst3, both (motion, both (set ("motion_preset_type", 1.0f), set ("motion_intensity", 50.0f))),
          set ("motion_amount", 100.0f), set ("motion_amount", 0.0f), 1.0 },
        { "Shimmer chorus amount from 0", vst3, both (motion, both (set ("motion_preset_type", 2.0f), set ("motion_intensity", 50.0f))),
          set ("motion_amount", 100.0f), set ("motion_amount", 0.0f), 1.0 },
        { "instrument Shimmer amount from 0", standalone, instrument, set ("instrument_reverb_param3", 100.0f),
          set ("instrument_reverb_param3", 0.0f), 2.0 },
    };

    for (const auto& c : cases)
        checkSwitch (c);
}

// Power and Motion switch by crossfades that keep the voice going: Power on, its move after Atmosphere, and
// a change from one of its units to another that has to fill first; Motion on, a change of preset (the new
// unit starts from rest, so nothing of what it last heard comes back) and bus mode.
TEST_F (Switching, PowerAndMotionSwitchesNeitherGapNorReplay)
{
    const Setter telephonePower = both (quiet, both (set ("power_preset_type", 1.0f),
                                                     both (set ("power_amount", 100.0f), set ("power_intensity", 60.0f))));
    const Setter motion = both (quiet, both (set ("motion_amount", 100.0f), set ("motion_intensity", 60.0f)));

    const SwitchCase cases[] = {
        { "Power on", vst3, telephonePower, set ("power_active", 1.0f), set ("power_active", 0.0f), 1.0 },
        { "Power after Atmosphere", vst3, both (telephonePower, set ("power_gain_db", 6.0f)),
          set ("power_post_atmosphere", 1.0f), set ("power_post_atmosphere", 0.0f), 1.0 },
        { "Power from Telephone to Stage Width", vst3, telephonePower, set ("power_preset_type", 2.0f),
          set ("power_preset_type", 1.0f), 1.0 },
        { "Motion on", vst3, both (motion, set ("motion_gain_db", -6.0f)), set ("motion_active", 1.0f),
          set ("motion_active", 0.0f), 1.0 },
        { "Motion from Shimmer to Sweep", vst3, motion, set ("motion_preset_type", 3.0f), set ("motion_preset_type", 2.0f), 1.0 },
        { "Motion from Sweep to Shimmer", vst3, motion, set ("motion_preset_type", 2.0f), set ("motion_preset_type", 3.0f), 1.0 },
        { "Motion bus mix on", vst3, both (motion, set ("motion_amount", 60.0f)), set ("motion_bus_mix", 1.0f),
          set ("motion_bus_mix", 0.0f), 1.0 },
    };

    for (const auto& c : cases)
        checkSwitch (c);
}
