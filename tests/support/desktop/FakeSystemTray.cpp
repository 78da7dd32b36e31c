/*
 * Plays a system tray manager on an X display for tests. Start connects, makes a small
 * override-redirect window at the screen's top right, takes the _NET_SYSTEM_TRAY_S0 selection and
 * broadcasts MANAGER; only after that does it start the thread that runs Serve. Serve hands each
 * event to OnEvent, which reparents every icon that asks to dock and records it in m_icons under
 * m_mutex, the list the test-side calls read. The calls that grab pixels, read hints, find windows
 * or fake input each open a short connection of their own to the same display rather than using
 * m_conn, which the serving thread pumps.
 */
#include "tests/support/desktop/FakeSystemTray.h"

#include <poll.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qv::test {
namespace {

// Interns the atom, creating it when the server has none by that name, and gives XCB_ATOM_NONE
// when no reply comes.
xcb_atom_t Atom(xcb_connection_t* conn, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

FakeSystemTray::FakeSystemTray(const std::string& display) : m_display(display) {}

// The thread is stopped and joined before the connection goes, since Serve keeps using m_conn
// until it sees m_stop.
FakeSystemTray::~FakeSystemTray() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    if (m_conn) xcb_disconnect(m_conn);  // the tray window goes with the connection
}

bool FakeSystemTray::Start() {
    int screenNumber = 0;
    m_conn = xcb_connect(m_display.c_str(), &screenNumber);
    if (xcb_connection_has_error(m_conn)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_root = screen->root;
    // The tray is four icons wide, flush with the right edge: on a 1024-pixel screen m_x is 1024 -
    // 96 = 928, and the window is 96 by 32 (24 plus a 4-pixel margin above and below).
    m_x = screen->width_in_pixels - 4 * kIconSize;
    m_y = 0;
    m_window = xcb_generate_id(m_conn);
    // The values follow the order of the mask bits below: background pixel, override-redirect on,
    // then substructure events.
    const std::uint32_t values[] = {0x404040, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, static_cast<std::int16_t>(m_x), 0,
                      4 * kIconSize, kIconSize + 2 * kMargin, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_conn, m_window);
    const xcb_atom_t selection = Atom(m_conn, "_NET_SYSTEM_TRAY_S0");
    m_opcode = Atom(m_conn, "_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(m_conn, m_window, selection, XCB_CURRENT_TIME);
    // Setting the owner gets no answer, so the owner is read back, and Start fails unless it is
    // this window.
    auto* owner = xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, selection), nullptr);
    const bool owned = owner && owner->owner == m_window;
    std::free(owner);
    if (!owned) return false;

    // MANAGER goes to the root window with StructureNotify so that clients waiting for a tray
    // learn that one now exists; data32 carries the time, the selection atom and the owner window.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = m_root;
    manager.type = Atom(m_conn, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = m_window;
    xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(m_conn);
    // The thread starts only after setup, so no dock request is handled before Start has
    // succeeded.
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void FakeSystemTray::Serve() {
    // The 20 ms poll timeout bounds how long a stop request waits to be seen; events are drained
    // first, and the flush sends the reparent, configure and map requests that OnEvent queued.
    pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
    while (!m_stop.load() && !xcb_connection_has_error(m_conn)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            OnEvent(event);
            std::free(event);
        }
        xcb_flush(m_conn);
        poll(&fd, 1, 20);
    }
}

// A dock request: the icon goes into the tray window at the next place.
void FakeSystemTray::OnEvent(xcb_generic_event_t* event) {
    // The mask drops the bit X sets on events sent by another client, which is how dock requests
    // arrive. Only opcode 0, the dock request, addressed to the tray window counts, and data32[2]
    // names the icon window.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return;
    auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (m->window != m_window || m->type != m_opcode || m->data.data32[1] != 0) return;
    const xcb_window_t icon = m->data.data32[2];
    std::lock_guard<std::mutex> lock(m_mutex);
    // Icons are laid left to right in order of arrival, each 24 pixels square and 4 down from the
    // top: the first at x 4, the second at 4 + 28 = 32.
    const int x = kMargin + static_cast<int>(m_icons.size()) * (kIconSize + kMargin);
    xcb_reparent_window(m_conn, icon, m_window, static_cast<std::int16_t>(x), kMargin);
    const std::uint32_t size[] = {kIconSize, kIconSize};
    xcb_configure_window(m_conn, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_map_window(m_conn, icon);
    m_icons.push_back(icon);
}

// Polls the list every 10 ms; with timeoutMs 0 it still looks once before giving up. It returns
// only the first docked icon.
std::optional<std::uint32_t> FakeSystemTray::WaitForIcon(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_icons.empty()) return m_icons[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

// Reads the first icon's square from the root window, so it sees what the screen shows there,
// including anything covering it. The data must be exactly 24 × 24 × 4 bytes, one 32-bit word per
// pixel, or the result is empty; the mask keeps the low 24 bits as 0x00RRGGBB.
std::vector<std::uint32_t> FakeSystemTray::IconPixels() {
    xcb_connection_t* conn = xcb_connect(m_display.c_str(), nullptr);
    std::vector<std::uint32_t> pixels;
    const auto [x, y] = IconCorner();
    auto* image = xcb_get_image_reply(conn,
                                      xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(x),
                                                    static_cast<std::int16_t>(y), kIconSize, kIconSize, ~0u),
                                      nullptr);
    if (image && xcb_get_image_data_length(image) == kIconSize * kIconSize * 4) {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        for (int i = 0; i < kIconSize * kIconSize; ++i) pixels.push_back(data[i] & 0xFFFFFF);
    }
    std::free(image);
    xcb_disconnect(conn);
    return pixels;
}

void FakeSystemTray::PointerToIcon() {
    const auto [x, y] = IconCorner();
    PointerTo(x + kIconSize / 2, y + kIconSize / 2);
}

void FakeSystemTray::PointerTo(int x, int y) {
    xcb_connection_t* conn = xcb_connect(m_display.c_str(), nullptr);
    xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    // A reply needs a round trip, so the server has handled the fake motion before the connection
    // closes.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    xcb_disconnect(conn);
}

std::pair<int, int> FakeSystemTray::IconMinSize() {
    std::pair<int, int> size{1, 1};
    // A timeout of 0 looks once for an icon; without one the answer stays 1x1.
    const auto icon = WaitForIcon(0);
    if (!icon) return size;
    xcb_connection_t* conn = xcb_connect(m_display.c_str(), nullptr);
    // Asks for up to 18 longs of WM_SIZE_HINTS. The flags are word 0 and the minimum width and
    // height are words 5 and 6, so at least 7 words (28 bytes) must have come.
    auto* hints = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, *icon, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
    if (hints && xcb_get_property_value_length(hints) >= 7 * 4) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(hints));
        if (v[0] & 16) size = {static_cast<int>(v[5]), static_cast<int>(v[6])};  // PMinSize
    }
    std::free(hints);
    xcb_disconnect(conn);
    return size;
}

// Looks only at direct children of the root and stops at the first that is viewable with a WM_NAME
// of type STRING equal to name. Its geometry is relative to the root, so it gives the screen
// position.
std::optional<std::tuple<int, int, int, int>> FakeSystemTray::FindTopLevel(const std::string& name) {
    xcb_connection_t* conn = xcb_connect(m_display.c_str(), nullptr);
    std::optional<std::tuple<int, int, int, int>> found;
    auto* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, m_root), nullptr);
    const int count = tree ? xcb_query_tree_children_length(tree) : 0;
    for (int i = 0; i < count && !found; ++i) {
        const xcb_window_t w = xcb_query_tree_children(tree)[i];
        auto* attrs = xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, w), nullptr);
        auto* title = xcb_get_property_reply(conn, xcb_get_property(conn, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256),
                                             nullptr);
        auto* geometry = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w), nullptr);
        if (attrs && title && geometry && attrs->map_state == XCB_MAP_STATE_VIEWABLE &&
            std::string(static_cast<const char*>(xcb_get_property_value(title)),
                        static_cast<std::size_t>(xcb_get_property_value_length(title))) == name) {
            found = std::make_tuple(geometry->x, geometry->y, geometry->width, geometry->height);
        }
        std::free(attrs);
        std::free(title);
        std::free(geometry);
    }
    std::free(tree);
    xcb_disconnect(conn);
    return found;
}

// The pointer goes to the icon's middle first, because the press and release carry no position and
// land wherever the pointer is.
void FakeSystemTray::ClickIcon(int button) {
    PointerToIcon();
    xcb_connection_t* conn = xcb_connect(m_display.c_str(), nullptr);
    xcb_test_fake_input(conn, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(conn, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));  // the server took it all
    xcb_disconnect(conn);
}

}  // namespace qv::test
