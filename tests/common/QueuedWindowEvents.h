#pragma once

#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <cstddef>
 #include <cstring>
 #include <sys/socket.h>
 #include <sys/un.h>
#endif

namespace velmor::test
{
#if JUCE_LINUX
inline bool isDisplayConnection (int fd)
{
    sockaddr_un address {};
    auto length = (socklen_t) sizeof (address);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || address.sun_family != AF_UNIX)
        return false;
    if ((size_t) length <= offsetof (sockaddr_un, sun_path))
        return false;
    // Searched, not compared: an abstract address starts with a zero byte.
    const auto pathLength = (size_t) length - offsetof (sockaddr_un, sun_path);
    return memmem (address.sun_path, pathLength, "X11-unix", 8) != nullptr;
}
#endif

// A round trip on a display connection (a pointer query, a focus check) reads the events that came
// before its reply into the client's queue, and the socket stops being readable: the event loop
// would leave them there until the server sends something else, and an idle test would wait for a
// key or a move that has already arrived. Giving each display connection its turn empties them
// (a plug-in's connection too, as its host's loop watches it).
inline void dispatchQueuedWindowEvents()
{
#if JUCE_LINUX
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (isDisplayConnection (fd))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
#endif
}
} // namespace velmor::test
