#pragma once
// What a tray icon keeps of the program's NotifyIconData between updates,
// whichever tray shows it.
#include <string>
#include <vector>

#include "platform/ui/desktop/TrayIcon.h"

namespace qv::desktop {

struct TrayIconState {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    bool hasCallback = false;
    std::vector<TrayIconImage> icon;  // the well-formed sizes
    std::string tip;                  // UTF-8, cut to kMaxTrayTipLength

    // Takes the fields data's flags name; an icon size whose pixels do not
    // match it is left out.
    void Store(const NotifyIconData& data);
};

}  // namespace qv::desktop
