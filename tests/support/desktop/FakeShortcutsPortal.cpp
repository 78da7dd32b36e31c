/*
 * Fakes the desktop portal's global shortcuts interface on the session bus, or, when not offered,
 * a portal that lacks that interface. Each call replies at once with a request object path and
 * queues its Response signal, so the bus thread sends the signal after the reply. Sessions live in
 * m_sessions by object path, each with the slot of its Close object. A session may bind once, and
 * its shortcuts are also kept under its token for ListShortcuts. m_mutex guards state and wakes
 * the Wait methods; tasks have their own mutex, so handlers holding m_mutex can still queue.
 */
#include "tests/support/desktop/FakeShortcutsPortal.h"

#include <chrono>
#include <cstring>

namespace qv::test {
namespace {

constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";

// The string values of an a{sv}; other values are skipped.
std::map<std::string, std::string> ReadOptions(sd_bus_message* m) {
    std::map<std::string, std::string> options;
    // The reader must stand at the a{sv}; otherwise nothing is read.
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return options;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* value = nullptr;
        char type = 0;
        const char* contents = nullptr;
        sd_bus_message_read(m, "s", &key);
        // The variant's contents signature decides: only "s" values are read, anything else is
        // skipped so the loop stays in step.
        if (sd_bus_message_peek_type(m, &type, &contents) > 0 && contents && std::strcmp(contents, "s") == 0 &&
            sd_bus_message_read(m, "v", "s", &value) >= 0) {
            options[key] = value;
        } else {
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    return options;
}

// The desktop keeps an application's choices by the session's token.
std::string TokenOf(const std::string& session) { return session.substr(session.rfind('/') + 1); }

}  // namespace

FakeShortcutsPortal::FakeShortcutsPortal(bool offered) {
    if (sd_bus_open_user(&m_bus) < 0) return;
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("version", "u", OnGetVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("CreateSession", "a{sv}", "o", OnCreateSession, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", OnBindShortcuts, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ListShortcuts", "oa{sv}", "o", OnListShortcuts, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("Activated", "osta{sv}", 0),
        SD_BUS_VTABLE_END,
    };
    // A portal without global shortcuts still has other interfaces.
    static const sd_bus_vtable other[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("version", "u", OnGetVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_VTABLE_END,
    };
    // Offered or not, the object answers version; only the offered one has the shortcut methods
    // and signal.
    sd_bus_add_object_vtable(m_bus, nullptr, kPortalPath, offered ? kShortcuts : "org.freedesktop.portal.Settings",
                             offered ? vtable : other, this);
    m_ok = sd_bus_request_name(m_bus, "org.freedesktop.portal.Desktop", 0) >= 0;
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            RunQueued();
            if (sd_bus_process(m_bus, nullptr) > 0) continue;
            sd_bus_wait(m_bus, 20'000);  // queued tasks are looked at every 20 ms
        }
    });
}

FakeShortcutsPortal::~FakeShortcutsPortal() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    RunQueued();  // releases the slots of sessions closed last
    // Slots of sessions still open are released before the bus goes.
    for (auto& [path, session] : m_sessions) sd_bus_slot_unref(session.slot);
    sd_bus_flush_close_unref(m_bus);
}

std::vector<std::vector<BoundShortcut>> FakeShortcutsPortal::Binds() {
    std::lock_guard lock(m_mutex);
    return m_binds;
}

int FakeShortcutsPortal::SessionsCreated() {
    std::lock_guard lock(m_mutex);
    return m_created;
}

int FakeShortcutsPortal::SessionsOpen() {
    std::lock_guard lock(m_mutex);
    return m_open;
}

int FakeShortcutsPortal::Lists() {
    std::lock_guard lock(m_mutex);
    return m_lists;
}

int FakeShortcutsPortal::RefusedBinds() {
    std::lock_guard lock(m_mutex);
    return m_refused;
}

bool FakeShortcutsPortal::WaitForBinds(
    const std::function<bool(const std::vector<std::vector<BoundShortcut>>&)>& done) {
    std::unique_lock lock(m_mutex);
    // done is checked under m_mutex on each notify; false after 10 s without it holding.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return done(m_binds); });
}

bool FakeShortcutsPortal::WaitForOpenSessions(int count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return m_open == count; });
}

void FakeShortcutsPortal::Activate(const std::string& id) {
    // The session is read when the task runs, so it is the latest one created by then; the
    // timestamp is 0 and there are no options.
    Queue([this, id] {
        std::string session;
        {
            std::lock_guard lock(m_mutex);
            session = m_lastSession;
        }
        sd_bus_emit_signal(m_bus, kPortalPath, kShortcuts, "Activated", "osta{sv}", session.c_str(), id.c_str(),
                           std::uint64_t{0}, 0);
    });
}

std::string FakeShortcutsPortal::RequestPath(sd_bus_message* m, const std::string& token) const {
    // A unique name such as ":1.42" loses its first character and its dots become underscores,
    // giving .../request/1_42/<token>.
    std::string sender = sd_bus_message_get_sender(m) + 1;
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

int FakeShortcutsPortal::OnGetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                                      sd_bus_error*) {
    // Always version 1.
    return sd_bus_message_append(reply, "u", 1u);
}

int FakeShortcutsPortal::OnCreateSession(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakeShortcutsPortal*>(self);
    std::map<std::string, std::string> options = ReadOptions(m);
    const std::string request = portal->RequestPath(m, options["handle_token"]);
    std::string session = request;
    // Swaps the request segment for session and the last part for session_handle_token:
    // .../request/1_42/h1 with token s1 gives .../session/1_42/s1.
    session.replace(std::strlen(kPortalPath) + 1, std::strlen("request"), "session");
    session = session.substr(0, session.rfind('/') + 1) + options["session_handle_token"];
    static const sd_bus_vtable sessionVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Close", "", "", OnClose, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    {
        std::lock_guard lock(portal->m_mutex);
        // A path already in use is refused, and nothing is counted.
        if (portal->m_sessions.count(session)) {
            return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "session exists");
        }
        // A map node keeps its address, so sd-bus can write the slot straight into it.
        Session& s = portal->m_sessions[session];
        sd_bus_add_object_vtable(portal->m_bus, &s.slot, session.c_str(), "org.freedesktop.portal.Session",
                                 sessionVtable, portal);
    }
    int r = sd_bus_reply_method_return(m, "o", request.c_str());
    // The answer follows the reply, as a portal's does.
    portal->Queue([portal, request, session] {
        // Response code 0 with session_handle as the only result.
        sd_bus_emit_signal(portal->m_bus, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 0u,
                           1, "session_handle", "s", session.c_str());
    });
    // Counted once the answer is on its way: what the test does next comes after it.
    std::lock_guard lock(portal->m_mutex);
    ++portal->m_created;
    ++portal->m_open;
    portal->m_lastSession = session;
    portal->m_changed.notify_all();
    return r;
}

int FakeShortcutsPortal::OnBindShortcuts(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakeShortcutsPortal*>(self);
    const char* session = nullptr;
    sd_bus_message_read(m, "o", &session);
    std::vector<BoundShortcut> shortcuts;
    sd_bus_message_enter_container(m, 'a', "(sa{sv})");
    while (sd_bus_message_enter_container(m, 'r', "sa{sv}") > 0) {
        const char* id = nullptr;
        sd_bus_message_read(m, "s", &id);
        std::map<std::string, std::string> info = ReadOptions(m);
        shortcuts.push_back({id, info["description"], info["preferred_trigger"]});
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    const char* parent = nullptr;
    sd_bus_message_read(m, "s", &parent);
    const std::string request = portal->RequestPath(m, ReadOptions(m)["handle_token"]);
    {
        std::lock_guard lock(portal->m_mutex);
        auto it = portal->m_sessions.find(session);
        // An unknown or already bound session is refused and counted, and waiters wake so a test
        // can see the refusal.
        if (it == portal->m_sessions.end() || it->second.bound) {
            ++portal->m_refused;
            portal->m_changed.notify_all();
            return sd_bus_reply_method_errorf(m, "org.freedesktop.portal.Error.Failed", "session cannot bind");
        }
        it->second.bound = true;
        portal->m_binds.push_back(shortcuts);
        // Kept by token, so a later session with the same token lists these shortcuts.
        portal->m_remembered[TokenOf(session)] = shortcuts;
        portal->m_changed.notify_all();
    }
    int r = sd_bus_reply_method_return(m, "o", request.c_str());
    portal->Queue([portal, request] {
        sd_bus_emit_signal(portal->m_bus, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 0u,
                           0);
    });
    return r;
}

int FakeShortcutsPortal::OnListShortcuts(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakeShortcutsPortal*>(self);
    const char* session = nullptr;
    sd_bus_message_read(m, "o", &session);
    const std::string request = portal->RequestPath(m, ReadOptions(m)["handle_token"]);
    std::vector<BoundShortcut> listed;
    {
        std::lock_guard lock(portal->m_mutex);
        // operator[] gives an empty list for a token never bound; every call counts, found or not.
        listed = portal->m_remembered[TokenOf(session)];
        ++portal->m_lists;
    }
    int r = sd_bus_reply_method_return(m, "o", request.c_str());
    portal->Queue([portal, request, listed] {
        sd_bus_message* signal = nullptr;
        // Built by hand for the nested variant: u 0, then a{sv} holding shortcuts as a(sa{sv}),
        // each with description and trigger_description.
        sd_bus_message_new_signal(portal->m_bus, &signal, request.c_str(), "org.freedesktop.portal.Request",
                                  "Response");
        sd_bus_message_append(signal, "u", 0u);
        sd_bus_message_open_container(signal, 'a', "{sv}");
        sd_bus_message_open_container(signal, 'e', "sv");
        sd_bus_message_append(signal, "s", "shortcuts");
        sd_bus_message_open_container(signal, 'v', "a(sa{sv})");
        sd_bus_message_open_container(signal, 'a', "(sa{sv})");
        for (const BoundShortcut& s : listed) {
            sd_bus_message_append(signal, "(sa{sv})", s.id.c_str(), 2, "description", "s", s.description.c_str(),
                                  "trigger_description", "s", s.trigger.c_str());
        }
        // Closes the four containers opened above, innermost first.
        for (int i = 0; i < 4; ++i) sd_bus_message_close_container(signal);
        sd_bus_send(portal->m_bus, signal, nullptr);
        sd_bus_message_unref(signal);
    });
    return r;
}

int FakeShortcutsPortal::OnClose(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakeShortcutsPortal*>(self);
    {
        std::lock_guard lock(portal->m_mutex);
        // Looked up by the object path the call came to; an unknown path still gets a plain reply.
        auto it = portal->m_sessions.find(sd_bus_message_get_path(m));
        if (it != portal->m_sessions.end()) {
            // The slot goes after this call: sd-bus is running its handler.
            sd_bus_slot* slot = it->second.slot;
            portal->m_sessions.erase(it);
            --portal->m_open;
            portal->Queue([slot] { sd_bus_slot_unref(slot); });
        }
        portal->m_changed.notify_all();
    }
    return sd_bus_reply_method_return(m, "");
}

void FakeShortcutsPortal::Queue(std::function<void()> task) {
    std::lock_guard lock(m_taskMutex);
    m_tasks.push_back(std::move(task));
}

void FakeShortcutsPortal::RunQueued() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_taskMutex);
        // Tasks run with m_taskMutex released, so a task may queue more, which wait for the next
        // round.
        tasks.swap(m_tasks);
    }
    for (auto& t : tasks) t();
    // Flushing sends emitted signals now instead of at the next wake.
    if (!tasks.empty()) sd_bus_flush(m_bus);
}

}  // namespace qv::test
