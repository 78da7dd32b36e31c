#pragma once
// One tray icon offered both ways a Linux desktop shows icons: as a
// StatusNotifierItem on the session bus and, while no StatusNotifierWatcher
// takes that item, as an XEmbed icon in a System Tray manager's window.
// Created, updated and destroyed on one thread, whose message loop serves
// both connections.
#include <memory>

#include "platform/ui/desktop/StatusNotifierItem.h"
#include "platform/ui/desktop/XEmbedTrayIcon.h"

namespace qv::desktop {

class DesktopTrayIcon {
public:
    // Nothing when there is neither a session bus nor an X display.
    static std::unique_ptr<DesktopTrayIcon> Create(const NotifyIconData& data);
    void Update(const NotifyIconData& data);
    DWORD OwnerThread() const { return m_ownerThread; }
    // Whether a tray shows the icon now; any thread.
    [[nodiscard]] bool Shown() const;

private:
    DesktopTrayIcon() = default;

    DWORD m_ownerThread = 0;
    std::unique_ptr<XEmbedTrayIcon> m_xembed;
    std::unique_ptr<StatusNotifierItem> m_item;  // goes first: it calls m_xembed
};

}  // namespace qv::desktop
