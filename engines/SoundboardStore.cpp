// The soundboard's files: decoding a pad's audio file, and the store "soundboard.json".

#include "SoundboardEngine.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"

#include <cmath>
#include <functional>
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

// Reads frames [0, length) of the first channels in pieces, so that a withdrawn request stops soon.
bool readFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& into, juce::int64 start,
                 const std::function<bool()>& withdrawn)
{
    constexpr int piece = 1 << 16;
    const bool stereo = into.getNumChannels() > 1;

    for (int done = 0; done < into.getNumSamples(); done += piece)
    {
        if (withdrawn())
            return false;

        const int count = juce::jmin (piece, into.getNumSamples() - done);
        if (! reader.read (&into, done, count, start + done, true, stereo))
            return false;
    }

    removeNonFiniteSamples (into);
    return true;
}

bool allocate (juce::AudioBuffer<float>& buffer, int channels, int frames)
{
    try
    {
        buffer.setSize (channels, frames);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
} // namespace

juce::File SoundboardEngine::getSoundboardFile()
{
    return getSettingsFile ("soundboard.json");
}

std::unique_ptr<PadAudio> SoundboardEngine::readPadAudio (const juce::File& file, const std::function<bool()>& withdrawn)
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

    if (! (rate > 0.0) || ! std::isfinite (rate) || channels <= 0 || length <= 0 || isCutShort (*reader, file))
        return nullptr;

    auto result = std::make_unique<PadAudio>();
    result->fileSampleRate = rate;
    result->length = length;

    // Short enough: the whole file in memory, as fast to play from anywhere as it gets.
    const auto headFrames = juce::jmax ((juce::int64) 32768, (juce::int64) std::ceil (headSeconds * rate / 32768.0) * 32768);
    if (length * channels * (juce::int64) sizeof (float) <= inMemoryLimitBytes || length <= headFrames + PadAudio::tailLength)
    {
        if (length > std::numeric_limits<int>::max() || ! allocate (result->head, channels, (int) length)
            || ! readFrames (*reader, result->head, 0, withdrawn))
            return nullptr;
        return result;
    }

    // Long: its head and last frames in memory, the rest streamed by each voice through its own reader.
    result->file = file;
    result->fileSize = file.getSize();
    result->fileModified = file.getLastModificationTime();

    if (! allocate (result->head, channels, (int) headFrames) || ! readFrames (*reader, result->head, 0, withdrawn)
        || ! allocate (result->tail, channels, PadAudio::tailLength)
        || ! readFrames (*reader, result->tail, length - PadAudio::tailLength, withdrawn))
        return nullptr;

    for (auto& stream : result->streams)
    {
        if (withdrawn())
            return nullptr;

        std::unique_ptr<juce::AudioFormatReader> source (reader != nullptr ? reader.release()
                                                                           : formatManager.createReaderFor (file));
        if (source == nullptr || source->lengthInSamples != length)
            return nullptr;

        stream = std::make_unique<juce::BufferingAudioReader> (source.release(), getStreamThread(), streamBufferFrames);
        stream->setReadTimeout (0); // the audio thread never waits: what is not read yet plays as silence

        // Parked on the last block until its voice first plays: a voice starts in the head, which gives its
        // stream the time to read ahead from the head's end.
        PadAudio::pointStreamAt (*stream, length - 1);
    }

    return result;
}

bool SoundboardEngine::loadPadFile (int pad, const juce::File& file)
{
    auto* player = getPad (pad);
    if (player == nullptr || ! file.existsAsFile())
        return false;

    bool claimed = false;
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        claimed = claimed || formatManager.getKnownFormat (i)->canHandleFile (file);
    if (! claimed)
        return false;

    {
        const juce::ScopedLock sl (player->loadLock);
        player->request += 1;
        player->pendingRequest = player->request;
        player->pendingFile = file;
        player->path = file.getFullPathName();
        player->loadState = (int) PadLoadState::loading;
    }

    wakeLoader();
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
        const juce::ScopedLock sl (pad->loadLock);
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
