#pragma once
// A flat menu exported as a com.canonical.dbusmenu object, for trays that
// draw an item's menu themselves. Item ids are the commands' ids; separators
// get ids of their own above kSeparatorIdBase. Served by whoever processes
// the bus connection; a "clicked" event calls the chosen function with the
// item's command id.
#include <functional>
#include <vector>

#include "platform/ui/desktop/TrayIcon.h"

struct sd_bus;
struct sd_bus_slot;

namespace qv::desktop {

class DBusMenu {
public:
    static constexpr const char* kPath = "/MenuBar";
    static constexpr int kSeparatorIdBase = 0x10000;

    using Clicked = std::function<void(UINT id)>;
    DBusMenu(sd_bus* bus, Clicked clicked);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    // False when the object could not be published.
    [[nodiscard]] bool Published() const { return m_slot != nullptr; }
    // Takes the new entries; a changed menu is announced with LayoutUpdated.
    void SetItems(const std::vector<TrayMenuItem>& items);

private:
    friend struct MenuCallbacks;  // the bus's method and property handlers

    sd_bus* m_bus;
    sd_bus_slot* m_slot = nullptr;
    Clicked m_clicked;
    std::vector<TrayMenuItem> m_items;
    unsigned m_revision = 1;
};

}  // namespace qv::desktop
