/*
 * Follows the simulator server's plug events on a background thread and passes each arrival or
 * removal to the callback as (removed, path). The constructor subscribes once on the calling
 * thread, then Run polls the subscription socket and an eventfd together, and the destructor
 * signals the eventfd and joins. m_present mirrors the server's cards, so a lost connection can be
 * reported as removal of each, and a later resubscribe reports the cards then present as arrivals.
 */
#include "platform/hid/sim/SimMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hid/sim/SimWire.h"
#include "platform/os/AltSignalStack.h"

namespace qv::hid {
namespace {
// Pause between connection attempts while no server answers; a stop signal still ends the wait
// early.
constexpr int kReconnectMs = 500;
}

SimMonitor::SimMonitor(std::string socketPath, PnpCallback callback)
    : m_socketPath(std::move(socketPath)),
      m_callback(std::move(callback)),
      m_stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Subscribed before the start returns, so no event after it is missed.
    Subscribe(false);
    m_thread = std::thread([this] { Run(); });
}

// Any write to the eventfd makes it readable, which ends both the reconnect wait and the main poll
// in Run.
SimMonitor::~SimMonitor() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_stopFd.Get(), &one, sizeof one);
    if (m_thread.joinable()) m_thread.join();
}

bool SimMonitor::Subscribe(bool reportPresent) {
    using namespace simwire;
    m_fd.Reset(Connect(m_socketPath));
    if (!m_fd) return false;
    auto reply = Request(m_fd.Get(), {kSubscribe});
    if (!reply) {
        m_fd.Reset();
        return false;
    }
    Reader fields(*reply);
    auto count = fields.U8();
    for (int i = 0; count && i < *count; ++i) {
        auto path = fields.Path();
        if (!path) break;
        m_present.insert(*path);
        if (reportPresent && m_callback) m_callback(false, *path);
    }
    return true;
}

bool SimMonitor::WaitForStop(int timeoutMs) {
    pollfd stop{m_stopFd.Get(), POLLIN, 0};
    return poll(&stop, 1, timeoutMs) > 0;
}

void SimMonitor::Dropped() {
    m_fd.Reset();
    // The server went away: to the program, its cards are gone.
    for (const auto& path : m_present)
        if (m_callback) m_callback(true, path);
    m_present.clear();
}

void SimMonitor::Run() {
    const os::AltSignalStack altStack;
    if (!m_stopFd) return;
    for (;;) {
        if (!m_fd) {
            if (WaitForStop(kReconnectMs)) return;
            Subscribe(true);
            continue;
        }
        pollfd fds[2] = {{m_stopFd.Get(), POLLIN, 0}, {m_fd.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (!fds[1].revents) continue;
        // Timeout 0 because poll already reported the socket ready; a hang-up lands here too, so a
        // failed read means the server is gone.
        auto packet = simwire::Receive(m_fd.Get(), 0);
        if (!packet) {
            Dropped();
            continue;
        }
        if (packet->empty() || (*packet)[0] != simwire::kEvent) continue;
        simwire::Reader fields(*packet);
        auto removed = fields.U8();
        auto path = removed ? fields.Path() : std::nullopt;
        if (!path) continue;
        if (*removed) m_present.erase(*path);
        else m_present.insert(*path);
        if (m_callback) m_callback(*removed != 0, *path);
    }
}

}  // namespace qv::hid
