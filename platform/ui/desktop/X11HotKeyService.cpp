/*
 * Registered hotkeys are X key grabs on the root window, plus a listener thread that turns
 * matching presses into WM_HOTKEY posts. The X connection, its keymap and the listener exist only
 * while m_grabs is non-empty: a registration that leaves at least one grab connects, and removing
 * the last grab disconnects. m_opMutex serialises the public calls, including connecting and
 * disconnecting. m_tableMutex is taken only where m_grabs is written or read by the listener.
 * Register and Unregister write the eventfd afterwards, so events xcb queued while their requests
 * waited are still handled by the listener.
 */
#include "platform/ui/desktop/X11HotKeyService.h"

#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/os/AltSignalStack.h"
#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/desktop/VirtualKeyMap.h"

namespace qv::desktop {
namespace {

// The modifiers a hotkey may name; lock keys (CapsLock, NumLock) are ignored
// by grabbing every lock variant.
constexpr std::uint16_t kRelevantMods =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr UINT kKnownModifiers = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

// Alt becomes Mod1 and Win becomes Mod4, the same bits kRelevantMods keeps from a press, so a
// grab's xmods compares directly with a masked press state.
std::uint16_t ToXMods(UINT modifiers) {
    std::uint16_t x = 0;
    if (modifiers & MOD_ALT) x |= XCB_MOD_MASK_1;
    if (modifiers & MOD_CONTROL) x |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) x |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_WIN) x |= XCB_MOD_MASK_4;
    return x;
}

// xcb replies and events are malloc'd, so they are owned with std::free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* p) {
    return Reply<T>(p, &std::free);
}

}  // namespace

X11HotKeyService::~X11HotKeyService() {
    // The destructor takes the operation lock, so it cannot interleave with a registration.
    // Disconnect joins the listener.
    std::lock_guard<std::mutex> op(m_opMutex);
    if (m_conn) Disconnect();
}

BOOL X11HotKeyService::Register(HWND hwnd, int id, UINT modifiers, UINT vk) {
    std::lock_guard<std::mutex> op(m_opMutex);
    if (!hwnd || !os::IsTarget(hwnd)) {
        QV_LOGE("no such window %p", static_cast<void*>(hwnd));
        return FALSE;
    }
    if (modifiers & ~kKnownModifiers) {
        QV_LOGE("unknown modifier bits 0x%X", modifiers);
        return FALSE;
    }
    const auto mapping = KeySymForVirtualKey(vk);
    if (!mapping) {
        QV_LOGE("virtual key 0x%X has no X key", vk);
        return FALSE;
    }
    // The old grabs are forgotten, not made again. The table lock is taken because the listener
    // may still be reading the table.
    if (m_conn && xcb_connection_has_error(m_conn)) {
        // The X server went away: its grabs went with it. Start afresh.
        QV_LOGE("the X connection was lost: registering again on a new one");
        {
            std::lock_guard<std::mutex> table(m_tableMutex);
            m_grabs.clear();
        }
        Disconnect();
    }
    // Grabs of destroyed windows are released first, so a recycled (window, id) is not mistaken
    // for a duplicate and their keys become free.
    if (m_conn) DropGrabsOfGoneWindows();
    for (const Grab& g : m_grabs) {
        if (g.hwnd == hwnd && g.id == id) {
            QV_LOGE("hotkey id %d is already registered for this window", id);
            return FALSE;
        }
    }
    // The connection is opened only after the arguments have passed their checks.
    if (!m_conn && !Connect()) return FALSE;

    // KeycodeFor returns 0 when the keysym is on no key of the current keymap.
    Grab grab{hwnd, id, modifiers, vk, KeycodeFor(mapping->keysym), ToXMods(modifiers),
              mapping->needsNumLock};
    bool ok = grab.keycode != 0;
    if (!ok) QV_LOGE("virtual key 0x%X is not on this keyboard", vk);
    for (const Grab& g : m_grabs) {
        // Another hotkey on the same keycode and modifiers would be indistinguishable in
        // OnKeyPress, so it is refused.
        if (ok && g.keycode == grab.keycode && g.xmods == grab.xmods) {
            QV_LOGE("key combination 0x%X+0x%X is already registered", modifiers, vk);
            ok = false;
        }
    }
    if (ok && !GrabAll(grab)) {
        QV_LOGE("key combination 0x%X+0x%X is held by another program", modifiers, vk);
        ok = false;
    }
    if (ok) {
        std::lock_guard<std::mutex> table(m_tableMutex);
        m_grabs.push_back(grab);
    }
    // A failed first registration leaves the table empty and closes the connection it just opened.
    // Otherwise the listener is woken to handle any events read during these requests.
    if (m_grabs.empty()) {
        if (m_conn) Disconnect();
    } else {
        WakeListener();
    }
    return ok ? TRUE : FALSE;
}

BOOL X11HotKeyService::Unregister(HWND hwnd, int id) {
    std::lock_guard<std::mutex> op(m_opMutex);
    auto it = std::find_if(m_grabs.begin(), m_grabs.end(), [&](const Grab& g) { return g.hwnd == hwnd && g.id == id; });
    // FALSE when this (window, id) holds no grab.
    if (it == m_grabs.end()) return FALSE;
    // Released at the server while the entry still describes it, then removed from the table.
    UngrabAll(*it);
    {
        std::lock_guard<std::mutex> table(m_tableMutex);
        m_grabs.erase(it);
    }
    if (m_grabs.empty()) {
        Disconnect();
    } else {
        WakeListener();
    }
    return TRUE;
}

bool X11HotKeyService::Connect() {
    const char* display = std::getenv("DISPLAY");
    // xcb_connect is given nullptr and reads DISPLAY itself; the check only gives a clear log
    // message.
    if (!display || !*display) {
        QV_LOGE("no X display: global hotkeys are unavailable");
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(conn)) {
        QV_LOGE("cannot connect to X display %s", display);
        xcb_disconnect(conn);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(conn);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The screen number from DISPLAY selects the root window the keys are grabbed on.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);

    // Covers keycodes min through max inclusive: with min 8 and max 255, that is 248 rows of
    // keysyms_per_keycode keysyms each.
    auto keyboard = Own(xcb_get_keyboard_mapping_reply(
        conn,
        xcb_get_keyboard_mapping(conn, setup->min_keycode,
                                 setup->max_keycode - setup->min_keycode + 1),
        nullptr));
    auto modifiers = Own(xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr));
    // Non-blocking, so the listener's drain read returns at once when no wake is pending.
    os::UniqueFd fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!screens.rem || !keyboard || !modifiers || !fd) {
        QV_LOGE("X display %s: cannot read the keyboard (errno %d)", display, errno);
        xcb_disconnect(conn);
        return false;
    }

    // The keymap must be stored before the KeycodeFor call below uses it.
    m_conn = conn;
    m_root = screens.data->root;
    m_wakeFd = std::move(fd);
    m_minKeycode = setup->min_keycode;
    m_keysymsPerKeycode = keyboard->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    m_keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keyboard.get()));

    m_numLockMask = 0;
    const std::uint8_t numLock = KeycodeFor(XK_Num_Lock);
    const xcb_keycode_t* modKeys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    // The modifier map has 8 rows (Shift, Lock, Control, Mod1–Mod5) of keycodes_per_modifier
    // keycodes each. If NumLock's keycode sits in row 4 (Mod2), the mask is 1<<4 = 0x10. With no
    // NumLock key, the mask stays 0.
    for (int mod = 0; numLock && mod < 8; ++mod) {
        for (int k = 0; k < perModifier; ++k) {
            if (modKeys[mod * perModifier + k] == numLock) m_numLockMask = 1u << mod;
        }
    }

    // Cleared for a new listener, since Disconnect left the flag set.
    m_stop.store(false);
    m_listener = std::thread([this] { Listen(); });
    return true;
}

void X11HotKeyService::Disconnect() {
    m_stop.store(true);
    // The wake ends the listener's poll, so it sees the stop flag. It is joined before the
    // connection it polls is closed.
    WakeListener();
    if (m_listener.joinable()) m_listener.join();
    xcb_disconnect(m_conn);
    m_conn = nullptr;
    m_wakeFd.Reset();
    // With the keymap cleared, KeycodeFor finds nothing until the next Connect.
    m_keymap.clear();
}

void X11HotKeyService::WakeListener() {
    std::uint64_t one = 1;
    // Adding to the eventfd counter makes it readable, which ends a poll waiting on it.
    [[maybe_unused]] ssize_t n = write(m_wakeFd.Get(), &one, sizeof one);
}

void X11HotKeyService::Listen() {
    const qv::os::AltSignalStack altStack;
    // Other threads' requests may read events off the socket into xcb's queue;
    // they wake this loop afterwards, so queued events are never left behind.
    pollfd fds[2] = {{xcb_get_file_descriptor(m_conn), POLLIN, 0}, {m_wakeFd.Get(), POLLIN, 0}};
    while (!m_stop.load()) {
        // A poll interrupted by a signal is simply retried.
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            QV_LOGE("poll failed: errno %d", errno);
            return;
        }
        std::uint64_t drained;
        // Reading resets the counter. On a poll woken only by X, the non-blocking read fails and
        // is ignored.
        [[maybe_unused]] ssize_t n = read(m_wakeFd.Get(), &drained, sizeof drained);
        // Every queued event is taken, not only one per wakeup, including those queued by other
        // threads' requests.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing.
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                OnKeyPress(press->detail, press->state);
            }
            std::free(event);
        }
        // The listener ends. The next Register sees the error and reconnects.
        if (xcb_connection_has_error(m_conn)) {
            QV_LOGE("the X connection broke: hotkeys stop");
            return;
        }
    }
}

void X11HotKeyService::OnKeyPress(std::uint8_t keycode, std::uint16_t state) {
    HWND hwnd = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    {
        std::lock_guard<std::mutex> table(m_tableMutex);
        for (const Grab& g : m_grabs) {
            // Masking drops the lock bits. Ctrl held with NumLock on gives state 0x14, masked to
            // 0x04, which matches a Ctrl grab.
            if (g.keycode == keycode && g.xmods == (state & kRelevantMods)) {
                hwnd = g.hwnd;
                wParam = static_cast<WPARAM>(g.id);
                lParam = static_cast<LPARAM>(g.modifiers | (g.vk << 16));
                break;
            }
        }
    }
    // Posted after the table lock is released.
    if (hwnd) os::PostMessage(hwnd, WM_HOTKEY, wParam, lParam);
}

std::uint8_t X11HotKeyService::KeycodeFor(std::uint32_t keysym) const {
    // Unshifted positions first, so a key is found where it is typed plainly.
    const int count = m_keysymsPerKeycode ? static_cast<int>(m_keymap.size()) / m_keysymsPerKeycode : 0;
    // The keymap is one row per keycode. Scanning whole columns first means a keysym in column 0
    // of row 30 beats the same keysym in column 1 of row 10. The result is 0 when the keysym is
    // absent or the keymap is empty.
    for (int column = 0; column < m_keysymsPerKeycode; ++column) {
        for (int k = 0; k < count; ++k) {
            if (m_keymap[k * m_keysymsPerKeycode + column] == keysym) {
                return static_cast<std::uint8_t>(m_minKeycode + k);
            }
        }
    }
    return 0;
}

std::vector<std::uint16_t> X11HotKeyService::LockVariants(bool needsNumLock) const {
    std::vector<std::uint16_t> variants;
    // With NumLock on Mod2 (0x10), an ordinary key gets {0x10, 0, 0x12, 0x02}, while a keypad
    // digit gets only {0x10, 0x12}. With no NumLock modifier, the result is {0, 0x02}.
    for (std::uint16_t caps : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}}) {
        if (m_numLockMask) variants.push_back(caps | m_numLockMask);
        if (!needsNumLock || !m_numLockMask) variants.push_back(caps);
    }
    return variants;
}

bool X11HotKeyService::GrabAll(const Grab& grab) {
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : LockVariants(grab.needsNumLock)) {
        // All checked requests are sent before any is waited on.
        cookies.push_back(xcb_grab_key_checked(m_conn, 1, m_root, grab.xmods | lock, grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    bool ok = true;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_conn, cookie)) {
            ok = false;  // BadAccess: another client holds this combination
            std::free(error);
        }
    }
    if (xcb_connection_has_error(m_conn)) ok = false;
    // One refused variant undoes all of them, so the key is never left half grabbed.
    if (!ok) UngrabAll(grab);
    return ok;
}

void X11HotKeyService::UngrabAll(const Grab& grab) {
    // Checked so the server has released the key before the caller goes on.
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : LockVariants(grab.needsNumLock)) {
        cookies.push_back(xcb_ungrab_key_checked(m_conn, grab.keycode, m_root, grab.xmods | lock));
    }
    // Waiting on each check is what holds the caller until the server has processed the ungrabs.
    // Errors are discarded.
    for (xcb_void_cookie_t cookie : cookies) std::free(xcb_request_check(m_conn, cookie));
}

// Called with m_opMutex held. The table lock is taken only around each erase, since only the
// listener reads concurrently.
void X11HotKeyService::DropGrabsOfGoneWindows() {
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        if (os::IsTarget(it->hwnd)) {
            ++it;
            continue;
        }
        UngrabAll(*it);
        std::lock_guard<std::mutex> table(m_tableMutex);
        it = m_grabs.erase(it);
    }
}

}  // namespace qv::desktop
