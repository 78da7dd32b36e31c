/*
 * Reads a HID device path's vendor and product ids through the platform's path parser.
 */
#include "plugin/device/DevicePath.h"

#include "platform/hid/HidPath.h"

BOOL ParseVidPid(const char16_t* path, std::uint16_t& vendorId, std::uint16_t& productId) {
    if (!path) return FALSE;
    const qv::hid::PathIds ids = qv::hid::ReadIdsFromPath(path);
    if (!ids.vendor) return FALSE;
    vendorId = *ids.vendor;
    // A path without a product id still leaves vendorId written before FALSE is returned.
    if (!ids.product) return FALSE;
    productId = *ids.product;
    return TRUE;
}
