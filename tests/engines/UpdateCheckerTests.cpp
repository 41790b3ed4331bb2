#include "common/LoopbackServer.h"
#include "common/TestHelpers.h"

#include "engines/UpdateChecker.h"

#include <chrono>
#include <climits>
#include <thread>

using namespace velmor::test;

namespace
{
using Clock = std::chrono::steady_clock;

juce::String longNotes (int length)
{
    return juce::String::repeatedString ("Fixes. ", length / 7 + 1).substring (0, length);
}

bool waitForCompletion (const UpdateChecker& checker, int timeoutMs = 10000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! checker.isCheckComplete() && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return checker.isCheckComplete();
}

class UpdateCheckerTest : public SettingsTest
{
protected:
    static void SetUpTestSuite() { LoopbackServer::bypassProxies(); }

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
        // The answer is read like a store file: bounded nesting, and a body of at most 256 KB.
        { "deep-nesting", { 200, "{\"success\": true, \"latest_version\": \"1.3\", \"x\": "
                                     + juce::String::repeatedString ("[", 200000) + "}" }, false, true },
        { "notes-100k", { 200, answerJson ("1.3", dl, longNotes (100000)) }, true, false, "1.3", dl, longNotes (100000) },
        { "body-300k", { 200, answerJson ("1.3", dl, longNotes (300000)) }, false, true },
        { "success-text", { 200, answerJson ("1.3", dl, {}, "\"-2147483648\"") }, true, false, "1.3", dl, "" },
    };

    std::vector<std::unique_ptr<UpdateChecker>> checkers;

    // Built one after another with their own service address, then all left running at once.
    for (auto& c : cases)
    {
        server.serveUpdateChecks (c.route, c.answer);
        checkers.push_back (std::make_unique<UpdateChecker>());
    }

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& checker = *checkers[i];
        SCOPED_TRACE (c.route);

        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_TRUE (checker.isServiceConfigured());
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
        pointUpdateServiceAt (address);
        const UpdateChecker checker;

        // Complete before any thread could have run: nothing was asked of the network.
        EXPECT_TRUE (checker.isCheckComplete());
        EXPECT_TRUE (checker.isCheckFailed());
        EXPECT_FALSE (checker.isUpdateAvailable());
        // Only the missing address means that checks are off; a refused one is a failed check.
        EXPECT_EQ (checker.isServiceConfigured(), address.isNotEmpty());
    }
}

TEST_F (UpdateCheckerTest, AClosedPortEndsAsAFailedCheck)
{
    const auto closedPort = findClosedPort();
    ASSERT_GT (closedPort, 0);

    pointUpdateServiceAt ("http://127.0.0.1:" + juce::String (closedPort) + "/functions/v1");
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
    pointUpdateServiceAt (server.baseAddress ("held"));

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
    server.serveUpdateChecks ("held", { 200, answerJson ("9.0"), {}, 0, true });

    const UpdateChecker checker;
    ASSERT_TRUE (server.waitForHeldRequest (5000));

    // The server is still holding the answer: only the cancel can end the check.
    EXPECT_TRUE (UpdateChecker::cancelAndJoinRunningChecks (3000));
    EXPECT_TRUE (checker.checkComplete);
    EXPECT_TRUE (checker.checkFailed);
    EXPECT_FALSE (checker.updateAvailable);
}
