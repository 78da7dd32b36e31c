#pragma once
// One tray icon as a StatusNotifierItem on its own session-bus connection,
// with its menu as a dbusmenu object for trays that draw it themselves.
// The connection is served by the message loop of the thread that created
// the item: clicks arrive there and are posted to the icon's window. The
// item registers with the StatusNotifierWatcher at start and again each
// time a watcher takes the name (a tray started later or restarted).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/desktop/DBusMenu.h"

#include "platform/ui/desktop/TrayIcon.h"
#include "platform/ui/desktop/TrayIconState.h"

struct sd_bus;
struct sd_bus_slot;

namespace qv::desktop {

class StatusNotifierItem {
public:
    // Nothing when there is no session bus or the item cannot be published.
    static std::unique_ptr<StatusNotifierItem> Create(const NotifyIconData& data);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Takes the fields that data.flags names and tells the tray.
    void Update(const NotifyIconData& data);
    DWORD OwnerThread() const { return m_ownerThread; }
    const std::string& BusName() const { return m_busName; }
    // Whether a watcher took the item at its last registration; any thread.
    [[nodiscard]] bool Registered() const { return m_registered.load(); }
    // Called on the owner thread when Registered() changes.
    void OnRegistration(std::function<void(bool)> changed) { m_registrationChanged = std::move(changed); }

private:
    StatusNotifierItem() = default;
    void Store(const NotifyIconData& data);
    void Process();
    void Click(UINT down, UINT up);
    void Command(UINT id);
    void RegisterAsync();
    void SetRegistered(bool registered);

    friend struct ItemCallbacks;  // the bus's method and property handlers

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_vtableSlot = nullptr;
    sd_bus_slot* m_watcherSlot = nullptr;
    sd_bus_slot* m_registerSlot = nullptr;
    std::unique_ptr<DBusMenu> m_menu;
    std::atomic<bool> m_registered{false};
    std::function<void(bool)> m_registrationChanged;
    std::string m_busName;
    DWORD m_ownerThread = 0;
    int m_fd = -1;  // the bus connection's, closed with it

    TrayIconState m_state;
};

}  // namespace qv::desktop
