/*
 * Shows the character EQ as a response curve above three gain sliders and a two-ended slider for
 * the cuts. The sliders write to the parameters and a 33 ms timer reads the parameters back, so
 * the curve follows user moves and automation alike. Attachments bind the gain sliders; the cut
 * slider spans two parameters and is synchronised by hand, through its change callback one way and
 * the timer the other. Painting the curve computes the whole response anew, so the timer asks for
 * a repaint only when a value differs.
 */
#include "CharacterContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"
#include "ui/panels/PlainParameterAccess.h"

#include <cmath>

namespace
{
const juce::Colour characterModuleColour { 0xff25b0e9 };

// The curve is drawn at the rate the audio path's design is checked at; the shape barely moves with it.
constexpr double curveSampleRate = 48000.0;

// Whole hertz below 1000, otherwise kilohertz with one decimal and a trailing ".0" dropped: 180
// gives "180Hz", 2500 gives "2.5kHz", 5000 gives "5kHz".
juce::String formatFrequency (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + "Hz";
    auto kilo = juce::String (hz / 1000.0f, 1);
    if (kilo.endsWith (".0"))
        kilo = kilo.dropLastCharacters (2);
    return kilo + "kHz";
}
} // namespace

// Built once, on the first call. The points are spaced evenly in pitch rather than in hertz: the
// first is 20 Hz, the last 20 * 1000 = 20 kHz, and halfway lies about 632 Hz. Dividing by size - 1
// is what puts the last point exactly on the upper end.
const CharacterEq::ResponseCurve& CharacterEqCurve::getFrequencies()
{
    static const auto frequencies = []
    {
        CharacterEq::ResponseCurve f {};
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = 20.0f * std::pow (1000.0f, (float) i / (float) (f.size() - 1));
        return f;
    }();
    return frequencies;
}

// Returns one level in dB for each entry of getFrequencies(), in the same order; paint() relies on
// the matching indices.
CharacterEq::ResponseCurve CharacterEqCurve::computeLevels() const
{
    // The audio path's own design: gains limited to its range, so no band is ever designed from a
    // factor of zero.
    return CharacterEq::computeResponseCurve (curveIndex, lowGain, midGain, highGain, juce::jlimit (0.0f, 1.0f, lowCut),
                                              juce::jlimit (0.0f, 1.0f, highCut), curveSampleRate, getFrequencies());
}

void CharacterEqCurve::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Colour fillTop (0xff15171c), fillBottom (0xff0b0c0f);
    g.setGradientFill (juce::ColourGradient (fillTop, 0.0f, 0.0f, fillBottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    const float pw = juce::jmax (w - 2.0f, 0.0f);
    float ph = juce::jmax (h - 2.0f, 0.0f);
    // Reserves up to 14 pixels below the plot for the frequency captions. Taking the smaller value
    // keeps the height from going negative.
    ph -= juce::jmin (ph, 14.0f);
    // A plot too small to read shows just its background.
    if (pw < 40.0f || ph < 24.0f)
        return;

    // Undoes the spacing of getFrequencies(), so its points land at equal steps across the plot:
    // 20 Hz at x = 1, 20 kHz at pw + 1.
    const auto frequencyToX = [pw] (float f) { return 1.0f + pw * std::log (f / 20.0f) / std::log (1000.0f); };
    // Zero dB sits in the middle and the scale ends at 14 dB either way, leaving room beyond the
    // 12 dB lines. With ph = 114, 0 dB is at y = 58 and +12 dB at about 9. Deeper cuts are held at
    // the bottom edge.
    const auto gainToY = [ph] (float db) { return (ph / 2.0f + 1.0f) - (juce::jlimit (-14.0f, 14.0f, db) / 14.0f) * ph / 2.0f; };
    const float gridFrequencies[] = { 180.0f, 1000.0f, 5000.0f };

    g.setColour (juce::Colour (0xff1f2128));
    for (const float db : { -12.0f, 12.0f })
        g.fillRect (1.0f, (float) juce::roundToInt (gainToY (db)), pw, 1.0f);
    g.setColour (juce::Colour (0xff2b2e37));
    for (const float f : gridFrequencies)
        g.fillRect ((float) juce::roundToInt (frequencyToX (f)), 1.0f, 1.0f, ph);
    g.setColour (juce::Colour (0xff3a3d47));
    g.fillRect (1.0f, (float) juce::roundToInt (ph / 2.0f + 1.0f), pw, 1.0f);

    g.setFont (getUiFont (9.0f));
    // The text crosses a gradient, so its colour is chosen against both ends.
    g.setColour (getLegibleTextColour (getThemeMutedTextColour(), fillTop, fillBottom));
    g.drawText ("12 dB", juce::Rectangle<float> (5.0f, gainToY (12.0f) + 1.0f, 34.0f, 10.0f), juce::Justification::centredLeft);
    g.drawText ("0 dB", juce::Rectangle<float> (5.0f, gainToY (0.0f) - 10.0f, 34.0f, 10.0f), juce::Justification::centredLeft);
    g.drawText ("-12 dB", juce::Rectangle<float> (5.0f, gainToY (-12.0f) - 10.0f, 34.0f, 10.0f), juce::Justification::centredLeft);
    for (const float f : gridFrequencies)
    {
        // Keeps the 44 pixel caption box inside the plot by limiting its centre, then steps back
        // 22 to the left edge. With pw = 60, 180 Hz falls near x = 20; the centre moves to 23 and
        // the box starts at 1.
        const float x = juce::jmax (23.0f, juce::jmin (frequencyToX (f), pw + 1.0f - 22.0f)) - 22.0f;
        g.drawText (formatFrequency (f), juce::Rectangle<float> (x, ph + 3.0f, 44.0f, 11.0f), juce::Justification::centred);
    }

    const auto& frequencies = getFrequencies();
    const auto levels = computeLevels();
    juce::Path curvePath;
    curvePath.startNewSubPath (frequencyToX (frequencies[0]), gainToY (levels[0]));
    for (size_t i = 1; i < levels.size(); ++i)
        curvePath.lineTo (frequencyToX (frequencies[i]), gainToY (levels[i]));

    // Closed on a copy, through the two bottom corners. The curve itself stays open, otherwise the
    // strokes would also outline the sides and the bottom.
    auto fillPath = curvePath;
    fillPath.lineTo (pw + 1.0f, ph + 1.0f);
    fillPath.lineTo (1.0f, ph + 1.0f);
    fillPath.closeSubPath();

    const auto accent = getThemeAccentColour();
    const juce::PathStrokeType glow (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The clip stops the wide glow from spilling over the border and captions; the saved state
    // lifts it again on return.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (1, 1, juce::roundToInt (pw), juce::roundToInt (ph));
    g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 56), 0.0f, 1.0f, accent.withAlpha ((juce::uint8) 5),
                                             0.0f, ph + 1.0f, false));
    g.fillPath (fillPath);
    g.setColour (accent.withAlpha ((juce::uint8) 46));
    // The faint wide stroke goes first so that the sharp line lies on top of it.
    g.strokePath (curvePath, glow);
    g.setColour (accent);
    g.strokePath (curvePath, line);
}

CharacterContent::CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
{
    addAndMakeVisible (curve);
    // These pointers lead to live atomic values in plain units, owned by the parameter state,
    // which must outlive this component. An unknown ID gives null, which refreshCurve() checks
    // for.
    curveValue = parameters.getRawParameterValue (ParamIDs::characterEqCurve);
    lowGainValue = parameters.getRawParameterValue (ParamIDs::characterLowGain);
    midGainValue = parameters.getRawParameterValue (ParamIDs::characterMidGain);
    highGainValue = parameters.getRawParameterValue (ParamIDs::characterHighGain);
    lowCutValue = parameters.getRawParameterValue (ParamIDs::characterLowCut);
    highCutValue = parameters.getRawParameterValue (ParamIDs::characterHighCut);

    // Holds references into the component and lives only as long as the constructor.
    struct Band
    {
        RightPressSafeSlider& slider;
        juce::Label& label;
        const char* caption;
        const juce::String& paramID;
        const char* help;
    };
    const Band bands[] = {
        { lowSlider, lowLabel, "Low", ParamIDs::characterLowGain, "Low band -- boosts or cuts low frequencies" },
        { midSlider, midLabel, "Mid", ParamIDs::characterMidGain, "Mid band -- boosts or cuts midrange frequencies" },
        { highSlider, highLabel, "High", ParamIDs::characterHighGain, "High band -- boosts or cuts high frequencies" },
    };

    for (const auto& band : bands)
    {
        auto& slider = band.slider;
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (-12.0, 12.0, 0.0);
        enablePercentagePopup (slider);
        addAndMakeVisible (slider);

        band.label.setText (band.caption, juce::dontSendNotification);
        band.label.setFont (juce::Font (11.0f, juce::Font::plain));
        band.label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (band.label);

        attachments.push_back (attachSlider (parameters, band.paramID, slider));
        setControlParamIds (slider, band.paramID);
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (slider, hoverTarget, band.help));
        // Capturing the reference is sound after the loop ends: it names the member slider, not
        // the table entry. The notification passes the reset on to the attachment.
        resetListeners.push_back (std::make_unique<RightClickReset> (slider, [&slider]
        {
            slider.setValue (0.0, juce::sendNotificationAsync);
        }));
    }

    cutSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    cutSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    cutSlider.setRange (0.0, 1.0, 0.0);
    addAndMakeVisible (cutSlider);
    setRangeControlParamIds (cutSlider, ParamIDs::characterLowCut, ParamIDs::characterHighCut);
    enablePercentagePopup (cutSlider);
    lowCutParam = parameters.getParameter (ParamIDs::characterLowCut);
    highCutParam = parameters.getParameter (ParamIDs::characterHighCut);
    if (lowCutValue != nullptr && highCutValue != nullptr)
    {
        const double lo = lowCutValue->load(), hi = highCutValue->load();
        // Set without notification and before the callback exists, so opening the panel writes
        // nothing to the parameters.
        cutSlider.setMinAndMaxValues (juce::jmin (lo, hi), juce::jmax (lo, hi), juce::dontSendNotification);
    }
    // Moving either thumb writes both parameters. If automation had crossed them, the user's next
    // move therefore stores them in order, the smaller as low cut.
    cutSlider.onValueChange = [this]
    {
        if (lowCutParam != nullptr)
            writePlainValue (lowCutParam, (float) cutSlider.getMinValue());
        if (highCutParam != nullptr)
            writePlainValue (highCutParam, (float) cutSlider.getMaxValue());
    };
    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (cutSlider, hoverTarget,
                                                                       "Low/High cut -- filters everything outside this range"));
    cutResetListener = attachRangeSliderReset (cutSlider, 0.0, 1.0);

    lowCutLabel.setText ("Low Cut", juce::dontSendNotification);
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setText ("High Cut", juce::dontSendNotification);
    highCutLabel.setJustificationType (juce::Justification::centredRight);
    for (auto* label : { &lowCutLabel, &highCutLabel })
    {
        label->setFont (juce::Font (11.0f, juce::Font::plain));
        addAndMakeVisible (label);
    }

    addThemeListener (this);
    // Colours and curve are set up at once rather than at the first theme change or timer tick.
    applyThemeColours();
    startTimer (33);
    refreshCurve();
}

CharacterContent::~CharacterContent()
{
    // Theme and timer callbacks end before the helpers are released, and the helpers go before the
    // sliders they refer to.
    removeThemeListener (this);
    stopTimer();
    cutResetListener.reset();
    resetListeners.clear();
    hoverAttachments.clear();
    attachments.clear();
}

// Copies the current values into the curve and repaints it if one of them differs. If a parameter
// is missing, the curve keeps what it had. Exact float comparison is enough, as both sides hold
// copies of the same stored value.
void CharacterContent::refreshCurve()
{
    if (curveValue == nullptr || lowGainValue == nullptr || midGainValue == nullptr || highGainValue == nullptr
        || lowCutValue == nullptr || highCutValue == nullptr)
        return;

    // The choice is stored as a float, so it is rounded to get the index.
    const int index = juce::roundToInt (curveValue->load());
    const float low = lowGainValue->load(), mid = midGainValue->load(), high = highGainValue->load();
    const float lo = lowCutValue->load(), hi = highCutValue->load();

    if (index == curve.curveIndex && low == curve.lowGain && mid == curve.midGain && high == curve.highGain
        && lo == curve.lowCut && hi == curve.highCut)
        return;

    curve.curveIndex = index;
    curve.lowGain = low;
    curve.midGain = mid;
    curve.highGain = high;
    curve.lowCut = lo;
    curve.highCut = hi;
    curve.repaint();
}

void CharacterContent::timerCallback()
{
    // Runs before the drag check below, so the curve keeps moving while the user drags a cut.
    refreshCurve();

    // The user's drag is never disturbed.
    if (cutSlider.isMouseButtonDown() || lowCutParam == nullptr || highCutParam == nullptr)
        return;

    const double lo = readPlainValue (lowCutParam);
    const double hi = readPlainValue (highCutParam);
    if (juce::approximatelyEqual (cutSlider.getMinValue(), lo) && juce::approximatelyEqual (cutSlider.getMaxValue(), hi))
        return;

    // Sorted, so that automation that crosses the cuts shows them in order; the parameters keep theirs.
    const double low = juce::jlimit (0.0, 1.0, juce::jmin (lo, hi)), high = juce::jlimit (0.0, 1.0, juce::jmax (lo, hi));
    // Crossed parameters never pass the first test. With low cut 0.7 and high cut 0.3 the slider
    // already shows 0.3 to 0.7, and without this second test it would be set and repainted on each
    // tick.
    if (juce::approximatelyEqual (cutSlider.getMinValue(), low) && juce::approximatelyEqual (cutSlider.getMaxValue(), high))
        return;
    // A notification here would run onValueChange and write the sorted values back over the
    // automation.
    cutSlider.setMinAndMaxValues (low, high, juce::dontSendNotification);
    cutSlider.repaint();
}

void CharacterContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The curve needs no colours passed in: it asks the theme for them whenever it paints.
    applyThemeColours();
    repaint();
}

void CharacterContent::applyThemeColours()
{
    for (auto* label : { &lowLabel, &midLabel, &highLabel, &lowCutLabel, &highCutLabel })
        label->setColour (juce::Label::textColourId, getThemeLabelTextColour());

    const bool moduleColours = currentThemeIndex() == ThemeIndex::nubri;
    for (auto* slider : { &lowSlider, &midSlider, &highSlider })
    {
        if (moduleColours)
            slider->setColour (juce::Slider::rotarySliderFillColourId, characterModuleColour);
        else
            slider->removeColour (juce::Slider::rotarySliderFillColourId);
        slider->repaint();
    }
}

void CharacterContent::resized()
{
    for (auto* label : { &lowLabel, &midLabel, &highLabel, &lowCutLabel, &highCutLabel })
        setStaticText (*label);

    const int width = getWidth(), height = getHeight();
    auto area = getLocalBounds();

    // Takes 30 percent of the height within limits: 300 gives 104, 400 gives 120 and 600 gives
    // 170. The next line keeps the strip from exceeding the component.
    const int ch = juce::jlimit (104, 170, (int) ((float) height * 0.3f));
    const auto curveStrip = area.removeFromTop (juce::jmin (ch, height));
    curve.setBounds (curveStrip.reduced (6, 0));

    area.removeFromTop (8);
    // Ends the bands 106 pixels above the bottom, clear of the cut controls. At a height of 400
    // they start at 128 and are 166 high, split into 152 for the slider and 14 for its caption.
    const int bandHeight = juce::jmax (area.getHeight() - 106, 0);
    const int bandY = area.getY();

    const int c1 = juce::jmin (width, width / 3);
    const int c2 = juce::jmin (width - c1, width / 3);
    // The last column takes the rounding remainder, so the three fill the width: 320 splits into
    // 106, 106 and 108.
    const int c3 = width - c1 - c2;
    const int columnX[] = { 0, c1, c1 + c2 };
    const int columnW[] = { c1, c2, c3 };
    juce::Slider* sliders[] = { &lowSlider, &midSlider, &highSlider };
    juce::Label* labels[] = { &lowLabel, &midLabel, &highLabel };
    for (int i = 0; i < 3; ++i)
    {
        labels[i]->setBounds (columnX[i], bandY + juce::jmax (bandHeight - 14, 0), columnW[i], juce::jmin (14, bandHeight));
        sliders[i]->setBounds (columnX[i] + 8, bandY, juce::jmax (columnW[i] - 16, 0), juce::jmax (bandHeight - 14, 0));
    }

    // Placed from the bottom edge, independent of the bands. The second caption takes the odd
    // pixel of an uneven width.
    lowCutLabel.setBounds (0, height - 38, width / 2, 14);
    highCutLabel.setBounds (width / 2, height - 38, width - width / 2, 14);
    cutSlider.setBounds (0, height - 24, width, 24);
}
