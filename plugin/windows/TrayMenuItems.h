#pragma once
// The tray menu's top-level entries as a tray that draws menus itself shows
// them: texts translated and without mnemonic marks, the "disable" and
// "check" attributes as states. Sub-menus are not offered there.
#include <vector>

#include "platform/ui/SMenu.h"
#include "platform/ui/desktop/TrayIcon.h"

std::vector<qv::desktop::TrayMenuItem> TrayMenuItems(const qv::ui::SMenu& menu);
