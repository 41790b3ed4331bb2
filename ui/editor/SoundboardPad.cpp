#include "SoundboardPad.h"

#include "ui/look/CardColourSource.h"
#include "ui/look/Themes.h"
#include "ui/look/UiFont.h"
#include "ui/look/Vodovev3E.h"

#include <cmath>

namespace
{
const juce::Colour nameColour { 0xffffffff };
const juce::Colour progressColour { 0xfff2f3f5 };

juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}

// The empty well's invitation, read on the well over the card that holds the tile; a softened text
// is judged as it shows, laid over the well.
juce::Colour getInvitationColour (const juce::Component& pad, bool lightCard)
{
    const auto wanted = lightCard ? getCardTextColour (pad).withAlpha (0.6f) : getThemeMutedTextColour();
    auto* card = pad.findParentComponentOfClass<CardColourSource>();
    if (card == nullptr)
        return wanted;

    const auto face = getCardFace (card->getCardColour());
    const auto top = Vodovev3E::getInsetRectFill (face.top), bottom = Vodovev3E::getInsetRectFill (face.bottom);
    return getLegibleTextColour (bottom.overlaidWith (wanted), top, bottom);
}
} // namespace

bool isSupportedAudioFile (const juce::String& path)
{
    // Built once; static initialisation is safe against two threads arriving at once.
    static const juce::StringArray extensions { ".wav", ".aiff", ".aif", ".mp3", ".flac", ".ogg", ".m4a" };

    const auto lower = path.toLowerCase();
    for (const auto& extension : extensions)
        if (lower.endsWith (extension))
            return true;
    return false;
}

juce::String getPadDisplayName (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    // Split at the platform's separators; a leading dot ("/a/.hidden") is part of the name.
    return juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
}

//==============================================================================
SoundboardPad::SoundboardPad (int index) : padIndex (index)
{
    addThemeListener (this);
}

SoundboardPad::~SoundboardPad()
{
    removeThemeListener (this);
}

void SoundboardPad::setSampleName (const juce::String& name)
{
    if (name == sampleName)
        return;
    sampleName = name;
    repaint();
}

void SoundboardPad::setPlaying (bool shouldBeLit)
{
    if (shouldBeLit == playing)
        return;
    playing = shouldBeLit;
    repaint();
}

void SoundboardPad::setProgress (float newProgress)
{
    // A NaN would differ from itself and repaint the tile at every tick.
    const float clamped = std::isfinite (newProgress) ? juce::jlimit (0.0f, 1.0f, newProgress) : 0.0f;
    if (clamped == progress)
        return;

    const int before = getProgressFillQuarters (progress);
    progress = clamped;
    // An empty tile shows no bar; a loop plays on for minutes, so a whole tile per tick would add up.
    if (sampleName.isNotEmpty() && getProgressFillQuarters (progress) != before)
        repaint (getProgressTrack().expanded (1.0f).getSmallestIntegerContainer());
}

juce::Rectangle<float> SoundboardPad::getProgressTrack() const noexcept
{
    // The track stays in place when nothing plays, so a started pad does not shift its name.
    return { 14.0f, (float) getHeight() - 14.0f, juce::jmax ((float) getWidth() - 28.0f, 0.0f), 4.0f };
}

int SoundboardPad::getProgressFillQuarters (float value) const noexcept
{
    if (value <= 0.0f)
        return 0;
    // A started pad always shows at least a sliver.
    const float width = juce::jmax ((getProgressTrack().getWidth() - 1.0f) * value, 2.0f);
    return juce::roundToInt (width * 4.0f);
}

//==============================================================================
void SoundboardPad::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Theme 8's accent is the soundboard card's own colour: on a light card the tint is the card's dark text.
    const bool lightCard = isOnLightCard (*this);
    const auto accent = lightCard ? getCardTextColour (*this) : getThemeAccentColour();

    if (sampleName.isEmpty())
    {
        const juce::Rectangle<float> well (4.0f, 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f));
        Vodovev3E::drawInsetRect (g, well, 10.0f);

        if (dragHover)
        {
            g.setColour (accent.withAlpha (0.3f));
            g.fillRoundedRectangle (well.reduced (1.5f), 9.0f);
        }

        // The theme's muted grey vanishes on a light card: there the card's own dark text, softened.
        // Either is lifted where the well over its card would leave it dim.
        g.setColour (getInvitationColour (*this, lightCard));
        g.setFont (getUiFont (10.5f));
        g.drawFittedText ("Drop or Click\nPad " + juce::String (padIndex + 1),
                          roundedRect (8.0f, 8.0f, juce::jmax (well.getWidth() - 8.0f, 0.0f), juce::jmax (well.getHeight() - 8.0f, 0.0f)),
                          juce::Justification::centred, 2);
        return;
    }

    Vodovev3E::drawPowerKey (g, { 0.0f, 0.0f, w, h }, playing, isMouseButtonDown(), false, true);

    if (dragHover)
    {
        g.setColour (accent.withAlpha (0.25f));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (6.0f), 8.0f);
    }

    g.setColour (nameColour);
    g.setFont (getUiFont (11.5f, true));
    g.drawFittedText (sampleName,
                      roundedRect (10.0f, 10.0f, juce::jmax (w - 20.0f, 0.0f), juce::jmax (h - 28.0f, 0.0f)),
                      juce::Justification::centred, 3);

    const auto track = getProgressTrack();
    Vodovev3E::drawInsetRect (g, track, 2.0f);

    if (progress > 0.0f)
    {
        const auto fill = track.reduced (0.5f).withWidth ((float) getProgressFillQuarters (progress) / 4.0f);
        g.setColour (progressColour);
        g.fillRoundedRectangle (fill, 1.5f);
    }
}

//==============================================================================
void SoundboardPad::mouseDown (const juce::MouseEvent& e)
{
    repaint(); // drawn pressed

    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
    }
    else if (sampleName.isNotEmpty())
    {
        if (onTrigger)
            onTrigger();
    }
    else if (onClickEmpty)
    {
        onClickEmpty();
    }
}

void SoundboardPad::mouseUp (const juce::MouseEvent& e)
{
    repaint();

    if (e.mods.isRightButtonDown())
        return;

    if (onRelease)
        onRelease();
}

bool SoundboardPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isSupportedAudioFile (path))
            return true;
    return false;
}

void SoundboardPad::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SoundboardPad::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SoundboardPad::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();

    if (onFilesDropped)
        onFilesDropped (files);
}

void SoundboardPad::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
