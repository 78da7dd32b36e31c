#pragma once
// A client of the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts on the session bus), which reach
// the program whichever window has the focus, Wayland ones included.
//
// Everything is asynchronous and happens on the thread that opened the
// client: its message loop serves the bus connection, and the events are
// called there. The portal may ask the user before it binds, so nothing here
// waits for it. A session is asked what it holds already (the desktop keeps
// the user's choices from earlier runs) and bound only when that is not the
// set, or a key changed during this run. A portal session binds once: a
// changed set closes the session and goes on with a new one, after the
// request under way has answered.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/Types.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_slot sd_bus_slot;
typedef struct sd_bus_message sd_bus_message;

namespace qv::desktop {

struct PortalShortcut {
    std::string id;
    std::string description;
    std::string trigger;  // the preferred trigger: "CTRL+ALT+a", "SHIFT+F5"
    bool operator==(const PortalShortcut&) const = default;
};

class PortalShortcuts {
public:
    struct Events {
        // Once, when the portal has told whether it offers global shortcuts.
        std::function<void(bool offered)> answered;
        // A bound shortcut was pressed.
        std::function<void(const std::string& id)> activated;
    };
    // The events are called from the owner thread's loop and must not
    // destroy the client.

    // Null without a session bus. The portal is asked at once.
    [[nodiscard]] static std::unique_ptr<PortalShortcuts> Open(Events events);
    // Closes the session. On the owner thread, or once its loop has ended.
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    // The set the portal should hold; an empty set closes the session.
    void Bind(std::vector<PortalShortcut> shortcuts);
    DWORD OwnerThread() const { return m_thread; }

private:
    friend struct PortalShortcutsCallbacks;
    enum class Offer { kUnknown, kYes, kNo };
    enum class Step { kCreate, kList, kBind };

    PortalShortcuts() = default;
    // Takes the next step towards the wanted set when nothing is under way.
    void Advance();
    void CloseSession();
    void CreateSession();
    void ListOnSession();
    // Binds unless the session lists the wanted set as it is.
    void DecideOnListed();
    void BindOnSession();
    // Sends a call answered through a Request object with this token.
    void SendRequest(sd_bus_message* call, const std::string& token);
    void ListenForResponse(const std::string& handle);
    void OnRequestReply(sd_bus_message* reply);
    void OnResponse(sd_bus_message* m);
    void Fail();
    [[nodiscard]] const char* StepName() const;
    void Process();
    void Deliver();
    [[nodiscard]] std::string NextToken();

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_activatedSlot = nullptr;
    sd_bus_slot* m_responseSlot = nullptr;
    sd_bus_slot* m_callSlot = nullptr;
    int m_busFd = -1;
    DWORD m_thread = 0;
    std::string m_sender;  // our unique name as request paths spell it
    Events m_events;

    Offer m_offer = Offer::kUnknown;
    bool m_answerDue = false;  // the offer is known but not yet told
    bool m_broken = false;
    bool m_busy = false;       // a call or request is under way
    Step m_step = Step::kCreate;  // of the request under way, or the last one
    bool m_stalled = false;    // a session was refused: wait for the next Bind
    std::string m_requestHandle;
    std::string m_session;     // the open session's path
    std::vector<PortalShortcut> m_wanted;
    std::optional<std::vector<PortalShortcut>> m_sent;  // what the open session holds
    std::optional<std::set<std::string>> m_listed;      // the ids it listed
    std::map<std::string, std::string> m_known;         // id -> trigger the desktop has had this run
    std::vector<std::string> m_activations;             // not yet delivered
};

}  // namespace qv::desktop
