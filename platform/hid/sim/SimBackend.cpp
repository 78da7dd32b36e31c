/*
 * Serves the HID calls from the simulated card. The backend is selected by QV_HID_BACKEND, devices
 * are enumerated by one request on a fresh connection, and device and monitor creation go to
 * SimDevice and SimMonitor with the socket path.
 */
#include "platform/hid/sim/SimBackend.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/hid/sim/SimDevice.h"
#include "platform/hid/sim/SimMonitor.h"
#include "platform/hid/sim/SimWire.h"
#include "platform/os/UniqueFd.h"

namespace qv::hid {

bool SimBackendSelected() {
    const char* backend = std::getenv("QV_HID_BACKEND");
    return backend && std::strcmp(backend, "sim") == 0;
}

std::vector<DeviceInfo> SimEnumerate(std::uint16_t vendorId, std::uint16_t productId) {
    using namespace simwire;
    std::vector<DeviceInfo> found;
    const os::UniqueFd fd(Connect(SocketPath()));
    if (!fd) return found;
    std::vector<std::uint8_t> request{kEnumerate};
    PutU16(request, vendorId);
    PutU16(request, productId);
    if (auto reply = Request(fd.Get(), request)) {
        Reader fields(*reply);
        auto count = fields.U8();
        // The reply is a count byte followed by vendor, product and path for each card; a
        // truncated entry ends the list, and cards with other ids are skipped.
        for (int i = 0; count && i < *count; ++i) {
            DeviceInfo info;
            auto vid = fields.U16();
            auto pid = vid ? fields.U16() : std::nullopt;
            auto path = pid ? fields.Path() : std::nullopt;
            if (!path) break;
            if (*vid != vendorId || *pid != productId) continue;
            found.push_back({*path, *vid, *pid});
        }
    }
    return found;
}

std::unique_ptr<IDevice> SimOpen(const std::u16string& path) {
    return SimDevice::Open(simwire::SocketPath(), path);
}

std::unique_ptr<IMonitor> SimStartMonitor(PnpCallback callback) {
    return std::make_unique<SimMonitor>(simwire::SocketPath(), std::move(callback));
}

}  // namespace qv::hid
