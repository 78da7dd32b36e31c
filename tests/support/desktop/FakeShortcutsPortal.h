#pragma once
// The desktop portal's global shortcuts as a desktop offers them, on the
// session bus DBUS_SESSION_BUS_ADDRESS names (a private one in tests):
// CreateSession, ListShortcuts and BindShortcuts answered through Request
// objects, sessions that bind once and close, the last set bound under a
// session token listed again by a later session with that token (as a
// desktop keeps an application's choices), and Activated. Without
// `offered` it is a portal that lacks the interface. Served by a thread of
// its own, stopped and joined when the object goes.
#include <systemd/sd-bus.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

struct BoundShortcut {
    std::string id;
    std::string description;
    std::string trigger;
    bool operator==(const BoundShortcut&) const = default;
};

class FakeShortcutsPortal {
public:
    explicit FakeShortcutsPortal(bool offered = true);
    ~FakeShortcutsPortal();
    FakeShortcutsPortal(const FakeShortcutsPortal&) = delete;
    FakeShortcutsPortal& operator=(const FakeShortcutsPortal&) = delete;

    // Whether it owns the portal's name on the bus.
    bool Ok() const { return m_ok; }
    // The sets bound so far, in order, each on its own session.
    std::vector<std::vector<BoundShortcut>> Binds();
    // Sessions created and sessions open now.
    int SessionsCreated();
    int SessionsOpen();
    // Wait (up to 10 s) until the condition on the binds holds, or until so
    // many sessions are open.
    bool WaitForBinds(const std::function<bool(const std::vector<std::vector<BoundShortcut>>&)>& done);
    bool WaitForOpenSessions(int count);
    // ListShortcuts calls so far.
    int Lists();
    // The user pressed the shortcut with this id (of the newest session).
    void Activate(const std::string& id);
    // BindShortcuts refused: a session binds once.
    int RefusedBinds();

private:
    struct Session {
        sd_bus_slot* slot = nullptr;
        bool bound = false;
    };
    static int OnCreateSession(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnBindShortcuts(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnListShortcuts(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnClose(sd_bus_message* m, void* self, sd_bus_error* error);
    static int OnGetVersion(sd_bus* bus, const char* path, const char* interface, const char* property,
                            sd_bus_message* reply, void* self, sd_bus_error* error);
    std::string RequestPath(sd_bus_message* m, const std::string& token) const;
    void Queue(std::function<void()> task);
    void RunQueued();

    sd_bus* m_bus = nullptr;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::mutex m_taskMutex;  // guards m_tasks only
    std::vector<std::function<void()>> m_tasks;
    std::map<std::string, Session> m_sessions;  // by path
    std::vector<std::vector<BoundShortcut>> m_binds;
    std::map<std::string, std::vector<BoundShortcut>> m_remembered;  // by session token
    std::string m_lastSession;
    int m_created = 0;
    int m_open = 0;  // sessions announced and not closed
    int m_lists = 0;
    int m_refused = 0;
};

}  // namespace qv::test
