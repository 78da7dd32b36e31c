/*
 * Runs a test window manager on its own X connection and thread, centred on EWMH state: it records
 * _NET_WM_STATE and _NET_ACTIVE_WINDOW client messages and the _NET_WM_STATE a window carries when
 * it asks to be mapped. When it wins substructure redirect it announces itself, grants maps and
 * position or size changes, writes state changes into the window's property, and raises and
 * focuses activated windows; otherwise it listens for substructure notifications and only records.
 * The Run loop drains events, flushes, and polls the connection and a stop pipe every 10 ms, while
 * m_lock guards the recorded lists read by the test's accessors.
 */
#include "StateWindowManager.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qv::test {

// On a connection error or a failed pipe it returns before any atom, announcement or thread.
StateWindowManager::StateWindowManager(const std::string& display) : m_conn(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(m_conn) || pipe(m_stop) != 0) return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    m_netWmState = Atom("_NET_WM_STATE");
    m_netActiveWindow = Atom("_NET_ACTIVE_WINDOW");
    // Redirect makes it the manager; notify also delivers client messages sent to the root with
    // that mask.
    std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_change_window_attributes_checked(m_conn, m_root, XCB_CW_EVENT_MASK, &mask));
    m_managing = error == nullptr;
    free(error);
    if (m_managing) {
        Announce();
    } else {
        // Another manager holds redirect; notify alone still lets client messages sent to the root
        // with SubstructureNotify arrive, so requests are recorded without being acted on.
        mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
    }
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));  // in place on return
    // The thread starts whether or not this instance manages the screen.
    m_thread = std::thread([this] { Run(); });
}

StateWindowManager::~StateWindowManager() {
    if (m_thread.joinable()) {
        const char byte = 0;
        if (write(m_stop[1], &byte, 1) != 1) std::abort();  // the thread would never end
        m_thread.join();
    }
    for (int fd : m_stop)
        if (fd >= 0) close(fd);
    xcb_disconnect(m_conn);
}

// Blocking round trip that creates the atom if needed; XCB_NONE when no reply comes.
xcb_atom_t StateWindowManager::Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, static_cast<std::uint16_t>(strlen(name)), name),
                                        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

void StateWindowManager::Announce() {
    const xcb_window_t check = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, check, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t checkAtom = Atom("_NET_SUPPORTING_WM_CHECK");
    for (xcb_window_t w : {m_root, check})
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check);
    // Owning the WM_S0 selection is how ICCCM names the manager of screen 0.
    xcb_set_selection_owner(m_conn, check, Atom("WM_S0"), XCB_CURRENT_TIME);
    // _NET_SUPPORTED on the root lists these five atoms.
    const xcb_atom_t supported[] = {m_netWmState, m_netActiveWindow, Atom("_NET_WM_STATE_ABOVE"),
                                    Atom("_NET_WM_STATE_MODAL"), Atom("_NET_WM_WINDOW_TYPE")};
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                        sizeof supported / sizeof supported[0], supported);
}

void StateWindowManager::Run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(m_conn), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    while (!xcb_connection_has_error(m_conn)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            OnEvent(*event);
            free(event);
        }
        // Handlers mostly queue requests such as map, configure and property changes; the flush
        // sends them before the loop sleeps.
        xcb_flush(m_conn);
        // Round trips on this connection may read events off it: the queue
        // is looked at again soon either way.
        if (poll(fds, 2, 10) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
    }
}

void StateWindowManager::OnEvent(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_MAP_REQUEST: {
        const xcb_window_t window = reinterpret_cast<const xcb_map_request_event_t&>(event).window;
        // Read before mapping, so the list is what the window set while still unmapped; this round
        // trip runs on the manager thread.
        std::vector<xcb_atom_t> states = States(window);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // emplace keeps an existing entry, so a second map request for the same window leaves
            // the first list in place.
            m_statesAtMap.emplace(window, std::move(states));
        }
        xcb_map_window(m_conn, window);
        break;
    }
    case XCB_CONFIGURE_REQUEST: {
        const auto& r = reinterpret_cast<const xcb_configure_request_event_t&>(event);
        // Position and size only: the values in the order of their mask bits.
        std::vector<std::uint32_t> values;
        std::uint16_t mask = 0;
        // Keeps x, y, width and height and drops border, sibling and stack mode: mask
        // X|WIDTH|STACK_MODE with x 5 and width 300 becomes mask X|WIDTH with values {5, 300}.
        auto take = [&](std::uint16_t bit, std::uint32_t value) {
            if (!(r.value_mask & bit)) return;
            mask |= bit;
            values.push_back(value);
        };
        take(XCB_CONFIG_WINDOW_X, static_cast<std::uint32_t>(r.x));
        take(XCB_CONFIG_WINDOW_Y, static_cast<std::uint32_t>(r.y));
        take(XCB_CONFIG_WINDOW_WIDTH, r.width);
        take(XCB_CONFIG_WINDOW_HEIGHT, r.height);
        xcb_configure_window(m_conn, r.window, mask, values.data());
        break;
    }
    case XCB_CLIENT_MESSAGE: OnClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event)); break;
    default: break;
    }
}

void StateWindowManager::OnClientMessage(const xcb_client_message_event_t& message) {
    // Only 32-bit messages carry the action and atoms read below.
    if (message.format != 32) return;
    if (message.type == m_netWmState) {
        const std::uint32_t action = message.data.data32[0];
        std::lock_guard<std::mutex> guard(m_lock);
        // data32[1] and [2] are the one or two states a message may change; each one other than
        // XCB_NONE becomes its own StateRequest with the shared action.
        for (int i = 1; i <= 2; ++i) {
            const xcb_atom_t state = message.data.data32[i];
            if (state == XCB_NONE) continue;
            m_stateRequests.push_back({message.window, action, state});
        }
    } else if (message.type == m_netActiveWindow) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_activations.push_back(message.window);
    } else {
        return;
    }
    // Requests are recorded even under another manager; only the managing instance acts on them.
    if (!m_managing) return;
    if (message.type == m_netActiveWindow) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_conn, message.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Focus goes to the window, reverting to PointerRoot if it becomes unviewable.
        xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, message.window, XCB_CURRENT_TIME);
        return;
    }
    for (int i = 1; i <= 2; ++i)
        if (message.data.data32[i] != XCB_NONE) ChangeState(message.window, message.data.data32[0], message.data.data32[i]);
}

// Read-modify-write of the property: action 1 adds, 2 flips, any other value removes. From {B, A},
// adding B gives {A, B}, because the state is erased and appended at the end.
void StateWindowManager::ChangeState(xcb_window_t window, std::uint32_t action, xcb_atom_t state) {
    std::vector<xcb_atom_t> states = States(window);
    const bool had = std::find(states.begin(), states.end(), state) != states.end();
    const bool want = action == 1 || (action == 2 && !had);
    std::erase(states, state);
    if (want) states.push_back(state);
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, window, m_netWmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
}

std::vector<xcb_atom_t> StateWindowManager::States(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, m_netWmState, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<xcb_atom_t> states;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes here, so dividing by 4 counts the atoms.
        states.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return states;
}

std::vector<StateWindowManager::StateRequest> StateWindowManager::StateRequests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stateRequests;
}

std::vector<xcb_window_t> StateWindowManager::ActivationRequests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_activations;
}

std::vector<xcb_atom_t> StateWindowManager::StatesAtMap(xcb_window_t window) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_statesAtMap.find(window);
    // An empty list also comes back for a window never asked to map; AskedToMap tells the two
    // apart.
    return it == m_statesAtMap.end() ? std::vector<xcb_atom_t>{} : it->second;
}

bool StateWindowManager::AskedToMap(xcb_window_t window) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_statesAtMap.count(window) != 0;
}

}  // namespace qv::test
