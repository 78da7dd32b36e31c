/*
 * Builds one tray icon both ways and lets just one of them show. The XEmbed icon stays enabled
 * only while the StatusNotifierItem is unregistered, and the item's registration callback switches
 * it. Create fails only when neither could be made.
 */
#include "platform/ui/desktop/DesktopTrayIcon.h"

#include "platform/os/MessageQueue.h"

namespace qv::desktop {

std::unique_ptr<DesktopTrayIcon> DesktopTrayIcon::Create(const NotifyIconData& data) {
    std::unique_ptr<DesktopTrayIcon> icon(new DesktopTrayIcon);
    icon->m_ownerThread = os::GetCurrentThreadId();
    icon->m_item = StatusNotifierItem::Create(data);
    icon->m_xembed = XEmbedTrayIcon::Create(data);
    if (!icon->m_item && !icon->m_xembed) return nullptr;
    if (icon->m_xembed) {
        XEmbedTrayIcon* xembed = icon->m_xembed.get();
        // The callback captures a raw pointer. It stays valid because m_item is declared after
        // m_xembed and is therefore destroyed first.
        if (icon->m_item) icon->m_item->OnRegistration([xembed](bool registered) { xembed->SetEnabled(!registered); });
        xembed->SetEnabled(!icon->m_item || !icon->m_item->Registered());
    }
    return icon;
}

void DesktopTrayIcon::Update(const NotifyIconData& data) {
    if (m_item) m_item->Update(data);
    if (m_xembed) m_xembed->Update(data);
}

bool DesktopTrayIcon::Shown() const {
    return (m_item && m_item->Registered()) || (m_xembed && m_xembed->Docked());
}

}  // namespace qv::desktop
