#pragma once
// Tray icons, one per (window, id): StatusNotifierItems, and XEmbed icons
// where no StatusNotifierWatcher takes them.
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/ui/desktop/TrayIcon.h"

namespace qv::desktop {

class DesktopTrayIcon;

class SniTrayService final : public ITrayService {
public:
    SniTrayService();
    ~SniTrayService() override;
    BOOL NotifyIcon(DWORD message, const NotifyIconData& data) override;
    bool ShowsIcons() override;

private:
    using Key = std::pair<HWND, UINT>;
    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<DesktopTrayIcon>> m_items;
};

}  // namespace qv::desktop
