/*
 * Keeps one notification-area record and sends it to the shell with add, modify or delete. Bitmaps
 * are turned into ARGB images, and the tip is cut to the tray's limit. The setters store the new
 * data and send it only when the icon is shown, so anything set earlier goes out with the next
 * Show.
 */
#include "plugin/windows/ShellNotifyIcon.h"

namespace {

qv::desktop::TrayIconImage ToTrayImage(const qv::ui::BitmapPtr& bitmap) {
    qv::desktop::TrayIconImage image;
    // A null bitmap gives an empty image.
    if (!bitmap) return image;
    image.width = bitmap->Width();
    image.height = bitmap->Height();
    // Pixels go row by row from the top, left to right: a 16 by 16 bitmap gives 256 values.
    image.argb.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.argb.push_back(qv::ui::ToArgb(bitmap->GetPixel(x, y)));
    }
    return image;
}

std::vector<qv::desktop::TrayIconImage> ToTrayImages(const std::vector<qv::ui::BitmapPtr>& sizes) {
    std::vector<qv::desktop::TrayIconImage> images;
    for (const qv::ui::BitmapPtr& bitmap : sizes)
        if (bitmap) images.push_back(ToTrayImage(bitmap));
    return images;
}

std::u16string CutTip(std::u16string_view tip) {
    // Cut to kMaxTrayTipLength UTF-16 code units; a shorter tip is kept whole.
    return std::u16string(tip.substr(0, qv::desktop::kMaxTrayTipLength));
}

}  // namespace

SShellNotifyIcon::~SShellNotifyIcon() {
    if (m_shown) Hide();
}

void SShellNotifyIcon::Create(HWND hwnd, const std::vector<qv::ui::BitmapPtr>& icon, std::u16string_view tip) {
    m_data.hwnd = hwnd;
    m_data.id = kTrayIconId;
    m_data.flags = qv::desktop::NIF_MESSAGE | qv::desktop::NIF_ICON | qv::desktop::NIF_TIP | qv::desktop::NIF_MENU;
    m_data.callbackMessage = kTrayCallbackMessage;
    m_data.icon = ToTrayImages(icon);
    m_data.tip = CutTip(tip);
    m_created = true;
}

BOOL SShellNotifyIcon::Show() {
    if (!m_created) return FALSE;
    if (!qv::desktop::Shell_NotifyIcon(qv::desktop::NIM_ADD, m_data)) return FALSE;
    // m_shown is set only when the shell took the add.
    m_shown = 1;
    return TRUE;
}

BOOL SShellNotifyIcon::Hide() {
    // Sent whether or not Create was called; m_shown is cleared only on success.
    if (!qv::desktop::Shell_NotifyIcon(qv::desktop::NIM_DELETE, m_data)) return FALSE;
    m_shown = 0;
    return TRUE;
}

BOOL SShellNotifyIcon::SetIcon(const std::vector<qv::ui::BitmapPtr>& icon) {
    m_data.icon = ToTrayImages(icon);
    return Modify();
}

BOOL SShellNotifyIcon::SetTip(std::u16string_view tip) {
    m_data.tip = CutTip(tip);
    return Modify();
}

BOOL SShellNotifyIcon::SetMenu(std::vector<qv::desktop::TrayMenuItem> menu) {
    m_data.menu = std::move(menu);
    return Modify();
}

BOOL SShellNotifyIcon::Modify() {
    // Not shown: TRUE, and the data waits for the next Show.
    if (!m_shown) return TRUE;
    return qv::desktop::Shell_NotifyIcon(qv::desktop::NIM_MODIFY, m_data);
}
