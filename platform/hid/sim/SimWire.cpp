/*
 * Helpers for the sim wire: they find and vet the socket path, connect, send and receive whole
 * packets, and encode fields little-endian. Each call handles one sequenced packet, so Request
 * pairs a Send with the next Receive on the same connection and checks only the type byte. Callers
 * decode the rest with Reader, which starts after the type byte and returns nullopt once a field
 * would run past the end.
 */
#include "platform/hid/sim/SimWire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/Log.h"
#include "platform/os/UniqueFd.h"
#include "platform/os/Utf.h"

namespace qv::hid::simwire {

// The uid in the /tmp fallback gives each user's default a different name.
std::string SocketPath() {
    if (const char* path = std::getenv("QV_SIM_SOCKET"); path && *path) return path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/quorvel-cardsim.sock";
    return "/tmp/quorvel-cardsim-" + std::to_string(getuid()) + ".sock";
}

std::string UsersOwnSocketProblem(const std::string& path) {
    struct stat socketInfo {};
    if (lstat(path.c_str(), &socketInfo) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISSOCK(socketInfo.st_mode)) return path + " is not a socket";
    if (socketInfo.st_uid != getuid()) return path + " belongs to another user";
    const auto slash = path.rfind('/');
    // Example: "/tmp/x.sock" gives "/tmp", "/x.sock" gives "/", and a bare "x.sock" gives the
    // current folder ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat folderInfo {};
    if (lstat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) return folder + " is not a folder";
    // Another user must not be able to put a socket of theirs at the name: the
    // folder is this user's and closed to others, or the system's with the
    // sticky bit (as /tmp), where only the owner removes or renames an entry.
    const bool own = folderInfo.st_uid == getuid() && (folderInfo.st_mode & 0022) == 0;
    // Only a root-owned sticky folder counts, since the owner of a sticky folder can still remove
    // entries in it.
    const bool sticky = folderInfo.st_uid == 0 && (folderInfo.st_mode & S_ISVTX) != 0;
    if (!own && !sticky) return folder + " lets other users replace the socket";
    return {};
}

namespace {

// The default in /tmp, taken when nothing names another.
bool IsUncheckedDefault(const std::string& path) {
    const char* named = std::getenv("QV_SIM_SOCKET");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Either variable being set means the path was named by the user or lies in the per-user
    // runtime folder, so only the /tmp fallback is vetted.
    if ((named && *named) || (runtime && *runtime)) return false;
    return path == SocketPath();
}

}  // namespace

int Connect(const std::string& path) {
    if (IsUncheckedDefault(path)) {
        if (const std::string why = UsersOwnSocketProblem(path); !why.empty()) {
            // Process-wide flag: the refusal is logged once, by the first caller only, even when
            // several threads connect.
            static std::atomic<bool> told{false};
            if (!told.exchange(true))
                QV_LOGE("the simulated card's default socket is not used: %s (QV_SIM_SOCKET names another)",
                        why.c_str());
            return -1;
        }
    }
    sockaddr_un address{};
    // The length check leaves room for the terminating NUL that the memcpy below copies.
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    os::UniqueFd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd) return -1;
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) return -1;
    // Ownership of the descriptor passes to the caller.
    return fd.Release();
}

bool Send(int fd, const std::vector<std::uint8_t>& packet, bool dontWait) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE; a partial send
    // counts as a failure.
    const int flags = MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0);
    for (;;) {
        const ssize_t n = send(fd, packet.data(), packet.size(), flags);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(packet.size());
    }
}

std::optional<std::vector<std::uint8_t>> Receive(int fd, std::uint32_t timeoutMs) {
    pollfd in{fd, POLLIN, 0};
    int ready;
    do ready = poll(&in, 1, static_cast<int>(timeoutMs));
    while (ready < 0 && errno == EINTR);
    // Zero means a time-out; below zero means an error other than EINTR.
    if (ready <= 0) return std::nullopt;
    std::vector<std::uint8_t> packet(kMaxPacket);
    ssize_t n;
    // Non-blocking because poll already reported data; a result of 0 means the peer closed the
    // connection.
    do n = recv(fd, packet.data(), packet.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    packet.resize(static_cast<std::size_t>(n));
    return packet;
}

std::optional<std::vector<std::uint8_t>> Request(int fd, const std::vector<std::uint8_t>& packet) {
    if (!Send(fd, packet)) return std::nullopt;
    auto reply = Receive(fd, kReplyTimeoutMs);
    // packet must not be empty, because its first byte is compared; a reply of any other type
    // fails the request.
    if (!reply || reply->empty() || (*reply)[0] != packet[0]) return std::nullopt;
    return reply;
}

// Low byte first: 0x1234 is written as 0x34, 0x12.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

void PutPath(std::vector<std::uint8_t>& out, const std::u16string& path) {
    std::string utf8 = os::Utf16ToUtf8(path);
    // Caps the UTF-8 at 1024 bytes, so the 16-bit length field never exceeds it.
    if (utf8.size() > 1024) utf8.resize(1024);
    PutU16(out, static_cast<std::uint16_t>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
}

std::optional<std::uint8_t> Reader::U8() {
    if (m_pos + 1 > m_data.size()) return std::nullopt;
    return m_data[m_pos++];
}

std::optional<std::uint16_t> Reader::U16() {
    if (m_pos + 2 > m_data.size()) return std::nullopt;
    const std::uint16_t v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::optional<std::uint32_t> Reader::U32() {
    auto low = U16();
    // The high half is read only when the low half was there; with one or three bytes left the
    // result is nullopt.
    auto high = low ? U16() : std::nullopt;
    if (!high) return std::nullopt;
    return static_cast<std::uint32_t>(*low) | (static_cast<std::uint32_t>(*high) << 16);
}

std::optional<std::u16string> Reader::Path() {
    auto size = U16();
    // Example: a size of 5 with only 3 bytes left returns nullopt; a size of 0 gives an empty
    // path.
    if (!size || m_pos + *size > m_data.size()) return std::nullopt;
    std::string utf8(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos),
                     m_data.begin() + static_cast<std::ptrdiff_t>(m_pos + *size));
    m_pos += *size;
    return os::Utf8ToUtf16(utf8);
}

}  // namespace qv::hid::simwire
