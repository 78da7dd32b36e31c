/*
 * Runs a SimCard behind a Unix seqpacket socket so the sim HID backend can enumerate it, open it,
 * write to it, read its reports and watch it arrive and leave. Start binds the socket and starts
 * Run, which polls a wake eventfd, the listening socket and every client, and hands each readable
 * client to Serve; Serve dispatches on the request's first byte. A connection starts as New and at
 * most once becomes one of three roles: a Control device, a Reports reader attached to a Control's
 * session, or a Monitor. A plug generation goes up on each removal and marks devices opened
 * earlier as stale, so their writes, attaches and reports are refused. m_mutex guards the client
 * list and the counters, and every send to or close of a client socket happens under it.
 */
#include "tests/support/SimCardServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/hid/HidPath.h"
#include "platform/hid/sim/SimWire.h"
#include "platform/os/Utf.h"

namespace qv::test {

using namespace hid::simwire;

namespace {
// Send buffer asked for on each accepted socket, 1 MiB, so a slow reader has room for many reports
// before sends to it start failing.
constexpr int kReportBufferBytes = 1 << 20;

// A full-speed USB interrupt endpoint moves one report per 1 ms frame.
void WaitForNextUsbFrame() {
    using namespace std::chrono;
    // Sleeps until the next whole millisecond of the steady clock: at 12.7 ms the truncated now is
    // 12 ms and the wait ends at 13 ms, so every call made within one millisecond shares the same
    // deadline.
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    std::this_thread::sleep_until(steady_clock::time_point(now + milliseconds(1)));
}
}  // namespace

SimCardServer::SimCardServer(SimCard& card) : m_card(card) {}

SimCardServer::~SimCardServer() { Stop(); }

std::u16string SimCardServer::CardPath(std::uint16_t productId) {
    return hid::MakeDevicePath(SimCard::kVendorId, productId, u"cardsim&1");
}

bool SimCardServer::Start(const std::string& socketPath) {
    // A second Start while the thread runs fails and leaves the running server alone.
    if (m_thread.joinable()) return false;
    sockaddr_un address{};
    // sun_path must hold the path plus its terminating zero, hence >= rather than >; an empty path
    // is refused too.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    struct stat info{};
    // Only an existing socket file is removed; any other kind of file at that path stays, and bind
    // then fails.
    if (lstat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) unlink(socketPath.c_str());

    // SEQPACKET keeps message boundaries, so one receive yields one whole request.
    m_listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_listenFd < 0 || m_wakeFd < 0 ||
        bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(m_listenFd, 16) < 0) {
        // Whichever fds were made are closed and both reset to -1, so Stop, finding no thread,
        // does nothing and a later Start can try again.
        if (m_listenFd >= 0) close(m_listenFd);
        if (m_wakeFd >= 0) close(m_wakeFd);
        m_listenFd = m_wakeFd = -1;
        return false;
    }
    m_socketPath = socketPath;
    // The card callbacks are set before the poll thread exists; they reach the clients only
    // through m_mutex.
    m_card.SetReportSink([this](const std::uint8_t* p, int n) { PushReport(p, n); });
    m_card.SetPlugHandler([this](bool plugged, std::uint16_t pid) { OnPlug(plugged, pid); });
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SimCardServer::Stop() {
    if (!m_thread.joinable()) return;
    // Detaching the card first means no report or plug event reaches the server while it is torn
    // down.
    m_card.SetReportSink(nullptr);
    m_card.SetPlugHandler(nullptr);
    const std::uint64_t one = 1;
    // Any pending value on the eventfd ends Run at its next poll; join waits for that before any
    // descriptor closes, so poll never watches a closed fd.
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    // Client sockets close under the lock, as everywhere else, and WaitForNoClients waiters wake
    // to the now empty list.
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto& client : m_clients) close(client.fd);
    m_clients.clear();
    m_clientsChanged.notify_all();
    close(m_listenFd);
    close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    // Removing the socket file lets a later Start at the same path find nothing stale.
    unlink(m_socketPath.c_str());
}

void SimCardServer::SetPlugObserver(std::function<void(bool, std::uint16_t)> observer) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_plugObserver = std::move(observer);
}

int SimCardServer::DroppedReports() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_droppedReports;
}

int SimCardServer::MonitorCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    int count = 0;
    for (const auto& client : m_clients) count += client.role == Role::Monitor;
    return count;
}

int SimCardServer::MonitorSubscriptions() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_subscriptions;
}

bool SimCardServer::WaitForNoClients(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // True as soon as the list is empty, at once if it already is; Drop and Stop notify on each
    // change.
    return m_clientsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return m_clients.empty(); });
}

void SimCardServer::Run() {
    for (;;) {
        // The poll set is rebuilt each round so last round's accepts and drops count; index 0 is
        // the wake fd, 1 the listener, 2 onward the clients.
        std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            for (const auto& client : m_clients) fds.push_back({client.fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            // Any other poll error ends the thread; Stop still does the cleanup.
            return;
        }
        // The wake fd is checked first, so a stop wins over requests pending in the same round.
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // The new client joins as Role::New under the lock and is polled from the next
                // round.
                setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kReportBufferBytes, sizeof kReportBufferBytes);
                std::lock_guard<std::mutex> guard(m_mutex);
                m_clients.push_back({fd});
            }
        }
        // Any revents, hang-up included, sends the fd to Serve; clients are addressed by fd
        // because Serve may drop one and change m_clients.
        for (std::size_t i = 2; i < fds.size(); ++i)
            if (fds[i].revents) Serve(fds[i].fd);
    }
}

// Caller must hold m_mutex; the pointer is good only until m_clients next changes.
SimCardServer::Client* SimCardServer::Find(int fd) {
    for (auto& client : m_clients)
        if (client.fd == fd) return &client;
    return nullptr;
}

int SimCardServer::DeviceOpens() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_deviceOpens;
}

int SimCardServer::DeviceCloses() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_deviceCloses;
}

void SimCardServer::Drop(int fd) {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->fd == fd) {
            // Only connections that opened the device count as device closes, whatever ended them.
            if (it->role == Role::Control) ++m_deviceCloses;
            close(fd);
            m_clients.erase(it);
            m_clientsChanged.notify_all();
            return;
        }
    }
}

void SimCardServer::Serve(int fd) {
    auto request = Receive(fd, 0);
    // A failed or empty message ends the connection.
    if (!request || request->empty()) {
        Drop(fd);
        return;
    }
    std::vector<std::uint8_t> reply;
    switch ((*request)[0]) {
    case kEnumerate: reply = Enumerate(*request); break;
    case kOpen: reply = Open(fd, *request); break;
    case kWrite: reply = Write(fd, *request); break;
    case kAttach: Attach(fd, *request); return;
    case kSubscribe: Subscribe(fd); return;
    // An unknown request kind ends the connection instead of getting a reply.
    default: Drop(fd); return;
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    // The reply goes only to a client still in the list, sent under the lock like every other
    // client send.
    if (Find(fd)) Send(fd, reply, true);
}

std::vector<std::uint8_t> SimCardServer::Enumerate(const std::vector<std::uint8_t>& request) {
    Reader fields(request);
    auto vid = fields.U16();
    auto pid = fields.U16();
    std::vector<std::uint8_t> reply{kEnumerate};
    const std::uint16_t productId = m_card.ProductId();
    // Answers 1 followed by vendor id, product id and path only when the card is plugged and both
    // asked ids match; otherwise a lone 0, also when the product id cannot be read.
    if (pid && m_card.IsPlugged() && *vid == SimCard::kVendorId && *pid == productId) {
        reply.push_back(1);
        PutU16(reply, SimCard::kVendorId);
        PutU16(reply, productId);
        PutPath(reply, CardPath(productId));
    } else {
        reply.push_back(0);
    }
    return reply;
}

std::vector<std::uint8_t> SimCardServer::Open(int fd, const std::vector<std::uint8_t>& request) {
    Reader fields(request);
    auto path = fields.Path();
    const std::uint16_t productId = m_card.ProductId();
    std::vector<std::uint8_t> reply{kOpen};
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* client = Find(fd);
    // Only a New connection may open, and only the current card path, compared ignoring case.
    if (!path || !client || client->role != Role::New || !m_card.IsPlugged() ||
        !os::EqualsNoCase(*path, CardPath(productId))) {
        reply.push_back(0);
        return reply;
    }
    client->role = Role::Control;
    ++m_deviceOpens;
    // Sessions count up from 1, so the first open gets 1 and the next 2; the generation stamp ties
    // the device to this plug.
    client->session = m_nextSession++;
    client->generation = m_generation;
    // Reply: 1, the input and output report lengths, then the session a Reports connection must
    // name in Attach.
    reply.push_back(1);
    PutU16(reply, SimCard::kInputReportLength);
    PutU16(reply, SimCard::kOutputReportLength);
    PutU32(reply, client->session);
    return reply;
}

std::vector<std::uint8_t> SimCardServer::Write(int fd, const std::vector<std::uint8_t>& request) {
    bool current = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Client* client = Find(fd);
        // A Control whose generation differs was opened before a removal, so its writes are
        // refused even while it stays connected.
        current = client && client->role == Role::Control && client->generation == m_generation;
    }
    // A report is the output report length with report id 0, as Windows insists.
    const bool wellFormed = request.size() == 1 + SimCard::kOutputReportLength && request[1] == 0;
    bool written = false;
    if (current && wellFormed) {
        // Pacing happens outside the lock, so a waiting write holds up no report or other client.
        if (m_usbTiming) WaitForNextUsbFrame();
        written = m_card.ReceiveWrite(request.data() + 2, SimCard::kOutputReportLength - 1);
    }
    // 1 only when the card took the write; stale, malformed or refused writes all answer 0.
    return {kWrite, static_cast<std::uint8_t>(written ? 1 : 0)};
}

void SimCardServer::Attach(int fd, const std::vector<std::uint8_t>& request) {
    Reader fields(request);
    auto session = fields.U32();
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* client = Find(fd);
    if (!client) return;
    const Client* control = nullptr;
    for (const auto& other : m_clients)
        if (session && other.role == Role::Control && other.session == *session) control = &other;
    bool taken = false;
    for (const auto& other : m_clients)
        if (session && other.role == Role::Reports && other.session == *session) taken = true;
    // Refused unless this connection is New, a current-generation Control owns the session and no
    // reader holds it yet: one Reports connection per session.
    if (client->role != Role::New || !control || taken || control->generation != m_generation) {
        Send(fd, {kAttach, 0}, true);
        return;
    }
    client->role = Role::Reports;
    client->session = *session;
    client->generation = control->generation;
    Send(fd, {kAttach, 1}, true);
}

void SimCardServer::Subscribe(int fd) {
    std::lock_guard<std::mutex> guard(m_mutex);
    Client* client = Find(fd);
    if (!client) return;
    // A connection that already has a role is refused; a New one becomes a Monitor for good.
    if (client->role != Role::New) {
        Send(fd, {kSubscribe, 0}, true);
        return;
    }
    // Events sent after this reply tell every later change.
    const bool plugged = m_card.IsPlugged();
    const std::uint16_t productId = m_card.ProductId();
    client->role = Role::Monitor;
    ++m_subscriptions;
    // Reply: 1 and the card's path when plugged, else a lone 0.
    std::vector<std::uint8_t> reply{kSubscribe, static_cast<std::uint8_t>(plugged ? 1 : 0)};
    if (plugged) PutPath(reply, CardPath(productId));
    Send(fd, reply, true);
}

void SimCardServer::PushReport(const std::uint8_t* payload, int length) {
    if (m_usbTiming) WaitForNextUsbFrame();
    // Byte 0 stays report id 0; the payload fills from byte 1, cut to fit and zero-padded when
    // short.
    std::vector<std::uint8_t> report(SimCard::kInputReportLength, 0);
    std::memcpy(report.data() + 1, payload,
                static_cast<std::size_t>(std::min(length, SimCard::kInputReportLength - 1)));
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& client : m_clients) {
        // Only current-generation readers get reports; each failed send counts one drop, so a
        // report missed by two readers adds two.
        if (client.role != Role::Reports || client.generation != m_generation) continue;
        if (!Send(client.fd, report, true)) ++m_droppedReports;
    }
}

void SimCardServer::OnPlug(bool plugged, std::uint16_t productId) {
    // The second byte is 0 for arrival and 1 for removal, and the path follows.
    std::vector<std::uint8_t> event{kEvent, static_cast<std::uint8_t>(plugged ? 0 : 1)};
    PutPath(event, CardPath(productId));
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!plugged) {
        // Bumping the generation makes every open Control and Reports stale, so Write, Attach and
        // PushReport refuse them from here on.
        ++m_generation;
        // The devices opened before are gone: their reads and writes fail.
        for (const auto& client : m_clients)
            if (client.role == Role::Control || client.role == Role::Reports)
                shutdown(client.fd, SHUT_RDWR);
    }
    for (const auto& client : m_clients)
        if (client.role == Role::Monitor) Send(client.fd, event, true);
    // The observer runs under m_mutex after the monitors are told, so it must not call a server
    // method that takes the lock.
    if (m_plugObserver) m_plugObserver(plugged, productId);
}

}  // namespace qv::test
