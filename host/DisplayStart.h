#pragma once
// The display the program's windows go to: the user's X display (on a
// Wayland desktop, its XWayland). The real program never runs without one;
// QV_UI_BACKEND=headless (for tests) keeps every window offscreen instead.

// Installs the display backend. False when no X display takes a connection
// within a few seconds; the user has been told then (standard error and the
// log), and the program must end before it takes any lock.
[[nodiscard]] bool StartDisplay();

// True once a window could not be made after the start (the display went
// away or refused): the user has been told and the run asked to end, as a
// termination signal does, releasing its locks.
[[nodiscard]] bool DisplayLost();

// The exit code of a run that had no display.
constexpr int kExitNoDisplay = 2;
