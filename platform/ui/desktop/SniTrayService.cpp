/*
 * Routes add, modify and delete messages for tray icons to one process-wide service, which is a
 * SniTrayService unless a replacement pointer has been installed. The service maps each (window,
 * id) pair to a DesktopTrayIcon under a single mutex. The mutex is released before an icon is
 * created and before updates or the final release are handed to the icon's owner thread, so no bus
 * work runs while it is held.
 */
#include "platform/ui/desktop/SniTrayService.h"

#include <atomic>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/desktop/DesktopTrayIcon.h"

namespace qv::desktop {
namespace {

std::atomic<ITrayService*> g_replacement{nullptr};

// An icon's connections belong to the thread that created it: work on it
// from elsewhere is handed to that thread.
void OnOwnerThread(const std::shared_ptr<DesktopTrayIcon>& item, std::function<void()> work) {
    // The work runs inline when already on the owner thread, and also when posting it to that
    // thread fails.
    if (item->OwnerThread() == os::GetCurrentThreadId() || !os::PostTask(item->OwnerThread(), work)) {
        work();
    }
}

}  // namespace

ITrayService& TrayService() {
    // A replacement installed through SetTrayService takes precedence; the function-local default
    // is only constructed the first time no replacement is set.
    if (ITrayService* replacement = g_replacement.load()) return *replacement;
    static SniTrayService service;
    return service;
}

void SetTrayService(ITrayService* service) { g_replacement.store(service); }

BOOL Shell_NotifyIcon(DWORD message, const NotifyIconData& data) {
    return TrayService().NotifyIcon(message, data);
}

bool TrayShowsIcons() { return TrayService().ShowsIcons(); }

SniTrayService::SniTrayService() = default;
SniTrayService::~SniTrayService() = default;

bool SniTrayService::ShowsIcons() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, item] : m_items)
        if (item->Shown()) return true;
    return false;
}

BOOL SniTrayService::NotifyIcon(DWORD message, const NotifyIconData& data) {
    const Key key{data.hwnd, data.id};
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_items.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != m_items.end()) return FALSE;
        // Because the lock is dropped while Create runs, a second NIM_ADD for the same key can get
        // in; emplace then refuses the later one, which returns FALSE and destroys its new icon.
        lock.unlock();  // creating talks to the bus
        std::shared_ptr<DesktopTrayIcon> item = DesktopTrayIcon::Create(data);
        if (!item) return FALSE;
        lock.lock();
        return m_items.emplace(key, std::move(item)).second ? TRUE : FALSE;
    }
    case NIM_MODIFY: {
        if (it == m_items.end()) return FALSE;
        std::shared_ptr<DesktopTrayIcon> item = it->second;
        lock.unlock();
        OnOwnerThread(item, [item, data] { item->Update(data); });
        return TRUE;
    }
    case NIM_DELETE: {
        if (it == m_items.end()) return FALSE;
        // The map's reference is moved out before the erase, so the icon outlives its entry and
        // its release can be sent to the owner thread.
        std::shared_ptr<DesktopTrayIcon> item = std::move(it->second);
        m_items.erase(it);
        lock.unlock();
        // The last reference goes on the owner thread, which unwatches its fd.
        OnOwnerThread(item, [item]() mutable { item.reset(); });
        return TRUE;
    }
    default:
        QV_LOGE("unknown tray message %u", message);
        return FALSE;
    }
}

}  // namespace qv::desktop
