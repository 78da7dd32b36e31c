/*
 * Implements the pointer hold. The constructor opens a private Xlib connection and hands its
 * socket to the thread's message loop. Grab takes an active pointer grab on the window through
 * that connection. ReadEvents drains every queued event into Deliver, which turns motions,
 * presses, releases and wheel steps into mouse messages posted to the target handle. Deliver keeps
 * the held buttons and the last motion's points from one event to the next, so each wParam carries
 * the current button state and each press lands where the last motion left the pointer.
 */
#include "platform/ui/sdl/X11PointerHold.h"

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/sdl/SdlMessages.h"

// Last: Xlib's macros (None, Status...) must not meet our headers.
#include <X11/Xlib.h>

namespace qv::ui::sdl {
namespace {

// The grab selects only these three kinds; Deliver drops any other event type that reaches the
// connection.
constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Buttons other than 1 to 3 give 0, which Deliver takes as no message; 4 and 5 are handled as
// wheel steps before this is asked.
UINT ButtonBit(unsigned button) {
    switch (button) {
    case Button1: return MK_LBUTTON;
    case Button2: return MK_MBUTTON;
    case Button3: return MK_RBUTTON;
    default: return 0;
    }
}

UINT KeyFlags(unsigned state) {
    UINT flags = 0;
    if (state & ShiftMask) flags |= MK_SHIFT;
    if (state & ControlMask) flags |= MK_CONTROL;
    return flags;
}

// Where a button event happened, in the held window's coordinates: at the
// last motion's screen point when there was one, against the window's origin
// as the event reports it (the window may have moved since that motion).
CPoint ButtonPoint(const XButtonEvent& button, const CPoint* lastRoot) {
    // Example: a motion at root (500,300), then a release reported at (40,20) with root (540,320),
    // puts the window's origin at (500,300), so the point is (0,0).
    if (!lastRoot) return CPoint(button.x, button.y);
    return CPoint(lastRoot->x - (button.x_root - button.x), lastRoot->y - (button.y_root - button.y));
}

}  // namespace

X11PointerHold::X11PointerHold(const char* displayName, unsigned long window, HWND target)
    : m_display(XOpenDisplay(displayName)), m_window(window), m_target(target) {
    // Without a connection the object stays inert: Grab returns false and the destructor does
    // nothing.
    if (!m_display) {
        QV_LOGE("XOpenDisplay(%s) failed: the pointer is not held", displayName ? displayName : "");
        return;
    }
    const int fd = ConnectionNumber(m_display);
    Display* display = m_display;
    // The second callback looks only at Xlib's own queue (QueuedAlready reads nothing from the
    // socket), so events Xlib has already buffered are not left waiting.
    m_watched = qv::os::WatchFd(
                    fd, qv::os::kFdRead, [this](int, unsigned) { ReadEvents(); },
                    [display] { return XEventsQueued(display, QueuedAlready) > 0; }) != FALSE;
}

X11PointerHold::~X11PointerHold() {
    if (!m_display) return;
    if (m_watched) qv::os::UnwatchFd(ConnectionNumber(m_display));
    if (m_held) XUngrabPointer(m_display, CurrentTime);
    XCloseDisplay(m_display);  // flushes the ungrab
}

bool X11PointerHold::Grab() {
    // Already held, or no connection: no new request is made. A failed grab leaves m_held false,
    // so the next call tries again.
    if (m_held || !m_display) return m_held;
    const int rc = XGrabPointer(m_display, m_window, False, kPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                CurrentTime);
    m_held = rc == GrabSuccess;
    return m_held;
}

void X11PointerHold::ReadEvents() {
    // XPending flushes and reads whatever the socket has, so the loop ends only once Xlib's queue
    // is empty.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        Deliver(event);
    }
}

// With owner_events off every point comes relative to the held window.
void X11PointerHold::Deliver(const _XEvent& event) {
    UINT message = 0;
    WPARAM wParam = 0;
    switch (event.type) {
    case MotionNotify:
        m_last = CPoint(event.xmotion.x, event.xmotion.y);
        m_lastRoot = CPoint(event.xmotion.x_root, event.xmotion.y_root);
        m_moved = true;
        message = WM_MOUSEMOVE;
        wParam = m_buttons | KeyFlags(event.xmotion.state);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = event.type == ButtonPress;
        const unsigned button = event.xbutton.button;
        // The point is set before the button is sorted out, so even a button that gives no message
        // updates m_last.
        m_last = ButtonPoint(event.xbutton, m_moved ? &m_lastRoot : nullptr);
        if (button == Button4 || button == Button5) {
            // A wheel step arrives as a press and a release of button 4 or 5; only the press gives
            // a WM_MOUSEWHEEL of one notch, upward for button 4.
            if (!down) return;
            const int delta = button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
            message = WM_MOUSEWHEEL;
            // The signed delta fills the high word: -120 masked gives 0xFF88, which reads back as
            // -120 when taken as signed.
            wParam = (static_cast<WPARAM>(delta & 0xFFFF) << 16) | m_buttons | KeyFlags(event.xbutton.state);
            break;
        }
        const UINT bit = ButtonBit(button);
        if (!bit) return;
        // The bits change before the message is built, so a press carries its own bit and a
        // release already has its bit cleared.
        if (down) m_buttons |= bit;
        else m_buttons &= ~bit;
        switch (bit) {
        case MK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case MK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        default: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        }
        wParam = m_buttons | KeyFlags(event.xbutton.state);
        break;
    }
    default:
        return;
    }
    // lParam packs the client point into two 16-bit halves; a point outside the window can be
    // negative.
    qv::os::PostMessage(m_target, message, wParam, MAKELPARAM(m_last.x, m_last.y));
}

}  // namespace qv::ui::sdl
