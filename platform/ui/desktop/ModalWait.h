#pragma once
// Waiting for a desktop helper (a bus reply, a child's output) the way a
// modal dialog waits: the owner is blocked and the calling thread keeps
// dispatching its messages.
#include <functional>

#include "platform/os/Types.h"

namespace qv::desktop {

// Watches fd on the calling thread's message loop and calls onReadable
// whenever it is readable (or hung up) until onReadable returns true. False
// when the loop was ended by WM_QUIT first; the quit stays posted for the
// enclosing loop.
bool PumpUntil(int fd, const std::function<bool()>& onReadable);

// The owner of a dialog another process shows. While this lives the owner
// host window takes no mouse, key or text input, as under the layer's own
// modal dialogs; one already disabled (by an outer modal loop) is left as it
// is. The owner is looked up again at the end, as it may be gone by then.
// For the calling (UI) thread's host windows only.
class ModalOwner {
public:
    explicit ModalOwner(HWND owner);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

    // The owner's X11 window id, 0 when there is none (no owner, or not
    // shown on X11): what the desktop is told the dialog belongs to.
    [[nodiscard]] unsigned long X11Window() const;

private:
    HWND m_owner;
    bool m_disabled = false;
};

}  // namespace qv::desktop
