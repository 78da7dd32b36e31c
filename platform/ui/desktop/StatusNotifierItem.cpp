/*
 * Publishes one tray icon as a StatusNotifierItem object on its own session-bus connection. Create
 * opens the connection, claims a unique name, installs the property and method table plus a match
 * on changes of watcher ownership, registers with the watcher synchronously, and then hooks the
 * connection's fd into the creating thread's message loop. The property getters read the stored
 * TrayIconState. Activate and ContextMenu become posted left or right click pairs, and menu
 * choices become WM_COMMAND. Whenever a watcher takes the name, registration is sent again
 * asynchronously, and SetRegistered records the outcome.
 */
#include "platform/ui/desktop/StatusNotifierItem.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Utf.h"
#include "platform/ui/WinDefs.h"

namespace qv::desktop {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// Five seconds, expressed in microseconds as sd_bus_call expects, to wait for the watcher's reply
// during Create.
constexpr std::uint64_t kWatcherTimeoutUs = 5'000'000;
// Matches the bus daemon's NameOwnerChanged signals whose first argument is the watcher's name, so
// a watcher appearing and a watcher leaving are both seen.
constexpr const char* kWatcherOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";

// Numbers the items within the process, so several icons get distinct bus names.
std::atomic<unsigned> g_itemCounter{0};

}  // namespace

// Static handlers called by the sd-bus vtable and match. Each receives the StatusNotifierItem
// passed as userdata in Create as its `self`, and as a friend can read that item's private state.
struct ItemCallbacks {
    static int OnActivate(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<StatusNotifierItem*>(self)->Click(WM_LBUTTONDOWN, WM_LBUTTONUP);
        // A method handler must answer the call, and an empty method return does so.
        return sd_bus_reply_method_return(m, "");
    }

    static int OnContextMenu(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<StatusNotifierItem*>(self)->Click(WM_RBUTTONDOWN, WM_RBUTTONUP);
        return sd_bus_reply_method_return(m, "");
    }

    static int OnIgnored(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "");
    }

    // The handler picks its text by property name. IconName, OverlayIconName, AttentionIconName
    // and AttentionMovieName match none of the branches and get the empty string.
    static int GetText(sd_bus*, const char*, const char*, const char* property,
                       sd_bus_message* reply, void* self, sd_bus_error*) {
        const auto* item = static_cast<const StatusNotifierItem*>(self);
        const char* text = "";
        if (std::strcmp(property, "Category") == 0) {
            text = "ApplicationStatus";
        } else if (std::strcmp(property, "Id") == 0) {
            // program_invocation_short_name is glibc's name for the running program, without its
            // directory.
            text = program_invocation_short_name;
        } else if (std::strcmp(property, "Title") == 0) {
            text = item->m_state.tip.c_str();
        } else if (std::strcmp(property, "Status") == 0) {
            text = "Active";
        }
        return sd_bus_message_append(reply, "s", text);
    }

    static int GetBool(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                       void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 0);  // ItemIsMenu: clicks are ours
    }

    static int GetInt(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                      void*, sd_bus_error*) {
        // WindowId is always reported as 0.
        return sd_bus_message_append(reply, "i", 0);
    }

    static int GetMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*) {
        // Menu names the object path of the dbusmenu object.
        return sd_bus_message_append(reply, "o", DBusMenu::kPath);
    }

    // A watcher took the name (a tray started or restarted) or left it.
    static int OnWatcherOwner(sd_bus_message* m, void* self, sd_bus_error*) {
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        // NameOwnerChanged carries the name, the old owner and the new owner; a message that
        // cannot be read is ignored.
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
        auto* item = static_cast<StatusNotifierItem*>(self);
        // A non-empty new owner means a watcher holds the name now, so registration is sent again.
        // An empty new owner means the watcher left, and the item counts as unregistered.
        if (after && *after) {
            item->RegisterAsync();
        } else {
            item->SetRegistered(false);
        }
        return 0;
    }

    static int OnRegistered(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        // The reply has arrived, so the pending call's slot is released; RegisterAsync also
        // depends on this field being null or unref-able before it starts a new call.
        item->m_registerSlot = sd_bus_slot_unref(item->m_registerSlot);
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        if (error) QV_LOGW("the tray did not take the icon (%s)", error->name);
        // Any error reply, including one that sd-bus synthesizes on timeout, marks the item
        // unregistered.
        item->SetRegistered(error == nullptr);
        return 0;
    }

    static int GetPixmap(sd_bus*, const char*, const char*, const char* property,
                         sd_bus_message* reply, void* self, sd_bus_error*) {
        const auto* item = static_cast<const StatusNotifierItem*>(self);
        // All three pixmap properties open the array, but only IconPixmap fills it, so the overlay
        // and attention pixmaps are sent as empty arrays.
        int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
        const bool icon = std::strcmp(property, "IconPixmap") == 0;
        // The loop stops at the first failed append, and r then carries that error to the caller.
        for (std::size_t i = 0; icon && r >= 0 && i < item->m_state.icon.size(); ++i) {
            const TrayIconImage& image = item->m_state.icon[i];
            // ARGB32 in network byte order.
            std::string bytes;
            bytes.reserve(image.argb.size() * 4);
            for (std::uint32_t p : image.argb) {
                // Each pixel yields four bytes, most significant first: 0x80FF0000 becomes 80 FF
                // 00 00, with alpha leading.
                for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((p >> shift) & 0xFF);
            }
            r = sd_bus_message_open_container(reply, 'r', "iiay");
            if (r >= 0) r = sd_bus_message_append(reply, "ii", image.width, image.height);
            if (r >= 0) r = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
            if (r >= 0) r = sd_bus_message_close_container(reply);
        }
        if (r >= 0) r = sd_bus_message_close_container(reply);
        return r;
    }

    static int GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                          void* self, sd_bus_error*) {
        const auto* item = static_cast<const StatusNotifierItem*>(self);
        // The tooltip struct holds an icon name, icon pixmaps, a title and a description; here
        // these are an empty name, no pixmaps, the tip as the title, and an empty description.
        int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
        if (r >= 0) r = sd_bus_message_append(reply, "s", "");
        if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(iiay)");
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_message_append(reply, "ss", item->m_state.tip.c_str(), "");
        if (r >= 0) r = sd_bus_message_close_container(reply);
        return r;
    }
};

// Properties a tray host reads; the texts that never change are answered by
// name in GetText.
static const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", ItemCallbacks::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", ItemCallbacks::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("Status", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", ItemCallbacks::GetInt, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", ItemCallbacks::GetPixmap, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", ItemCallbacks::GetPixmap, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", ItemCallbacks::GetPixmap, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", ItemCallbacks::GetText, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", ItemCallbacks::GetToolTip, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", ItemCallbacks::GetBool, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", ItemCallbacks::GetMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", ItemCallbacks::OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ItemCallbacks::OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", ItemCallbacks::OnContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", ItemCallbacks::OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Create(const NotifyIconData& data) {
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem);
    if (sd_bus_open_user(&item->m_bus) < 0) {
        // Null m_bus tells the destructor not to close anything; returning null destroys the item.
        item->m_bus = nullptr;
        QV_LOGW("no session bus: the tray icon is not shown");
        return nullptr;
    }
    // For pid 1234, the first item is named org.kde.StatusNotifierItem-1234-1, because fetch_add
    // returns the old value and 1 is added to it.
    item->m_busName =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(g_itemCounter.fetch_add(1) + 1);
    // On any failure the item is destroyed, and its destructor releases whichever slots were
    // already set.
    if (sd_bus_request_name(item->m_bus, item->m_busName.c_str(), 0) < 0 ||
        sd_bus_add_object_vtable(item->m_bus, &item->m_vtableSlot, kItemPath, kItemInterface, kItemVtable, item.get()) <
            0 ||
        sd_bus_add_match(item->m_bus, &item->m_watcherSlot, kWatcherOwnerMatch, ItemCallbacks::OnWatcherOwner,
                         item.get()) < 0) {
        QV_LOGE("cannot publish the tray icon on the session bus");
        return nullptr;
    }
    StatusNotifierItem* self = item.get();
    // The callback holds a raw pointer; the item owns the menu and resets it in the destructor
    // before the vtable slot and the connection are released.
    item->m_menu = std::make_unique<DBusMenu>(item->m_bus, [self](UINT id) { self->Command(id); });
    if (!item->m_menu->Published()) QV_LOGW("the tray icon's menu is not published");
    // The state is stored before registration, so the host's first property reads, which Process
    // serves later, already find it.
    item->Store(data);

    sd_bus_message* call = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(item->m_bus, &call, kWatcher, kWatcherPath, kWatcher,
                                           "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_bus_message_append(call, "s", item->m_busName.c_str());
    // This synchronous call blocks for up to five seconds. Failure is not fatal, because the
    // ownership match triggers a new registration when a watcher appears.
    if (r >= 0) r = sd_bus_call(item->m_bus, call, kWatcherTimeoutUs, &error, nullptr);
    sd_bus_message_unref(call);
    if (r < 0) {
        QV_LOGW("no tray on this desktop yet (%s): the icon shows when one starts",
                error.name ? error.name : "no StatusNotifierWatcher");
    }
    sd_bus_error_free(&error);
    // The flag is set directly rather than through SetRegistered, so no change callback fires
    // during creation.
    item->m_registered.store(r >= 0);

    // The creating thread becomes the owner, and its message loop serves the connection's fd.
    item->m_ownerThread = os::GetCurrentThreadId();
    item->m_fd = sd_bus_get_fd(item->m_bus);
    // Messages read off the socket during a call wait in sd-bus's queue,
    // which the fd does not show: a due timeout of 0 says so.
    os::WatchFd(
        item->m_fd, os::kFdRead, [self](int, unsigned) { self->Process(); },
        [self] {
            std::uint64_t due = 1;
            // due starts at 1, so that only a timeout that is reported and equal to 0 counts as
            // work pending.
            return sd_bus_get_timeout(self->m_bus, &due) > 0 && due == 0;
        });
    item->Process();  // requests read while waiting for the watcher
    return item;
}

StatusNotifierItem::~StatusNotifierItem() {
    // The watch is removed only when the item is destroyed on its owner thread.
    if (m_fd >= 0 && os::GetCurrentThreadId() == m_ownerThread) os::UnwatchFd(m_fd);
    sd_bus_slot_unref(m_registerSlot);
    sd_bus_slot_unref(m_watcherSlot);
    // The slots and the menu are released before the connection they belong to is closed.
    m_menu.reset();
    sd_bus_slot_unref(m_vtableSlot);
    // Closing the connection drops the bus name; the watcher sees the item go.
    if (m_bus) sd_bus_flush_close_unref(m_bus);
}

void StatusNotifierItem::Store(const NotifyIconData& data) {
    m_state.Store(data);
    // The menu is replaced only when NIF_MENU is set and a menu object exists.
    if ((data.flags & NIF_MENU) && m_menu) m_menu->SetItems(data.menu);
}

void StatusNotifierItem::Update(const NotifyIconData& data) {
    Store(data);
    // These signals tell the host to read the properties again; an update carrying only
    // NIF_MESSAGE emits none.
    if (data.flags & NIF_ICON) sd_bus_emit_signal(m_bus, kItemPath, kItemInterface, "NewIcon", "");
    if (data.flags & NIF_TIP) {
        sd_bus_emit_signal(m_bus, kItemPath, kItemInterface, "NewTitle", "");
        sd_bus_emit_signal(m_bus, kItemPath, kItemInterface, "NewToolTip", "");
    }
    // The flush sends the queued signals now instead of leaving them in the outgoing queue.
    sd_bus_flush(m_bus);
}

void StatusNotifierItem::Process() {
    // sd_bus_process returns a positive value while it handled something, so the loop drains every
    // queued message; 0 (idle) or a negative error ends it.
    while (sd_bus_process(m_bus, nullptr) > 0) {
    }
}

// Menu ids reach the icon's window as WM_COMMAND, with the id in wParam.
void StatusNotifierItem::Command(UINT id) { os::PostMessage(m_state.hwnd, WM_COMMAND, id, 0); }

void StatusNotifierItem::RegisterAsync() {
    // A registration still pending is dropped, so only the reply to the latest call reaches
    // OnRegistered.
    m_registerSlot = sd_bus_slot_unref(m_registerSlot);
    if (sd_bus_call_method_async(m_bus, &m_registerSlot, kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem",
                                 ItemCallbacks::OnRegistered, this, "s", m_busName.c_str()) < 0) {
        QV_LOGW("cannot register the tray icon with the new tray");
    }
}

void StatusNotifierItem::SetRegistered(bool registered) {
    // exchange returns the previous value, so the callback fires only on a real change, such as
    // false to true, and not for true to true.
    if (m_registered.exchange(registered) == registered) return;
    if (m_registrationChanged) m_registrationChanged(registered);
}

void StatusNotifierItem::Click(UINT down, UINT up) {
    // Clicks are dropped unless NIF_MESSAGE was given in some earlier Store.
    if (!m_state.hasCallback) return;
    // Down is posted before up, so the window sees a full click with the icon's id in wParam.
    os::PostMessage(m_state.hwnd, m_state.callbackMessage, m_state.id, down);
    os::PostMessage(m_state.hwnd, m_state.callbackMessage, m_state.id, up);
}

}  // namespace qv::desktop
