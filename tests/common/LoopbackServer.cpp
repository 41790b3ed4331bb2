/*
 * Answers HTTP requests from one thread that takes connections in turn, so a test decides what an
 * update check receives. Tests fill a table of answers by request path; the serving thread looks
 * each path up there and counts it, and one mutex guards both maps. A held answer works through
 * two events: the thread reports that the request has arrived, then waits to be released.
 */
#include "LoopbackServer.h"
#include "TestHelpers.h"

#include <chrono>
#include <cstdlib>
#include <sys/socket.h>

namespace velmor::test
{
LoopbackServer::LoopbackServer()
{
    // Port 0 lets the system pick a free port, so test programs can run side by side. The socket
    // listens before the thread starts, so serve() reads a settled port.
    if (listener.createListener (0, "127.0.0.1"))
        port = listener.getBoundPort();

    thread = std::thread ([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    stopping = true;
    // A thread holding an answer would otherwise keep join() waiting for up to 20 seconds.
    released.signal();
    thread.join();
}

void LoopbackServer::bypassProxies()
{
    setenv ("no_proxy", "127.0.0.1,localhost", 1);
    setenv ("NO_PROXY", "127.0.0.1,localhost", 1);
}

void LoopbackServer::serveUpdateChecks (const juce::String& route, const Answer& answer)
{
    // The answer goes in before the address is published, so a check that finds the address does
    // not get the 404.
    setAnswer (requestPath (route), answer);
    pointUpdateServiceAt (baseAddress (route));
}

void LoopbackServer::setAnswer (const juce::String& path, const Answer& answer)
{
    const std::lock_guard<std::mutex> sl (mutex);
    answers[path] = answer;
}

int LoopbackServer::requestCount (const juce::String& path)
{
    const std::lock_guard<std::mutex> sl (mutex);
    // A path that was never requested gets an entry of 0 here, so asking early is fine.
    return counts[path];
}

void LoopbackServer::serve()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    while (! stopping && std::chrono::steady_clock::now() < deadline)
    {
        // The 20 ms wait bounds how long an idle server takes to notice the stop flag.
        if (port <= 0 || listener.waitUntilReady (true, 20) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            handle (*connection);
    }
}

void LoopbackServer::handle (juce::StreamingSocket& connection)
{
    juce::String request;
    char buffer[1024];

    // The request may come in pieces, so reading goes on until the blank line that ends the
    // headers.
    while (! request.contains ("\r\n\r\n") && request.length() < 8192)
    {
        if (connection.waitUntilReady (true, 2000) != 1)
            return;

        const int n = connection.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            return;

        request += juce::String::fromUTF8 (buffer, n);
    }

    // "GET /a/functions/v1/latest-version HTTP/1.1" gives "/a/functions/v1/latest-version"; a
    // query string would stay part of the key.
    const auto path = request.fromFirstOccurrenceOf ("GET ", false, false).upToFirstOccurrenceOf (" ", false, false);

    Answer answer { 404, "{}" };
    {
        const std::lock_guard<std::mutex> sl (mutex);
        // Counted before the hold and the delay, so a test sees a request that still waits for its
        // answer. Unknown paths count too.
        ++counts[path];
        if (answers.count (path) != 0)
            answer = answers[path];
    }

    if (answer.holdUntilReleased)
    {
        heldRequestArrived.signal();
        // This event stays signalled once set, so after one release later held answers go straight
        // through.
        released.wait (20000);
    }

    if (answer.delayMs > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (answer.delayMs));

    // Content-Length counts UTF-8 bytes, not characters: "é" is 2.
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

juce::String answerJson (const juce::String& version, const juce::String& url, const juce::String& notes,
                         const char* success)
{
    // The success text goes in unquoted, so a test can pass something other than true or false.
    juce::String json = "{\"success\": " + juce::String (success) + ", \"latest_version\": " + juce::JSON::toString (version);
    if (url.isNotEmpty())
        json << ", \"download_url\": " << juce::JSON::toString (url);
    if (notes.isNotEmpty())
        json << ", \"release_notes\": " << juce::JSON::toString (notes);
    return json + "}";
}

int findClosedPort()
{
    juce::StreamingSocket probe;
    if (! probe.createListener (0, "127.0.0.1"))
        return 0;
    // The port number is read while the socket is still bound; closing it then leaves the port
    // without a listener.
    const auto closedPort = probe.getBoundPort();
    probe.close();
    return closedPort;
}
} // namespace velmor::test
