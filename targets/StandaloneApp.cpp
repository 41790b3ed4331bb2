// The standalone program's application: the framework's own, except that it keeps the processor's
// state on every way out. The framework saves it on a close request and on the system's quit request,
// but an interrupt (Ctrl+C in a terminal) quits without either and would lose it, and a SIGTERM
// (a logout, a service manager, `kill`) would end the process at once.
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX || JUCE_BSD
 #include <atomic>
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// Turns a SIGTERM into a call on the message thread. A signal handler may only do async-signal-safe
// things, so it just writes a byte to a pipe that the message loop watches.
class TerminationSignal
{
public:
    explicit TerminationSignal (std::function<void()> onSignal)
    {
        if (::pipe (fds) != 0)
            return;

        for (auto fd : fds)
        {
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);
            // Neither end may block: the handler writes once per signal, the loop drains what is there.
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
        }

        juce::LinuxEventLoop::registerFdCallback (fds[0], [onSignal = std::move (onSignal)] (int fd)
        {
            char bytes[16];
            while (::read (fd, bytes, sizeof (bytes)) > 0) {}
            onSignal();
        });

        writeEnd = fds[1];
        struct sigaction action {};
        action.sa_handler = handleSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction (SIGTERM, &action, &previousAction);
        installed = true;
    }

    ~TerminationSignal()
    {
        if (installed)
            ::sigaction (SIGTERM, &previousAction, nullptr);
        writeEnd = -1;

        if (fds[0] >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
            ::close (fds[0]);
            ::close (fds[1]);
        }
    }

private:
    static void handleSignal (int)
    {
        const auto savedErrno = errno;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
        errno = savedErrno;
    }

    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler reads it");
    static inline std::atomic<int> writeEnd { -1 };

    int fds[2] { -1, -1 };
    struct sigaction previousAction {};
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignal)
};
#endif

class VelmorStandaloneApp final : public juce::JUCEApplication
{
public:
    VelmorStandaloneApp()
    {
        // Where the framework's application keeps the shell's settings: the same file as before.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);

       #if JUCE_LINUX || JUCE_BSD
        // A SIGTERM quits like the system's quit request: the state is saved and the windows close.
        terminationSignal = std::make_unique<TerminationSignal> ([this] { systemRequestedQuit(); });
       #endif
    }

    void shutdown() override
    {
        saveState();
        mainWindow = nullptr;
        appProperties.saveIfNeeded();

       #if JUCE_LINUX || JUCE_BSD
        terminationSignal = nullptr;
       #endif
    }

    void systemRequestedQuit() override
    {
        saveState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }
        quit();
    }

private:
    void saveState()
    {
        if (mainWindow != nullptr && mainWindow->pluginHolder != nullptr)
            mainWindow->pluginHolder->savePluginState();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
   #if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<TerminationSignal> terminationSignal;
   #endif
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelmorStandaloneApp();
}
