#pragma once
// The parts of the global shortcuts portal's messages that the client writes
// and reads: the shortcuts list a(sa{sv}) and the Response results it needs.
// Readers take the results vardict at the message's read position.
#include <set>
#include <string>
#include <vector>

#include "platform/ui/desktop/PortalShortcuts.h"

namespace qv::desktop {

// Appends a(sa{sv}): each shortcut's id with its description and preferred
// trigger. An sd-bus error code (< 0) when the message cannot take it.
[[nodiscard]] int AppendShortcuts(sd_bus_message* m, const std::vector<PortalShortcut>& shortcuts);
// results["session_handle"] (a string as documented, an object path in some
// portals); empty when missing.
[[nodiscard]] std::string ReadSessionHandle(sd_bus_message* m);
// The ids of results["shortcuts"].
[[nodiscard]] std::set<std::string> ReadShortcutIds(sd_bus_message* m);

}  // namespace qv::desktop
