#pragma once
// A window manager the test plays on its private X server, in a thread of
// its own, to see what windows ask of a manager: it maps them when they ask
// (noting the _NET_WM_STATE each had then), carries out their moves, keeps
// _NET_WM_STATE as their client messages say and gives the focus that
// _NET_ACTIVE_WINDOW asks for. When another manager has the screen it only
// watches: the client messages sent to the root are noted all the same.
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class StateWindowManager {
public:
    explicit StateWindowManager(const std::string& display);
    // Stops the thread and joins it.
    ~StateWindowManager();
    StateWindowManager(const StateWindowManager&) = delete;
    StateWindowManager& operator=(const StateWindowManager&) = delete;

    // False when another manager has the screen (only watching then).
    bool Managing() const { return m_managing; }

    // A _NET_WM_STATE client message: action 0 remove, 1 add, 2 toggle.
    struct StateRequest {
        xcb_window_t window;
        std::uint32_t action;
        xcb_atom_t state;
    };
    std::vector<StateRequest> StateRequests() const;
    // The windows _NET_ACTIVE_WINDOW asked to activate, in order.
    std::vector<xcb_window_t> ActivationRequests() const;
    // The _NET_WM_STATE items a window had when it first asked to be mapped
    // (managing only).
    std::vector<xcb_atom_t> StatesAtMap(xcb_window_t window) const;
    bool AskedToMap(xcb_window_t window) const;
    xcb_atom_t Atom(const char* name);

private:
    void Run();
    void OnEvent(const xcb_generic_event_t& event);
    void OnClientMessage(const xcb_client_message_event_t& message);
    void ChangeState(xcb_window_t window, std::uint32_t action, xcb_atom_t state);
    std::vector<xcb_atom_t> States(xcb_window_t window);
    // Claims WM_S0 and names a check window on the root, as managers do.
    void Announce();

    xcb_connection_t* m_conn;
    xcb_window_t m_root = 0;
    bool m_managing = false;
    xcb_atom_t m_netWmState = 0;
    xcb_atom_t m_netActiveWindow = 0;
    int m_stop[2] = {-1, -1};  // a pipe: a byte written ends the thread
    mutable std::mutex m_lock;
    std::vector<StateRequest> m_stateRequests;
    std::vector<xcb_window_t> m_activations;
    std::map<xcb_window_t, std::vector<xcb_atom_t>> m_statesAtMap;
    std::thread m_thread;
};

}  // namespace qv::test
