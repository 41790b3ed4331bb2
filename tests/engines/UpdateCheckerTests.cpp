#include "common/TestHelpers.h"

#include "engines/UpdateChecker.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>

using namespace velmor::test;

namespace
{
using Clock = std::chrono::steady_clock;

// A small HTTP server on 127.0.0.1 with canned answers per request path. It serves one
// connection at a time and stops by itself after a minute, so a failing test cannot hang.
class LoopbackServer
{
public:
    struct Answer
    {
        int status = 200;
        juce::String body;
        juce::String extraHeaders;  // each ending in "\r\n"
        int delayMs = 0;
        bool holdUntilReleased = false;
    };

    LoopbackServer()
    {
        if (listener.createListener (0, "127.0.0.1"))
            port = listener.getBoundPort();

        thread = std::thread ([this] { serve(); });
    }

    ~LoopbackServer()
    {
        stopping = true;
        released.signal();
        thread.join();
    }

    int getPort() const { return port; }
    juce::String origin() const { return "http://127.0.0.1:" + juce::String (port); }
    // The service base address whose requests this server answers with the route's answer.
    juce::String baseAddress (const juce::String& route) const { return origin() + "/" + route + "/functions/v1"; }
    static juce::String requestPath (const juce::String& route) { return "/" + route + "/functions/v1/latest-version"; }

    void setAnswer (const juce::String& path, const Answer& answer)
    {
        const std::lock_guard<std::mutex> sl (mutex);
        answers[path] = answer;
    }

    int requestCount (const juce::String& path)
    {
        const std::lock_guard<std::mutex> sl (mutex);
        return counts[path];
    }

    bool waitForHeldRequest (int timeoutMs) { return heldRequestArrived.wait (timeoutMs); }
    void releaseHeldRequests() { released.signal(); }

private:
    void serve()
    {
        const auto deadline = Clock::now() + std::chrono::seconds (60);

        while (! stopping && Clock::now() < deadline)
        {
            if (port <= 0 || listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection != nullptr)
                handle (*connection);
        }
    }

    void handle (juce::StreamingSocket& connection)
    {
        juce::String request;
        char buffer[1024];

        while (! request.contains ("\r\n\r\n") && request.length() < 8192)
        {
            if (connection.waitUntilReady (true, 2000) != 1)
                return;

            const int n = connection.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;

            request += juce::String::fromUTF8 (buffer, n);
        }

        const auto path = request.fromFirstOccurrenceOf ("GET ", false, false).upToFirstOccurrenceOf (" ", false, false);

        Answer answer { 404, "{}" };
        {
            const std::lock_guard<std::mutex> sl (mutex);
            ++counts[path];
            if (answers.count (path) != 0)
                answer = answers[path];
        }

        if (answer.holdUntilReleased)
        {
            heldRequestArrived.signal();
            released.wait (20000);
        }

        if (answer.delayMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (answer.delayMs));

        const auto body = answer.body.toStdString();
        const auto response = ("HTTP/1.1 " + juce::String (answer.status) + " Canned\r\n"
                               + "Content-Type: application/json\r\n"
                               + "Content-Length: " + juce::String ((int) body.size()) + "\r\n"
                               + "Connection: close\r\n" + answer.extraHeaders + "\r\n").toStdString()
                              + body;

        // The client may have given up already: no SIGPIPE for that.
        ::send (connection.getRawSocketHandle(), response.data(), response.size(), MSG_NOSIGNAL);
        connection.close();
    }

    juce::StreamingSocket listener;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping { false };
    juce::WaitableEvent heldRequestArrived, released { true };
    std::mutex mutex;
    std::map<juce::String, Answer> answers;
    std::map<juce::String, int> counts;
};

juce::String answerJson (const juce::String& version, const juce::String& url = {}, const juce::String& notes = {},
                         const char* success = "true")
{
    juce::String json = "{\"success\": " + juce::String (success) + ", \"latest_version\": " + juce::JSON::toString (version);
    if (url.isNotEmpty())
        json << ", \"download_url\": " << juce::JSON::toString (url);
    if (notes.isNotEmpty())
        json << ", \"release_notes\": " << juce::JSON::toString (notes);
    return json + "}";
}

bool waitForCompletion (const UpdateChecker& checker, int timeoutMs = 10000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! checker.isCheckComplete() && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return checker.isCheckComplete();
}

void pointServiceAt (const juce::String& baseAddress)
{
    writeSettingsFile ("updateService.settings", baseAddress);
}

class UpdateCheckerTest : public SettingsTest
{
protected:
    static void SetUpTestSuite()
    {
        // The loopback server must be reached directly, whatever proxy the machine names.
        setenv ("no_proxy", "127.0.0.1,localhost", 1);
        setenv ("NO_PROXY", "127.0.0.1,localhost", 1);
    }

    void TearDown() override
    {
        server.releaseHeldRequests();
        EXPECT_TRUE (UpdateChecker::cancelAndJoinRunningChecks (5000));
        SettingsTest::TearDown();
    }

    LoopbackServer server;
};
} // namespace

TEST (UpdateCheckerVersions, ComparesDottedIntegersAgainstTheReference)
{
    const struct { const char* candidate; const char* reference; bool newer; } cases[] = {
        { "1.2.1", "1.2.0", true },   { "1.10", "1.2.0", true },     { "1.3", "1.2.0", true },
        { "2", "1.2.0", true },       { " 1.2.1", "1.2.0", true },   { "+1.3", "1.2.0", true },
        { "1.2", "1.2.0", false },    { "1.2.0.0", "1.2.0", false }, { "", "1.2.0", false },
        { "1.1.9", "1.2.0", false },  { "1.2.0", "1.2.0", false },   { "1.2.beta2", "1.2.0", false },
        { "1.2.0-beta", "1.2.0", false }, { "1..3", "1.2.0", false }, { "-1.3", "1.2.0", false },
        { "1.2.0.1", "1.2.0", true },  { "1.2.0", "1.2.1", false },  { "0.0.0", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::isNewerVersion (c.candidate, c.reference), c.newer)
            << c.candidate << " against " << c.reference;

    EXPECT_EQ (UpdateChecker::getCurrentVersion(), "1.2.0");
}

TEST (UpdateCheckerVersions, ParsesPartsLikeAtol)
{
    const struct { const char* text; std::vector<int> parts; } cases[] = {
        { "", {} },
        { "1.2.0", { 1, 2, 0 } },
        { "1..2", { 1, 0, 2 } },
        { "1.", { 1, 0 } },
        { "beta2", { 0 } },
        { "0-beta", { 0 } },
        { " \t7x.-3.+4", { 7, -3, 4 } },
        { "99999999999", { INT_MAX } },
        { "-99999999999", { INT_MIN } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::parseVersion (c.text), c.parts) << '"' << c.text << '"';
}

TEST_F (UpdateCheckerTest, AnswersAreJudgedAndEachCheckerKeepsItsOwn)
{
    struct Case
    {
        const char* route;
        LoopbackServer::Answer answer;
        bool update, failed;
        juce::String latest, url, notes;
    };

    const juce::String dl = "https://downloads.example.com/velmor-1.3.zip";
    const auto redirectTo = [] (const juce::String& location) { return "Location: " + location + "\r\n"; };

    std::vector<Case> cases = {
        { "newer", { 200, answerJson ("1.3", dl, "Fixes") }, true, false, "1.3", dl, "Fixes" },
        { "newer-bare", { 200, answerJson ("1.2.1") }, true, false, "1.2.1", "", "" },
        { "same", { 200, answerJson ("1.2.0", dl) }, false, false },
        { "same-short", { 200, answerJson ("1.2", dl) }, false, false },
        { "older", { 200, answerJson ("1.1.9", dl) }, false, false },
        { "no-version", { 200, "{\"success\": true}" }, false, false },
        { "success-false", { 200, answerJson ("1.3", dl, {}, "false") }, false, true },
        { "success-missing", { 200, "{\"latest_version\": \"1.3\"}" }, false, true },
        { "not-found", { 404, answerJson ("1.3", dl) }, false, true },
        { "server-error", { 500, answerJson ("1.3", dl) }, false, true },
        { "not-json", { 200, "<html>maintenance</html>" }, false, true },
        { "truncated-json", { 200, "{\"success\": true, \"latest_version\": \"1.3\"" }, false, true },
        { "json-array", { 200, "[1, 2, 3]" }, false, true },
        { "empty-body", { 200, "" }, false, true },
        // The download address is opened in a browser: only absolute https addresses reach it.
        { "url-http", { 200, answerJson ("1.3", "http://downloads.example.com/v.zip") }, true, false, "1.3", "", "" },
        { "url-script", { 200, answerJson ("1.3", "javascript:alert(1)") }, true, false, "1.3", "", "" },
        { "url-file", { 200, answerJson ("1.3", "file:///etc/passwd") }, true, false, "1.3", "", "" },
        { "url-no-host", { 200, answerJson ("1.3", "https:///path") }, true, false, "1.3", "", "" },
        { "url-userinfo", { 200, answerJson ("1.3", "https://velmor.example@evil.example/") }, true, false, "1.3", "", "" },
        { "url-space", { 200, answerJson ("1.3", "https://a.example/x y") }, true, false, "1.3", "", "" },
        { "slow", { 200, answerJson ("1.4", dl), {}, 300 }, true, false, "1.4", dl, "" },
        { "redirect-local", { 302, "", redirectTo (LoopbackServer::requestPath ("newer")) }, true, false, "1.3", dl, "Fixes" },
        { "redirect-http", { 302, "", redirectTo ("http://update.invalid/functions/v1/latest-version") }, false, true },
        { "redirect-no-location", { 302, "" }, false, true },
        { "redirect-loop", { 307, "", redirectTo (LoopbackServer::requestPath ("redirect-loop")) }, false, true },
    };

    std::vector<std::unique_ptr<UpdateChecker>> checkers;

    // Built one after another with their own service address, then all left running at once.
    for (auto& c : cases)
    {
        server.setAnswer (LoopbackServer::requestPath (c.route), c.answer);
        pointServiceAt (server.baseAddress (c.route));
        checkers.push_back (std::make_unique<UpdateChecker>());
    }

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& checker = *checkers[i];
        SCOPED_TRACE (c.route);

        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_EQ (checker.isUpdateAvailable(), c.update);
        EXPECT_EQ (checker.isCheckFailed(), c.failed);
        EXPECT_EQ (checker.getLatestVersion(), c.latest);
        EXPECT_EQ (checker.getDownloadUrl(), c.url);
        EXPECT_EQ (checker.getReleaseNotes(), c.notes);
    }

    // Each answer was fetched exactly once; the loop stopped after its five redirects.
    EXPECT_EQ (server.requestCount (LoopbackServer::requestPath ("same")), 1);
    EXPECT_EQ (server.requestCount (LoopbackServer::requestPath ("redirect-loop")), 6);
}

TEST_F (UpdateCheckerTest, WithoutAnAcceptableServiceNoRequestIsMade)
{
    const juce::String addresses[] = {
        "",  // nothing configured, and the build names no default
        "ftp://127.0.0.1/functions/v1",
        "http://updates.example.com/functions/v1",
        "https://user:secret@updates.example.com/functions/v1",
        "https://updates.example.com/functions/v1?channel=beta",
        "https:///functions/v1",
        "127.0.0.1/functions/v1",
    };

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        pointServiceAt (address);
        const UpdateChecker checker;

        // Complete before any thread could have run: nothing was asked of the network.
        EXPECT_TRUE (checker.isCheckComplete());
        EXPECT_TRUE (checker.isCheckFailed());
        EXPECT_FALSE (checker.isUpdateAvailable());
    }
}

TEST_F (UpdateCheckerTest, AClosedPortEndsAsAFailedCheck)
{
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto closedPort = probe.getBoundPort();
    probe.close();

    pointServiceAt ("http://127.0.0.1:" + juce::String (closedPort) + "/functions/v1");
    const UpdateChecker checker;

    ASSERT_TRUE (waitForCompletion (checker));
    EXPECT_TRUE (checker.isCheckFailed());
    EXPECT_FALSE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getLatestVersion(), "");
}

TEST_F (UpdateCheckerTest, DestroyingTheProcessorDuringTheRequestDoesNotWaitForIt)
{
    const auto path = LoopbackServer::requestPath ("held");
    server.setAnswer (path, { 200, answerJson ("9.0", "https://late.example.com/"), {}, 0, true });
    pointServiceAt (server.baseAddress ("held"));

    auto processor = makeProcessor();
    ASSERT_TRUE (server.waitForHeldRequest (5000));
    EXPECT_FALSE (processor->updateChecker.isCheckComplete());

    const auto start = Clock::now();
    processor.reset();
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (2)); // the server holds the answer far longer

    // The late answer (an update) arrives after the processor is gone; the check still ends.
    server.releaseHeldRequests();
    EXPECT_TRUE (UpdateChecker::cancelAndJoinRunningChecks (5000));
    EXPECT_EQ (server.requestCount (path), 1);
}

TEST_F (UpdateCheckerTest, ModuleShutdownCancelsARunningCheckWithinItsBound)
{
    server.setAnswer (LoopbackServer::requestPath ("held"), { 200, answerJson ("9.0"), {}, 0, true });
    pointServiceAt (server.baseAddress ("held"));

    const UpdateChecker checker;
    ASSERT_TRUE (server.waitForHeldRequest (5000));

    // The server is still holding the answer: only the cancel can end the check.
    EXPECT_TRUE (UpdateChecker::cancelAndJoinRunningChecks (3000));
    EXPECT_TRUE (checker.checkComplete);
    EXPECT_TRUE (checker.checkFailed);
    EXPECT_FALSE (checker.updateAvailable);
}
