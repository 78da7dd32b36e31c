/*
 * Publishes DBusMenu's flat item list on the bus under the com.canonical.dbusmenu interface. The
 * constructor registers kMenuVtable with the DBusMenu as user data. Every handler is a static
 * member of MenuCallbacks and reads m_items and m_revision through friend access. Find turns a
 * wire id into an item index, with -1 for the root. AppendLayout and AppendProperties write
 * entries, keeping only the property names the caller asked for. Events come back through Event
 * into m_clicked. SetItems swaps the list only when it differs, then bumps m_revision and emits
 * LayoutUpdated.
 */
#include "platform/ui/desktop/DBusMenu.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/os/Utf.h"

namespace qv::desktop {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
// Error name for an id that matches no entry; GetLayout, GetProperty and OnEvent reply with it.
constexpr const char* kUnknownId = "com.canonical.dbusmenu.UnknownId";

// Labels mark mnemonics with '_'; a plain underscore is doubled.
std::string Label(const std::u16string& text) {
    std::string label;
    // Works byte by byte on the UTF-8 text: '_' is ASCII and never occurs inside a multibyte
    // sequence. For example "a_b" becomes "a__b".
    for (char c : os::Utf16ToUtf8(text)) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

// The names a caller asked for; none asked means all.
class NameFilter {
public:
    // The "as" argument is read at the message's current position, so it must be built after the
    // arguments before it. A failed read or a null array leaves m_names empty, which means every
    // name is wanted. sd_bus_message_read_strv hands the strings and the array to the caller,
    // hence the frees.
    explicit NameFilter(sd_bus_message* m) {
        char** names = nullptr;
        if (sd_bus_message_read_strv(m, &names) < 0 || !names) return;
        for (char** n = names; *n; ++n) {
            m_names.emplace_back(*n);
            free(*n);
        }
        free(names);
    }
    // Linear search; a name listed twice does no harm.
    bool Wants(std::string_view name) const {
        return m_names.empty() || std::find(m_names.begin(), m_names.end(), name) != m_names.end();
    }

private:
    std::vector<std::string> m_names;
};

// Appends one {sv} dict entry; like every append here, it returns a negative errno on failure.
int AppendString(sd_bus_message* reply, const char* name, const std::string& value) {
    return sd_bus_message_append(reply, "{sv}", name, "s", value.c_str());
}

int AppendBool(sd_bus_message* reply, const char* name, bool value) {
    return sd_bus_message_append(reply, "{sv}", name, "b", value ? 1 : 0);
}

}  // namespace

struct MenuCallbacks {
    // Separators have no command id, so they get kSeparatorIdBase plus their index: a separator at
    // index 3 gets 0x10003.
    static int EntryId(const DBusMenu& menu, std::size_t index) {
        const TrayMenuItem& item = menu.m_items[index];
        return item.separator ? DBusMenu::kSeparatorIdBase + static_cast<int>(index) : static_cast<int>(item.id);
    }

    // The entry with that id; -1 for the root, -2 for none.
    static long Find(const DBusMenu& menu, int id) {
        // Id 0 is the root on the wire. Other ids are scanned linearly and the first match wins.
        if (id == 0) return -1;
        for (std::size_t i = 0; i < menu.m_items.size(); ++i)
            if (EntryId(menu, i) == id) return static_cast<long>(i);
        return -2;
    }

    // Each append is guarded by r >= 0, so the first failure stops the rest and is returned. The
    // root gets only children-display, which marks it as having a submenu.
    static int AppendProperties(sd_bus_message* reply, const DBusMenu& menu, long index, const NameFilter& names) {
        int r = sd_bus_message_open_container(reply, 'a', "{sv}");
        if (index < 0) {
            if (r >= 0 && names.Wants("children-display")) r = AppendString(reply, "children-display", "submenu");
            return r >= 0 ? sd_bus_message_close_container(reply) : r;
        }
        const TrayMenuItem& item = menu.m_items[static_cast<std::size_t>(index)];
        if (item.separator) {
            if (r >= 0 && names.Wants("type")) r = AppendString(reply, "type", "separator");
        } else {
            if (r >= 0 && names.Wants("label")) r = AppendString(reply, "label", Label(item.text));
            if (r >= 0 && names.Wants("enabled")) r = AppendBool(reply, "enabled", item.enabled);
            // Toggle properties go out only for checkable items; toggle-state is sent as int 1 or
            // 0.
            if (item.checkable && r >= 0 && names.Wants("toggle-type")) r = AppendString(reply, "toggle-type", "checkmark");
            if (item.checkable && r >= 0 && names.Wants("toggle-state"))
                r = sd_bus_message_append(reply, "{sv}", "toggle-state", "i", item.checked ? 1 : 0);
        }
        // Reached only for items, since the root returned above; every item reports itself
        // visible.
        if (r >= 0 && names.Wants("visible")) r = AppendBool(reply, "visible", true);
        return r >= 0 ? sd_bus_message_close_container(reply) : r;
    }

    // (ia{sv}av): the entry, and for the root its children unless depth is 0.
    static int AppendLayout(sd_bus_message* reply, const DBusMenu& menu, long index, int depth, const NameFilter& names) {
        int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
        // The root is written with id 0; an item with its EntryId.
        if (r >= 0) r = sd_bus_message_append(reply, "i", index < 0 ? 0 : EntryId(menu, static_cast<std::size_t>(index)));
        if (r >= 0) r = AppendProperties(reply, menu, index, names);
        if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
        // Children are written only under the root, and only when depth is nonzero, so -1 (any
        // depth) lists them. Each child gets depth 0 and therefore an empty children array, which
        // keeps the menu flat.
        for (std::size_t i = 0; index < 0 && depth != 0 && r >= 0 && i < menu.m_items.size(); ++i) {
            // The children array has type av, so each child layout is wrapped in a variant.
            r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
            if (r >= 0) r = AppendLayout(reply, menu, static_cast<long>(i), 0, names);
            if (r >= 0) r = sd_bus_message_close_container(reply);
        }
        // Closes the children array, then the entry's struct on the next line.
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_message_close_container(reply);
        return r;
    }

    static int GetLayout(sd_bus_message* m, void* self, sd_bus_error* error) {
        const auto& menu = *static_cast<DBusMenu*>(self);
        int parent = 0, depth = -1;
        int r = sd_bus_message_read(m, "ii", &parent, &depth);
        if (r < 0) return r;
        // Reads the property-name list, which follows the "ii" just read.
        const NameFilter names(m);
        const long index = Find(menu, parent);
        // An unknown parent id gets the UnknownId error instead of a layout.
        if (index == -2) return sd_bus_error_set(error, kUnknownId, "no such menu entry");
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        // The revision comes first, matching the u(ia{sv}av) reply signature.
        if (r >= 0) r = sd_bus_message_append(reply, "u", menu.m_revision);
        if (r >= 0) r = AppendLayout(reply, menu, index, depth, names);
        // With a null bus, sd_bus_send uses the bus the reply belongs to. The unref below runs on
        // every path.
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    static int GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error*) {
        const auto& menu = *static_cast<DBusMenu*>(self);
        const int* ids = nullptr;
        std::size_t size = 0;
        // The array is read in place; size is in bytes, so 12 bytes means 3 ids. The ids are
        // copied before the name list is read.
        int r = sd_bus_message_read_array(m, 'i', reinterpret_cast<const void**>(&ids), &size);
        if (r < 0) return r;
        const std::vector<int> wanted(ids, ids + size / sizeof(int));
        const NameFilter names(m);
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
        for (int id : wanted) {
            const long index = Find(menu, id);
            // Unknown ids are skipped without an error. After a failure, every remaining id is
            // skipped and r is returned.
            if (index == -2 || r < 0) continue;
            r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
            // The reply carries each id as requested.
            if (r >= 0) r = sd_bus_message_append(reply, "i", id);
            if (r >= 0) r = AppendProperties(reply, menu, index, names);
            if (r >= 0) r = sd_bus_message_close_container(reply);
        }
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    static int GetProperty(sd_bus_message* m, void* self, sd_bus_error* error) {
        const auto& menu = *static_cast<DBusMenu*>(self);
        int id = 0;
        const char* name = nullptr;
        int r = sd_bus_message_read(m, "is", &id, &name);
        if (r < 0) return r;
        const long index = Find(menu, id);
        if (index == -2) return sd_bus_error_set(error, kUnknownId, "no such menu entry");
        // item stays null for the root, so the root, like a separator, answers only "visible".
        const TrayMenuItem* item = index >= 0 ? &menu.m_items[static_cast<std::size_t>(index)] : nullptr;
        const std::string_view property = name;
        if (item && !item->separator && property == "label")
            return sd_bus_reply_method_return(m, "v", "s", Label(item->text).c_str());
        if (item && !item->separator && property == "enabled")
            return sd_bus_reply_method_return(m, "v", "b", item->enabled ? 1 : 0);
        if (property == "visible") return sd_bus_reply_method_return(m, "v", "b", 1);
        return sd_bus_error_set(error, "com.canonical.dbusmenu.UnknownProperty", "no such property");
    }

    // A "clicked" on an enabled item runs its command; others are noted only.
    static bool Event(DBusMenu& menu, int id, std::string_view event) {
        const long index = Find(menu, id);
        // Only an unknown id fails. The root and events other than "clicked" are accepted and do
        // nothing.
        if (index == -2) return false;
        if (event != "clicked" || index < 0) return true;
        const TrayMenuItem& item = menu.m_items[static_cast<std::size_t>(index)];
        // Separators, disabled items and an empty m_clicked run nothing.
        if (!item.separator && item.enabled && menu.m_clicked) menu.m_clicked(item.id);
        return true;
    }

    static int OnEvent(sd_bus_message* m, void* self, sd_bus_error* error) {
        int id = 0;
        const char* event = nullptr;
        // Only the id and the event name are read; the data variant and the timestamp are ignored.
        int r = sd_bus_message_read(m, "is", &id, &event);
        if (r < 0) return r;
        if (!Event(*static_cast<DBusMenu*>(self), id, event))
            return sd_bus_error_set(error, kUnknownId, "no such menu entry");
        return sd_bus_reply_method_return(m, "");
    }

    static int OnEventGroup(sd_bus_message* m, void* self, sd_bus_error*) {
        std::vector<int> unknown;
        int r = sd_bus_message_enter_container(m, 'a', "(isvu)");
        while (r >= 0) {
            int id = 0;
            const char* event = nullptr;
            r = sd_bus_message_enter_container(m, 'r', "isvu");
            // A return of 0 means the array is exhausted; the loop ends with r at 0, not an error.
            if (r <= 0) break;
            r = sd_bus_message_read(m, "is", &id, &event);
            // Skips each entry's data variant and timestamp.
            if (r >= 0) r = sd_bus_message_skip(m, "vu");
            if (r >= 0) r = sd_bus_message_exit_container(m);
            // Unknown ids are collected and returned in the ai reply rather than failing the call.
            // If a later entry fails to parse, the clicks on earlier entries have already run.
            if (r >= 0 && !Event(*static_cast<DBusMenu*>(self), id, event)) unknown.push_back(id);
        }
        if (r < 0) return r;
        sd_bus_message* reply = nullptr;
        r = sd_bus_message_new_method_return(m, &reply);
        // The array is given by byte length: two unknown ids make 8 bytes.
        if (r >= 0) r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int));
        if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    // The menu is always current: nothing to update before it shows.
    static int OnAboutToShow(sd_bus_message* m, void*, sd_bus_error*) {
        // Replies false: no update is needed.
        return sd_bus_reply_method_return(m, "b", 0);
    }

    static int OnAboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
        // Two empty int arrays.
        return sd_bus_reply_method_return(m, "aiai", 0, 0);
    }

    static int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                          sd_bus_error*) {
        // Reports interface version 3.
        return sd_bus_message_append(reply, "u", 3u);
    }

    static int GetText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                       sd_bus_error*) {
        // Shared by Status and TextDirection: Status gets "normal", and any other name gets "ltr".
        return sd_bus_message_append(reply, "s", std::string_view(property) == "Status" ? "normal" : "ltr");
    }

    static int GetThemePath(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                            sd_bus_error*) {
        // An empty string array.
        return sd_bus_message_append(reply, "as", 0);
    }
};

// Every property is CONST, so sd-bus never emits change notices for them. Methods are
// UNPRIVILEGED, so any caller on the bus may invoke them. Of the three signals, only LayoutUpdated
// is emitted in this file.
static const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", MenuCallbacks::GetVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", MenuCallbacks::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", MenuCallbacks::GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", MenuCallbacks::GetThemePath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", MenuCallbacks::GetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", MenuCallbacks::GetGroupProperties,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", MenuCallbacks::GetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", MenuCallbacks::OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", MenuCallbacks::OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", MenuCallbacks::OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", MenuCallbacks::OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

DBusMenu::DBusMenu(sd_bus* bus, Clicked clicked) : m_bus(bus), m_clicked(std::move(clicked)) {
    // this is the user data every handler casts back to, which is why the object cannot be copied.
    // On failure m_slot is reset to null: Published() then returns false and SetItems emits
    // nothing.
    if (sd_bus_add_object_vtable(m_bus, &m_slot, kPath, kInterface, kMenuVtable, this) < 0) m_slot = nullptr;
}

// Unreferencing the slot removes the vtable, so no handler can reach this object after it is
// destroyed.
DBusMenu::~DBusMenu() { sd_bus_slot_unref(m_slot); }

void DBusMenu::SetItems(const std::vector<TrayMenuItem>& items) {
    auto same = [](const TrayMenuItem& a, const TrayMenuItem& b) {
        return a.id == b.id && a.text == b.text && a.separator == b.separator && a.enabled == b.enabled &&
               a.checkable == b.checkable && a.checked == b.checked;
    };
    // The four-iterator std::equal also compares lengths. An unchanged list returns without
    // touching the revision or signalling.
    if (std::equal(items.begin(), items.end(), m_items.begin(), m_items.end(), same)) return;
    m_items = items;
    ++m_revision;
    // The revision starts at 1 and goes up once per change. Parent 0 says the root's layout
    // changed; a failed emit is ignored.
    if (m_slot) sd_bus_emit_signal(m_bus, kPath, kInterface, "LayoutUpdated", "ui", m_revision, 0);
}

}  // namespace qv::desktop
