/*
 * Chooses the display backend at start. With QV_UI_BACKEND=headless it installs nothing and
 * succeeds. Otherwise it waits up to kDisplayWaitMs for an X display, and when none comes it tells
 * the user and fails. When a display comes, it installs a static SdlDisplay whose unavailable
 * handler reports the loss once, records it in g_lost for DisplayLost and sends SIGTERM to the
 * process.
 */
#include "host/DisplayStart.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/HostNotice.h"
#include "platform/os/Log.h"
#include "platform/os/Utf.h"
#include "platform/ui/IDisplayBackend.h"
#include "platform/ui/sdl/SdlDisplay.h"
#include "platform/ui/sdl/X11DisplayWait.h"

namespace {

constexpr unsigned kDisplayWaitMs = 3000;

std::atomic<bool> g_lost{false};

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY is shown as unset, like a missing one, and control characters are escaped
    // before the name reaches the text.
    return name && *name ? qv::os::EscapeControls(name) : std::string("（未设置）");
}

std::u16string NoDisplayText() {
    return u"程序没有启动：无法连接 X 显示 DISPLAY=" + qv::os::Utf8ToUtf16(DisplayName()) +
           u"。本程序需要 X 显示，在 Wayland 桌面上需要 XWayland。";
}

// On the plug-in's thread, with its log running: told there and on standard
// error, and the run ends as on SIGTERM.
void OnDisplayLost() {
    // exchange makes only the first call report and signal, even when later calls come from other
    // threads.
    if (g_lost.exchange(true)) return;
    const std::string text = qv::os::Utf16ToUtf8(NoDisplayText());
    std::fprintf(stderr, "quorvel: %s\n", text.c_str());
    QV_LOGE("%s", text.c_str());
    kill(getpid(), SIGTERM);
}

}  // namespace

bool StartDisplay() {
    if (const char* backend = std::getenv("QV_UI_BACKEND"); backend && std::string_view(backend) == "headless")
        return true;
    if (!qv::ui::sdl::WaitForXDisplay(kDisplayWaitMs)) {
        TellUser(NoDisplayText());
        return false;
    }
    // The backend is static because SetDisplayBackend keeps only a pointer, which must outlive
    // this function.
    static qv::ui::sdl::SdlDisplay display;
    display.SetUnavailableHandler(OnDisplayLost);
    qv::ui::SetDisplayBackend(&display);
    return true;
}

bool DisplayLost() { return g_lost.load(); }
