/*
 * Every hotkey is grabbed through the X11 service and, when its modifiers and key have a portal
 * trigger, also kept in m_keys to be bound as a portal shortcut. Changes are gathered into one
 * posted Sync task, which runs on the registering windows' thread, opens the portal client there
 * when there is something to bind, and binds the whole current list. The portal's answer sets
 * m_reach, and its activations become WM_HOTKEY posts. Tasks and portal callbacks reach the
 * service only through the shared Link, which the destructor clears. The client is always
 * destroyed on the thread that owns it.
 */
#include "platform/ui/desktop/WaylandHotKeyService.h"

#include <algorithm>
#include <optional>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Utf.h"
#include "platform/ui/desktop/VirtualKeyMap.h"

namespace qv::desktop {
namespace {

constexpr UINT kKnownModifiers = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// The key in the shortcuts syntax the portal takes: "CTRL+ALT+a".
std::optional<std::string> Trigger(UINT modifiers, UINT vk) {
    // Bits other than Alt, Ctrl, Shift and Win give no trigger, so such a key is only grabbed.
    // Prefixes come in a fixed order whatever the bit order: MOD_ALT|MOD_CONTROL with "a" gives
    // "CTRL+ALT+a".
    if (modifiers & ~kKnownModifiers) return std::nullopt;
    std::optional<std::string> key = KeyNameForVirtualKey(vk);
    if (!key) return std::nullopt;
    std::string trigger;
    if (modifiers & MOD_CONTROL) trigger += "CTRL+";
    if (modifiers & MOD_ALT) trigger += "ALT+";
    if (modifiers & MOD_SHIFT) trigger += "SHIFT+";
    if (modifiers & MOD_WIN) trigger += "LOGO+";
    return trigger + *key;
}

// The decimal hotkey id alone names the shortcut, so two windows registering id 1 both map to "1".
std::string ShortcutId(int id) { return std::to_string(id); }

}  // namespace

// What tasks and the portal's events reach the service through: they may run
// on the portal's thread after the service went, and then do nothing.
struct WaylandHotKeyService::Link {
    // Recursive, so a call made through Run may reach Run again on the same thread without
    // deadlocking. The destructor takes the same lock, so it waits for a call in progress on
    // another thread.
    std::recursive_mutex mutex;
    WaylandHotKeyService* service = nullptr;

    template <class Call>
    void Run(Call call) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (service) call(*service);
    }
};

// The Link keeps a raw pointer to this service, which the destructor clears before anything else
// is torn down.
WaylandHotKeyService::WaylandHotKeyService() : m_link(std::make_shared<Link>()) { m_link->service = this; }

WaylandHotKeyService::~WaylandHotKeyService() {
    {
        // After this, queued tasks and later portal events find no service and return.
        std::lock_guard<std::recursive_mutex> lock(m_link->mutex);
        m_link->service = nullptr;
    }
    ReleasePortal();
}

BOOL WaylandHotKeyService::Register(HWND hwnd, int id, UINT modifiers, UINT vk) {
    // The grab is tried first and regardless of the outcome below, so X11 windows with the focus
    // get the key even when the portal path refuses it.
    const BOOL grabbed = m_grabs.Register(hwnd, id, modifiers, vk);
    const std::optional<std::string> trigger = Trigger(modifiers, vk);
    // No portal entry for a missing window or a key without a trigger: the result is the grab's
    // alone.
    if (!hwnd || !os::IsTarget(hwnd) || !trigger) return grabbed;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool taken = std::any_of(m_keys.begin(), m_keys.end(),
                                   [&](const Key& k) { return k.hwnd == hwnd && k.id == id; });
    // A second registration of the same (window, id) is refused even if it was grabbed above.
    if (taken) return FALSE;
    m_keys.push_back(Key{hwnd, id, modifiers, vk, *trigger});
    // The portal is known to be absent, so the key is only remembered and the window is told,
    // once, that hotkeys work only under X11 focus.
    if (m_reach == Reach::kX11Focus) {
        TellFocusOnly();
        return grabbed;
    }
    ScheduleSync(hwnd);
    // TRUE even when the grab failed, since the key is still to be bound at the portal.
    return TRUE;
}

BOOL WaylandHotKeyService::Unregister(HWND hwnd, int id) {
    const BOOL ungrabbed = m_grabs.Unregister(hwnd, id);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const Key& k) { return k.hwnd == hwnd && k.id == id; });
    // A key the portal never knew reports only the ungrab's result.
    if (it == m_keys.end()) return ungrabbed;
    m_keys.erase(it);
    // Rebinding the reduced list removes the shortcut at the portal.
    if (m_reach != Reach::kX11Focus) ScheduleSync(hwnd);
    return TRUE;
}

void WaylandHotKeyService::ScheduleSync(HWND hwnd) {
    // At most one Sync is pending: the flag is set only when the post succeeded and is cleared by
    // Sync itself. A window without a thread (the nullptr from OnAnswered) keeps the last known
    // thread.
    if (m_syncPosted) return;
    const DWORD thread = os::GetTargetThreadId(hwnd);
    if (thread) m_thread = thread;
    if (!m_thread) return;
    // The task holds the Link, not this, so it is harmless if it runs after the service is gone.
    auto sync = [link = m_link] { link->Run([](WaylandHotKeyService& s) { s.Sync(); }); };
    m_syncPosted = os::PostTask(m_thread, sync) != FALSE;
}

void WaylandHotKeyService::TellFocusOnly() {
    if (m_told || m_keys.empty()) return;
    // m_told is set only on a successful post, so a failed one is tried again on the next call.
    // The notice goes to the oldest key still registered.
    m_told = os::PostMessage(m_keys.front().hwnd, WM_HOTKEY_FOCUS_ONLY, 0, 0) != FALSE;
}

void WaylandHotKeyService::Sync() {
    Reach reach;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is cleared before the work, so a change made while Sync runs posts a fresh
        // Sync.
        m_syncPosted = false;
        reach = m_reach;
    }
    // When registrations have moved to another thread, the old client is released so a new one
    // opens on this thread.
    if (m_portal && m_portal->OwnerThread() != os::GetCurrentThreadId()) ReleasePortal();
    if (reach == Reach::kX11Focus) {
        ReleasePortal();
        return;
    }
    std::vector<PortalShortcut> wanted = Wanted();
    // A client is opened only when there is something to bind. Both of its callbacks go through
    // the Link.
    if (!m_portal && !wanted.empty()) {
        std::shared_ptr<Link> link = m_link;
        m_portal = PortalShortcuts::Open(
            {[link](bool offered) { link->Run([&](WaylandHotKeyService& s) { s.OnAnswered(offered); }); },
             [link](const std::string& id) { link->Run([&](WaylandHotKeyService& s) { s.OnActivated(id); }); }});
        if (!m_portal) {
            // A client that cannot be opened is treated as a portal refusal, which leads to
            // focus-only mode.
            OnAnswered(false);
            return;
        }
    }
    // An empty list is bound too, so the last unregistration clears the portal's shortcuts.
    if (m_portal) m_portal->Bind(std::move(wanted));
}

std::vector<PortalShortcut> WaylandHotKeyService::Wanted() {
    std::vector<Key> keys;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The list is copied so m_mutex is not held over DescribeHotKey and the UTF conversion.
        keys = m_keys;
    }
    const DWORD thread = os::GetCurrentThreadId();
    std::vector<PortalShortcut> wanted;
    for (const Key& k : keys) {
        const std::string id = ShortcutId(k.id);
        const bool named =
            std::any_of(wanted.begin(), wanted.end(), [&](const PortalShortcut& s) { return s.id == id; });
        // Ids are the shortcuts' names: a second window's same id is left out.
        if (named || os::GetTargetThreadId(k.hwnd) != thread) continue;
        wanted.push_back({id, os::Utf16ToUtf8(DescribeHotKey(k.hwnd, k.id)), k.trigger});
    }
    return wanted;
}

void WaylandHotKeyService::OnAnswered(bool offered) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reach = offered ? Reach::kEverywhere : Reach::kX11Focus;
    if (offered) return;
    // Not offered: reach becomes focus-only, and the Sync scheduled below releases the client.
    QV_LOGW("this Wayland session offers no global shortcuts (no desktop portal for them): "
            "hotkeys work only while an X11 window has the focus");
    TellFocusOnly();
    // The client goes in a task of its own: this runs inside its event.
    ScheduleSync(nullptr);
}

void WaylandHotKeyService::OnActivated(const std::string& id) {
    HWND hwnd = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const DWORD thread = os::GetCurrentThreadId();
        for (const Key& k : m_keys) {
            // The same rule as Wanted picks the window: the first key with this id on this thread.
            if (ShortcutId(k.id) == id && os::GetTargetThreadId(k.hwnd) == thread) {
                hwnd = k.hwnd;
                wParam = static_cast<WPARAM>(k.id);
                // The low word holds the modifiers and the high word holds the key: MOD_CONTROL
                // (0x2) with vk 0x41 gives 0x00410002.
                lParam = static_cast<LPARAM>(k.modifiers | (k.vk << 16));
                break;
            }
        }
    }
    // Posted after m_mutex is released.
    if (hwnd) os::PostMessage(hwnd, WM_HOTKEY, wParam, lParam);
}

void WaylandHotKeyService::ReleasePortal() {
    if (!m_portal) return;
    const DWORD owner = m_portal->OwnerThread();
    if (owner == os::GetCurrentThreadId()) {
        m_portal.reset();
        return;
    }
    // Its fd is watched by its own thread's loop: it goes there, or here
    // when that loop has ended.
    std::shared_ptr<PortalShortcuts> portal(std::move(m_portal));
    // When the post fails, the lambda, and so the client, is destroyed here instead.
    os::PostTask(owner, [portal = std::move(portal)]() mutable { portal.reset(); });
}

}  // namespace qv::desktop
