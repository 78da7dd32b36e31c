/*
 * Talks to the simulated card over two connections. A control stream opens the card and carries
 * each written report as a request with a reply. A report stream, attached with the session id
 * from the open reply, supplies input reports, which are read through the CancellableReader.
 */
#include "platform/hid/sim/SimDevice.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/hid/sim/SimWire.h"

namespace qv::hid {

std::unique_ptr<SimDevice> SimDevice::Open(const std::string& socketPath,
                                           const std::u16string& path) {
    using namespace simwire;
    std::unique_ptr<SimDevice> device(new SimDevice);
    if (!device->m_reader.IsValid()) return nullptr;
    device->m_controlFd.Reset(Connect(socketPath));
    if (!device->m_controlFd) return nullptr;
    std::vector<std::uint8_t> open{kOpen};
    PutPath(open, path);
    auto reply = Request(device->m_controlFd.Get(), open);
    if (!reply) return nullptr;
    Reader fields(*reply);
    auto ok = fields.U8();
    auto in = fields.U16();
    auto out = fields.U16();
    auto session = fields.U32();
    // The open reply holds a status byte, the input and output lengths and a session id; the
    // device is refused unless the session id is present and the status is 1.
    if (!session || *ok != 1) return nullptr;
    device->m_inputLength = *in;
    device->m_outputLength = *out;

    device->m_reportFd.Reset(Connect(socketPath));
    if (!device->m_reportFd) return nullptr;
    std::vector<std::uint8_t> attach{kAttach};
    PutU32(attach, *session);
    auto attached = Request(device->m_reportFd.Get(), attach);
    if (!attached || attached->size() < 2 || (*attached)[1] != 1) return nullptr;
    return device;
}

SimDevice::~SimDevice() = default;

bool SimDevice::WriteReport(const std::uint8_t* report, std::size_t length) {
    // The limit leaves room for the command byte, so the packet is at most kMaxPacket bytes.
    if (!report || length == 0 || length > simwire::kMaxPacket - 1) return false;
    std::vector<std::uint8_t> packet(length + 1);
    packet[0] = simwire::kWrite;
    std::memcpy(packet.data() + 1, report, length);
    // The lock keeps each request paired with its reply on the shared control stream when writes
    // come from several threads.
    std::lock_guard<std::mutex> guard(m_writeMutex);
    auto reply = simwire::Request(m_controlFd.Get(), packet);
    // Without an answer the stream may be out of step: later writes fail too.
    if (!reply) shutdown(m_controlFd.Get(), SHUT_RDWR);
    return reply && reply->size() >= 2 && (*reply)[1] == 1;
}

ReadStatus SimDevice::ReadReport(std::uint8_t* buffer, std::size_t length,
                                 std::uint32_t timeoutMs) {
    const auto want = static_cast<std::size_t>(m_inputLength);
    if (!buffer || want == 0 || length < want) return ReadStatus::Failed;
    // The whole input length the card reported is read straight into buffer, with no id byte
    // inserted here.
    return m_reader.Read(m_reportFd.Get(), buffer, want, timeoutMs);
}

}  // namespace qv::hid
