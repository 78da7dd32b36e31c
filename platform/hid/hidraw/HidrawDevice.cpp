/*
 * Opens a hidraw node non-blocking and reads its report descriptor to learn the report lengths.
 * Reads and writes then convert between the wire form callers use and what the node delivers.
 * Reads wait through the CancellableReader so that CancelRead can end them.
 */
#include "platform/hid/hidraw/HidrawDevice.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/Log.h"

namespace qv::hid {

std::unique_ptr<HidrawDevice> HidrawDevice::Open(const std::string& node) {
    os::UniqueFd fd(open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return nullptr;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    // The size is range-checked first because HIDIOCGRDESC fills descriptor.value with
    // descriptor.size bytes.
    if (ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        QV_LOGE("HIDIOCGRDESCSIZE failed on %s (errno %d)", node.c_str(), errno);
        return nullptr;
    }
    descriptor.size = static_cast<__u32>(size);
    if (ioctl(fd.Get(), HIDIOCGRDESC, &descriptor) < 0) {
        QV_LOGE("HIDIOCGRDESC failed on %s (errno %d)", node.c_str(), errno);
        return nullptr;
    }
    // Release hands the fd to Adopt; if Adopt then fails, the UniqueFd inside the discarded device
    // closes it.
    return Adopt(fd.Release(), descriptor.value, descriptor.size);
}

std::unique_ptr<HidrawDevice> HidrawDevice::Adopt(int fd, const std::uint8_t* descriptor,
                                                  std::size_t size) {
    std::unique_ptr<HidrawDevice> device(new HidrawDevice(os::UniqueFd(fd), ParseReportDescriptor(descriptor, size)));
    if (!device->m_reader.IsValid()) {
        QV_LOGE("no cancel event");
        return nullptr;
    }
    return device;
}

HidrawDevice::~HidrawDevice() = default;

bool HidrawDevice::WriteReport(const std::uint8_t* report, std::size_t length) {
    if (!report || length == 0) return false;
    // hidraw takes the report id as byte 0 in both cases and drops a 0 id.
    for (;;) {
        const ssize_t n = write(m_fd.Get(), report, length);
        if (n == static_cast<ssize_t>(length)) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The node is non-blocking for reads; a full output queue waits here.
            pollfd out{m_fd.Get(), POLLOUT, 0};
            // Waits at most 1000 ms for room in the output queue; a timeout or a poll error falls
            // through to return false.
            if (poll(&out, 1, 1000) > 0) continue;
        }
        return false;
    }
}

ReadStatus HidrawDevice::ReadReport(std::uint8_t* buffer, std::size_t length,
                                    std::uint32_t timeoutMs) {
    const auto want = static_cast<std::size_t>(m_lengths.input);
    if (!buffer || want == 0 || length < want) return ReadStatus::Failed;
    // With numbered reports, hidraw delivers the id byte itself, so all want bytes go straight
    // into buffer.
    if (m_lengths.numbered) return m_reader.Read(m_fd.Get(), buffer, want, timeoutMs);
    buffer[0] = 0;
    // Without numbered reports, byte 0 is set to 0 and the node's bytes go after it: an input
    // length of 65 reads 64 bytes into buffer + 1.
    return m_reader.Read(m_fd.Get(), buffer + 1, want - 1, timeoutMs);
}

}  // namespace qv::hid
