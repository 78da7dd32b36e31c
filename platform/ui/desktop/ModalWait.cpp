/*
 * Lets the UI thread wait on another process the way a modal dialog waits. PumpUntil runs a nested
 * message loop until a watched descriptor's callback reports completion. ModalOwner disables the
 * owner host window for its lifetime and finds the host anew in each method.
 */
#include "platform/ui/desktop/ModalWait.h"

#include "platform/os/MessageQueue.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SHostWnd.h"

namespace qv::desktop {
namespace {

ui::SHostWnd* FindHost(HWND hwnd) {
    ui::SApplication* app = ui::SApplication::getSingletonPtr();
    return app && hwnd ? app->FindHostWnd(hwnd) : nullptr;
}

}  // namespace

bool PumpUntil(int fd, const std::function<bool()>& onReadable) {
    bool done = false;
    os::WatchFd(fd, os::kFdRead, [&](int, unsigned) {
        // The !done guard keeps onReadable from being called again after it has returned true,
        // even if the fd is reported readable again before the loop checks options.done.
        if (!done && onReadable()) done = true;
    });
    os::LoopOptions options;
    options.done = [&] { return done; };
    os::RunMessageLoop(options);
    os::UnwatchFd(fd);
    return done;
}

ModalOwner::ModalOwner(HWND owner) : m_owner(owner) {
    ui::SHostWnd* host = FindHost(m_owner);
    if (host && host->IsHostWindowEnabled()) {
        host->EnableHostWindow(false);
        m_disabled = true;
    }
}

ModalOwner::~ModalOwner() {
    if (!m_disabled) return;
    if (ui::SHostWnd* host = FindHost(m_owner)) host->EnableHostWindow(true);
}

unsigned long ModalOwner::X11Window() const {
    ui::SHostWnd* host = FindHost(m_owner);
    ui::INativeWindow* native = host ? host->GetNativeWindow() : nullptr;
    return native ? native->GetX11Window() : 0;
}

}  // namespace qv::desktop
