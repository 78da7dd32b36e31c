#include "platform/ui/desktop/X11TransientFor.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/os/MessageQueue.h"

namespace qv::desktop {
namespace {

// The first 32-bit item of a window's property; none when it has none.
std::optional<uint32_t> Property32(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, name, type, 0, 1), nullptr);
    std::optional<uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return value;
}

}  // namespace

X11TransientFor::X11TransientFor(unsigned long owner) : m_owner(static_cast<xcb_window_t>(owner)) {
    const char* display = std::getenv("DISPLAY");
    if (!m_owner || !display || !*display) return;
    int screenNumber = 0;
    m_conn = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    const char* name = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (atom) m_pidAtom = atom->atom;
    free(atom);
    // New top-level windows are children of the root, whoever frames them later.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_conn);
    os::WatchFd(xcb_get_file_descriptor(m_conn), os::kFdRead, [this](int, unsigned) { OnEvents(); });
}

X11TransientFor::~X11TransientFor() {
    if (!m_conn) return;
    os::UnwatchFd(xcb_get_file_descriptor(m_conn));
    xcb_disconnect(m_conn);
}

void X11TransientFor::SetProcess(pid_t pid) { m_pid = pid; }

void X11TransientFor::OnEvents() {
    // Replies read below may bring events along: the loop takes those too.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (!created->override_redirect) {
                // Its process may be named after this: hear of it then.
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_conn, created->window, XCB_CW_EVENT_MASK, &mask);
                Check(created->window);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (changed->atom == m_pidAtom) Check(changed->window);
        }
        free(event);
    }
    if (xcb_connection_has_error(m_conn)) os::UnwatchFd(xcb_get_file_descriptor(m_conn));
}

void X11TransientFor::Check(xcb_window_t window) {
    if (!m_pid || m_pidAtom == XCB_ATOM_NONE || m_owned.count(window)) return;
    if (Property32(m_conn, window, m_pidAtom, XCB_ATOM_CARDINAL) != static_cast<uint32_t>(m_pid)) return;
    m_owned.insert(window);
    // One the helper made transient itself (its own message over its
    // dialog) keeps its owner; one it owns later takes that owner over ours.
    if (Property32(m_conn, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW)) return;
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &m_owner);
    xcb_flush(m_conn);
}

}  // namespace qv::desktop
