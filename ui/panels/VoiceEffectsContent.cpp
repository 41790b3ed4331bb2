/*
 * Builds the voice-effects card from two columns whose rows come from the table in getEffectDefs.
 * For each entry the constructor adds a switch and a slider at the same index of two arrays, with
 * attachments, hover texts and right-click resets; resized relies on that pairing. The
 * voice-shifter column has two entries and gives the rest of its height to the Motion controls,
 * which are built separately. Changes travel between controls and parameters through the
 * attachments, so the resets only move the control.
 */
#include "VoiceEffectsContent.h"

#include "processor/ParameterIDs.h"
#include "ui/look/ControlProperties.h"
#include "ui/look/Themes.h"

namespace
{
const juce::Colour effectOnColour { 0xff1d9e75 };
// The number of effect rows above the Motion row. It must equal the number of entries
// getEffectDefs returns for voiceShifters, or the Motion row overlaps an effect or leaves a gap.
constexpr int motionEffectCount = 2;
} // namespace

// The entries appear from top to bottom in this order. A column is divided into four rows, so
// characterEffects fills it and voiceShifters leaves two rows free.
std::vector<VocalEffectDef> VocalEffectsContent::getEffectDefs (Variant variant)
{
    using namespace ParamIDs;

    if (variant == characterEffects)
        return {
            { "Megaphone", stageMegaphoneOn, stageMegaphoneAmount, "Megaphone -- boxy, shouty bullhorn character", false },
            { "Telephone", stageTelephoneOn, stageTelephoneAmount, "Telephone -- classic phone/PA-announcement character", false },
            { "Super Reverb", stageSuperReverbOn, stageSuperReverbAmount,
              "Super Reverb -- maxed-out dramatic tail for big moments", false },
            { "Spooky", stageSpookyOn, stageSpookyAmount,
              "Spooky -- deep monster character with a heavy reverb tail (stays in key)", false },
        };

    return {
        { "Male to Female", stageMaleToFemaleOn, stageMaleToFemaleAmount,
          "Male to Female -- one octave up (same notes, stays in key); the slider shifts the voice character, centre = 0", true },
        { "Female to Male", stageFemaleToMaleOn, stageFemaleToMaleAmount,
          "Female to Male -- one octave down (same notes, stays in key); the slider shifts the voice character, "
          "centre = 0, higher = deeper", true },
    };
}

VocalEffectsContent::VocalEffectsContent (Variant variantIn, HoverInfoTarget& hoverTarget,
                                          juce::AudioProcessorValueTreeState& state, MidiLearnEngine* midiLearn,
                                          HotkeyLearnEngine* hotkeys)
    : variant (variantIn)
{
    // The entries last only as long as the loop, so the reset functions capture the control's
    // pointer and a number, and nothing of def.
    for (const auto& def : getEffectDefs (variant))
    {
        auto* button = effectButtons.add (new RightPressSafeTextButton (def.name));
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, effectOnColour);
        addAndMakeVisible (button);
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (state, def.onParamId, *button));
        hoverAttachments.add (new HoverInfoAttachment (*button, hoverTarget, def.hoverText));
        // Every effect switch is off by default.
        rightClickHandlers.add (new RightClickReset (*button, [button] { button->setToggleState (false, juce::sendNotificationAsync); },
                                                     midiLearn, hotkeys, def.onParamId));

        auto* slider = effectSliders.add (new RightPressSafeSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        slider->setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (slider);
        enablePercentagePopup (*slider);
        // Nothing is added when attachSlider returns no attachment, so an index into effectSliders
        // need not fit sliderAttachments.
        if (auto attachment = attachSlider (state, def.amountParamId, *slider))
            sliderAttachments.add (attachment.release());

        juce::String sliderHover = def.name;
        // This entry is a formant one too, so it must be tested before isFormant: its slider runs
        // the other way, with deeper on the right.
        if (def.amountParamId == ParamIDs::stageFemaleToMaleAmount)
            sliderHover << " formants -- centre = 0 (natural voice), right = deeper/larger, left = brighter/smaller";
        else if (def.isFormant)
            sliderHover << " formants -- centre = 0 (natural voice), left = larger/darker, right = smaller/brighter";
        else
            sliderHover << " amount -- wet/dry blend once toggled on";
        hoverAttachments.add (new HoverInfoAttachment (*slider, hoverTarget, sliderHover));

        // The amounts' defaults: the formant centre, else fully wet.
        const double resetValue = def.isFormant ? 50.0 : 100.0;
        rightClickHandlers.add (new RightClickReset (*slider, [slider, resetValue] { slider->setValue (resetValue, juce::sendNotificationAsync); },
                                                     midiLearn, def.amountParamId));
    }

    // In the other column the Motion controls exist as members but get no parent and no
    // attachment.
    if (variant == voiceShifters)
        buildMotionRow (hoverTarget, state, midiLearn, hotkeys);
}

VocalEffectsContent::~VocalEffectsContent() = default;

// Runs once, from the constructor; a second run would add the preset names and the helpers again.
void VocalEffectsContent::buildMotionRow (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                                          MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys)
{
    motionButton.setClickingTogglesState (true);
    motionButton.setColour (juce::TextButton::buttonOnColourId, effectOnColour);
    addAndMakeVisible (motionButton);
    motionButtonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::motionActive,
                                                                                                    motionButton);
    setControlParamIds (motionButton, ParamIDs::motionActive);
    hoverAttachments.add (new HoverInfoAttachment (motionButton, hoverTarget,
                                                   "Motion on/off -- Twin Voice / Wild Motion / Shimmer / Sweep"));
    // The Motion module is on by default.
    rightClickHandlers.add (new RightClickReset (motionButton, [this] { motionButton.setToggleState (true, juce::sendNotificationAsync); },
                                                 midiLearn, hotkeys, ParamIDs::motionActive));

    // The items must be in place before the attachment is made, because it picks the item from the
    // normalised value and the item count: with four items, 1/3 times 3 gives index 1, Wild
    // Motion. Their order has to follow the parameter's values.
    motionPresetBox.addItemList ({ "Twin Voice", "Wild Motion", "Shimmer", "Sweep" }, 1);
    addAndMakeVisible (motionPresetBox);
    motionPresetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ParamIDs::motionPresetType,
                                                                                                      motionPresetBox);
    setControlParamIds (motionPresetBox, ParamIDs::motionPresetType);
    hoverAttachments.add (new HoverInfoAttachment (motionPresetBox, hoverTarget, "Motion preset"));

    struct SliderRow
    {
        juce::Slider& slider;
        const juce::String& paramID;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment;
        const char* hover;
    };
    const SliderRow rows[] = {
        { motionIntensitySlider, ParamIDs::motionIntensity, motionIntensityAttachment,
          "Intensity -- how strong the selected Motion preset's own character is; 0 is off, 50 is the classic default, "
          "100 doubles it" },
        { motionDryWetSlider, ParamIDs::motionAmount, motionDryWetAttachment,
          "Dry/Wet -- how much of the Motion effect blends with the original vocal" },
    };
    for (const auto& row : rows)
    {
        auto& slider = row.slider;
        // These sliders are members made with the default style, so the look that the effect
        // sliders get in their constructor is set here.
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (slider);
        enablePercentagePopup (slider);
        row.attachment = attachSlider (state, row.paramID, slider);
        setControlParamIds (slider, row.paramID);
        hoverAttachments.add (new HoverInfoAttachment (slider, hoverTarget, row.hover));
        // Both go back to 0, unlike the effect amounts. The pointer is to a member and so outlasts
        // the local table.
        rightClickHandlers.add (new RightClickReset (slider, [s = &slider] { s->setValue (0.0, juce::sendNotificationAsync); },
                                                     midiLearn, row.paramID));
    }

    for (auto* label : { &motionIntensityLabel, &motionDryWetLabel })
    {
        label->setFont (juce::Font (11.0f));
        label->setColour (juce::Label::textColourId, getThemeColour (Palette::labelText));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }
}

void VocalEffectsContent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int R = H / 4;
    const int Wi = juce::jmax (0, W - 8);

    for (int i = 0; i < effectButtons.size(); ++i)
    {
        // At a height of 240, R is 60 and U is 54: the first button spans 3 to 43 and its slider
        // 45 to 57. The slider is served first when space is short: with R at 16, U is 10 and the
        // slider takes it all.
        const int top = i * R + 3;
        const int U = juce::jmax (0, R - 6);
        const int s = juce::jmin (12, U);
        const int g = juce::jmin (2, U - s);
        effectButtons[i]->setBounds (4, top, Wi, U - g - s);
        effectSliders[i]->setBounds (4, top + U - s, Wi, s);
    }

    if (variant == voiceShifters)
    {
        // Kept for paint, which places the separating line by it. At a height of 240 it is 123 and
        // the area ends at 237.
        motionRowTop = motionEffectCount * R + 3;
        juce::Rectangle<int> area (4, motionRowTop, Wi, juce::jmax (0, 2 * R - 6));

        const int L = juce::jmin (58, Wi);
        auto placeRow = [L, Wi] (juce::Label& label, juce::Slider& slider, juce::Rectangle<int> row)
        {
            label.setBounds (4, row.getY(), L, row.getHeight());
            slider.setBounds (L + 4, row.getY() + (row.getHeight() - 14) / 2, Wi - L, 14);
        };

        // The slider rows are cut from the bottom first, and the button and box share what
        // remains. At a height of 240, Dry/Wet spans 219 to 237, Intensity 197 to 215, the button
        // 123 to 163 and the box 167 to 191. The box comes last, so at 200 it gets 14 of its 24
        // pixels.
        placeRow (motionDryWetLabel, motionDryWetSlider, area.removeFromBottom (18));
        area.removeFromBottom (4);
        placeRow (motionIntensityLabel, motionIntensitySlider, area.removeFromBottom (18));
        area.removeFromBottom (6);

        motionButton.setBounds (area.removeFromTop (juce::jmax (0, R - 20)));
        area.removeFromTop (4);
        motionPresetBox.setBounds (area.removeFromTop (24));
    }

    repaint();
}

// motionRowTop is 0 until the first resized and at least 3 after it. The line lies 3 pixels above
// it, on the border between the second effect row and Motion: 120 at a height of 240.
void VocalEffectsContent::paint (juce::Graphics& g)
{
    if (variant != voiceShifters || motionRowTop <= 0)
        return;

    g.setColour (getThemeColour (Palette::outline));
    g.fillRect (6, motionRowTop - 3, getWidth() - 12, 1);
}

VoiceEffectsContent::VoiceEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state,
                                          MidiLearnEngine* midiLearn, HotkeyLearnEngine* hotkeys)
    : leftPanel (VocalEffectsContent::characterEffects, hoverTarget, state, midiLearn, hotkeys),
      rightPanel (VocalEffectsContent::voiceShifters, hoverTarget, state, midiLearn, hotkeys)
{
    addAndMakeVisible (leftPanel);
    addAndMakeVisible (rightPanel);
}

// An odd pixel goes to the right column: 401 becomes 200 and 201.
void VoiceEffectsContent::resized()
{
    const int W = getWidth(), H = getHeight();
    leftPanel.setBounds (0, 0, W / 2, H);
    rightPanel.setBounds (W / 2, 0, W - W / 2, H);
}

// The line falls on the right column's first pixel, and children are painted over their parent. It
// still shows because that column paints no background and its controls start 4 pixels in.
void VoiceEffectsContent::paint (juce::Graphics& g)
{
    g.setColour (getThemeColour (Palette::outline));
    g.fillRect (getWidth() / 2, 6, 1, getHeight() - 12);
}
