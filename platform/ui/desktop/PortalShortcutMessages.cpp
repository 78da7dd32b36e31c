/*
 * Builds and parses the sd-bus payloads of the global shortcuts portal. AppendShortcuts writes the
 * shortcuts argument. The two readers walk a Response's results vardict from the current read
 * position, pick out one key and skip every other entry.
 */
#include "platform/ui/desktop/PortalShortcutMessages.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace qv::desktop {

// Each shortcut becomes (sa{sv}) with exactly two entries, and 2 is that entry count; an empty
// vector still writes an empty array.
int AppendShortcuts(sd_bus_message* m, const std::vector<PortalShortcut>& shortcuts) {
    int r = sd_bus_message_open_container(m, 'a', "(sa{sv})");
    for (const PortalShortcut& s : shortcuts) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa{sv}");
        if (r >= 0) r = sd_bus_message_append(m, "s", s.id.c_str());
        if (r >= 0) {
            r = sd_bus_message_append(m, "a{sv}", 2, "description", "s", s.description.c_str(), "preferred_trigger",
                                      "s", s.trigger.c_str());
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// results["session_handle"]: a string in the documented form, an object
// path in some portals.
std::string ReadSessionHandle(sd_bus_message* m) {
    std::string handle;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return handle;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return handle;
        char type = 0;
        const char* contents = nullptr;
        const char* value = nullptr;
        // Only a variant holding s or o is read; any other type under session_handle is skipped
        // like an unknown key, leaving the handle empty.
        const bool text = std::strcmp(key, "session_handle") == 0 &&
                          sd_bus_message_peek_type(m, &type, &contents) > 0 && contents &&
                          (std::strcmp(contents, "s") == 0 || std::strcmp(contents, "o") == 0);
        if (text) {
            // contents is the variant's inner signature, so the same call reads either a string or
            // an object path.
            if (sd_bus_message_read(m, "v", contents, &value) < 0) return handle;
            handle = value ? value : "";
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return handle;
        }
        sd_bus_message_exit_container(m);
    }
    return handle;
}

// The ids of results["shortcuts"], a(sa{sv}).
std::set<std::string> ReadShortcutIds(sd_bus_message* m) {
    std::set<std::string> ids;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return ids;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) < 0) return ids;
        if (std::strcmp(key, "shortcuts") == 0 && sd_bus_message_enter_container(m, 'v', "a(sa{sv})") > 0) {
            if (sd_bus_message_enter_container(m, 'a', "(sa{sv})") < 0) return ids;
            while (sd_bus_message_enter_container(m, 'r', "sa{sv}") > 0) {
                const char* id = nullptr;
                // Each struct's a{sv} is skipped and only the id is kept; duplicate ids collapse
                // in the set.
                if (sd_bus_message_read(m, "s", &id) < 0 || sd_bus_message_skip(m, "a{sv}") < 0) return ids;
                ids.insert(id);
                sd_bus_message_exit_container(m);
            }
            // Leaves the array, then the variant, before the entry is left below.
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return ids;
        }
        sd_bus_message_exit_container(m);
    }
    return ids;
}

}  // namespace qv::desktop
