#pragma once
// Makes the top-level windows of a helper process (zenity, whose file
// chooser does not take the owner it is given) transient for the owner
// window, so the window manager keeps them above it and with it. New windows
// of the screen are watched from before the helper starts; each one whose
// _NET_WM_PID is the helper's and that has no owner yet gets
// WM_TRANSIENT_FOR (before it is mapped when the helper names its process
// early, as GTK does). The X display is watched on the calling thread's
// message loop while this lives. Without an owner or an X display it does
// nothing.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <set>

namespace qv::desktop {

class X11TransientFor {
public:
    explicit X11TransientFor(unsigned long owner);
    ~X11TransientFor();
    X11TransientFor(const X11TransientFor&) = delete;
    X11TransientFor& operator=(const X11TransientFor&) = delete;

    // The helper whose windows are to be owned; set once it is started.
    void SetProcess(pid_t pid);

private:
    void OnEvents();
    // Owns the window when it belongs to the helper.
    void Check(xcb_window_t window);

    xcb_connection_t* m_conn = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_window_t m_owner;
    pid_t m_pid = 0;
    std::set<xcb_window_t> m_owned;
};

}  // namespace qv::desktop
