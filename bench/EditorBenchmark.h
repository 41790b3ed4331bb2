#pragma once

// What the editor costs the message thread: the time to build and show it (the first open in a process,
// then a reopen), and the thread's CPU while it shows the strip with moving meters, the stage page with
// twelve pads playing, and a silent input. It shows the editor on a private Xvfb that it starts and ends
// itself (on the current DISPLAY when Xvfb is missing). Each run of a theme is a child process with its own HOME; best of `repeats` runs.
// False when a run failed.
bool printEditorTable (int repeats);
