/*
 * Probes the X server that $DISPLAY names by opening a connection and closing it at once, trying
 * again every 100 ms until the deadline.
 */
#include "platform/ui/sdl/X11DisplayWait.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/os/Tick.h"

namespace qv::ui::sdl {
namespace {

constexpr unsigned kRetryStepMs = 100;

}  // namespace

bool WaitForXDisplay(unsigned timeoutMs) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    const std::uint64_t end = qv::os::NowMs() + timeoutMs;
    for (;;) {
        if (Display* display = XOpenDisplay(name)) {
            XCloseDisplay(display);
            return true;
        }
        // The deadline is checked only after a failed try, so a timeout of 0 still makes one
        // attempt.
        if (qv::os::NowMs() >= end) return false;
        qv::os::SleepMs(kRetryStepMs);
    }
}

}  // namespace qv::ui::sdl
