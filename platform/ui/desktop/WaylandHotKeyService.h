#pragma once
// Global hotkeys in a Wayland session. The X key grabs stay (through
// XWayland they still fire while an X window has the focus), and where the
// desktop portal offers global shortcuts every hotkey is also bound there,
// one shortcut per (window, id) with the key as its preferred trigger, so it
// fires whichever window has the focus. A press arrives as WM_HOTKEY either
// way. Without such a portal the grabs alone remain: the log says so and the
// first registering window is posted WM_HOTKEY_FOCUS_ONLY, once.
//
// The portal client lives on the registering windows' thread and is served
// by its message loop; changes made by several calls in a row are bound
// once, from a task posted there. Registrations come from one UI thread at a
// time; a later thread takes the portal over.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/desktop/HotKeys.h"
#include "platform/ui/desktop/PortalShortcuts.h"
#include "platform/ui/desktop/X11HotKeyService.h"

namespace qv::desktop {

class WaylandHotKeyService final : public IHotKeyService {
public:
    WaylandHotKeyService();
    ~WaylandHotKeyService() override;
    WaylandHotKeyService(const WaylandHotKeyService&) = delete;
    WaylandHotKeyService& operator=(const WaylandHotKeyService&) = delete;

    // TRUE when the key was grabbed or is to be bound at the portal.
    BOOL Register(HWND hwnd, int id, UINT modifiers, UINT vk) override;
    BOOL Unregister(HWND hwnd, int id) override;

private:
    enum class Reach { kUnknown, kEverywhere, kX11Focus };
    struct Link;
    struct Key {
        HWND hwnd;
        int id;
        UINT modifiers;
        UINT vk;
        std::string trigger;
    };

    // With m_mutex held.
    void ScheduleSync(HWND hwnd);
    void TellFocusOnly();
    void Sync();
    [[nodiscard]] std::vector<PortalShortcut> Wanted();
    void OnAnswered(bool offered);
    void OnActivated(const std::string& id);
    void ReleasePortal();

    std::shared_ptr<Link> m_link;
    X11HotKeyService m_grabs;
    std::mutex m_mutex;  // guards the members below it but m_portal
    std::vector<Key> m_keys;
    DWORD m_thread = 0;  // the thread the portal is served on
    bool m_syncPosted = false;
    Reach m_reach = Reach::kUnknown;
    bool m_told = false;
    std::unique_ptr<PortalShortcuts> m_portal;  // on m_thread only
};

}  // namespace qv::desktop
