/*
 * Tests HidrawDevice against a socket pair whose far end plays the kernel, and ParseHidId on
 * HID_ID property strings. Adopt takes the near descriptor together with a report descriptor, and
 * the device's report lengths come from that descriptor. When the descriptor has no report ids,
 * the device adds a zero id byte in front of each input report. When it has report ids, reports
 * pass through unchanged. The tests also cover reads that fail, reads that are cancelled, and
 * reads that time out.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/hid/hidraw/HidrawBackend.h"
#include "platform/hid/hidraw/HidrawDevice.h"
#include "platform/os/Types.h"

namespace {

using qv::hid::HidrawDevice;
using qv::hid::ReadStatus;

// 64 bytes in, 40 bytes out, no report ids: the card's interface.
const std::vector<std::uint8_t> kUnnumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                               0x75, 0x08, 0x95, 0x40, 0x81, 0x02,
                                               0x95, 0x28, 0x91, 0x02, 0xC0};
// Report id 5: 8 bytes in, 8 bytes out.
const std::vector<std::uint8_t> kNumbered = {0x85, 0x05, 0x75, 0x08, 0x95, 0x08,
                                             0x81, 0x02, 0x91, 0x02};

// A socket pair stands in for the node: the far end plays the kernel.
class HidrawDeviceTest : public ::testing::Test {
protected:
    // SOCK_SEQPACKET keeps message boundaries, so each Deliver arrives as one whole report on a
    // single read. m_kernel keeps the far end so the test can write and read as the kernel would.
    std::unique_ptr<HidrawDevice> Make(const std::vector<std::uint8_t>& descriptor) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        m_kernel = fds[1];
        return HidrawDevice::Adopt(fds[0], descriptor.data(), descriptor.size());
    }
    void TearDown() override {
        // A test that closes the far end itself sets m_kernel to -1 so it is not closed twice.
        if (m_kernel >= 0) close(m_kernel);
    }
    void Deliver(std::vector<std::uint8_t> report) {
        ASSERT_EQ(write(m_kernel, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }

    int m_kernel = -1;
    // The buffer is 128 bytes, larger than any input report length used here, so only the failing
    // case passes a smaller size.
    std::uint8_t m_buffer[128] = {};
};

TEST_F(HidrawDeviceTest, UnnumberedReportsGetReportIdZeroInFront) {
    auto device = Make(kUnnumbered);
    ASSERT_TRUE(device);
    // Each length counts one report-id byte: 64 + 1 = 65 in and 40 + 1 = 41 out.
    EXPECT_EQ(device->InputReportLength(), 65);
    EXPECT_EQ(device->OutputReportLength(), 41);

    std::vector<std::uint8_t> out(41, 0);
    out[1] = 0x90;
    ASSERT_TRUE(device->WriteReport(out.data(), out.size()));
    std::uint8_t written[64];
    EXPECT_EQ(read(m_kernel, written, sizeof written), 41);  // hidraw takes the id byte too
    EXPECT_EQ(written[1], 0x90);

    std::vector<std::uint8_t> in(64, 0);
    in[0] = 0x91;
    in[63] = 0x7E;
    // 0xEE is set in advance so the check below proves that the read wrote the zero id byte.
    m_buffer[0] = 0xEE;
    Deliver(in);
    ASSERT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, 1000), ReadStatus::Ok);
    EXPECT_EQ(m_buffer[0], 0);
    EXPECT_EQ(m_buffer[1], 0x91);
    // The kernel's byte 63 lands at index 64 because of the one-byte shift for the added id.
    EXPECT_EQ(m_buffer[64], 0x7E);
}

TEST_F(HidrawDeviceTest, ShortReportsAndSmallBuffersFail) {
    auto device = Make(kUnnumbered);
    ASSERT_TRUE(device);
    // A 40-byte report is shorter than the 64 bytes the descriptor gives for input, so the read
    // fails.
    Deliver(std::vector<std::uint8_t>(40, 1));
    EXPECT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, 1000), ReadStatus::Failed);
    // A 64-byte buffer cannot hold the 65-byte report with its id, so the read fails even with a
    // zero timeout.
    EXPECT_EQ(device->ReadReport(m_buffer, 64, 0), ReadStatus::Failed);
    close(m_kernel);  // the card is gone
    m_kernel = -1;
    // Once the far end is closed, a read with an INFINITE timeout returns Failed instead of
    // blocking.
    EXPECT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, INFINITE), ReadStatus::Failed);
    std::vector<std::uint8_t> out(41, 0);
    EXPECT_FALSE(device->WriteReport(out.data(), out.size()));
}

TEST_F(HidrawDeviceTest, NumberedReportsArriveWithTheirId) {
    auto device = Make(kNumbered);
    ASSERT_TRUE(device);
    // 8 data bytes + 1 id byte = 9. The kernel sends the id itself, so no byte is added and byte 0
    // is 5.
    EXPECT_EQ(device->InputReportLength(), 9);
    Deliver({5, 1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, 1000), ReadStatus::Ok);
    EXPECT_EQ(m_buffer[0], 5);
    EXPECT_EQ(m_buffer[8], 8);
}

TEST_F(HidrawDeviceTest, CancelIsLatchedForTheNextRead) {
    auto device = Make(kUnnumbered);
    ASSERT_TRUE(device);
    // A cancel with no read waiting is kept for the next read. That read uses it up, so the read
    // after it times out after 5 ms.
    device->CancelRead();
    EXPECT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, INFINITE), ReadStatus::Cancelled);
    EXPECT_EQ(device->ReadReport(m_buffer, sizeof m_buffer, 5), ReadStatus::TimedOut);
}

TEST(HidrawIds, ParsesTheHidIdProperty) {
    std::uint16_t vid = 0, pid = 0;
    // The three colon-separated fields are hex, and the second and third give the vendor and
    // product ids.
    ASSERT_TRUE(qv::hid::ParseHidId("0003:00002B53:00000036", &vid, &pid));
    EXPECT_EQ(vid, 0x2B53);
    EXPECT_EQ(pid, 0x0036);
    EXPECT_FALSE(qv::hid::ParseHidId(nullptr, &vid, &pid));
    EXPECT_FALSE(qv::hid::ParseHidId("0003:00002B53", &vid, &pid));
    // A vendor field of 0x00012B53 does not fit in 16 bits and is refused.
    EXPECT_FALSE(qv::hid::ParseHidId("0003:00012B53:00000036", &vid, &pid));
    // Four-digit fields are accepted, but trailing characters after the product field are not.
    EXPECT_FALSE(qv::hid::ParseHidId("0003:2B53:0036x", &vid, &pid));
}

}  // namespace

namespace {

// Without a card nothing is found or opened; a monitor (where udev offers
// one) starts and stops cleanly.
TEST(HidrawBackend, NoCardNoDeviceAndAMonitorThatStops) {
    EXPECT_TRUE(qv::hid::HidrawEnumerate(0xFFFF, 0xFFFE).empty());
    // An id pair with no device behind it, and a node part that does not exist, both make
    // HidrawOpen return null.
    EXPECT_FALSE(qv::hid::HidrawOpen(u"\\\\?\\hid#VID_FFFF&PID_FFFE#hidraw999#{x}"));
    // A node part that climbs with "../" is refused as well.
    EXPECT_FALSE(qv::hid::HidrawOpen(u"\\\\?\\hid#VID_FFFF&PID_FFFE#../null#{x}"));
    auto monitor = qv::hid::HidrawStartMonitor([](bool, const std::u16string&) {});
    monitor.reset();  // joins its thread
}

}  // namespace
