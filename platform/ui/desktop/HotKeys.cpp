/*
 * Forwards the Windows-style hotkey calls to one backend. The backend is a test's replacement if
 * installed; otherwise a service chosen once per process from the session type. Also keeps the
 * describer that names hotkeys, guarded by a mutex because it can be set and read from different
 * threads.
 */
#include "platform/ui/desktop/HotKeys.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/Utf.h"
#include "platform/ui/desktop/WaylandHotKeyService.h"
#include "platform/ui/desktop/X11HotKeyService.h"

namespace qv::desktop {
namespace {

std::atomic<IHotKeyService*> g_replacement{nullptr};
std::mutex g_describerMutex;
HotKeyDescriber g_describer;

bool IsWaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // Wayland when WAYLAND_DISPLAY is non-empty, or when XDG_SESSION_TYPE is exactly "wayland".
    return (display && *display) || (type && std::strcmp(type, "wayland") == 0);
}

std::unique_ptr<IHotKeyService> MakeSessionService() {
    if (IsWaylandSession()) return std::make_unique<WaylandHotKeyService>();
    return std::make_unique<X11HotKeyService>();
}

}  // namespace

IHotKeyService& HotKeyService() {
    if (IHotKeyService* replacement = g_replacement.load()) return *replacement;
    // Created on the first call with no replacement and kept for the process, so a later change of
    // environment is not seen. A replacement installed later still wins on every call.
    static const std::unique_ptr<IHotKeyService> service = MakeSessionService();
    return *service;
}

void SetHotKeyService(IHotKeyService* service) { g_replacement.store(service); }

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    return HotKeyService().Register(hwnd, id, modifiers, vk);
}

BOOL UnregisterHotKey(HWND hwnd, int id) { return HotKeyService().Unregister(hwnd, id); }

void SetHotKeyDescriber(HotKeyDescriber describer) {
    std::lock_guard<std::mutex> lock(g_describerMutex);
    g_describer = std::move(describer);
}

std::u16string DescribeHotKey(HWND hwnd, int id) {
    HotKeyDescriber describer;
    {
        std::lock_guard<std::mutex> lock(g_describerMutex);
        // The describer is copied under the lock and called outside it. It may therefore call
        // SetHotKeyDescriber without deadlock, and a replacement cannot race the call.
        describer = g_describer;
    }
    std::u16string name = describer ? describer(hwnd, id) : std::u16string();
    // With no name, id 7 gives "Hotkey 7".
    return name.empty() ? u"Hotkey " + os::Utf8ToUtf16(std::to_string(id)) : name;
}

}  // namespace qv::desktop
