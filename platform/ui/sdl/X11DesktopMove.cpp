#include "platform/ui/sdl/X11DesktopMove.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"

// Last: Xlib's macros (None, Status...) must not meet our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv::ui::sdl {
namespace {

constexpr long kMoveDirection = 8;  // _NET_WM_MOVERESIZE_MOVE
constexpr long kSourceApplication = 1;
constexpr long kPollNs = 30'000'000;

Window CheckWindow(Display* display, Window root) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count == 1) named = *reinterpret_cast<const Window*>(data);
        XFree(data);
    }
    return named;
}

// Asked of the root's children rather than of the window itself: a window
// that is gone would raise an X error.
bool IsChildOfRoot(Display* display, Window root, Window window) {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = children[i] == window;
    if (children) XFree(children);
    return found;
}

struct PointerState {
    int rootX = 0;
    int rootY = 0;
    int x = 0;  // in the window
    int y = 0;
    unsigned mask = 0;
};

bool QueryPointer(Display* display, Window window, PointerState& state) {
    Window root = 0;
    Window child = 0;
    return XQueryPointer(display, window, &root, &child, &state.rootX, &state.rootY, &state.x, &state.y,
                         &state.mask) != 0;
}

void SendMoveRequest(Display* display, Window window, CPoint from) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = from.x;
    e.xclient.data.l[1] = from.y;
    e.xclient.data.l[2] = kMoveDirection;
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = kSourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// SDL took the press and never sees its release (the manager's grab has it):
// a release queued ahead of the connection's events tells it, or it would
// take the next press for no change and leave it out.
void QueueRelease(Display* display, Window window, const PointerState& at) {
    XEvent e{};
    e.xbutton.type = ButtonRelease;
    e.xbutton.display = display;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = at.x;
    e.xbutton.y = at.y;
    e.xbutton.x_root = at.rootX;
    e.xbutton.y_root = at.rootY;
    e.xbutton.state = at.mask;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XPutBackEvent(display, &e);
}

}  // namespace

bool WindowManagerRuns(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Window check = CheckWindow(display, root);
    return check && IsChildOfRoot(display, root, check);
}

X11DesktopMove::~X11DesktopMove() { Stop(); }

bool X11DesktopMove::Start(Display* display, unsigned long window, CPoint pressed, std::function<void()> moved,
                           std::function<void()> ended) {
    Stop();
    PointerState at;
    if (!WindowManagerRuns(display) || !QueryPointer(display, window, at) || !(at.mask & Button1Mask)) return false;
    // EWMH: the client lets go of its grabs (the press's own one included)
    // before it asks; the manager then grabs the pointer for the move. From
    // the press's point, the window makes up for motion the manager missed.
    XUngrabPointer(display, CurrentTime);
    SendMoveRequest(display, window, pressed);
    QueueRelease(display, window, at);
    XFlush(display);
    m_display = display;
    m_moved = std::move(moved);
    m_ended = std::move(ended);
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const itimerspec every{{0, kPollNs}, {0, kPollNs}};
    if (m_timer < 0 || timerfd_settime(m_timer, 0, &every, nullptr) != 0 ||
        !qv::os::WatchFd(m_timer, qv::os::kFdRead, [this](int, unsigned) { Poll(); })) {
        QV_LOGE("no timer to follow the window manager's move");
        Stop();
    }
    return true;
}

void X11DesktopMove::Poll() {
    std::uint64_t ticks = 0;
    if (read(m_timer, &ticks, sizeof ticks) < 0) ticks = 0;
    PointerState at;
    const Window root = DefaultRootWindow(m_display);
    if (QueryPointer(m_display, root, at) && (at.mask & Button1Mask)) {
        if (m_moved) m_moved();
        return;
    }
    std::function<void()> ended = std::move(m_ended);
    Stop();
    if (ended) ended();
}

void X11DesktopMove::Stop() {
    if (m_timer >= 0) {
        qv::os::UnwatchFd(m_timer);
        close(m_timer);
    }
    m_timer = -1;
    m_moved = nullptr;
    m_ended = nullptr;
}

}  // namespace qv::ui::sdl
