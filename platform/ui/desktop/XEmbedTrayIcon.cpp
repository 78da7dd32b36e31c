/*
 * Docks one icon window into an XEmbed system tray over a private xcb connection, redraws it as
 * the tray resizes or exposes it, and turns pointer events into tray callbacks and a delayed tip.
 * Create connects, then registers the connection's fd and a timer target with the creating
 * thread's message loop; Process drains xcb events into OnEvent. Dock asks the current selection
 * owner to embed a fresh window, and Undock destroys it. OnEvent redocks when a new manager
 * announces itself and undocks when the manager window is destroyed. m_docked follows reparenting:
 * the icon counts as docked only while its parent is not the root.
 */
#include "platform/ui/desktop/XEmbedTrayIcon.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Utf.h"
#include "platform/ui/desktop/TrayIconPixels.h"
#include "platform/ui/WinDefs.h"
#include "platform/ui/desktop/XcbPutPixels.h"

namespace qv::desktop {
namespace {

constexpr std::uint32_t kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr std::uint32_t kXEmbedMapped = 1;  // _XEMBED_INFO flags
constexpr int kFirstSize = 22;              // until the tray gives its own
constexpr std::uint32_t kMinSizeHint = 16;   // PMinSize of WM_SIZE_HINTS
constexpr std::uint32_t kBaseSizeHint = 256;  // PBaseSize
// The pointer must rest this long on the icon before the tip shows.
constexpr UINT kTipDelayMs = 500;
constexpr UINT_PTR kTipTimer = 1;

// Interns name, creating the atom if the server lacks it (only_if_exists is 0), and returns
// XCB_ATOM_NONE when no reply comes.
xcb_atom_t Atom(xcb_connection_t* conn, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

// The icon state is stored before connecting, so a later Dock can publish the tip at once. A
// nullptr return means Connect failed; its destructor then returns early because m_conn is null.
std::unique_ptr<XEmbedTrayIcon> XEmbedTrayIcon::Create(const NotifyIconData& data) {
    std::unique_ptr<XEmbedTrayIcon> icon(new XEmbedTrayIcon);
    icon->Store(data);
    if (!icon->Connect()) return nullptr;
    // Recorded so the destructor removes the fd watch and timer target only on the thread whose
    // loop owns them.
    icon->m_ownerThread = os::GetCurrentThreadId();
    icon->m_fd = xcb_get_file_descriptor(icon->m_conn);
    XEmbedTrayIcon* self = icon.get();
    // Both callbacks hold a raw self pointer; the destructor unwatches the fd. The second callback
    // lets the loop see events xcb already buffered, which leave the fd quiet.
    os::WatchFd(icon->m_fd, os::kFdRead, [self](int, unsigned) { self->Process(); },
                [self] { return self->HasQueuedEvent(); });
    // The only message handled is WM_TIMER, which fires after the rest delay set in PointerAt and
    // shows the tip.
    icon->m_timer = os::CreateTarget([self](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) self->ShowTip();
        return 0;
    });
    return icon;
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    if (!m_conn) return;
    if (os::GetCurrentThreadId() == m_ownerThread) {
        if (m_fd >= 0) os::UnwatchFd(m_fd);
        if (m_timer) os::DestroyTarget(m_timer);
    }
    // Undock runs while the connection is still open, because it sends destroy and flush requests
    // over it.
    Undock();
    m_tipWindow.reset();
    std::free(m_queued);
    xcb_disconnect(m_conn);
}

bool XEmbedTrayIcon::Connect() {
    const char* display = std::getenv("DISPLAY");
    // xcb_connect(nullptr) reads DISPLAY itself; checking it first makes a missing or empty value
    // simply mean no icon.
    if (!display || !*display) return false;
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    // Steps to the screen that DISPLAY names, for example screen 1 in ":0.1". The selection name
    // below uses the same number.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    m_root = it.data->root;
    m_depth = it.data->root_depth;
    m_screenWidth = it.data->width_in_pixels;
    m_screenHeight = it.data->height_in_pixels;
    m_tipWindow = std::make_unique<XEmbedTipWindow>(m_conn, m_root, m_depth);
    m_selection = Atom(m_conn, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    m_opcode = Atom(m_conn, "_NET_SYSTEM_TRAY_OPCODE");
    m_managerAtom = Atom(m_conn, "MANAGER");
    // A manager that starts later announces itself on the root window.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_conn);
    return true;
}

void XEmbedTrayIcon::Store(const NotifyIconData& data) {
    m_state.Store(data);
}

void XEmbedTrayIcon::Update(const NotifyIconData& data) {
    Store(data);
    // WM_NAME is rewritten only when the tip is among the changed fields. The icon is redrawn only
    // while a tray holds the window.
    if (m_window && (data.flags & NIF_TIP)) {
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(m_state.tip.size()), m_state.tip.data());
    }
    if (m_docked && (data.flags & NIF_ICON)) Draw();
    xcb_flush(m_conn);
}

void XEmbedTrayIcon::SetEnabled(bool enabled) {
    m_enabled = enabled;
    // Docking only without a window keeps a second enable from creating a second icon window.
    if (enabled && !m_window) Dock();
    if (!enabled) Undock();
}

void XEmbedTrayIcon::Dock() {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, m_selection), nullptr);
    // The tray is the current owner of _NET_SYSTEM_TRAY_S<screen>. With no owner, the MANAGER
    // message handled in OnEvent triggers the dock later.
    m_manager = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    if (m_manager == XCB_WINDOW_NONE) return;  // docks when one announces itself
    const std::uint32_t managerMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Watching the manager's window structure is what delivers the DestroyNotify that OnEvent uses
    // to notice the tray going away.
    xcb_change_window_attributes(m_conn, m_manager, XCB_CW_EVENT_MASK, &managerMask);

    m_window = xcb_generate_id(m_conn);
    m_width = m_height = kFirstSize;
    // A parent-relative background makes the window show the tray's own background. Draw reads
    // that background back before blending the icon over it.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                        XCB_EVENT_MASK_POINTER_MOTION};
    // Created unmapped at the root. The tray reparents it when embedding and maps it because of
    // the XEMBED_MAPPED flag.
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, kFirstSize, kFirstSize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                      values);
    // _XEMBED_INFO holds two CARD32 values: protocol version 0 and flags, where XEMBED_MAPPED asks
    // the embedder to map the window.
    const std::uint32_t info[] = {0, kXEmbedMapped};
    const xcb_atom_t infoAtom = Atom(m_conn, "_XEMBED_INFO");
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, infoAtom, infoAtom, 32, 2, info);
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(m_state.tip.size()), m_state.tip.data());
    // Trays size an embedded window by its size hints (1x1 without them).
    std::uint32_t hints[18] = {};
    // WM_SIZE_HINTS layout: word 0 holds the flags, words 5 and 6 the minimum width and height,
    // and words 15 and 16 the base width and height, out of 18 words.
    hints[0] = kMinSizeHint | kBaseSizeHint;
    hints[5] = hints[6] = hints[15] = hints[16] = kFirstSize;  // min and base width, height
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
    // WM_CLASS holds two NUL-terminated strings, instance then class. sizeof counts the final NUL
    // as well.
    static const char kClass[] = "quorvel\0Quorvel";
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof(kClass), kClass);

    // This is the SYSTEM_TRAY_REQUEST_DOCK client message: data32[0] a timestamp, data32[1] the
    // opcode, data32[2] the window to embed.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = m_manager;
    request.type = m_opcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kRequestDock;
    request.data.data32[2] = m_window;
    // With an empty event mask, X delivers the event to the client that created the manager
    // window.
    xcb_send_event(m_conn, 0, m_manager, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(m_conn);
}

void XEmbedTrayIcon::Undock() {
    HideTip();
    // Hiding the tip first keeps it from staying on screen once its icon is gone.
    if (m_window) xcb_destroy_window(m_conn, m_window);
    m_window = 0;
    m_docked = false;
    xcb_flush(m_conn);
}

bool XEmbedTrayIcon::HasQueuedEvent() {
    // Polling with xcb_poll_for_queued_event reads nothing from the socket. Whatever it finds is
    // held in m_queued so Process handles it before any later event.
    if (!m_queued) m_queued = xcb_poll_for_queued_event(m_conn);
    return m_queued != nullptr;
}

void XEmbedTrayIcon::Process() {
    // The held event came off xcb's queue earlier, so it is handled first to keep event order.
    if (void* queued = std::exchange(m_queued, nullptr)) {
        OnEvent(queued);
        std::free(queued);
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        OnEvent(event);
        std::free(event);
    }
    // After a connection error the fd watch is dropped, so the loop stops waking on a dead socket,
    // and Docked() reports false from then on.
    if (xcb_connection_has_error(m_conn)) {
        QV_LOGW("the X connection of the tray icon broke");
        os::UnwatchFd(m_fd);
        m_fd = -1;
        m_docked = false;
    }
    xcb_flush(m_conn);
}

void XEmbedTrayIcon::OnEvent(const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    // Masking 0x7F clears the bit X sets on events sent with SendEvent. A synthetic MANAGER
    // message, type 33 with that bit set (161), then still matches XCB_CLIENT_MESSAGE.
    switch (event->response_type & 0x7F) {
    case XCB_CLIENT_MESSAGE: {
        const auto* m = static_cast<const xcb_client_message_event_t*>(raw);
        // A MANAGER message carries the selection atom in data32[1]. Undock drops any window the
        // previous, never-docked attempt left, and Dock sends a fresh request.
        if (m->type == m_managerAtom && m->data.data32[1] == m_selection && m_enabled && !m_docked) {
            Undock();
            Dock();
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* r = static_cast<const xcb_reparent_notify_event_t*>(raw);
        // A tray embeds the window by reparenting it. Reparenting back to the root means the tray
        // let it go.
        if (r->window == m_window) m_docked = r->parent != m_root;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        // The tray went: the icon waits for the next one.
        const auto* d = static_cast<const xcb_destroy_notify_event_t*>(raw);
        // The m_manager check keeps a DestroyNotify for window 0 from matching when there is no
        // manager.
        if (d->window == m_manager && m_manager) {
            m_manager = 0;
            Undock();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* c = static_cast<const xcb_configure_notify_event_t*>(raw);
        // The tray sets the icon's size. A repeated configure with the same size, such as a pure
        // move, causes no redraw.
        if (c->window == m_window && (c->width != m_width || c->height != m_height)) {
            m_width = c->width;
            m_height = c->height;
            if (m_docked) Draw();
        }
        break;
    }
    case XCB_EXPOSE: {
        const auto* e = static_cast<const xcb_expose_event_t*>(raw);
        // count 0 marks the last Expose of a series, so each series is redrawn once.
        if (e->window == m_window && e->count == 0) Draw();
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* b = static_cast<const xcb_button_press_event_t*>(raw);
        const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        if (b->event != m_window) break;
        HideTip();
        // Buttons 1 and 3 map to the left and right mouse messages. Other buttons, such as 2 or
        // the wheel's 4 and 5, only hide the tip.
        if (b->detail == 1) Click(press ? WM_LBUTTONDOWN : WM_LBUTTONUP);
        if (b->detail == 3) Click(press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto* e = static_cast<const xcb_enter_notify_event_t*>(raw);
        if (e->event == m_window) PointerAt(e->root_x, e->root_y);
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = static_cast<const xcb_motion_notify_event_t*>(raw);
        if (e->event == m_window) PointerAt(e->root_x, e->root_y);
        break;
    }
    case XCB_LEAVE_NOTIFY:
        if (static_cast<const xcb_leave_notify_event_t*>(raw)->event == m_window) HideTip();
        break;
    default:
        break;
    }
}

// Resting on the icon shows the tip; moves while it shows leave it in place.
void XEmbedTrayIcon::PointerAt(int x, int y) {
    m_pointerX = x;
    m_pointerY = y;
    // Once the tip is shown, further motion only updates the stored position.
    if (!m_tipWindow->Shown()) os::SetTimer(m_timer, kTipTimer, kTipDelayMs);
}

void XEmbedTrayIcon::ShowTip() {
    // Killing the timer makes the tip show once per rest. An undocked icon shows no tip.
    os::KillTimer(m_timer, kTipTimer);
    if (m_docked) m_tipWindow->Show(m_state.tip, m_pointerX, m_pointerY, m_screenWidth, m_screenHeight);
}

void XEmbedTrayIcon::HideTip() {
    if (m_timer) os::KillTimer(m_timer, kTipTimer);
    if (m_tipWindow) m_tipWindow->Hide();
}

// The tray's background (the window's is its parent's), with the icon over it.
void XEmbedTrayIcon::Draw() {
    const int w = m_width, h = m_height;
    // Picks an icon image for the square side. A 24x32 window, for example, asks for size 24.
    const TrayIconImage* image = PickIconSize(m_state.icon, std::min(w, h));
    if (!m_window || w <= 0 || h <= 0 || !image) return;
    // Zero width and height clear to the window's edges, painting the parent-relative background
    // so GetImage can read the tray's pixels.
    xcb_clear_area(m_conn, 0, m_window, 0, 0, 0, 0);
    xcb_get_image_reply_t* shot = xcb_get_image_reply(
        m_conn,
        xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 0, 0, static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    // The copy happens only when the reply is exactly four bytes per pixel, for example 1936 bytes
    // for 22x22. Otherwise the icon is blended over black.
    if (shot && xcb_get_image_data_length(shot) == static_cast<int>(pixels.size() * 4))
        std::memcpy(pixels.data(), xcb_get_image_data(shot), pixels.size() * 4);
    std::free(shot);
    BlendIcon(pixels.data(), w, h, *image, std::min(w, h));

    PutPixels(m_conn, m_window, m_depth, pixels.data(), w, h);
    xcb_flush(m_conn);
}

void XEmbedTrayIcon::Click(UINT message) {
    // Posts the tray callback message with the icon id as wParam and the mouse message as lParam,
    // only when a callback was given.
    if (m_state.hasCallback) os::PostMessage(m_state.hwnd, m_state.callbackMessage, m_state.id, message);
}

}  // namespace qv::desktop
