#pragma once
// One tray icon for the freedesktop System Tray protocol: an icon window
// docked with the manager that owns _NET_SYSTEM_TRAY_S<screen>, embedded by
// XEmbed. It docks while enabled and a manager is there, again when a new
// manager announces itself (MANAGER on the root window), draws the icon at
// the size the tray gives it over the tray's background, and posts clicks
// to the icon's window as the tray callback message; resting on it shows
// the tip. Its own xcb
// connection is served by the message loop of the thread that created it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/desktop/TrayIcon.h"
#include "platform/ui/desktop/TrayIconState.h"
#include "platform/ui/desktop/XEmbedTipWindow.h"

struct xcb_connection_t;

namespace qv::desktop {

class XEmbedTrayIcon {
public:
    // Nothing when there is no X display.
    static std::unique_ptr<XEmbedTrayIcon> Create(const NotifyIconData& data);
    ~XEmbedTrayIcon();
    XEmbedTrayIcon(const XEmbedTrayIcon&) = delete;
    XEmbedTrayIcon& operator=(const XEmbedTrayIcon&) = delete;

    // Takes the fields that data.flags names; a docked icon is drawn again.
    void Update(const NotifyIconData& data);
    // Docks when a manager is there (now or later); disabled, leaves the tray.
    void SetEnabled(bool enabled);
    // Whether a tray embedded the icon; any thread.
    [[nodiscard]] bool Docked() const { return m_docked.load(); }

private:
    XEmbedTrayIcon() = default;
    [[nodiscard]] bool Connect();
    void Store(const NotifyIconData& data);
    void Process();
    // Whether an event read during a round trip waits in xcb's queue, which
    // the fd does not show; it is kept for Process.
    bool HasQueuedEvent();
    void OnEvent(const void* event);
    void Dock();
    void Undock();
    void Draw();
    void Click(UINT message);
    void PointerAt(int x, int y);
    void ShowTip();
    void HideTip();

    xcb_connection_t* m_conn = nullptr;
    void* m_queued = nullptr;  // an xcb event taken off the queue, not yet handled
    int m_fd = -1;
    DWORD m_ownerThread = 0;
    std::uint32_t m_root = 0;
    std::uint8_t m_depth = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    HWND m_timer = nullptr;  // times the rest before the tip
    std::unique_ptr<XEmbedTipWindow> m_tipWindow;
    int m_pointerX = 0;
    int m_pointerY = 0;
    std::uint32_t m_selection = 0;  // _NET_SYSTEM_TRAY_S<screen>
    std::uint32_t m_opcode = 0;     // _NET_SYSTEM_TRAY_OPCODE
    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_manager = 0;  // the manager's window, 0 when none
    std::uint32_t m_window = 0;   // the icon window, 0 when not docked
    int m_width = 0;
    int m_height = 0;
    bool m_enabled = false;
    std::atomic<bool> m_docked{false};  // read from any thread

    TrayIconState m_state;
};

}  // namespace qv::desktop
