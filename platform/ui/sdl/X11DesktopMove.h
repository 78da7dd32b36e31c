#pragma once
// A window moved by the window manager with the pointer, as a drag of its
// own title bar (EWMH _NET_WM_MOVERESIZE): under a compositor (XWayland's
// window manager among them) the only move of a managed window that follows
// the pointer.
//
// UI thread only; the display is SDL's.
#include <functional>

#include "platform/ui/Geometry.h"

// Xlib's types, declared so that its macros stay out of this header.
struct _XDisplay;

namespace qv::ui::sdl {

// Whether a window manager runs: _NET_SUPPORTING_WM_CHECK on the root names
// a window that is there (an ended manager may leave the property behind).
[[nodiscard]] bool WindowManagerRuns(_XDisplay* display);

class X11DesktopMove {
public:
    X11DesktopMove() = default;
    ~X11DesktopMove();
    X11DesktopMove(const X11DesktopMove&) = delete;
    X11DesktopMove& operator=(const X11DesktopMove&) = delete;

    // With the left button held since it was pressed at `pressed` (a screen
    // point): lets go of the pointer's grabs and asks the window manager to
    // move `window` as the pointer has gone from there on. From the
    // thread's loop, `moved` runs every few milliseconds while the move
    // lasts, and `ended` once the button is up again (the manager's grab
    // keeps the release from the window). False, with nothing done, when no
    // manager runs or the button is up already.
    [[nodiscard]] bool Start(_XDisplay* display, unsigned long window, CPoint pressed, std::function<void()> moved,
                             std::function<void()> ended);
    bool IsRunning() const { return m_timer >= 0; }

private:
    void Poll();
    void Stop();

    _XDisplay* m_display = nullptr;
    int m_timer = -1;  // a timerfd that looks at the button while the move runs
    std::function<void()> m_moved;
    std::function<void()> m_ended;
};

}  // namespace qv::ui::sdl
