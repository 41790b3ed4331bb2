#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

// The one update check of a processor. Construction starts the check on a thread of its own;
// destruction never waits for it. The editor polls the result: isCheckComplete first, then the
// outcome flags, then the strings. Once the check is complete nothing changes any more.
class UpdateChecker
{
public:
    UpdateChecker();
    ~UpdateChecker();

    bool isCheckComplete() const noexcept;
    bool isUpdateAvailable() const noexcept;
    // The check could not tell: no service configured, no answer, or an answer that was refused.
    // Only then is a completed check without update not "up to date".
    bool isCheckFailed() const noexcept;
    // False when neither the build nor "updateService.settings" names a service: update checks
    // are off, and the failed check says nothing about the network.
    bool isServiceConfigured() const noexcept { return serviceConfigured; }

    juce::String getLatestVersion() const;
    // Empty unless the service named an absolute https address: it is opened in a web browser.
    juce::String getDownloadUrl() const;
    juce::String getReleaseNotes() const;

    static juce::String getCurrentVersion();
    static bool isNewerVersion (const juce::String& candidate, const juce::String& reference);
    static std::vector<int> parseVersion (const juce::String& text);

    // Accepted service addresses: https with a host, or plain http to this machine.
    static bool isAcceptableServiceAddress (const juce::String& address);
    // Accepted download addresses: absolute https with a host.
    static bool isAcceptableDownloadUrl (const juce::String& address);

    // Cancels every check still running in this module and joins them, waiting at most
    // timeoutMs. Runs by itself when the module unloads, so that no check thread outlives the
    // code it runs; true when every check thread has ended.
    static bool cancelAndJoinRunningChecks (int timeoutMs);

    // The result state, shared with the check thread: a check that ends after its checker is
    // gone publishes nothing and only lets go of its share.
    struct Result;

private:
    std::shared_ptr<Result> result;
    bool serviceConfigured = false;

public:
    // The flags themselves, for readers that poll them directly; they live as long as the checker.
    const std::atomic<bool>& updateAvailable;
    const std::atomic<bool>& checkComplete;
    const std::atomic<bool>& checkFailed;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
