/* Another program on the desktop: shows a window, takes the keyboard focus and writes every key
   press it receives to a log ("press <keysym name>"), so a test can tell which keys reached it.

   Usage: KeyEchoWindow <log file>    (runs until killed; writes "ready" once it has the focus) */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <unistd.h>

/* Without a handler of our own an X error (a bare server lacks atoms a desktop has) kills us. */
static int onXError (Display* display, XErrorEvent* event)
{
    char text[256];
    XGetErrorText (display, event->error_code, text, sizeof (text));
    fprintf (stderr, "KeyEchoWindow: X error: %s\n", text);
    return 0;
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s <log file>\n", argv[0]);
        return 2;
    }

    FILE* log = fopen (argv[1], "w");
    Display* display = XOpenDisplay (NULL);
    if (log == NULL || display == NULL)
    {
        fprintf (stderr, "KeyEchoWindow: cannot open the log or the display\n");
        return 1;
    }

    XSetErrorHandler (onXError);

    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 10, 10, 200, 100, 0, 0, 0xffffff);
    const unsigned long pid = (unsigned long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     (const unsigned char*) &pid, 1);
    XSelectInput (display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow (display, window);

    XEvent event;
    do
        XNextEvent (display, &event);
    while (event.type != MapNotify);

    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
    fprintf (log, "ready\n");
    fflush (log);

    for (;;)
    {
        XNextEvent (display, &event);
        if (event.type == KeyPress)
        {
            const KeySym sym = XLookupKeysym (&event.xkey, 0);
            const char* name = XKeysymToString (sym);
            fprintf (log, "press %s%s\n", name != NULL ? name : "?", event.xkey.send_event ? " (sent)" : "");
            fflush (log);
        }
    }
}
