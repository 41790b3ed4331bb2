#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace velmor::test
{
// A small HTTP server on 127.0.0.1 with canned answers per request path, standing in for the
// update service. It serves one connection at a time and stops by itself after a minute, so a
// failing test cannot hang.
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

    LoopbackServer();
    ~LoopbackServer();

    // The server must be reached directly, whatever proxy the machine names: call once per
    // program before the first request.
    static void bypassProxies();

    int getPort() const { return port; }
    juce::String origin() const { return "http://127.0.0.1:" + juce::String (port); }
    // The service base address whose requests this server answers with the route's answer.
    juce::String baseAddress (const juce::String& route) const { return origin() + "/" + route + "/functions/v1"; }
    static juce::String requestPath (const juce::String& route) { return "/" + route + "/functions/v1/latest-version"; }

    void setAnswer (const juce::String& path, const Answer& answer);
    // Answers the route's update checks and sends this program's update service there.
    void serveUpdateChecks (const juce::String& route, const Answer& answer);
    int requestCount (const juce::String& path);

    bool waitForHeldRequest (int timeoutMs) { return heldRequestArrived.wait (timeoutMs); }
    void releaseHeldRequests() { released.signal(); }

private:
    void serve();
    void handle (juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int port = 0;
    std::thread thread;
    std::atomic<bool> stopping { false };
    juce::WaitableEvent heldRequestArrived, released { true };
    std::mutex mutex;
    std::map<juce::String, Answer> answers;
    std::map<juce::String, int> counts;
};

// The update service's answer: success flag, latest version and, when given, download address
// and release notes.
juce::String answerJson (const juce::String& version, const juce::String& url = {}, const juce::String& notes = {},
                         const char* success = "true");

// A port on 127.0.0.1 that nothing listens on.
int findClosedPort();
} // namespace velmor::test
