/*
 * Carries one window message between processes over a Unix stream socket named after the window
 * class in the user's runtime folder. The receiver listens on that socket through WatchFd and
 * buffers each accepted connection in State::pending until a whole Request has arrived. It then
 * delivers that request with SendMessage to the target window and answers with a Reply holding the
 * result. SendToWindowOfClass is the other end: it connects, sends one Request and waits up to its
 * time-out for the Reply. Only kActivationMessage is delivered; other messages get no reply.
 */
#include "platform/os/ActivationChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/os/InstanceLock.h"
#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"

namespace qv::os {
namespace {

constexpr std::uint32_t kRequestMagic = 0x51564143;  // "QVAC"
constexpr std::uint32_t kReplyMagic = 0x51564152;    // "QVAR"
// Cap on accepted connections still waiting for their request; further ones are closed at once.
constexpr std::size_t kMaxPending = 16;

struct Request {
    std::uint32_t magic;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};
// Both ends read and write these structs as raw bytes, so their sizes are fixed: 4+4+8+8 for a
// request and 4+4+8 for a reply.
static_assert(sizeof(Request) == 24);

struct Reply {
    std::uint32_t magic;
    std::uint32_t reserved;
    std::int64_t result;
};
static_assert(sizeof(Reply) == 16);

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    // Zeroing first leaves a NUL after the copied path; the size check keeps room for it.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

UniqueFd ConnectTo(const sockaddr_un& address) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) fd.Reset();
    return fd;
}

}  // namespace

// Owned by the receiver; the fd callbacks hold only weak pointers, so once Close drops the state
// any late callback does nothing.
struct ActivationReceiver::State {
    UniqueFd listenFd;
    std::string path;
    HWND target = nullptr;
    struct Connection {
        UniqueFd fd;
        std::string bytes;  // received so far
    };
    std::map<int, Connection> pending;  // by descriptor

    void OnConnection(int fd, unsigned events) {
        std::string& buffer = pending[fd].bytes;
        char chunk[sizeof(Request)];
        // Asks only for the bytes still missing, so nothing past one request is read. Example: 10
        // bytes came earlier, so at most 14 are read now.
        const ssize_t n = (events & kFdRead) ? recv(fd, chunk, sizeof chunk - buffer.size(), 0) : 0;
        if (n > 0) buffer.append(chunk, static_cast<std::size_t>(n));
        if (n > 0 && buffer.size() < sizeof(Request)) return;
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // Reached on a complete request, end of stream, a hard error or an event without data; in
        // each case the connection ends here, and erasing the entry closes its descriptor.
        if (buffer.size() == sizeof(Request)) Answer(fd, buffer);
        UnwatchFd(fd);
        pending.erase(fd);
    }

    void Answer(int fd, const std::string& bytes) {
        Request request;
        std::memcpy(&request, bytes.data(), sizeof request);
        if (request.magic != kRequestMagic) return;
        if (request.message != kActivationMessage) {
            QV_LOGW("activation channel: message 0x%x refused", static_cast<unsigned>(request.message));
            return;
        }
        const LRESULT result = SendMessage(target, request.message,
                                           static_cast<WPARAM>(request.wParam),
                                           static_cast<LPARAM>(request.lParam));
        const Reply reply{kReplyMagic, 0, static_cast<std::int64_t>(result)};
        // Non-blocking and unchecked: a client that has gone or stopped reading gets no reply, and
        // the connection is closed right after.
        [[maybe_unused]] ssize_t sent = send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

std::string ActivationSocketPath(std::u16string_view windowClass) {
    const std::string folder = UserRuntimeFolder();
    if (folder.empty()) return {};
    std::string name = Utf16ToUtf8(windowClass);
    // Slashes become underscores, so the class name stays a single file in the folder; for example
    // "a/b" gives "a_b.sock".
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return folder + "/" + name + ".sock";
}

ActivationReceiver::ActivationReceiver() = default;

ActivationReceiver::~ActivationReceiver() { Close(); }

bool ActivationReceiver::IsOpen() const { return m_state != nullptr; }

bool ActivationReceiver::Open(std::u16string_view windowClass, HWND target) {
    Close();
    const std::string path = ActivationSocketPath(windowClass);
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        QV_LOGE("no usable socket path for the window class");
        return false;
    }
    // A socket file whose owner is gone is stale; a live one belongs to
    // another receiver.
    if (ConnectTo(address)) {
        QV_LOGE("a receiver already listens on %s", path.c_str());
        return false;
    }
    // Removes the stale file, since bind fails on a name that already exists.
    unlink(path.c_str());
    // Non-blocking, so accept4 in the read callback never waits.
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd.Get(), 8) != 0) {
        QV_LOGE("cannot listen on %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    auto state = std::make_shared<State>();
    state->listenFd = std::move(fd);
    state->path = path;
    state->target = target;
    std::weak_ptr<State> weak = state;
    const bool watched = WatchFd(state->listenFd.Get(), kFdRead, [weak](int listenFd, unsigned) {
        auto self = weak.lock();
        if (!self) return;
        // Accepted connections are non-blocking too, so recv in OnConnection returns EAGAIN
        // instead of stalling the event loop.
        UniqueFd connection(accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) return;
        // Over the cap, the new connection is closed as connection goes out of scope.
        if (self->pending.size() >= kMaxPending) return;  // clients that never finish
        const int fd = connection.Get();
        self->pending[fd].fd = std::move(connection);
        WatchFd(fd, kFdRead, [weak](int c, unsigned events) {
            if (auto s = weak.lock()) s->OnConnection(c, events);
        });
    });
    // Without a watch nothing would accept connections, so the socket and its file are removed
    // again.
    if (!watched) {
        state->listenFd.Reset();
        unlink(path.c_str());
        return false;
    }
    m_state = std::move(state);
    return true;
}

void ActivationReceiver::Close() {
    if (!m_state) return;
    // Each descriptor is unwatched before clear() closes it.
    for (const auto& [fd, connection] : m_state->pending) UnwatchFd(fd);
    m_state->pending.clear();
    UnwatchFd(m_state->listenFd.Get());
    m_state->listenFd.Reset();
    unlink(m_state->path.c_str());
    m_state.reset();
}

bool SendToWindowOfClass(std::u16string_view windowClass, UINT message, WPARAM wParam,
                         LPARAM lParam, LRESULT* result, DWORD timeoutMs) {
    sockaddr_un address;
    if (!MakeAddress(ActivationSocketPath(windowClass), address)) return false;
    const UniqueFd fd = ConnectTo(address);
    if (!fd) return false;  // no such window
    const Request request{kRequestMagic, message, static_cast<std::uint64_t>(wParam),
                          static_cast<std::int64_t>(lParam)};
    bool answered = false;
    // A short or failed send skips the wait, and false is returned.
    if (send(fd.Get(), &request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request)) {
        Reply reply{};
        std::size_t got = 0;
        // Real time, not the replaceable clock: the other process runs on its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The reply can arrive in pieces; each pass waits only for what is left before the
        // deadline, clamped to int for poll.
        while (got < sizeof reply) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd.Get(), POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = recv(fd.Get(), reinterpret_cast<char*>(&reply) + got, sizeof reply - got, 0);
            // A result of 0 means the receiver closed without answering, as it does for a refused
            // message or a wrong magic.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == sizeof reply && reply.magic == kReplyMagic) {
            answered = true;
            if (result) *result = static_cast<LRESULT>(reply.result);
        }
    }
    return answered;
}

}  // namespace qv::os

