// The soundboard's files: decoding a pad's audio file, and the store "soundboard.json".

#include "SoundboardEngine.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"

#include <limits>
#include <new>

namespace
{
// WAV and AIFF hold their samples uncompressed: a header that promises more than the file holds
// means the file was cut short, and its reader would pad the missing part with silence.
bool isCutShort (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return false;

    const juce::int64 bytesPerFrame = (juce::int64) reader.numChannels * (reader.bitsPerSample / 8);
    return reader.lengthInSamples * bytesPerFrame > file.getSize();
}

void removeNonFiniteSamples (juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* data = audio.getWritePointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (data[i]) || std::abs (data[i]) < std::numeric_limits<float>::min())
                data[i] = 0.0f;
    }
}
} // namespace

juce::File SoundboardEngine::getSoundboardFile()
{
    return getSettingsFile ("soundboard.json");
}

std::unique_ptr<PadSample> SoundboardEngine::decodeFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return nullptr;

    // Tries, in registration order, each format that claims the extension (any case).
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const double rate = reader->sampleRate;
    const juce::int64 length = reader->lengthInSamples;
    const int channels = juce::jmin (2, (int) reader->numChannels);

    if (! (rate > 0.0) || ! std::isfinite (rate) || channels <= 0 || length <= 0
        || (double) length > maxPadSeconds * rate || length > std::numeric_limits<int>::max()
        || isCutShort (*reader, file))
        return nullptr;

    auto decoded = std::make_unique<PadSample>();
    decoded->fileSampleRate = rate;

    try
    {
        decoded->audio.setSize (channels, (int) length);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }

    if (! reader->read (&decoded->audio, 0, (int) length, 0, true, channels > 1))
        return nullptr;

    removeNonFiniteSamples (decoded->audio);
    return decoded;
}

bool SoundboardEngine::loadPadFile (int pad, const juce::File& file)
{
    auto* player = getPad (pad);
    if (player == nullptr)
        return false;

    // Decoded before the pad lock is taken: the lock is never held across file reading.
    auto decoded = decodeFile (file);
    if (decoded == nullptr)
        return false;

    const bool loop = player->mode.load() == static_cast<int> (PadMode::loop);
    for (auto& voice : player->voices)
        voice->setLooping (loop);

    std::unique_ptr<PadSample> previous;
    {
        const juce::ScopedLock sl (player->lock);
        previous = player->exchangeSample (std::move (decoded));
    }
    previous.reset(); // freed outside the lock

    player->path = file.getFullPathName();
    applyGain (*player, player->gainDb.load());

    padsChanged();
    return true;
}

//==============================================================================
void SoundboardEngine::loadState()
{
    juce::var parsed;
    if (! StoreJson::readFile (getSoundboardFile(), StoreJson::Shape::array, parsed))
        return;

    const auto* entries = parsed.getArray();

    const juce::ScopedValueSetter<bool> restoring (restoringState, true);

    for (int i = 0; i < juce::jmin (entries->size(), numPads); ++i)
    {
        auto* object = entries->getReference (i).getDynamicObject();
        auto property = [object] (const char* key) { return object != nullptr ? object->getProperty (key) : juce::var(); };
        auto& player = *pads[(size_t) i];

        player.mode.store (juce::jlimit (0, numPadModes - 1, StoreJson::toInt (property ("mode"))));
        player.retrigger.store (juce::jlimit (0, numRetriggerModes - 1, StoreJson::toInt (property ("retrigger"))));
        applyGain (player, StoreJson::toFloat (property ("gain")));
        const auto path = StoreJson::toText (property ("path"));

        // A relative path would resolve against the working folder: only absolute ones name a file.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);
            if (file.existsAsFile())
                loadPadFile (i, file);
        }
    }
}

void SoundboardEngine::saveState() const
{
    juce::Array<juce::var> entries;

    for (auto& pad : pads)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", pad->path);
        object->setProperty ("mode", pad->mode.load());
        object->setProperty ("retrigger", pad->retrigger.load());
        object->setProperty ("gain", (double) pad->gainDb.load());
        entries.add (juce::var (object));
    }

    StoreJson::writeFile (getSoundboardFile(), StoreJson::Shape::array, juce::var (entries));
}

void SoundboardEngine::padsChanged() const
{
    if (! restoringState)
        saveState();
}
