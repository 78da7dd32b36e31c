#pragma once
// The notification-area icon with Windows semantics: an icon is added,
// modified and deleted per (window, id); clicks reach the window as its
// callback message with wParam = id and lParam = the mouse message
// (WM_LBUTTONDOWN/WM_LBUTTONUP for a left click, WM_RBUTTONDOWN/WM_RBUTTONUP
// for a right click), on the thread that added the icon.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/Types.h"

namespace qv::desktop {

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
// This layer's own: the menu a tray that draws menus itself shows.
constexpr UINT NIF_MENU = 0x1000;

constexpr std::size_t kMaxTrayTipLength = 127;

// Pixels as 0xAARRGGBB, not premultiplied, row by row.
struct TrayIconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// One entry of the icon's menu. A chosen item reaches the icon's window as
// WM_COMMAND with its id in wParam, as a tracked pop-up menu sends it.
struct TrayMenuItem {
    UINT id = 0;
    std::u16string text;
    bool separator = false;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

struct NotifyIconData {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT flags = 0;  // NIF_*: which of the fields below count
    UINT callbackMessage = 0;
    std::vector<TrayIconImage> icon;  // the sizes it comes in
    std::u16string tip;  // cut to kMaxTrayTipLength characters
    std::vector<TrayMenuItem> menu;
};

class ITrayService {
public:
    virtual ~ITrayService() = default;
    // NIM_ADD: FALSE when the icon exists already or cannot be offered to
    // any tray (no session bus and no X display); an icon added before its
    // tray starts shows when the tray comes.
    // NIM_MODIFY, NIM_DELETE: FALSE when there is no such icon.
    virtual BOOL NotifyIcon(DWORD message, const NotifyIconData& data) = 0;
    // Whether a tray shows one of the icons at present: an icon is kept
    // from NIM_ADD to NIM_DELETE and shown whenever a tray is there.
    [[nodiscard]] virtual bool ShowsIcons() = 0;
};

// The service in use: StatusNotifierItem over the session bus unless a test
// installed another.
ITrayService& TrayService();
// Installs a replacement (not owned); null restores the default.
void SetTrayService(ITrayService* service);

BOOL Shell_NotifyIcon(DWORD message, const NotifyIconData& data);
[[nodiscard]] bool TrayShowsIcons();

}  // namespace qv::desktop
