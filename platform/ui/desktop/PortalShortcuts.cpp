/*
 * Drives the global shortcuts portal as a state machine on a private session-bus connection served
 * by the owner thread's message loop. Open probes the portal's version property and watches the
 * bus fd; each wakeup runs Process, which dispatches sd-bus callbacks, then calls Advance for the
 * next step and Deliver to hand queued events out. Advance moves through CreateSession,
 * ListOnSession, DecideOnListed or BindOnSession, and CloseSession, one request at a time under
 * m_busy. Each request goes through SendRequest, and its Response reaches OnResponse, which
 * records the outcome for the next Advance.
 */
#include "platform/ui/desktop/PortalShortcuts.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/desktop/PortalShortcutMessages.h"

namespace qv::desktop {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// One name for the pads' session, so a desktop that keeps the user's choices
// per session name finds them again at the next start.
constexpr const char* kSessionToken = "quorvel_pads";

// Shared by all clients in the process, so request tokens do not repeat.
std::atomic<unsigned> g_tokenCounter{0};

}  // namespace

// Static trampolines for sd-bus: userdata is the client, reached through friendship.
struct PortalShortcutsCallbacks {
    // Any reply to Properties.Get of version counts as an offer and an error reply as none;
    // answered is reported later by Deliver.
    static int OnProbe(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* client = static_cast<PortalShortcuts*>(self);
        const sd_bus_error* error = sd_bus_message_get_error(m);
        if (error) QV_LOGI("no global shortcuts from the desktop portal: %s", error->name);
        client->m_offer = error ? PortalShortcuts::Offer::kNo : PortalShortcuts::Offer::kYes;
        client->m_answerDue = true;
        return 0;
    }
    // Drops all session state, so the next Advance creates a new session if shortcuts are still
    // wanted.
    static int OnClosed(sd_bus_message*, void* self, sd_bus_error*) {
        auto* client = static_cast<PortalShortcuts*>(self);
        client->m_session.clear();
        client->m_sent.reset();
        client->m_listed.reset();
        client->m_busy = false;
        return 0;
    }
    static int OnRequestReply(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<PortalShortcuts*>(self)->OnRequestReply(m);
        return 0;
    }
    static int OnResponse(sd_bus_message* m, void* self, sd_bus_error*) {
        static_cast<PortalShortcuts*>(self)->OnResponse(m);
        return 0;
    }
    static int OnActivated(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* client = static_cast<PortalShortcuts*>(self);
        const char* session = nullptr;
        const char* id = nullptr;
        // The match covers every session on the portal path, so only our session's activations are
        // queued for Deliver.
        if (sd_bus_message_read(m, "os", &session, &id) >= 0 && client->m_session == session) {
            client->m_activations.emplace_back(id);
        }
        return 0;
    }
};

std::unique_ptr<PortalShortcuts> PortalShortcuts::Open(Events events) {
    std::unique_ptr<PortalShortcuts> client(new PortalShortcuts);
    client->m_events = std::move(events);
    if (sd_bus_open_user(&client->m_bus) < 0) {
        client->m_bus = nullptr;
        QV_LOGI("no session bus: no global shortcuts from the desktop portal");
        return nullptr;
    }
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(client->m_bus, &unique) < 0 || !unique) {
        QV_LOGI("the session bus did not answer: no global shortcuts from the desktop portal");
        return nullptr;
    }
    for (const char* c = unique + 1; *c; ++c) client->m_sender += *c == '.' ? '_' : *c;
    PortalShortcuts* self = client.get();
    if (sd_bus_match_signal(client->m_bus, &client->m_activatedSlot, nullptr, kPortalPath, kShortcuts, "Activated",
                            &PortalShortcutsCallbacks::OnActivated, self) < 0 ||
        sd_bus_call_method_async(client->m_bus, &client->m_callSlot, kPortal, kPortalPath,
                                 "org.freedesktop.DBus.Properties", "Get", &PortalShortcutsCallbacks::OnProbe, self,
                                 "ss", kShortcuts, "version") < 0) {
        QV_LOGE("cannot ask the desktop portal for global shortcuts");
        return nullptr;
    }
    // m_busFd is set only here, so on each early return above the destructor unwatches nothing.
    client->m_thread = os::GetCurrentThreadId();
    client->m_busFd = sd_bus_get_fd(client->m_bus);
    os::WatchFd(client->m_busFd, os::kFdRead, [self](int, unsigned) { self->Process(); });
    // Runs Process once so the queued match and probe are flushed now rather than on the first
    // wakeup.
    client->Process();
    return client;
}

PortalShortcuts::~PortalShortcuts() {
    // Unwatches only on the owner thread, and only if Process has not already done so after a
    // broken connection.
    if (m_busFd >= 0 && !m_broken && os::GetCurrentThreadId() == m_thread) os::UnwatchFd(m_busFd);
    if (m_bus && !m_session.empty()) {
        // Queued without a callback; sd_bus_flush_close_unref below sends it before the connection
        // goes.
        sd_bus_call_method_async(m_bus, nullptr, kPortal, m_session.c_str(), kSession, "Close", nullptr, nullptr, "");
    }
    sd_bus_slot_unref(m_activatedSlot);
    sd_bus_slot_unref(m_responseSlot);
    sd_bus_slot_unref(m_callSlot);
    if (m_bus) sd_bus_flush_close_unref(m_bus);
}

void PortalShortcuts::Bind(std::vector<PortalShortcut> shortcuts) {
    // A new set clears m_stalled so a refused CreateSession is tried again, and the flush sends
    // whatever Advance queued.
    m_wanted = std::move(shortcuts);
    m_stalled = false;
    Advance();
    if (m_bus && !m_broken) sd_bus_flush(m_bus);
}

void PortalShortcuts::Advance() {
    // Nothing starts before the probe said yes, while a request is under way, after a broken
    // connection or after a refused session.
    if (m_offer != Offer::kYes || m_busy || m_broken || m_stalled) return;
    if (m_session.empty()) {
        if (!m_wanted.empty()) CreateSession();
    } else if (!m_sent) {
        if (m_wanted.empty()) {
            CloseSession();
        } else if (m_listed) {
            DecideOnListed();
        } else {
            ListOnSession();
        }
    } else if (*m_sent != m_wanted) {
        CloseSession();
    }
}

void PortalShortcuts::CloseSession() {
    // A Close that cannot be queued drops the session state at once, as OnClosed would.
    sd_bus_slot_unref(m_callSlot);
    m_callSlot = nullptr;
    m_busy = true;
    if (sd_bus_call_method_async(m_bus, &m_callSlot, kPortal, m_session.c_str(), kSession, "Close",
                                 &PortalShortcutsCallbacks::OnClosed, this, "") < 0) {
        QV_LOGE("cannot close the global shortcuts session");
        m_session.clear();
        m_sent.reset();
        m_listed.reset();
        m_busy = false;
    }
}

void PortalShortcuts::CreateSession() {
    const std::string token = NextToken();
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(m_bus, &call, kPortal, kPortalPath, kShortcuts, "CreateSession");
    if (r >= 0) r = sd_bus_message_open_container(call, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0) r = sd_bus_message_append(call, "{sv}", "session_handle_token", "s", kSessionToken);
    // The shortcuts themselves, as the first portals took them here (the
    // backend of Plasma 5.27 registers them only from here; later portals
    // drop the key).
    if (r >= 0) r = sd_bus_message_open_container(call, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(call, "s", "shortcuts");
    if (r >= 0) r = sd_bus_message_open_container(call, 'v', "a(sa{sv})");
    if (r >= 0) r = AppendShortcuts(call, m_wanted);
    // Closes the variant, the shortcuts entry and the options vardict.
    for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(call);
    // m_step tells Fail and OnResponse which request they concern; m_listed is dropped so the new
    // session is listed afresh.
    m_step = Step::kCreate;
    m_listed.reset();
    if (r >= 0) {
        SendRequest(call, token);
    } else {
        Fail();
    }
    sd_bus_message_unref(call);
}

void PortalShortcuts::ListOnSession() {
    const std::string token = NextToken();
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(m_bus, &call, kPortal, kPortalPath, kShortcuts, "ListShortcuts");
    if (r >= 0) r = sd_bus_message_append(call, "oa{sv}", m_session.c_str(), 1, "handle_token", "s", token.c_str());
    m_step = Step::kList;
    if (r >= 0) {
        SendRequest(call, token);
    } else {
        Fail();
    }
    sd_bus_message_unref(call);
}

void PortalShortcuts::DecideOnListed() {
    // The desktop keeps what the user chose: the set it lists already is not
    // bound again (binding asks the user), unless a key changed meanwhile.
    std::set<std::string> wanted;
    // keysKept turns false when a wanted id already sent this run now has another trigger; ids
    // never sent this run do not count. Example: listed {a, b}, wanted a and b, m_known
    // a=CTRL+ALT+a, a now wants SHIFT+F5: keysKept is false, so the set is bound again.
    bool keysKept = true;
    for (const PortalShortcut& s : m_wanted) {
        wanted.insert(s.id);
        auto known = m_known.find(s.id);
        keysKept = keysKept && (known == m_known.end() || known->second == s.trigger);
    }
    if (wanted != *m_listed || !keysKept) {
        BindOnSession();
        return;
    }
    QV_LOGI("the desktop portal holds the %zu global shortcuts already", m_wanted.size());
    // No request is sent, so m_busy stays false and Advance idles until Bind changes m_wanted.
    m_sent = m_wanted;
    for (const PortalShortcut& s : m_wanted) m_known[s.id] = s.trigger;
}

void PortalShortcuts::BindOnSession() {
    const std::string token = NextToken();
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(m_bus, &call, kPortal, kPortalPath, kShortcuts, "BindShortcuts");
    if (r >= 0) r = sd_bus_message_append(call, "o", m_session.c_str());
    if (r >= 0) r = AppendShortcuts(call, m_wanted);
    // The empty string is the parent window; 1 is the options entry count.
    if (r >= 0) r = sd_bus_message_append(call, "sa{sv}", "", 1, "handle_token", "s", token.c_str());
    m_step = Step::kBind;
    // Recorded before the answer, so even a refused bind leaves this set counted as sent.
    m_sent = m_wanted;
    for (const PortalShortcut& s : m_wanted) m_known[s.id] = s.trigger;
    if (r >= 0) {
        SendRequest(call, token);
    } else {
        Fail();
    }
    sd_bus_message_unref(call);
}

void PortalShortcuts::SendRequest(sd_bus_message* call, const std::string& token) {
    // The request's path is known before the call, so its Response cannot
    // arrive before we listen for it.
    ListenForResponse(std::string(kPortalPath) + "/request/" + m_sender + "/" + token);
    sd_bus_slot_unref(m_callSlot);
    m_callSlot = nullptr;
    m_busy = true;
    // A call that cannot be queued goes to Fail, which clears m_busy.
    if (sd_bus_call_async(m_bus, &m_callSlot, call, &PortalShortcutsCallbacks::OnRequestReply, this, 0) < 0) {
        Fail();
    }
}

void PortalShortcuts::ListenForResponse(const std::string& handle) {
    sd_bus_slot_unref(m_responseSlot);
    m_responseSlot = nullptr;
    m_requestHandle = handle;
    if (sd_bus_match_signal(m_bus, &m_responseSlot, nullptr, handle.c_str(), kRequest, "Response",
                            &PortalShortcutsCallbacks::OnResponse, this) < 0) {
        QV_LOGE("cannot listen for the portal's answer on %s", handle.c_str());
    }
}

void PortalShortcuts::OnRequestReply(sd_bus_message* reply) {
    // An error reply to the method call itself ends the step through Fail.
    if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
        QV_LOGE("the desktop portal refused %s: %s", StepName(), error->name);
        Fail();
        return;
    }
    const char* handle = nullptr;
    // An older portal chose its own path: listen there instead. The sd-bus
    // callback that runs now is the call's, not the match's, so the match
    // may be replaced.
    if (sd_bus_message_read(reply, "o", &handle) >= 0 && handle && m_requestHandle != handle) {
        ListenForResponse(handle);
    }
}

void PortalShortcuts::OnResponse(sd_bus_message* m) {
    unsigned code = 2;
    // An unreadable code counts as a nonzero answer.
    if (sd_bus_message_read(m, "u", &code) < 0) code = 2;
    m_busy = false;
    switch (m_step) {
    case Step::kCreate: {
        const std::string session = code == 0 ? ReadSessionHandle(m) : std::string();
        if (session.empty()) {
            QV_LOGW("the desktop portal gave no global shortcuts session (answer %u)", code);
            m_stalled = true;
            return;
        }
        m_session = session;
        // Clearing m_sent makes the next Advance list the new session before deciding whether to
        // bind.
        m_sent.reset();
        return;
    }
    case Step::kList:
        // An unanswered list is an empty one: the set is bound.
        m_listed = code == 0 ? ReadShortcutIds(m) : std::set<std::string>();
        return;
    case Step::kBind:
        if (code == 0) {
            QV_LOGI("the desktop portal bound %zu global shortcuts", m_sent ? m_sent->size() : 0);
        } else {
            // Kept as sent: asking again for the same set would only ask the
            // user again.
            QV_LOGW("the desktop portal did not bind the global shortcuts (answer %u)", code);
        }
        return;
    }
}

void PortalShortcuts::Fail() {
    QV_LOGE("global shortcuts: %s could not be sent to the desktop portal", StepName());
    m_busy = false;
    // Not tried again before the next change of the set.
    switch (m_step) {
    case Step::kCreate:
        m_stalled = true;
        break;
    case Step::kList:
        // An empty listed set makes DecideOnListed bind.
        m_listed = std::set<std::string>();
        break;
    case Step::kBind:
        m_sent = m_wanted;
        break;
    }
}

const char* PortalShortcuts::StepName() const {
    switch (m_step) {
    case Step::kCreate:
        return "CreateSession";
    case Step::kList:
        return "ListShortcuts";
    case Step::kBind:
        break;
    }
    return "BindShortcuts";
}

void PortalShortcuts::Process() {
    int r = 0;
    // Dispatches until sd-bus has nothing left; a negative result means the connection is gone.
    while ((r = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    if (r < 0) {
        QV_LOGE("the session bus connection broke (%d): global shortcuts stop", r);
        os::UnwatchFd(m_busFd);
        m_broken = true;
        // If the probe never answered, no offer is reported, so answered is still called.
        if (m_offer == Offer::kUnknown) {
            m_offer = Offer::kNo;
            m_answerDue = true;
        }
    }
    // Steps are taken here, outside sd-bus's callbacks, so that a slot is
    // never released while its own callback runs.
    Advance();
    // Flushes calls queued by callbacks or Advance.
    if (!m_broken) sd_bus_flush(m_bus);
    Deliver();
}

void PortalShortcuts::Deliver() {
    // Events run last, after all state changes; clearing m_answerDue first reports answered only
    // once.
    if (m_answerDue) {
        m_answerDue = false;
        if (m_events.answered) m_events.answered(m_offer == Offer::kYes);
    }
    std::vector<std::string> activations;
    // Swapping the queue out first leaves m_activations empty while the events run.
    activations.swap(m_activations);
    for (const std::string& id : activations) {
        if (m_events.activated) m_events.activated(id);
    }
}

std::string PortalShortcuts::NextToken() {
    // For example "qv1234_0" for the first request of process 1234.
    return "qv" + std::to_string(getpid()) + "_" + std::to_string(g_tokenCounter.fetch_add(1));
}

}  // namespace qv::desktop
