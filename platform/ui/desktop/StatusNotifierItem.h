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
    DWORD OwnerThread() const { return ownerThread_; }
    const std::string& BusName() const { return busName_; }
    // Whether a watcher took the item at its last registration; any thread.
    [[nodiscard]] bool Registered() const { return registered_.load(); }
    // Called on the owner thread when Registered() changes.
    void OnRegistration(std::function<void(bool)> changed) { registrationChanged_ = std::move(changed); }

private:
    StatusNotifierItem() = default;
    void Store(const NotifyIconData& data);
    void Process();
    void Click(UINT down, UINT up);
    void Command(UINT id);
    void RegisterAsync();
    void SetRegistered(bool registered);

    friend struct ItemCallbacks;  // the bus's method and property handlers

    sd_bus* bus_ = nullptr;
    sd_bus_slot* vtableSlot_ = nullptr;
    sd_bus_slot* watcherSlot_ = nullptr;
    sd_bus_slot* registerSlot_ = nullptr;
    std::unique_ptr<DBusMenu> menu_;
    std::atomic<bool> registered_{false};
    std::function<void(bool)> registrationChanged_;
    std::string busName_;
    DWORD ownerThread_ = 0;
    int fd_ = -1;

    HWND hwnd_ = nullptr;
    UINT id_ = 0;
    UINT callbackMessage_ = 0;
    bool hasCallback_ = false;
    std::vector<TrayIconImage> icon_;  // the well-formed sizes
    std::string tip_;
};

}  // namespace qv::desktop
