/* Asks a top-level X11 window to close, as a window manager does when the user clicks the
   close button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.

   Usage: SendCloseRequest --intern-atoms    (once, before the program under test starts)
          SendCloseRequest <window id>       (e.g. 0x2a0000b)

   On a desktop the window manager has created the window-manager atoms long before any program
   starts. A bare X server has none of them, and JUCE only looks them up (it never creates them),
   so it would register and recognise no close request at all: --intern-atoms creates them. */

#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int lastError = 0;

/* Without a handler of our own, any X error (a window that vanished meanwhile) kills the process. */
static int onXError (Display* display, XErrorEvent* event)
{
    char text[256];
    XGetErrorText (display, event->error_code, text, sizeof (text));
    fprintf (stderr, "SendCloseRequest: X error: %s\n", text);
    lastError = event->error_code;
    return 0;
}

static int internAtoms (void)
{
    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "SendCloseRequest: cannot open the display\n");
        return 1;
    }

    char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" };
    Atom atoms[4];
    const Status ok = XInternAtoms (display, names, 4, False, atoms);
    XCloseDisplay (display);
    return ok != 0 ? 0 : 1;
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s --intern-atoms | <window id>\n", argv[0]);
        return 2;
    }

    if (strcmp (argv[1], "--intern-atoms") == 0)
        return internAtoms();

    char* end = NULL;
    const unsigned long window = strtoul (argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0)
    {
        fprintf (stderr, "SendCloseRequest: not a window id: %s\n", argv[1]);
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "SendCloseRequest: cannot open the display\n");
        return 1;
    }

    XSetErrorHandler (onXError);

    XEvent event;
    memset (&event, 0, sizeof (event));
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const Status sent = XSendEvent (display, (Window) window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);

    if (sent == 0 || lastError != 0)
    {
        fprintf (stderr, "SendCloseRequest: the request could not be delivered\n");
        return 1;
    }
    return 0;
}
