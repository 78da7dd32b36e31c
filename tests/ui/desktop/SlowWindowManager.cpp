/*
 * Runs a window manager on its own X connection and thread. The constructor selects substructure
 * redirect on the root and, if that succeeds, starts Run, which drains events and polls the
 * connection and a stop pipe every 10 ms until the destructor writes to the pipe. Map requests are
 * granted at once, while configure requests are queued in m_held under m_lock and reach the server
 * only when the test calls Apply, or under LagOneMove when a move to a new place arrives.
 * _NET_WM_MOVERESIZE client messages are recorded and may start a pointer grab whose motion and
 * release events drive FollowPointer.
 */
#include "SlowWindowManager.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv::test {
namespace {

// True when the request changes x or y, even if it also resizes; a pure resize or restack is not
// counted as a move.
bool IsMove(const xcb_configure_request_event_t& r) {
    return (r.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y)) != 0;
}

// The request's values in the order of its mask bits, as the server takes them.
void Configure(xcb_connection_t* conn, const xcb_configure_request_event_t& r) {
    // One value per set bit, up to seven, with the mask passed on unchanged so the server reads
    // exactly as many; a negative x such as -5 becomes 0xFFFFFFFB after the cast.
    std::vector<std::uint32_t> values;
    const std::uint16_t mask = r.value_mask;
    if (mask & XCB_CONFIG_WINDOW_X) values.push_back(static_cast<std::uint32_t>(r.x));
    if (mask & XCB_CONFIG_WINDOW_Y) values.push_back(static_cast<std::uint32_t>(r.y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH) values.push_back(r.width);
    if (mask & XCB_CONFIG_WINDOW_HEIGHT) values.push_back(r.height);
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values.push_back(r.border_width);
    if (mask & XCB_CONFIG_WINDOW_SIBLING) values.push_back(r.sibling);
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE) values.push_back(r.stack_mode);
    xcb_configure_window(conn, r.window, mask, values.data());
}

// Blocking round trip with only_if_exists 0, so the server creates the atom if needed; XCB_NONE
// comes back when there is no reply, as on a broken connection.
xcb_atom_t InternAtom(xcb_connection_t* conn, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

}  // namespace

// On a connection error or a failed pipe it returns early with m_managing false and no thread
// started.
SlowWindowManager::SlowWindowManager(const std::string& display, Policy policy)
    : m_conn(xcb_connect(display.c_str(), nullptr)), m_policy(policy) {
    if (xcb_connection_has_error(m_conn) || pipe(m_stop) != 0) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Only one client per screen may select substructure redirect; the checked request turns the
    // error a second manager gets into a non-null reply here instead of an asynchronous error
    // event.
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_change_window_attributes_checked(m_conn, root, XCB_CW_EVENT_MASK, &mask));
    m_managing = error == nullptr;
    free(error);
    // Interned before the thread starts, so OnEvent can compare client message types without a
    // round trip of its own.
    m_moveResizeAtom = InternAtom(m_conn, "_NET_WM_MOVERESIZE");
    // No thread when another manager holds the screen, since no requests would be redirected to
    // this one.
    if (m_managing) m_thread = std::thread([this] { Run(); });
}

SlowWindowManager::~SlowWindowManager() {
    if (m_thread.joinable()) {
        const char byte = 0;
        if (write(m_stop[1], &byte, 1) != 1) std::abort();  // the thread would never end
        m_thread.join();
    }
    // Descriptors still at -1 were never opened by pipe and are skipped.
    for (int fd : m_stop)
        if (fd >= 0) close(fd);
    xcb_disconnect(m_conn);
}

void SlowWindowManager::Run() {
    // Watches the X socket and the read end of the stop pipe together, so the destructor's byte
    // wakes poll at once instead of after the 10 ms timeout.
    pollfd fds[2] = {{xcb_get_file_descriptor(m_conn), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    while (!xcb_connection_has_error(m_conn)) {
        // Drains what xcb has already queued before sleeping: poll sees only new socket data, not
        // events xcb has read into its own buffer.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            OnEvent(*event);
            free(event);
        }
        // Apply's round trip on the test's thread may read events off the
        // connection: the queue is looked at again soon either way.
        if (poll(fds, 2, 10) < 0 && errno != EINTR) return;
        // Any revents on the stop pipe, POLLHUP or POLLERR included, ends the loop.
        if (fds[1].revents) return;
    }
}

void SlowWindowManager::OnEvent(const xcb_generic_event_t& event) {
    // Masking off the top bit, which the X protocol sets on events delivered by SendEvent, lets
    // sent client messages land in the same cases.
    switch (event.response_type & 0x7F) {
    case XCB_MAP_REQUEST:
        // Granted at once, so windows appear without the test calling Apply.
        xcb_map_window(m_conn, reinterpret_cast<const xcb_map_request_event_t&>(event).window);
        xcb_flush(m_conn);
        break;
    case XCB_CONFIGURE_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_configure_request_event_t&>(event);
        // m_lock guards m_held, m_moves and m_lastMove against Apply and Moves on the test's
        // thread.
        std::lock_guard<std::mutex> guard(m_lock);
        if (IsMove(request)) {
            ++m_moves;
            const std::pair<int, int> to(request.x, request.y);
            // Moves to (10,10) then (20,20): the first is held; when the second arrives the first
            // is applied and the second held. A repeat to (20,20) releases nothing.
            if (m_policy == Policy::LagOneMove && to != m_lastMove) ApplyLocked(-1);
            m_lastMove = to;
        }
        // Every configure request is held, moves and resizes alike, until applied.
        m_held.push_back(request);
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // Only 32-bit _NET_WM_MOVERESIZE messages are handled; any other client message is
        // ignored.
        if (message.type != m_moveResizeAtom || message.format != 32) break;
        const std::uint32_t* l = message.data.data32;
        // The pointer is taken before the request is seen to have come, so
        // a test that moves the pointer once it has come moves the window.
        if (l[2] == 8) StartPointerMove(message);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Recorded for every direction and whether or not the grab succeeded, the four data
            // words cast to int.
            m_moveResizes.push_back({message.window, static_cast<int>(l[0]), static_cast<int>(l[1]),
                                     static_cast<int>(l[2]), static_cast<int>(l[3])});
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        FollowPointer(motion.root_x, motion.root_y);
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
        // Any button ends the move: the window takes the release position before the grab is
        // dropped.
        if (!m_moving) break;
        FollowPointer(release.root_x, release.root_y);
        m_moving = 0;
        xcb_ungrab_pointer(m_conn, XCB_CURRENT_TIME);
        xcb_flush(m_conn);
        break;
    }
    default: break;
    }
}

void SlowWindowManager::StartPointerMove(const xcb_client_message_event_t& message) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, message.window), nullptr);
    // Grabs on the root for motion and button release in async mode, so those events reach this
    // connection wherever the pointer goes.
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        m_conn,
        xcb_grab_pointer(m_conn, 0, root, XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    // Windows are not framed here: the geometry is the screen position.
    if (geometry && grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        // A nonzero m_moving marks a move under way; FollowPointer and the release case test it.
        m_moving = message.window;
        m_movingFrom = {geometry->x, geometry->y};
        m_pointerFrom = {static_cast<int>(message.data.data32[0]), static_cast<int>(message.data.data32[1])};
    }
    free(geometry);
    free(grab);
}

void SlowWindowManager::FollowPointer(int rootX, int rootY) {
    if (!m_moving) return;
    // The window keeps its offset from the pointer: window at (100,50), pointer started at
    // (110,60), pointer now at (130,90) gives (120,80).
    const std::uint32_t to[] = {static_cast<std::uint32_t>(m_movingFrom.first + rootX - m_pointerFrom.first),
                                static_cast<std::uint32_t>(m_movingFrom.second + rootY - m_pointerFrom.second)};
    xcb_configure_window(m_conn, m_moving, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(m_conn);
}

void SlowWindowManager::Announce(bool live) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    const xcb_window_t check = xcb_generate_id(m_conn);
    // A 1x1 input-only window placed at (-10,-10), off the screen, which the property on both it
    // and the root names.
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, check, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = InternAtom(m_conn, "_NET_SUPPORTING_WM_CHECK");
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, check, property, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_WINDOW, 32, 1, &check);
    // Destroying it leaves the root's property naming a window that no longer exists.
    if (!live) xcb_destroy_window(m_conn, check);
    // GetInputFocus is a cheap round trip: its reply comes after the server has handled every
    // earlier request on this connection.
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

std::vector<SlowWindowManager::MoveResize> SlowWindowManager::MoveResizes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_moveResizes;
}

void SlowWindowManager::Apply(int moves) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ApplyLocked(moves);
    }
    // Run after releasing the lock so the manager thread is not blocked during the round trip.
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

void SlowWindowManager::ApplyLocked(int moves) {
    // moves falls only on moves, so -1 never reaches zero and everything goes, while 0 applies
    // nothing; with moves 1 and held [resize, move, resize], the first two go and the last stays.
    while (!m_held.empty() && moves != 0) {
        const xcb_configure_request_event_t request = m_held.front();
        m_held.pop_front();
        Configure(m_conn, request);
        if (IsMove(request)) --moves;
    }
    // The loop only queues requests in xcb's buffer; the flush sends them, which matters when
    // called from OnEvent where no round trip follows.
    xcb_flush(m_conn);
}

void SlowWindowManager::Raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Sent directly from the caller's thread; no configure request is held for it.
    xcb_configure_window(m_conn, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
}

int SlowWindowManager::Moves() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_moves;
}

}  // namespace qv::test
