#include "UpdateChecker.h"

#include "StoreJson.h"

#include "processor/SettingsFiles.h"

#include <chrono>
#include <climits>
#include <mutex>
#include <system_error>
#include <thread>

// The build's default service address; "updateService.settings" overrides it. Empty means no
// check is made unless the settings file names a service.
#ifndef VELMOR_UPDATE_SERVICE_URL
 #define VELMOR_UPDATE_SERVICE_URL ""
#endif

struct UpdateChecker::Result
{
    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> checkComplete { false };
    std::atomic<bool> checkFailed { false };

    juce::CriticalSection lock;
    juce::String latestVersion, downloadUrl, releaseNotes;
    bool abandoned = false; // under lock: the checker is gone, nothing may be published

    bool isAbandoned() const
    {
        const juce::ScopedLock sl (lock);
        return abandoned;
    }

    // Flags are set after the strings, and checkComplete last, so that a reader that sees the
    // check complete also sees its outcome.
    void publish (bool failed, bool update, const juce::String& latest = {}, const juce::String& url = {},
                  const juce::String& notes = {})
    {
        const juce::ScopedLock sl (lock);

        if (abandoned)
            return;

        if (update)
        {
            latestVersion = latest;
            downloadUrl = url;
            releaseNotes = notes;
            updateAvailable = true;
        }

        checkFailed = failed;
        checkComplete = true;
    }

    // The request in flight, so that module shutdown can cancel it from another thread.
    std::mutex requestLock;
    juce::WebInputStream* request = nullptr;
    bool cancelled = false;

    bool beginRequest (juce::WebInputStream& stream)
    {
        const std::lock_guard<std::mutex> sl (requestLock);
        request = cancelled ? nullptr : &stream;
        return ! cancelled;
    }

    // False when the request was cancelled meanwhile.
    bool endRequest()
    {
        const std::lock_guard<std::mutex> sl (requestLock);
        request = nullptr;
        return ! cancelled;
    }

    void cancel()
    {
        const std::lock_guard<std::mutex> sl (requestLock);
        cancelled = true;

        if (request != nullptr)
            request->cancel();
    }
};

namespace
{
constexpr int connectionTimeoutMs = 8000;
constexpr int maxRedirects = 5;
// The answer is one small object: a longer body is not the service's, and is not read to its end.
constexpr int maxAnswerBytes = 256 * 1024;
// A cancelled request notices within one of the network layer's waits (under a second).
constexpr int moduleShutdownWaitMs = 2000;

struct AddressParts
{
    juce::String scheme, host, origin;
    bool hasQueryOrFragment = false;
};

// Splits "scheme://host[:port][/path]". Refuses addresses with credentials, spaces or control
// characters, and hosts that are not plain names or IPv4 numbers.
bool splitAddress (const juce::String& text, AddressParts& parts)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 0x7f)
            return false;

    const int schemeEnd = text.indexOf ("://");
    if (schemeEnd <= 0)
        return false;

    parts.scheme = text.substring (0, schemeEnd).toLowerCase();
    const auto rest = text.substring (schemeEnd + 3);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    parts.hasQueryOrFragment = rest.containsAnyOf ("?#");

    if (authority.containsChar ('@'))
        return false;

    parts.host = authority;
    const int portStart = authority.lastIndexOfChar (':');

    if (portStart >= 0)
    {
        const auto port = authority.substring (portStart + 1);
        if (port.isEmpty() || ! port.containsOnly ("0123456789"))
            return false;
        parts.host = authority.substring (0, portStart);
    }

    parts.host = parts.host.toLowerCase();
    parts.origin = parts.scheme + "://" + authority;

    return parts.host.isNotEmpty()
        && parts.host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-._")
        && ! parts.host.startsWithChar ('.');
}

bool isLoopbackHttp (const AddressParts& parts)
{
    return parts.scheme == "http" && (parts.host == "127.0.0.1" || parts.host == "localhost");
}

bool isRedirectStatus (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a Location header points, seen from the address that answered with it; empty when it
// cannot be resolved.
juce::String resolveLocation (const AddressParts& current, const juce::String& location)
{
    if (location.contains ("://"))
        return location;
    if (location.startsWith ("//"))
        return current.scheme + ":" + location;
    if (location.startsWithChar ('/'))
        return current.origin + location;
    return {};
}

// A redirect may only lead to https, or stay on this machine when the service itself is local.
bool isAcceptableRedirect (const juce::String& address, bool serviceIsLoopback)
{
    AddressParts parts;
    if (! splitAddress (address, parts))
        return false;
    return parts.scheme == "https" || (serviceIsLoopback && isLoopbackHttp (parts));
}

// The whole body when it is no longer than maxAnswerBytes; false otherwise.
bool readAnswerBody (juce::InputStream& stream, juce::String& body)
{
    if (stream.getTotalLength() > maxAnswerBytes)
        return false;

    juce::MemoryOutputStream bytes;
    if (bytes.writeFromInputStream (stream, maxAnswerBytes + 1) > maxAnswerBytes)
        return false;

    body = bytes.toString();
    return true;
}

// Fetches the answer's body, following at most five redirects itself so that every hop can be
// checked before it is contacted. False on any failure, a refused hop or a status other than 200.
bool fetchAnswer (UpdateChecker::Result& result, juce::String address, juce::String& body)
{
    AddressParts parts;
    if (! splitAddress (address, parts))
        return false;

    const bool serviceIsLoopback = isLoopbackHttp (parts);

    for (int redirects = 0;; ++redirects)
    {
        if (result.isAbandoned())
            return false;

        juce::WebInputStream stream (juce::URL (address), false);
        stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

        if (! result.beginRequest (stream))
            return false;

        const bool connected = stream.connect (nullptr);
        const int status = stream.getStatusCode();
        juce::String location;
        bool bodyRead = false;

        if (connected && status == 200)
            bodyRead = readAnswerBody (stream, body);
        else if (connected && isRedirectStatus (status))
            location = stream.getResponseHeaders()["Location"].trim();

        if (! result.endRequest() || ! connected)
            return false;

        if (status == 200)
            return bodyRead;

        if (! isRedirectStatus (status) || redirects == maxRedirects)
            return false;

        address = resolveLocation (parts, location);

        if (! isAcceptableRedirect (address, serviceIsLoopback) || ! splitAddress (address, parts))
            return false;
    }
}

void runCheck (UpdateChecker::Result& result, const juce::String& requestAddress)
{
    juce::String body;

    if (! fetchAnswer (result, requestAddress, body))
    {
        result.publish (true, false);
        return;
    }

    // The framework's parser recurses without limit: an answer is read like a store file.
    juce::var answer;
    auto* object = StoreJson::parse (body, answer) ? answer.getDynamicObject() : nullptr;

    if (object == nullptr || ! StoreJson::boolProperty (answer, "success", false))
    {
        result.publish (true, false);
        return;
    }

    const auto latest = StoreJson::textProperty (answer, "latest_version");
    const auto url = StoreJson::textProperty (answer, "download_url");
    const auto notes = StoreJson::textProperty (answer, "release_notes");

    if (UpdateChecker::isNewerVersion (latest, UpdateChecker::getCurrentVersion()))
        result.publish (false, true, latest, UpdateChecker::isAcceptableDownloadUrl (url) ? url : juce::String(), notes);
    else
        result.publish (false, false);
}

// Every check thread of this module. Finished threads are joined at the next start; module
// unload cancels and joins the rest, so that no thread runs code that is about to be unmapped.
class RunningChecks
{
public:
    ~RunningChecks() { cancelAndJoin (moduleShutdownWaitMs); }

    bool start (std::shared_ptr<UpdateChecker::Result> result, const juce::String& requestAddress)
    {
        const std::lock_guard<std::mutex> sl (mutex);
        joinFinished();

        auto entry = std::make_unique<Entry>();
        entry->result = result;

        try
        {
            entry->thread = std::thread ([result, address = requestAddress, finished = entry->finished]() mutable
            {
                runCheck (*result, address);
                // Let go of everything before reporting the end: a join then finds nothing left.
                result.reset();
                address = {};
                finished->store (true);
            });
        }
        catch (const std::system_error&)
        {
            return false;
        }

        entries.push_back (std::move (entry));
        return true;
    }

    bool cancelAndJoin (int timeoutMs)
    {
        std::vector<std::unique_ptr<Entry>> taken;
        {
            const std::lock_guard<std::mutex> sl (mutex);
            taken.swap (entries);
        }

        for (auto& entry : taken)
            entry->result->cancel();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        bool allEnded = true;

        for (auto& entry : taken)
        {
            while (! entry->finished->load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));

            if (entry->finished->load())
            {
                finish (entry->thread);
            }
            else
            {
                entry->thread.detach();
                allEnded = false;
            }
        }

        return allEnded;
    }

private:
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<UpdateChecker::Result> result;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);
    };

    static void finish (std::thread& thread)
    {
       #if JUCE_WINDOWS
        // Joining under the loader lock of an unloading DLL would deadlock.
        thread.detach();
       #else
        thread.join();
       #endif
    }

    void joinFinished()
    {
        for (auto it = entries.begin(); it != entries.end();)
        {
            if ((*it)->finished->load())
            {
                finish ((*it)->thread);
                it = entries.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;
};

RunningChecks& runningChecks()
{
    static RunningChecks checks;
    return checks;
}

juce::String getServiceAddress()
{
    auto address = readUpdateServiceSetting();

    if (address.isEmpty())
        address = juce::String (VELMOR_UPDATE_SERVICE_URL).trim();

    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);

    return address;
}

// atol's reading: leading white space, an optional sign, then the leading decimal digits.
int readLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin ((juce::int64) INT_MAX + 1, value * 10 + (*p - '0'));

    value = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, value);
}
} // namespace

//==============================================================================
UpdateChecker::UpdateChecker()
    : result (std::make_shared<Result>()),
      updateAvailable (result->updateAvailable),
      checkComplete (result->checkComplete),
      checkFailed (result->checkFailed)
{
    const auto address = getServiceAddress();
    serviceConfigured = address.isNotEmpty();

    if (! isAcceptableServiceAddress (address)
        || ! runningChecks().start (result, address + "/latest-version"))
        result->publish (true, false);
}

UpdateChecker::~UpdateChecker()
{
    const juce::ScopedLock sl (result->lock);
    result->abandoned = true;
}

bool UpdateChecker::isCheckComplete() const noexcept   { return result->checkComplete; }
bool UpdateChecker::isUpdateAvailable() const noexcept { return result->updateAvailable; }
bool UpdateChecker::isCheckFailed() const noexcept     { return result->checkFailed; }

juce::String UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock sl (result->lock);
    return result->latestVersion;
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (result->lock);
    return result->downloadUrl;
}

juce::String UpdateChecker::getReleaseNotes() const
{
    const juce::ScopedLock sl (result->lock);
    return result->releaseNotes;
}

juce::String UpdateChecker::getCurrentVersion()
{
    return "1.2.0";
}

std::vector<int> UpdateChecker::parseVersion (const juce::String& text)
{
    std::vector<int> parts;

    if (text.isEmpty())
        return parts;

    for (int start = 0;;)
    {
        const int dot = text.indexOfChar (start, '.');
        parts.push_back (readLeadingInt (text.substring (start, dot < 0 ? text.length() : dot)));

        if (dot < 0)
            return parts;

        start = dot + 1;
    }
}

bool UpdateChecker::isNewerVersion (const juce::String& candidate, const juce::String& reference)
{
    const auto a = parseVersion (candidate);
    const auto b = parseVersion (reference);

    for (size_t i = 0; i < std::max (a.size(), b.size()); ++i)
    {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;

        if (x != y)
            return x > y;
    }

    return false;
}

bool UpdateChecker::isAcceptableServiceAddress (const juce::String& address)
{
    AddressParts parts;
    return splitAddress (address, parts) && ! parts.hasQueryOrFragment
        && (parts.scheme == "https" || isLoopbackHttp (parts));
}

bool UpdateChecker::isAcceptableDownloadUrl (const juce::String& address)
{
    AddressParts parts;
    return splitAddress (address, parts) && parts.scheme == "https";
}

bool UpdateChecker::cancelAndJoinRunningChecks (int timeoutMs)
{
    return runningChecks().cancelAndJoin (timeoutMs);
}
